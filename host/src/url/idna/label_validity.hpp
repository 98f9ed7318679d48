#pragma once
// The UTS #46 validity criteria for one label (nontransitional, CheckHyphens=false, CheckJoiners=true),
// apart from the bidi rule, which depends on the whole domain.

#include <optional>
#include <string>
#include <string_view>

namespace qv::url::idna {

inline constexpr std::u32string_view kAcePrefix = U"xn--";

struct LabelChecks {
  bool from_punycode = false;   // decoded from "xn--": nothing about it has been checked yet
  bool check_statuses = false;  // the mapped code points changed after mapping (by normalisation)
  bool std3_rules = false;      // ASCII code points must be lower-case letters, digits or hyphen-minus
};

// Returns why the label is invalid, or nothing. Empty labels are valid here.
[[nodiscard]] std::optional<std::string> invalid_label_reason(std::u32string_view label, LabelChecks checks);

}  // namespace qv::url::idna
