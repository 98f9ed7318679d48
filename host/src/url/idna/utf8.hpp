#pragma once
// UTF-8 conversion for domain strings.

#include <string>
#include <string_view>

namespace qv::url::idna {

// Decodes the code point at `pos` and advances `pos`; ill-formed sequences yield U+FFFD.
[[nodiscard]] char32_t next_code_point(std::string_view text, std::size_t& pos);

[[nodiscard]] std::string to_utf8(std::u32string_view text);

}  // namespace qv::url::idna
