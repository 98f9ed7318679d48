/*
 * Converts between UTF-8 and UTF-16 one code point at a time through the shared utf8 codec, with
 * U+FFFD for ill-formed input.
 */
#include "base/utf.hpp"

#include <cstdint>

#include "base/utf8_codec.hpp"

namespace qv::base {

std::wstring utf8_to_utf16_lossy(std::string_view text) {
  std::wstring out;
  // UTF-16 never needs more units than the UTF-8 has bytes, so this reserve is enough.
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const utf8::Decoded decoded = utf8::decode(text, pos);
    const char32_t cp = decoded.code_point;
    pos += decoded.length;
    // Code points from U+10000 up need a surrogate pair: U+1F600 leaves v = 0xF600, giving 0xD83D
    // and 0xDE00.
    if (cp >= 0x10000) {
      const char32_t v = cp - 0x10000;
      out.push_back(static_cast<wchar_t>(0xD800 + (v >> 10)));
      out.push_back(static_cast<wchar_t>(0xDC00 + (v & 0x3FF)));
    } else {
      out.push_back(static_cast<wchar_t>(cp));
    }
  }
  return out;
}

std::string utf16_to_utf8_lossy(std::wstring_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    const auto unit = static_cast<char32_t>(static_cast<std::uint16_t>(utf16[i]));
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < utf16.size()) {
      const auto low = static_cast<char32_t>(static_cast<std::uint16_t>(utf16[i + 1]));
      if (low >= 0xDC00 && low <= 0xDFFF) {
        utf8::append(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        ++i;
        continue;
      }
    }
    // A surrogate that gets here has no partner and becomes U+FFFD; the unit after it is still
    // read on its own.
    utf8::append(out, (unit >= 0xD800 && unit <= 0xDFFF) ? utf8::kReplacement : unit);
  }
  return out;
}

bool is_valid_utf8(std::string_view bytes) { return utf8::is_valid(bytes); }

}  // namespace qv::base
