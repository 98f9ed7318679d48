#pragma once
// The special schemes and their default ports.

#include <cstdint>
#include <string_view>

namespace qv::url {

struct SchemeInfo {
  bool special = false;
  bool file = false;
  std::uint32_t default_port = 0xFFFFFFFFu;  // none
};

// `scheme` is lower case, without ':'.
[[nodiscard]] constexpr SchemeInfo scheme_info(std::string_view scheme) noexcept {
  constexpr std::uint32_t none = 0xFFFFFFFFu;
  if (scheme == "http" || scheme == "ws") return {true, false, 80};
  if (scheme == "https" || scheme == "wss") return {true, false, 443};
  if (scheme == "ftp") return {true, false, 21};
  if (scheme == "file") return {true, true, none};
  return {};
}

}  // namespace qv::url
