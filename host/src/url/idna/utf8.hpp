#pragma once
// Minimal UTF-8 conversion for domain strings.

#include <string>
#include <string_view>

namespace qv::url::idna {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// Decodes the code point at `pos` and advances `pos`; ill-formed sequences yield U+FFFD.
[[nodiscard]] char32_t next_code_point(std::string_view text, std::size_t& pos);

void append_utf8(std::string& out, char32_t cp);

[[nodiscard]] std::string to_utf8(std::u32string_view text);

}  // namespace qv::url::idna
