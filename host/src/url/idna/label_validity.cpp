/*
 * Finds the first reason to refuse one label and words it as a message. The flags choose the
 * checks that depend on where the label came from or on strictness, while the tests for a leading
 * mark and for joiners run on every non-empty label.
 */
#include "url/idna/label_validity.hpp"

#include "url/idna/joiner_rules.hpp"
#include "url/idna/messages.hpp"
#include "url/idna/nfc.hpp"
#include "url/idna/properties.hpp"

namespace qv::url::idna {
namespace {

bool is_ldh(char32_t cp) { return (cp >= U'a' && cp <= U'z') || (cp >= U'0' && cp <= U'9') || cp == U'-'; }

}  // namespace

std::optional<std::string> invalid_label_reason(std::u32string_view label, LabelChecks checks) {
  // Also protects the front() call further down.
  if (label.empty()) {
    return std::nullopt;
  }
  if (checks.from_punycode || checks.check_statuses) {
    for (const char32_t cp : label) {
      if (status_of(cp) != Status::valid) {
        return concat({"code point ", code_point_name(cp), " is not valid in label ", quoted(label)});
      }
    }
  }
  if (checks.from_punycode) {
    if (label.starts_with(kAcePrefix)) {
      return concat({"Punycode label decodes to ", quoted(label), ", which begins with \"xn--\""});
    }
    // Only decoded labels need this, as other text was normalised before it was split.
    if (!is_nfc(label)) {
      return concat({"label ", quoted(label), " is not in Normalization Form C"});
    }
    // No check for U+002E: decoding yields basic code points from the label itself and others above U+007F.
  }
  if (checks.std3_rules) {
    for (const char32_t cp : label) {
      // Upper-case ASCII fails too, because is_ldh accepts lower-case letters only.
      if (cp < 0x80 && !is_ldh(cp)) {
        return concat({"code point ", code_point_name(cp), " is not a letter, digit or hyphen"});
      }
    }
  }
  if (is_mark(properties_of(label.front()))) {
    return concat({"label ", quoted(label), " begins with a combining mark"});
  }
  if (!satisfies_joiner_rules(label)) {
    return concat({"zero width joiner or non-joiner out of context in label ", quoted(label)});
  }
  return std::nullopt;
}

}  // namespace qv::url::idna
