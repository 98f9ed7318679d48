// Punycode against the sample strings of RFC 3492, section 7.1, and malformed input.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "url/idna/punycode.hpp"

namespace qv::url::idna {
namespace {

// Runs the Punycode encoder and decoder over one table of samples in both directions, then over
// edge cases. A sample holds its Unicode text as hex, which parse_code_points turns into a string;
// the expected encoding is stripped of its case annotations before it is compared with the
// encoder's output, while the decoder gets it unchanged. The remaining tests cover appending to
// existing output, malformed input and the limits of the code point range.
struct Sample {
  const char* name;
  const char* code_points;  // hex, as listed in the RFC
  const char* punycode;     // upper case letters in it are the RFC's mixed-case annotations
};

constexpr Sample kRfc3492Samples[] = {
    {"A Arabic (Egyptian)",
     "0644 064A 0647 0645 0627 0628 062A 0643 0644 0645 0648 0634 0639 0631 0628 064A 061F",
     "egbpdaj6bu4bxfgehfvwxn"},
    {"B Chinese (simplified)", "4ED6 4EEC 4E3A 4EC0 4E48 4E0D 8BF4 4E2D 6587", "ihqwcrb4cv8a8dqg056pqjye"},
    {"C Chinese (traditional)", "4ED6 5011 7232 4EC0 9EBD 4E0D 8AAA 4E2D 6587", "ihqwctvzc91f659drss3x8bo0yb"},
    {"D Czech",
     "0050 0072 006F 010D 0070 0072 006F 0073 0074 011B 006E 0065 006D 006C 0075 0076 00ED 010D 0065 0073 006B 0079",
     "Proprostnemluvesky-uyb24dma41a"},
    {"E Hebrew",
     "05DC 05DE 05D4 05D4 05DD 05E4 05E9 05D5 05D8 05DC 05D0 05DE 05D3 05D1 05E8 05D9 05DD 05E2 05D1 05E8 05D9 05EA",
     "4dbcagdahymbxekheh6e0a7fei0b"},
    {"F Hindi (Devanagari)",
     "092F 0939 0932 094B 0917 0939 093F 0928 094D 0926 0940 0915 094D 092F 094B 0902 0928 0939 0940 0902 092C 094B "
     "0932 0938 0915 0924 0947 0939 0948 0902",
     "i1baa7eci9glrd9b2ae1bj0hfcgg6iyaf8o0a1dig0cd"},
    {"G Japanese (kanji and hiragana)",
     "306A 305C 307F 3093 306A 65E5 672C 8A9E 3092 8A71 3057 3066 304F 308C 306A 3044 306E 304B",
     "n8jok5ay5dzabd5bym9f0cm5685rrjetr6pdxa"},
    {"H Korean (Hangul syllables)",
     "C138 ACC4 C758 BAA8 B4E0 C0AC B78C B4E4 C774 D55C AD6D C5B4 B97C C774 D574 D55C B2E4 BA74 C5BC B9C8 B098 C88B "
     "C744 AE4C",
     "989aomsvi5e83db1d2a355cv1e0vak1dwrv93d5xbh15a0dt30a5jpsd879ccm6fea98c"},
    {"I Russian (Cyrillic)",
     "043F 043E 0447 0435 043C 0443 0436 0435 043E 043D 0438 043D 0435 0433 043E 0432 043E 0440 044F 0442 043F 043E "
     "0440 0443 0441 0441 043A 0438",
     "b1abfaaepdrnnbgefbaDotcwatmq2g4l"},
    {"J Spanish",
     "0050 006F 0072 0071 0075 00E9 006E 006F 0070 0075 0065 0064 0065 006E 0073 0069 006D 0070 006C 0065 006D 0065 "
     "006E 0074 0065 0068 0061 0062 006C 0061 0072 0065 006E 0045 0073 0070 0061 00F1 006F 006C",
     "PorqunopuedensimplementehablarenEspaol-fmd56a"},
    {"K Vietnamese",
     "0054 1EA1 0069 0073 0061 006F 0068 1ECD 006B 0068 00F4 006E 0067 0074 0068 1EC3 0063 0068 1EC9 006E 00F3 0069 "
     "0074 0069 1EBF 006E 0067 0056 0069 1EC7 0074",
     "TisaohkhngthchnitingVit-kjcr8268qyxafd2f1b9g"},
    {"L 3nenBgumi", "0033 5E74 0042 7D44 91D1 516B 5148 751F", "3B-ww4c5e180e575a65lsy2b"},
    {"M with-SUPER-MONKEYS",
     "5B89 5BA4 5948 7F8E 6075 002D 0077 0069 0074 0068 002D 0053 0055 0050 0045 0052 002D 004D 004F 004E 004B 0045 "
     "0059 0053",
     "-with-SUPER-MONKEYS-pc58ag80a8qai00g7n9n"},
    {"N Hello-Another-Way",
     "0048 0065 006C 006C 006F 002D 0041 006E 006F 0074 0068 0065 0072 002D 0057 0061 0079 002D 305D 308C 305E 308C "
     "306E 5834 6240",
     "Hello-Another-Way--fc4qua05auwb3674vfr0b"},
    {"O hitotsu yane no shita 2", "3072 3068 3064 5C4B 6839 306E 4E0B 0032", "2-u9tlzr9756bt3uc0v"},
    {"P MajiDeKoiSuru5ByouMae", "004D 0061 006A 0069 3067 004B 006F 0069 3059 308B 0035 79D2 524D",
     "MajiKoi5-783gue6qz075azm5e"},
    {"Q pafii de runba", "30D1 30D5 30A3 30FC 0064 0065 30EB 30F3 30D0", "de-jg4avhby1noc0d"},
    {"R sono supiido de", "305D 306E 30B9 30D4 30FC 30C9 3067", "d9juau41awczczp"},
    {"S dollar sign", "002D 003E 0020 0024 0031 002E 0030 0030 0020 003C 002D", "-> $1.00 <--"},
};

// Splits on whitespace and reads each item as base 16, so "0033 5E74" becomes the two code points
// U+0033 and U+5E74. An item that does not start with a hex number makes std::stoul throw, which
// fails the test.
std::u32string parse_code_points(const char* hex) {
  std::istringstream in(hex);
  std::u32string result;
  std::string item;
  while (in >> item) {
    result.push_back(static_cast<char32_t>(std::stoul(item, nullptr, 16)));
  }
  return result;
}

// The encoder writes no case annotations: digits after the last delimiter come out lower case.
std::string without_case_annotations(std::string punycode) {
  const std::size_t delimiter = punycode.rfind('-');
  // Only the part after the last '-' is lowered, since the letters before it are literal text: the
  // 'P' of "Proprostnemluvesky-uyb24dma41a" stays. Without a '-', as in the Russian sample, the
  // whole string is digits and its 'D' becomes 'd'. In "-> $1.00 <--" the last '-' ends the
  // string, so the loop has nothing to do.
  for (std::size_t i = delimiter == std::string::npos ? 0 : delimiter + 1; i < punycode.size(); ++i) {
    if (punycode[i] >= 'A' && punycode[i] <= 'Z') {
      punycode[i] = static_cast<char>(punycode[i] - 'A' + 'a');
    }
  }
  return punycode;
}

// Widens char by char without decoding, so the input must be ASCII; where char is signed, a byte
// from 0x80 up would turn into a huge code point.
std::u32string to_u32(std::string_view ascii) { return {ascii.begin(), ascii.end()}; }

TEST(Punycode, EncodesTheRfcSamples) {
  for (const Sample& sample : kRfc3492Samples) {
    std::string encoded;
    ASSERT_TRUE(punycode_encode(parse_code_points(sample.code_points), encoded)) << sample.name;
    // Compares exactly, so the case of the literal letters before the delimiter must survive
    // encoding.
    EXPECT_EQ(encoded, without_case_annotations(sample.punycode)) << sample.name;
  }
}

// An upper case digit must decode to the same value as its lower case form, while upper case
// literals must come back as upper case.
TEST(Punycode, DecodesTheRfcSamplesWithTheirMixedCase) {
  for (const Sample& sample : kRfc3492Samples) {
    std::u32string decoded;
    ASSERT_TRUE(punycode_decode(to_u32(sample.punycode), decoded)) << sample.name;
    EXPECT_EQ(decoded, parse_code_points(sample.code_points)) << sample.name;
  }
}

TEST(Punycode, DecodeAppendsToWhatIsAlreadyThere) {
  std::u32string out = U"prefix.";
  // The digits z, c, a are 25, 2 and 0 with weights 1, 35 and 350, giving 25 + 2 * 35 = 95, and
  // 0x80 + 95 is U+00DF. This holds only if the decoder counts its own output: including the 7
  // characters of "prefix." would divide 95 by 8 instead of by 1 and yield another code point.
  ASSERT_TRUE(punycode_decode(U"zca", out));
  EXPECT_EQ(out, U"prefix.\u00DF");
}

TEST(Punycode, RejectsMalformedInput) {
  const char* const malformed[] = {
      "0",            // a digit that does not end a number, then the input ends
      "a-b=",         // '=' is no digit
      "-abc",         // a leading delimiter has nothing before it, so it is read as a digit
      "99999999999",  // the number overflows 32 bits
      "zzzzzzzzzzzz", // the decoded value leaves the code point range
      "a\u00e9-b",    // a non-basic code point among the basic ones
  };
  for (const char* input : malformed) {
    std::u32string decoded;
    std::u32string text;
    // Goes through unsigned char so that bytes from 0x80 up become code points 0x80 to 0xFF, still
    // non-basic, rather than sign-extended values.
    for (const unsigned char c : std::string_view(input)) {
      text.push_back(c);
    }
    EXPECT_FALSE(punycode_decode(text, decoded)) << input;
  }
}

TEST(Punycode, RejectsSurrogatesAndValuesBeyondUnicode) {
  // Each encodes exactly one code point: U+D800 and U+110000 are not scalar values, U+10FFFF is.
  std::string encoded;
  // The highest scalar value has to survive the round trip, which shows that the rejection below
  // begins just past it and not earlier.
  ASSERT_TRUE(punycode_encode(U"\U0010FFFF", encoded));
  std::u32string decoded;
  ASSERT_TRUE(punycode_decode(to_u32(encoded), decoded));
  EXPECT_EQ(decoded, U"\U0010FFFF");

  for (const char32_t bad : {char32_t{0xD800}, char32_t{0x110000}}) {
    std::string bad_encoding;
    // The encoder is expected to accept these values, leaving the refusal to the decoder. The
    // parentheses matter: braces would build a string of two characters, U+0001 and the bad value.
    ASSERT_TRUE(punycode_encode(std::u32string(1, bad), bad_encoding));
    std::u32string bad_decoded;
    EXPECT_FALSE(punycode_decode(to_u32(bad_encoding), bad_decoded)) << bad_encoding;
  }
}

}  // namespace
}  // namespace qv::url::idna
