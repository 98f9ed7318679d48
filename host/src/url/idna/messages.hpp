#pragma once
// Pieces of the short English failure reasons.

#include <initializer_list>
#include <string>
#include <string_view>

namespace qv::url::idna {

// Joins by appending: GCC 12 at -O3 warns falsely (-Wrestrict) about "literal" + std::string.
[[nodiscard]] std::string concat(std::initializer_list<std::string_view> parts);

// "U+00DF"
[[nodiscard]] std::string code_point_name(char32_t cp);

// The label as UTF-8 in single quotes.
[[nodiscard]] std::string quoted(std::u32string_view label);

}  // namespace qv::url::idna
