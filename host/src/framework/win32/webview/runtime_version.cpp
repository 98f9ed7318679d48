/*
 * Reads a dotted version into four numbers, leaving parts it doesn't reach at zero.
 */
#include "framework/win32/webview/runtime_version.hpp"

#include <algorithm>
#include <limits>

namespace qv::framework::win32::webview {

RuntimeVersion parse_runtime_version(std::wstring_view text) {
  RuntimeVersion version;
  for (unsigned& part : version.parts) {
    const std::size_t end = std::min(text.find(L'.'), text.size());
    const std::wstring_view field = text.substr(0, end);
    unsigned value = 0;
    bool valid = !field.empty();
    for (const wchar_t c : field) {
      // Stops before the next digit could overflow: with 32-bit unsigned the limit is 429496728,
      // and 4294967289 still fits. The whole part then counts as 0.
      if (c < L'0' || c > L'9' || value > (std::numeric_limits<unsigned>::max() - 9) / 10) {
        valid = false;
        break;
      }
      value = value * 10 + static_cast<unsigned>(c - L'0');
    }
    part = valid ? value : 0;
    if (end == text.size()) break;
    text.remove_prefix(end + 1);
  }
  return version;
}

}  // namespace qv::framework::win32::webview
