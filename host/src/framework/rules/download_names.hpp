#pragma once
// Names for files a page downloads: what the server suggested, made safe to use as one file name in
// the download folder, numbered where that name is taken, and the temporary name the file has until
// it is complete (the program's DownloadNaming, window/window_words.hpp).

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "framework/window/window_words.hpp"

namespace qv::framework {

// The engine writes the data beside the file it was given, under that name with this added, and keeps
// the given name as an empty placeholder until it renames its file over it when the download completes.
inline constexpr std::string_view kEnginePartialSuffix = ".wkdownload";

// `naming` made fit for use. The partial suffix must be a dot before a safe file name, else the
// framework's default takes its place: the clean-up at start removes files by that suffix alone, and
// an empty one, or a lone dot, would take every file nobody holds. The fallback name is made safe as a
// suggested name would be (the framework's default where nothing is left of it).
[[nodiscard]] DownloadNaming usable_download_naming(DownloadNaming naming);

// One file name from a suggested name: only its last path component; invisible formatting characters
// (bidirectional controls, zero-width characters) and C1 controls go, so the name shows the extension
// it has; C0 controls, line separators, backslashes and bytes that are not UTF-8 become "_"; leading
// dots and surrounding blanks go (no hidden files, no "." or ".."); cut to at most 200 bytes on a
// UTF-8 character boundary, keeping the extension where it is short. `fallback` where that leaves
// nothing.
[[nodiscard]] std::string safe_download_name(std::string_view suggested, std::string_view fallback);

// "report.pdf", 2 -> "report (2).pdf"; a name without an extension gets the number at its end.
[[nodiscard]] std::string numbered_name(std::string_view name, int number);

// The first of `name`, "name (1)", ..., "name (9999)" that `taken` says is free; nothing when all are
// taken. `taken` is asked about final names; it decides itself whether a partial file counts.
[[nodiscard]] std::optional<std::string> first_free_name(std::string_view name,
                                                         const std::function<bool(const std::string&)>& taken);

}  // namespace qv::framework
