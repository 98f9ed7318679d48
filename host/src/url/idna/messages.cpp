/*
 * Builds the wording of failure reasons from joined pieces, code point numbers and quoted labels.
 */
#include "url/idna/messages.hpp"

#include <cstdio>

#include "url/idna/utf8.hpp"

namespace qv::url::idna {

std::string concat(std::initializer_list<std::string_view> parts) {
  std::string result;
  for (const std::string_view part : parts) {
    result.append(part);
  }
  return result;
}

std::string code_point_name(char32_t cp) {
  // At most "U+", eight hexadecimal digits and the terminator are written: 11 characters.
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(cp));
  return buffer;
}

std::string quoted(std::u32string_view label) { return concat({"'", to_utf8(label), "'"}); }

}  // namespace qv::url::idna
