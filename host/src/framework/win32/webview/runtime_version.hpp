#pragma once
// Version numbers of the web view runtime ("137.0.3296.44"): parsing and the floor this program accepts.

#include <array>
#include <compare>
#include <string_view>

namespace qv::framework::win32::webview {

struct RuntimeVersion {
  std::array<unsigned, 4> parts{};  // major, minor, build, patch
  friend auto operator<=>(const RuntimeVersion&, const RuntimeVersion&) = default;
};

// Up to four dot-separated numbers; a missing or malformed part counts as 0.
[[nodiscard]] RuntimeVersion parse_runtime_version(std::wstring_view text);

// Installations with an older build number are leftovers this program does not try to use.
inline constexpr unsigned kMinimumRuntimeBuild = 1150;

[[nodiscard]] inline bool is_supported_runtime(const RuntimeVersion& version) {
  return version.parts[2] >= kMinimumRuntimeBuild;
}

}  // namespace qv::framework::win32::webview
