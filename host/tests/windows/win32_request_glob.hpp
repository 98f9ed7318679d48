#pragma once
// How the runtime matches a request filter against a request's address: a glob over the whole address,
// `*` any run of characters, `?` one character, a backslash taking the next character as it is.

#include <cstddef>
#include <string_view>

namespace qv::framework::win32::testing {

inline bool glob_matches(std::string_view glob, std::string_view text) {
  std::size_t g = 0, t = 0;
  std::size_t star = std::string_view::npos, resume = 0;  // the last `*` and where its run ends now
  while (t < text.size()) {
    if (g < glob.size() && glob[g] == '*') {
      star = ++g;
      resume = t;
      continue;
    }
    if (g < glob.size()) {
      const bool escaped = glob[g] == '\\' && g + 1 < glob.size();
      const char wanted = escaped ? glob[g + 1] : glob[g];
      if ((!escaped && wanted == '?') || wanted == text[t]) {
        g += escaped ? 2 : 1;
        ++t;
        continue;
      }
    }
    if (star == std::string_view::npos) return false;
    g = star;  // the `*` takes one character more
    t = ++resume;
  }
  while (g < glob.size() && glob[g] == '*') ++g;
  return g == glob.size();
}

}  // namespace qv::framework::win32::testing
