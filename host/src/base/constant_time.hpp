#pragma once
// Comparison of secrets whose running time does not depend on where the texts differ.

#include <string_view>

namespace qv::base {

// True when both texts are equal. The time taken depends only on the lengths, never on the content;
// a length difference is not hidden (the length of a call key is no secret).
[[nodiscard]] bool constant_time_equal(std::string_view given, std::string_view expected) noexcept;

}  // namespace qv::base
