/*
 * Adapts the base UTF-8 codec to domain strings, one code point at a time when reading.
 */
#include "url/idna/utf8.hpp"

#include "base/utf8_codec.hpp"

namespace qv::url::idna {

char32_t next_code_point(std::string_view text, std::size_t& pos) {
  const base::utf8::Decoded decoded = base::utf8::decode(text, pos);
  pos += decoded.length;
  return decoded.code_point;
}

std::string to_utf8(std::u32string_view text) {
  std::string out;
  // Enough for ASCII; other text may grow the string.
  out.reserve(text.size());
  for (const char32_t cp : text) {
    base::utf8::append(out, cp);
  }
  return out;
}

}  // namespace qv::url::idna
