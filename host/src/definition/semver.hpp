#pragma once
// Semantic version numbers (major.minor.patch with optional pre-release and build parts).

#include <cstdint>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

namespace qv::definition {

struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre_release;  // without the leading '-'
  std::string build;        // without the leading '+'

  [[nodiscard]] std::string to_string() const;
  friend bool operator==(const SemVer&, const SemVer&) = default;
};

[[nodiscard]] tl::expected<SemVer, std::string> parse_semver(std::string_view text);

}  // namespace qv::definition
