#include "framework/gtk/gtk_downloads.hpp"

#include <fcntl.h>
#include <glib/gstdio.h>
#include <stdio.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "base/os_error.hpp"
#include "framework/download_names.hpp"

namespace qv::framework::backend {

namespace {

constexpr const char* kHookKey = "qv-download-hook";
constexpr const char* kStateKey = "qv-download-state";

struct DownloadState {
  DownloadEndedHook hook;
  std::string folder;
  std::string name;  // the final name chosen when the download began
  std::string error;
  bool failed = false;
  bool cancelled = false;
};

// Final paths of downloads still arriving in this process: two at once never get the same name.
std::set<std::string>& reserved_paths() {
  static std::set<std::string> paths;
  return paths;
}

std::string join(const std::string& folder, const std::string& name) { return folder + "/" + name; }

bool exists(const std::string& path) { return g_file_test(path.c_str(), G_FILE_TEST_EXISTS) != FALSE; }

// The user's download folder; their home folder where none is set or it does not exist.
std::string download_folder() {
  const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  if (folder != nullptr && g_file_test(folder, G_FILE_TEST_IS_DIR)) return folder;
  return g_get_home_dir();
}

bool name_taken(const std::string& folder, const std::string& name) {
  const std::string path = join(folder, name);
  return reserved_paths().count(path) != 0 || exists(path) ||
         exists(path + std::string(kPartialSuffix));
}

std::string partial_path(const DownloadState& state) {
  return join(state.folder, state.name) + std::string(kPartialSuffix);
}

void release(const DownloadState& state) { reserved_paths().erase(join(state.folder, state.name)); }

// Moves the complete file to its final name, replacing nothing: where that name was taken meanwhile
// (by another program), the next free number. Returns the final path.
tl::expected<std::string, std::string> move_into_place(const DownloadState& state) {
  const std::string from = partial_path(state);
  std::string name = state.name;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string to = join(state.folder, name);
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return to;
    const int error = errno;
    if (error == EINVAL || error == ENOSYS) {
      // A file system without no-replace renames: check, then rename (the window is small).
      if (!exists(to)) {
        if (g_rename(from.c_str(), to.c_str()) == 0) return to;
        return tl::unexpected(base::last_os_error_text());
      }
    } else if (error != EEXIST) {
      return tl::unexpected(base::last_os_error_text());
    }
    // Our own reservation is the name just found taken; every other name counts as usual.
    auto next = first_free_name(state.name, [&](const std::string& candidate) {
      return candidate == state.name || candidate == name || name_taken(state.folder, candidate);
    });
    if (!next) break;
    name = *next;
  }
  return tl::unexpected(std::string("every name for the file is taken"));
}

gboolean on_decide_destination(WebKitDownload* download, const char* suggested, gpointer) {
  auto* state = static_cast<DownloadState*>(g_object_get_data(G_OBJECT(download), kStateKey));
  if (state == nullptr) return FALSE;
  state->folder = download_folder();
  const auto name = first_free_name(safe_download_name(suggested != nullptr ? suggested : ""),
                                    [&](const std::string& candidate) { return name_taken(state->folder, candidate); });
  if (!name) {
    state->failed = true;
    state->error = "every name for the file is taken";
    webkit_download_cancel(download);
    return TRUE;
  }
  state->name = *name;
  reserved_paths().insert(join(state->folder, state->name));
  const std::string partial = partial_path(*state);
  webkit_download_set_allow_overwrite(download, FALSE);
  webkit_download_set_destination(download, partial.c_str());
  return TRUE;
}

void on_failed(WebKitDownload*, GError* error, gpointer data) {
  auto* state = static_cast<DownloadState*>(data);
  if (state->failed) return;  // already decided (no free name)
  state->failed = true;
  state->cancelled = error != nullptr && g_error_matches(error, WEBKIT_DOWNLOAD_ERROR,
                                                         WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER);
  state->error = error != nullptr ? error->message : "the download failed";
}

void on_finished(WebKitDownload* download, gpointer data) {
  auto* state = static_cast<DownloadState*>(data);
  DownloadEnd end;
  if (state->name.empty()) {
    end.error = state->error;
  } else if (state->failed) {
    (void)g_unlink(partial_path(*state).c_str());  // no half file is kept
    end.error = state->error;
  } else if (auto placed = move_into_place(*state)) {
    end.succeeded = true;
    end.path = *placed;
  } else {
    end.error = placed.error();
  }
  if (!state->name.empty()) release(*state);
  if (end.path.empty() && !state->name.empty()) end.path = join(state->folder, state->name);
  end.file_name = end.path.empty() ? std::string() : end.path.substr(end.path.rfind('/') + 1);
  // A download the program itself cancelled (on closing) is not news to anyone.
  if (state->hook && !state->cancelled) state->hook(end);
  g_object_set_data(G_OBJECT(download), kStateKey, nullptr);
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer) {
  auto* state = new DownloadState();
  if (WebKitWebView* view = webkit_download_get_web_view(download)) {
    if (auto* hook = static_cast<DownloadEndedHook*>(g_object_get_data(G_OBJECT(view), kHookKey))) state->hook = *hook;
  }
  g_object_set_data_full(G_OBJECT(download), kStateKey, state,
                         [](gpointer data) { delete static_cast<DownloadState*>(data); });
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), nullptr);
  g_signal_connect(download, "failed", G_CALLBACK(on_failed), state);
  g_signal_connect(download, "finished", G_CALLBACK(on_finished), state);
}

}  // namespace

void save_downloads_in_download_folder(WebKitWebContext* context) {
  g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), nullptr);
}

void tell_downloads_to(WebKitWebView* view, DownloadEndedHook hook) {
  if (!hook) return;
  g_object_set_data_full(G_OBJECT(view), kHookKey, new DownloadEndedHook(std::move(hook)),
                         [](gpointer data) { delete static_cast<DownloadEndedHook*>(data); });
}

}  // namespace qv::framework::backend
