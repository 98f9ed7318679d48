#include "shell/download_notice.hpp"

#include <optional>
#include <vector>

#include "base/diagnostics.hpp"
#include "desktop/open_external.hpp"
#include "desktop/opener.hpp"

namespace qv::shell {

namespace {

constexpr std::string_view kFinished = "Yuklab olindi";
constexpr std::string_view kFailed = "Yuklab olinmadi";

std::string failure_text(const framework::DownloadEnd& end) {
  std::string text = end.file_name.empty() ? std::string() : end.file_name + ": ";
  return text + (end.error.empty() ? std::string("noma'lum xato") : end.error);
}

void carry_out(const framework::DownloadEnd& end, const std::string& action) {
  tl::expected<void, std::string> done;
  if (action == kOpenFileAction) {
    done = desktop::open_file(end.path);
  } else if (action == kShowInFolderAction) {
    const auto folder = desktop::parent_folder(end.path, desktop::native_path_style());
    if (!folder) return;
    done = desktop::reveal_in_folder(*folder, {end.path});
  } else {
    return;  // the notification's body or an action it did not offer
  }
  if (!done) base::write_line(base::Stream::err, "Failed to open " + end.path + ": " + done.error());
}

}  // namespace

desktop::Notice download_notice(const framework::DownloadEnd& end) {
  if (!end.succeeded) return {.summary = std::string(kFailed), .body = failure_text(end), .actions = {}};
  const auto folder = desktop::parent_folder(end.path, desktop::native_path_style());
  return {
      .summary = std::string(kFinished),
      .body = end.file_name + (folder ? " — " + *folder : std::string()),
      .actions = {{std::string(kOpenFileAction), "Ochish"}, {std::string(kShowInFolderAction), "Jildda ko'rsatish"}},
  };
}

std::string download_line(const framework::DownloadEnd& end) {
  if (!end.succeeded) return std::string(kFailed) + ": " + failure_text(end);
  return std::string(kFinished) + ": " + end.path;
}

void tell_download_ended(const framework::DownloadEnd& end) {
  desktop::show_notice(
      download_notice(end), [end](const std::string& action) { carry_out(end, action); },
      [end](const tl::expected<void, std::string>& shown) {
        if (!shown) base::write_line(base::Stream::out, download_line(end));
      });
}

}  // namespace qv::shell
