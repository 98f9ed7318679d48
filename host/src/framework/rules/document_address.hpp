#pragma once
// Addresses of one document: a fragment is never sent, so it names no other document.

#include <string_view>

namespace qv::framework {

[[nodiscard]] inline std::string_view without_fragment(std::string_view address) {
  return address.substr(0, address.find('#'));
}

// The same document: equal once fragments are dropped.
[[nodiscard]] inline bool same_document(std::string_view a, std::string_view b) {
  return without_fragment(a) == without_fragment(b);
}

}  // namespace qv::framework
