#pragma once
// What the learner is told when a download ends: a desktop notification in Uzbek whose actions open
// the file or show it in its folder, or a line on standard output where no notification service runs.

#include <string>
#include <string_view>

#include "desktop/notification.hpp"
#include "framework/window/hooks.hpp"

namespace qv::shell {

inline constexpr std::string_view kOpenFileAction = "ochish";
inline constexpr std::string_view kShowInFolderAction = "jildda";

[[nodiscard]] desktop::Notice download_notice(const framework::DownloadEnd& end);

// The line (without the "[Qorvelan] " prefix) written when the notice cannot be shown.
[[nodiscard]] std::string download_line(const framework::DownloadEnd& end);

// Shows the notice, or writes the line; the actions go through the usual hand-off.
void tell_download_ended(const framework::DownloadEnd& end);

}  // namespace qv::shell
