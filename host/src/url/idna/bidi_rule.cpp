/*
 * Decides from the bidi classes of code points whether a domain needs direction checks and whether
 * a single label passes them. The domain test comes first and looks at the whole text, because one
 * right-to-left code point puts all labels under the rule, left-to-right ones included. The label
 * test takes the direction from the first code point, walks the label once while noting digits and
 * the last class that is not a mark, and judges the ending after the loop.
 */
#include "url/idna/bidi_rule.hpp"

#include <algorithm>

#include "url/idna/properties.hpp"

namespace qv::url::idna {
namespace {

using data::BidiClass;

BidiClass bidi_class_of(char32_t cp) { return bidi_class(properties_of(cp)); }

bool is_right_to_left(BidiClass c) { return c == BidiClass::right_to_left || c == BidiClass::arabic_letter; }

bool allowed_in_rtl_label(BidiClass c) {
  switch (c) {
    case BidiClass::right_to_left:
    case BidiClass::arabic_letter:
    case BidiClass::arabic_number:
    case BidiClass::european_number:
    case BidiClass::european_separator:
    case BidiClass::common_separator:
    case BidiClass::european_terminator:
    case BidiClass::other_neutral:
    case BidiClass::boundary_neutral:
    case BidiClass::nonspacing_mark: return true;
    default: return false;
  }
}

// arabic_number is absent here, so "a" followed by U+0661 fails.
bool allowed_in_ltr_label(BidiClass c) {
  switch (c) {
    case BidiClass::left_to_right:
    case BidiClass::european_number:
    case BidiClass::european_separator:
    case BidiClass::common_separator:
    case BidiClass::european_terminator:
    case BidiClass::other_neutral:
    case BidiClass::boundary_neutral:
    case BidiClass::nonspacing_mark: return true;
    default: return false;
  }
}

}  // namespace

bool is_bidi_domain(std::u32string_view text) {
  return std::any_of(text.begin(), text.end(), [](char32_t cp) {
    // No ASCII code point has one of the three classes sought, so the property lookup is skipped.
    if (cp < 0x80) {
      return false;
    }
    const BidiClass c = bidi_class_of(cp);
    return is_right_to_left(c) || c == BidiClass::arabic_number;
  });
}

// `label` must not be empty, because front() is read without a test.
bool satisfies_bidi_rule(std::u32string_view label) {
  // Condition 1: the first code point decides the direction.
  const BidiClass first = bidi_class_of(label.front());
  const bool rtl = is_right_to_left(first);
  // A label starting with a digit fails here, so "1a" is refused once the domain counts as bidi.
  if (!rtl && first != BidiClass::left_to_right) {
    return false;
  }
  bool has_european_number = false;
  bool has_arabic_number = false;
  BidiClass last_non_mark = first;
  for (const char32_t cp : label) {
    const BidiClass c = bidi_class_of(cp);
    // Conditions 2 and 5: the classes allowed in each direction.
    if (rtl ? !allowed_in_rtl_label(c) : !allowed_in_ltr_label(c)) {
      return false;
    }
    has_european_number = has_european_number || c == BidiClass::european_number;
    has_arabic_number = has_arabic_number || c == BidiClass::arabic_number;
    // Trailing marks do not count as the ending: U+05D0 U+05B0 still ends in right_to_left.
    if (c != BidiClass::nonspacing_mark) {
      last_non_mark = c;
    }
  }
  if (rtl) {
    // Condition 4: no mix of European and Arabic-Indic digits. Condition 3: how the label may end.
    return !(has_european_number && has_arabic_number) &&
           (is_right_to_left(last_non_mark) || last_non_mark == BidiClass::european_number ||
            last_non_mark == BidiClass::arabic_number);
  }
  // Condition 6.
  return last_non_mark == BidiClass::left_to_right || last_non_mark == BidiClass::european_number;
}

}  // namespace qv::url::idna
