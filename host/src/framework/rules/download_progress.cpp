/*
 * Turns byte counts into the text and the share shown for a download. An absent total and a total
 * of zero are treated alike, so no division by zero can happen.
 */
#include "framework/rules/download_progress.hpp"

#include <algorithm>
#include <array>
#include <string_view>

namespace qv::framework {

std::string size_text(std::uint64_t bytes) {
  constexpr std::array<std::string_view, 5> kUnits = {"B", "KB", "MB", "GB", "TB"};
  if (bytes < 1024) return std::to_string(bytes) + " B";
  std::size_t unit = 0;
  // Tenths of the unit, rounded: 1,25 KB -> 13 tenths.
  std::uint64_t divisor = 1;
  while (unit + 1 < kUnits.size() && bytes >= divisor * 1024) {
    divisor *= 1024;
    ++unit;
  }
  std::uint64_t tenths = (bytes * 10 + divisor / 2) / divisor;
  // 1048575 bytes round to 10240 tenths of a KB, which would read "1024 KB"; moving up a unit
  // gives "1,0 MB".
  if (tenths >= 10240 && unit + 1 < kUnits.size()) {  // rounded up to the next unit
    tenths = 10;
    ++unit;
  }
  if (tenths < 100) {
    return std::to_string(tenths / 10) + "," + std::to_string(tenths % 10) + " " + std::string(kUnits[unit]);
  }
  return std::to_string((tenths + 5) / 10) + " " + std::string(kUnits[unit]);
}

std::string download_progress_text(std::uint64_t received, std::optional<std::uint64_t> total) {
  if (!total || *total == 0) return size_text(received);
  return size_text(received) + " / " + size_text(*total);
}

std::optional<double> download_fraction(std::uint64_t received, std::optional<std::uint64_t> total) {
  if (!total || *total == 0) return std::nullopt;
  // More bytes received than the total announced still give 1.0, never a share above it.
  return std::min(1.0, static_cast<double>(received) / static_cast<double>(*total));
}

}  // namespace qv::framework
