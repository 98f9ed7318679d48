#pragma once
// How far a download has come, as the download bar shows it: sizes in the units people read, with a
// decimal comma as Uzbek writes numbers.

#include <cstdint>
#include <optional>
#include <string>

namespace qv::framework {

// "850 B", "1,2 KB", "34 MB": one decimal below ten units, whole units above (1 KB = 1024 B).
[[nodiscard]] std::string size_text(std::uint64_t bytes);

// "1,2 MB / 3,4 MB" where the total is known, "1,2 MB" where it is not.
[[nodiscard]] std::string download_progress_text(std::uint64_t received, std::optional<std::uint64_t> total);

// The share done, 0 to 1; nothing where the total is unknown.
[[nodiscard]] std::optional<double> download_fraction(std::uint64_t received, std::optional<std::uint64_t> total);

}  // namespace qv::framework
