/*
 * Copies bytes to the output, with U+FFFD in place of each sequence that the decoder reports as
 * ill-formed.
 */
#include "url/utf8.hpp"

#include "base/utf8_codec.hpp"

namespace qv::url {

void append_utf8_lossy(std::string& out, std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    // ASCII runs are copied whole: most URL text is ASCII.
    std::size_t run = i;
    while (run < bytes.size() && static_cast<unsigned char>(bytes[run]) < 0x80) ++run;
    out.append(bytes.data() + i, run - i);
    i = run;
    if (i == bytes.size()) break;
    const base::utf8::Decoded decoded = base::utf8::decode(bytes, i);
    if (decoded.well_formed) {
      out.append(bytes.data() + i, decoded.length);
    } else {
      out.append("\xEF\xBF\xBD");
    }
    // Ill-formed input advances by its reported length too, which must be above zero or the loop
    // would not end.
    i += decoded.length;
  }
}

}  // namespace qv::url
