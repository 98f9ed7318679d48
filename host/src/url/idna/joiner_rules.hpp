#pragma once
// CONTEXTJ rules for ZERO WIDTH NON-JOINER and ZERO WIDTH JOINER (RFC 5892, appendix A.1 and A.2).

#include <string_view>

namespace qv::url::idna {

inline constexpr char32_t kZeroWidthNonJoiner = 0x200C;
inline constexpr char32_t kZeroWidthJoiner = 0x200D;

// True when every joiner in `label` stands where the rules allow it.
[[nodiscard]] bool satisfies_joiner_rules(std::u32string_view label);

}  // namespace qv::url::idna
