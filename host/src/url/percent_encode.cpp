/*
 * Escapes and decodes URL bytes: the encoder looks each byte up in the header's table and appends
 * to the caller's string, while the decoder returns a new one.
 */
#include "url/percent_encode.hpp"

namespace qv::url {

void append_percent_encoded(std::string& out, std::string_view bytes, EncodeSet set) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::size_t run_start = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (!in_encode_set(bytes[i], set)) continue;
    // Flushes the unescaped run in one append; with the path set, "ab c" gives "ab", "%20", then
    // "c" after the loop.
    out.append(bytes.data() + run_start, i - run_start);
    const auto b = static_cast<unsigned char>(bytes[i]);
    const char escaped[3] = {'%', hex[b >> 4], hex[b & 0xF]};
    out.append(escaped, 3);
    run_start = i + 1;
  }
  out.append(bytes.data() + run_start, bytes.size() - run_start);
}

std::string percent_decode(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // A truncated escape such as "%4" fails the length test and is copied literally.
    if (bytes[i] == '%' && i + 2 < bytes.size() && is_hex_digit(bytes[i + 1]) && is_hex_digit(bytes[i + 2])) {
      out.push_back(static_cast<char>(hex_value(bytes[i + 1]) * 16 + hex_value(bytes[i + 2])));
      i += 2;
    } else {
      out.push_back(bytes[i]);
    }
  }
  return out;
}

}  // namespace qv::url
