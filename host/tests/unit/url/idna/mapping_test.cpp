// The generated UTS #46 table (14.0, nontransitional) through each of its range encodings, with entries as
// published in the IDNA mapping table.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "url/idna/properties.hpp"
#include "url/idna/uts46_mapping.hpp"

namespace qv::url::idna {
namespace {

// Checks the IDNA mapping table one code point at a time, through two functions that must agree.
// The first test walks a list of expected results and looks at both the return value and the text
// that append_mapping adds. The second asks status_of about some of the same code points, so a
// mapping and its classification cannot drift apart unnoticed.
struct Entry {
  char32_t code_point;
  // An empty string differs from nullopt: the code point is allowed but adds nothing, as with
  // U+00AD.
  std::optional<std::u32string> maps_to;  // nullopt: disallowed
  const char* what;
};

TEST(Uts46Mapping, PublishedEntries) {
  const Entry entries[] = {
      {U'Q', U"q", "ASCII upper case"},
      {U'_', U"_", "ASCII punctuation is valid without STD3 rules"},
      {0x0100, U"\u0101", "case pair, upper"},
      {0x0101, U"\u0101", "case pair, lower"},
      {0x012E, U"\u012F", "further along the same alternating run"},
      {0x03A3, U"\u03C3", "Greek capital sigma"},
      {0xFF21, U"a", "full-width A"},
      {0xFF3A, U"z", "full-width Z"},
      {0x1D400, U"a", "mathematical bold capital A"},
      {0x1D433, U"z", "mathematical bold small z"},
      {0x10400, U"\U00010428", "Deseret, supplementary plane"},
      {0x2474, U"(1)", "parenthesised digit"},
      {0xFDFA, U"\u0635\u0644\u0649 \u0627\u0644\u0644\u0647 \u0639\u0644\u064A\u0647 \u0648\u0633\u0644\u0645",
       "the longest mapping"},
      {0x2F800, U"\u4E3D", "CJK compatibility ideograph"},
      {0x00AD, U"", "soft hyphen is ignored"},
      {0xE0100, U"", "variation selector 17 is ignored"},
      {0xE01EF, U"", "variation selector 256 is ignored"},
      {0x00DF, U"\u00DF", "deviation stays"},
      {0x200C, U"\u200C", "deviation stays"},
      {0x0378, std::nullopt, "unassigned"},
      {0xE01F0, std::nullopt, "after the variation selectors"},
      {0x10FFFF, std::nullopt, "last code point"},
  };
  for (const Entry& entry : entries) {
    // Starts non-empty so that overwriting shows up as well as a wrong mapping: U+00AD must leave
    // exactly "x", and U+2474 must give "x(1)".
    std::u32string out = U"x";
    const bool allowed = append_mapping(entry.code_point, out);
    EXPECT_EQ(allowed, entry.maps_to.has_value()) << entry.what;
    // Both conditions are needed because the EXPECT above does not stop the test, and maps_to must
    // not be dereferenced when empty.
    if (allowed && entry.maps_to) {
      EXPECT_EQ(out, U"x" + *entry.maps_to) << entry.what;
    }
  }
}

TEST(Uts46Mapping, StatusAgreesWithMapping) {
  EXPECT_EQ(status_of(0x0100), Status::mapped);
  EXPECT_EQ(status_of(0x0101), Status::valid);
  EXPECT_EQ(status_of(0x00AD), Status::ignored);
  EXPECT_EQ(status_of(0x0378), Status::disallowed);
  EXPECT_EQ(status_of(0x00DF), Status::valid);
  EXPECT_EQ(status_of(0xFF21), Status::mapped);
}

}  // namespace
}  // namespace qv::url::idna
