#pragma once
// The one UTF-8 decoder and encoder. Header-only, so the URL library uses it without linking base.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qv::base::utf8 {

inline constexpr char32_t kReplacement = 0xFFFD;

struct Decoded {
  char32_t code_point;  // U+FFFD for an ill-formed sequence
  std::size_t length;   // bytes taken: the sequence, or its maximal ill-formed subpart (at least 1)
  bool well_formed;
};

// Decodes the sequence at text[pos] (pos < text.size()). An ill-formed sequence becomes one U+FFFD for
// its maximal subpart, the replacement the Unicode standard recommends and the WHATWG decoder uses:
// surrogates, overlong forms and values above U+10FFFF are ill-formed.
[[nodiscard]] constexpr Decoded decode(std::string_view text, std::size_t pos) noexcept {
  const auto lead = static_cast<std::uint8_t>(text[pos]);
  if (lead < 0x80) return {lead, 1, true};
  std::size_t continuation = 0;
  char32_t cp = 0;
  std::uint8_t lower = 0x80;  // the second byte's range narrows for E0, ED, F0 and F4
  std::uint8_t upper = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    continuation = 1, cp = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    continuation = 2, cp = lead & 0x0Fu;
    if (lead == 0xE0) lower = 0xA0;
    if (lead == 0xED) upper = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    continuation = 3, cp = lead & 0x07u;
    if (lead == 0xF0) lower = 0x90;
    if (lead == 0xF4) upper = 0x8F;
  } else {
    return {kReplacement, 1, false};
  }
  for (std::size_t k = 1; k <= continuation; ++k) {
    if (pos + k >= text.size()) return {kReplacement, k, false};
    const auto byte = static_cast<std::uint8_t>(text[pos + k]);
    if (byte < lower || byte > upper) return {kReplacement, k, false};
    cp = (cp << 6) | (byte & 0x3Fu);
    lower = 0x80;
    upper = 0xBF;
  }
  return {cp, continuation + 1, true};
}

// Appends cp (a scalar value) as UTF-8.
inline void append(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

[[nodiscard]] constexpr bool is_valid(std::string_view bytes) noexcept {
  for (std::size_t pos = 0; pos < bytes.size();) {
    if (static_cast<std::uint8_t>(bytes[pos]) < 0x80) {  // most text is ASCII: no decode for it
      ++pos;
      continue;
    }
    const Decoded decoded = decode(bytes, pos);
    if (!decoded.well_formed) return false;
    pos += decoded.length;
  }
  return true;
}

}  // namespace qv::base::utf8
