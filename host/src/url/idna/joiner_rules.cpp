/*
 * Checks that each zero width joiner and non-joiner in a label stands where its context permits,
 * using combining classes and joining types from the property tables. Either one is accepted right
 * after a virama; the non-joiner may also stand between letters that join across it, which is
 * tried only when the first test fails.
 */
#include "url/idna/joiner_rules.hpp"

#include "url/idna/properties.hpp"

namespace qv::url::idna {
namespace {

using data::JoiningType;

constexpr std::uint8_t kViramaClass = 9;

bool follows_virama(std::u32string_view label, std::size_t pos) {
  return pos > 0 && combining_class(properties_of(label[pos - 1])) == kViramaClass;
}

// (Joining_Type:{L,D})(Joining_Type:T)* before `pos` and (Joining_Type:T)*(Joining_Type:{R,D}) after it.
bool between_joining_letters(std::u32string_view label, std::size_t pos) {
  bool joins_left = false;
  // Walks from pos - 1 down to 0, and not at all when `pos` is 0. The first code point that is not
  // transparent decides.
  for (std::size_t i = pos; i-- > 0;) {
    const JoiningType type = joining_type(properties_of(label[i]));
    if (type == JoiningType::transparent) {
      continue;
    }
    joins_left = type == JoiningType::left_joining || type == JoiningType::dual_joining;
    break;
  }
  if (!joins_left) {
    return false;
  }
  for (std::size_t i = pos + 1; i < label.size(); ++i) {
    const JoiningType type = joining_type(properties_of(label[i]));
    if (type == JoiningType::transparent) {
      continue;
    }
    return type == JoiningType::right_joining || type == JoiningType::dual_joining;
  }
  // Only transparent code points, or nothing, follow the joiner.
  return false;
}

}  // namespace

bool satisfies_joiner_rules(std::u32string_view label) {
  for (std::size_t pos = 0; pos < label.size(); ++pos) {
    if (label[pos] == kZeroWidthNonJoiner) {
      if (!follows_virama(label, pos) && !between_joining_letters(label, pos)) {
        return false;
      }
    } else if (label[pos] == kZeroWidthJoiner) {
      if (!follows_virama(label, pos)) {
        return false;
      }
    }
  }
  return true;
}

}  // namespace qv::url::idna
