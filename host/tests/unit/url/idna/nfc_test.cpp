// NFC against lines published in the Unicode normalisation conformance file (NormalizationTest.txt, 15.0.0):
// columns c1;c2;c3;c4;c5 with c2 == NFC(c1) == NFC(c2) == NFC(c3) and c4 == NFC(c4) == NFC(c5).

#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>

#include "url/idna/nfc.hpp"

namespace qv::url::idna {
namespace {

constexpr const char* kConformanceLines[] = {
    // The file's specific cases: reordering around composites, blocked and unblocked composition, Hangul.
    "1E0A 0323;1E0C 0307;0044 0323 0307;1E0C 0307;0044 0323 0307;",
    "0044 0307 0323;1E0C 0307;0044 0323 0307;1E0C 0307;0044 0323 0307;",
    "1E0A 031B 0323;1E0C 031B 0307;0044 031B 0323 0307;1E0C 031B 0307;0044 031B 0323 0307;",
    "0112 0300;1E14;0045 0304 0300;1E14;0045 0304 0300;",
    "1E14 0304;1E14 0304;0045 0304 0300 0304;1E14 0304;0045 0304 0300 0304;",
    "0045 0300 0304;00C8 0304;0045 0300 0304;00C8 0304;0045 0300 0304;",
    "05B8 05B9 05B1 0591 05C3 05B0 05AC 059F;05B1 05B8 05B9 0591 05C3 05B0 05AC 059F;"
    "05B1 05B8 05B9 0591 05C3 05B0 05AC 059F;05B1 05B8 05B9 0591 05C3 05B0 05AC 059F;"
    "05B1 05B8 05B9 0591 05C3 05B0 05AC 059F;",
    "0592 05B7 05BC 05A5 05B0 05C0 05C4 05AD;05B0 05B7 05BC 05A5 0592 05C0 05AD 05C4;"
    "05B0 05B7 05BC 05A5 0592 05C0 05AD 05C4;05B0 05B7 05BC 05A5 0592 05C0 05AD 05C4;"
    "05B0 05B7 05BC 05A5 0592 05C0 05AD 05C4;",
    "1100 AC00 11A8;1100 AC01;1100 1100 1161 11A8;1100 AC01;1100 1100 1161 11A8;",
    "1100 AC00 11A8 11A8;1100 AC01 11A8;1100 1100 1161 11A8 11A8;1100 AC01 11A8;1100 1100 1161 11A8 11A8;",
    // Its every-character lines, one character each: singletons, exclusions, non-starter decompositions,
    // supplementary planes.
    "00C5;00C5;0041 030A;00C5;0041 030A;",
    "212B;00C5;0041 030A;00C5;0041 030A;",
    "0340;0300;0300;0300;0300;",
    "0344;0308 0301;0308 0301;0308 0301;0308 0301;",
    "0958;0915 093C;0915 093C;0915 093C;0915 093C;",
    "0CCB;0CCB;0CC6 0CC2 0CD5;0CCB;0CC6 0CC2 0CD5;",
    "0F73;0F71 0F72;0F71 0F72;0F71 0F72;0F71 0F72;",
    "AC00;AC00;1100 1161;AC00;1100 1161;",
    "FB2C;05E9 05BC 05C1;05E9 05BC 05C1;05E9 05BC 05C1;05E9 05BC 05C1;",
    "1D15E;1D157 1D165;1D157 1D165;1D157 1D165;1D157 1D165;",
    "2F800;4E3D;4E3D;4E3D;4E3D;",
    // Its canonical order cases: marks of several combining classes put in order.
    "0061 0315 0300 05AE 0300 0062;00E0 05AE 0300 0315 0062;0061 05AE 0300 0300 0315 0062;"
    "00E0 05AE 0300 0315 0062;0061 05AE 0300 0300 0315 0062;",
    // Its PRI #29 cases: a mark between Hangul jamo blocks their composition.
    "ADC0 0334 11AE;ADC0 0334 11AE;1100 1171 0334 11AE;ADC0 0334 11AE;1100 1171 0334 11AE;",
    "1104 0334 1168;1104 0334 1168;1104 0334 1168;1104 0334 1168;1104 0334 1168;",
};

std::array<std::u32string, 5> parse_line(const char* line) {
  std::array<std::u32string, 5> columns;
  std::istringstream in(line);
  for (std::u32string& column : columns) {
    std::string field;
    std::getline(in, field, ';');
    std::istringstream hex(field);
    std::string item;
    while (hex >> item) {
      column.push_back(static_cast<char32_t>(std::stoul(item, nullptr, 16)));
    }
  }
  return columns;
}

TEST(Nfc, MatchesPublishedConformanceLines) {
  for (const char* line : kConformanceLines) {
    const auto c = parse_line(line);
    ASSERT_FALSE(c[4].empty()) << "malformed table line: " << line;
    EXPECT_EQ(to_nfc(c[0]), c[1]) << line;
    EXPECT_EQ(to_nfc(c[1]), c[1]) << line;
    EXPECT_EQ(to_nfc(c[2]), c[1]) << line;
    EXPECT_EQ(to_nfc(c[3]), c[3]) << line;
    EXPECT_EQ(to_nfc(c[4]), c[3]) << line;
    EXPECT_TRUE(is_nfc(c[1])) << line;
    EXPECT_EQ(is_nfc(c[0]), c[0] == c[1]) << line;
    EXPECT_EQ(is_nfc(c[2]), c[2] == c[1]) << line;
  }
}

TEST(Nfc, QuickCheckSaysYesOnlyWhenNothingCanChange) {
  EXPECT_TRUE(is_nfc_quick(U"b\u00FCcher"));
  EXPECT_TRUE(is_nfc_quick(U"\uAC00\u4E2D"));
  EXPECT_FALSE(is_nfc_quick(U"u\u0308"));     // a combining mark
  EXPECT_FALSE(is_nfc_quick(U"\u212B"));      // a singleton decomposition
  EXPECT_FALSE(is_nfc_quick(U"\u1100\u1161"));  // a Hangul vowel may join the syllable before it
}

}  // namespace
}  // namespace qv::url::idna
