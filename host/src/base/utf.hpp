#pragma once
// UTF-8 <-> UTF-16 conversion for the Windows interfaces. Invalid input becomes U+FFFD, never an error.

#include <string>
#include <string_view>

namespace qv::base {

std::wstring utf8_to_utf16_lossy(std::string_view utf8);
std::string utf16_to_utf8_lossy(std::wstring_view utf16);

// True when `bytes` is well-formed UTF-8 (no surrogates, no overlong forms).
bool is_valid_utf8(std::string_view bytes);

}  // namespace qv::base
