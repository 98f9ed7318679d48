#pragma once
// The Bidi Rule for IDNA labels (RFC 5893, section 2).

#include <string_view>

namespace qv::url::idna {

// A domain (or label) with any code point of bidi class R, AL or AN: its labels must then satisfy the rule.
[[nodiscard]] bool is_bidi_domain(std::u32string_view text);

// All six conditions for one non-empty label.
[[nodiscard]] bool satisfies_bidi_rule(std::u32string_view label);

}  // namespace qv::url::idna
