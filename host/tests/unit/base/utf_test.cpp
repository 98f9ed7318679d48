/*
 * Pins the UTF-8 and UTF-16 conversions down to the exact number of U+FFFD replacements, and the
 * form of operating system error text. Lossy conversion has to go on after bad input, so the
 * expectations include the good characters around it.
 */
#include <gtest/gtest.h>

#include "base/os_error.hpp"
#include "base/utf.hpp"

namespace {

using namespace qv::base;

TEST(Utf, RoundTripsAndReplacesInvalidInput) {
  const std::string text = "Yo\xE2\x80\x98l \xF0\x9F\x9A\x97 O'zbek";  // U+2018 and a surrogate pair
  const std::wstring wide = utf8_to_utf16_lossy(text);
  // Counted in UTF-16 units: the car emoji U+1F697 takes two, D83D at index 5 and DE97 at index 6,
  // giving 14.
  EXPECT_EQ(wide.size(), 14u);
  EXPECT_EQ(static_cast<unsigned>(wide[2]), 0x2018u);
  EXPECT_EQ(static_cast<unsigned>(wide[5]), 0xD83Du);
  EXPECT_EQ(utf16_to_utf8_lossy(wide), text);

  // The literal is split before b because a hex escape would take b as a further digit.
  EXPECT_EQ(utf16_to_utf8_lossy(std::wstring{L'a', static_cast<wchar_t>(0xD800), L'b'}), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(utf8_to_utf16_lossy("a\xFF" "b"), (std::wstring{L'a', static_cast<wchar_t>(0xFFFD), L'b'}));
  EXPECT_EQ(utf8_to_utf16_lossy("\xC0\xAF"), (std::wstring{static_cast<wchar_t>(0xFFFD), static_cast<wchar_t>(0xFFFD)}));
}

TEST(Utf, OneReplacementPerMaximalSubpart) {
  // The Unicode standard's own example (chapter 3, "U+FFFD Substitution of Maximal Subparts").
  const std::wstring decoded = utf8_to_utf16_lossy("\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64");
  const wchar_t r = static_cast<wchar_t>(0xFFFD);
  // The bytes group as 61, F1 80 80, E1 80, C2, 62, 80, 63, 80, BF, 64; each broken group gives
  // one replacement.
  EXPECT_EQ(decoded, (std::wstring{L'a', r, r, r, L'b', r, L'c', r, r, L'd'}));
  // Surrogates, overlong forms and values above U+10FFFF end at their lead byte.
  EXPECT_EQ(utf8_to_utf16_lossy("\xED\xA0\x80"), (std::wstring{r, r, r}));
  // After E0 the second byte must be at least A0, so E0 stands alone and 80 and AF are strays.
  EXPECT_EQ(utf8_to_utf16_lossy("\xE0\x80\xAF"), (std::wstring{r, r, r}));
  EXPECT_EQ(utf8_to_utf16_lossy("\xF4\x90\x80\x80"), (std::wstring{r, r, r, r}));
  EXPECT_EQ(utf8_to_utf16_lossy("\xF0\x9F\x9A"), (std::wstring{r}));  // cut short at the end
}

TEST(Utf, Validity) {
  EXPECT_TRUE(is_valid_utf8("plain"));
  // U+FFFD itself is valid input, so finding it in decoded text does not prove the source was
  // malformed.
  EXPECT_TRUE(is_valid_utf8("\xEF\xBF\xBD"));
  EXPECT_FALSE(is_valid_utf8("\xED\xA0\x80"));  // encoded surrogate
  EXPECT_FALSE(is_valid_utf8("\xE2\x80"));      // cut short
  EXPECT_FALSE(is_valid_utf8("\xF4\x90\x80\x80"));  // above U+10FFFF
}

TEST(OsError, MessageThenCodeWithoutTheLineBreak) {
  EXPECT_EQ(format_os_error("The system cannot find the file specified.\r\n", 2),
            "The system cannot find the file specified. (os error 2)");
  const std::string text = os_error_text(2);
  EXPECT_TRUE(text.ends_with(" (os error 2)")) << text;
  EXPECT_GT(text.size(), std::string(" (os error 2)").size()) << "the system supplies a message";
}

}  // namespace
