/*
 * Turns the end of a download into a desktop notice, with a text line as the fallback.
 * `tell_download_ended` builds the notice and passes two callbacks: one carries out the action the
 * learner picks, the other writes `download_line` if showing failed. Both texts are chosen by the
 * same outcome, so a new outcome needs a case in each switch.
 */
#include "shell/download_notice.hpp"

#include <optional>
#include <vector>

#include "base/diagnostics.hpp"
#include "desktop/open_external.hpp"
#include "desktop/opener.hpp"

namespace qv::shell {

namespace {

using Outcome = framework::DownloadEnd::Outcome;

constexpr std::string_view kFinished = "Yuklab olindi";
constexpr std::string_view kFailed = "Yuklab olinmadi";
constexpr std::string_view kCancelled = "Yuklab olish bekor qilindi";
constexpr std::string_view kStayedUnnamed = "vaqtinchalik nomida qoldi";  // "stayed under its temporary name"

// An empty error gets a general text, so the messages never end in a bare colon or empty brackets.
std::string why(const framework::DownloadEnd& end) { return end.error.empty() ? "noma'lum xato" : end.error; }

// With file name "a.pdf" and error "disk full" this gives "a.pdf: disk full"; without a file name,
// just "disk full".
std::string failure_text(const framework::DownloadEnd& end) {
  return (end.file_name.empty() ? std::string() : end.file_name + ": ") + why(end);
}

void carry_out(const framework::DownloadEnd& end, const std::string& action) {
  tl::expected<void, std::string> done;
  if (action == kOpenFileAction) {
    done = desktop::open_file(end.path);
  } else if (action == kShowInFolderAction) {
    // A path without a parent folder has nothing to reveal, so the action ends quietly.
    const auto folder = desktop::parent_folder(end.path, desktop::native_path_style());
    if (!folder) return;
    done = desktop::reveal_in_folder(*folder, {end.path});
  } else {
    return;  // the notification's body or an action it did not offer
  }
  // Reached only after one of the two openers has run; the other paths have already returned.
  if (!done) base::write_line(base::Stream::err, "Failed to open " + end.path + ": " + done.error());
}

}  // namespace

desktop::Notice download_notice(const framework::DownloadEnd& end) {
  const desktop::NoticeAction show_in_folder{std::string(kShowInFolderAction), "Jildda ko'rsatish"};
  switch (end.outcome) {
    case Outcome::complete: {
      // The folder is optional: without one the body is the file name alone, with no dangling
      // dash.
      const auto folder = desktop::parent_folder(end.path, desktop::native_path_style());
      return {
          .summary = std::string(kFinished),
          .body = end.file_name + (folder ? " — " + *folder : std::string()),
          .actions = {{std::string(kOpenFileAction), "Ochish"}, show_in_folder},
      };
    }
    case Outcome::cancelled:
      return {.summary = std::string(kCancelled), .body = end.file_name, .actions = {}};
    case Outcome::unnamed:
      // The data is whole; only its name is missing. Where it lies is what matters now.
      return {
          .summary = std::string(kFinished),
          .body = end.file_name + " " + std::string(kStayedUnnamed) + ": " + end.path + " (" + why(end) + ")",
          .actions = {show_in_folder},
      };
    // Leaves the switch for the return below it, which also covers a value outside the listed
    // outcomes.
    case Outcome::failed:
      break;
  }
  return {.summary = std::string(kFailed), .body = failure_text(end), .actions = {}};
}

std::string download_line(const framework::DownloadEnd& end) {
  switch (end.outcome) {
    case Outcome::complete:
      return std::string(kFinished) + ": " + end.path;
    case Outcome::cancelled:
      return std::string(kCancelled) + ": " + end.file_name;
    case Outcome::unnamed:
      return std::string(kFinished) + ", " + std::string(kStayedUnnamed) + ": " + end.path + " (" + why(end) + ")";
    case Outcome::failed:
      break;
  }
  return std::string(kFailed) + ": " + failure_text(end);
}

void tell_download_ended(const framework::DownloadEnd& end) {
  // Each callback holds its own copy of `end`, so neither depends on the caller's object still
  // being there when it runs.
  desktop::show_notice(
      download_notice(end), [end](const std::string& action) { carry_out(end, action); },
      [end](const tl::expected<void, std::string>& shown) {
        if (!shown) base::write_line(base::Stream::out, download_line(end));
      });
}

}  // namespace qv::shell
