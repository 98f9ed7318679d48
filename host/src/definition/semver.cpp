/*
 * Parses version text into a SemVer and writes it back. parse_semver cuts the optional parts off
 * from the right, build first and then pre-release, until only the three numbers remain. Each
 * piece is checked on the way, and the first failure ends the parse with an error text.
 */
#include "definition/semver.hpp"

#include <charconv>

namespace qv::definition {

namespace {

bool is_identifier_text(std::string_view part) {
  if (part.empty()) return false;
  for (std::size_t start = 0;;) {
    const std::size_t dot = part.find('.', start);
    const std::string_view id = part.substr(start, dot == std::string_view::npos ? part.npos : dot - start);
    // Catches a leading, doubled or trailing dot. For "a." the next start equals the length, where
    // substr still works and gives an empty piece.
    if (id.empty()) return false;
    for (const char c : id) {
      const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
      if (!ok) return false;
    }
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

tl::expected<std::uint64_t, std::string> parse_number(std::string_view digits, std::string_view what) {
  if (digits.empty()) return tl::unexpected("empty " + std::string(what) + " version number");
  if (digits.size() > 1 && digits.front() == '0') {
    return tl::unexpected(std::string(what) + " version number has a leading zero");
  }
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // from_chars stops at the first non-digit and still reports success, so the end must be checked
  // too: "3x" would otherwise pass as 3. A number too large for 64 bits is caught through ec.
  if (ec != std::errc() || end != digits.data() + digits.size()) {
    return tl::unexpected("invalid " + std::string(what) + " version number '" + std::string(digits) + "'");
  }
  return value;
}

}  // namespace

std::string SemVer::to_string() const {
  std::string text = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  if (!pre_release.empty()) text += "-" + pre_release;
  if (!build.empty()) text += "+" + build;
  return text;
}

tl::expected<SemVer, std::string> parse_semver(std::string_view text) {
  SemVer version;
  // The build part must go first because it may contain '-': "1.0.0+a-b" has the build "a-b" and
  // no pre-release.
  if (const auto plus = text.find('+'); plus != std::string_view::npos) {
    version.build = std::string(text.substr(plus + 1));
    if (!is_identifier_text(version.build)) return tl::unexpected("invalid build metadata in '" + std::string(text) + "'");
    text = text.substr(0, plus);
  }
  // Only the first '-' separates; later ones belong to the pre-release, so "1.0.0-rc-1" gives
  // "rc-1".
  if (const auto dash = text.find('-'); dash != std::string_view::npos) {
    version.pre_release = std::string(text.substr(dash + 1));
    if (!is_identifier_text(version.pre_release)) {
      return tl::unexpected("invalid pre-release in '" + std::string(text) + "'");
    }
    text = text.substr(0, dash);
  }
  const auto first = text.find('.');
  const auto second = first == std::string_view::npos ? first : text.find('.', first + 1);
  if (second == std::string_view::npos) return tl::unexpected("version '" + std::string(text) + "' is not major.minor.patch");
  auto major = parse_number(text.substr(0, first), "major");
  auto minor = parse_number(text.substr(first + 1, second - first - 1), "minor");
  auto patch = parse_number(text.substr(second + 1), "patch");
  // With several bad numbers, the leftmost one is reported.
  if (!major) return tl::unexpected(major.error());
  if (!minor) return tl::unexpected(minor.error());
  if (!patch) return tl::unexpected(patch.error());
  version.major = *major;
  version.minor = *minor;
  version.patch = *patch;
  return version;
}

}  // namespace qv::definition
