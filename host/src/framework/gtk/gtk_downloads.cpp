#include "framework/gtk/gtk_downloads.hpp"

#include <glib/gstdio.h>

#include <memory>
#include <optional>
#include <set>
#include <string>

#include "framework/platform.hpp"
#include "framework/rules/download_names.hpp"
#include "framework/gtk/gtk_download_bar.hpp"
#include "framework/gtk/gtk_download_files.hpp"

namespace qv::framework::gtk {

namespace {

constexpr const char* kHookKey = "qv-download-hook";
constexpr const char* kBarKey = "qv-download-bar";
constexpr const char* kStateKey = "qv-download-state";
constexpr const char* kOpenerKey = "qv-download-opener";
constexpr const char* kShownKey = "qv-download-popup-shown";
constexpr const char* kKeptListName = "kept-downloads";

using Outcome = DownloadEnd::Outcome;

struct DownloadState {
  DownloadState() { g_weak_ref_init(&bar, nullptr); }
  ~DownloadState() { g_weak_ref_clear(&bar); }
  DownloadState(const DownloadState&) = delete;
  DownloadState& operator=(const DownloadState&) = delete;

  DownloadEndedHook hook;
  GWeakRef bar;  // the download bar of the window it is shown in, while that window lasts
  std::string folder;
  std::string name;  // the final name chosen when the download began
  std::string error;
  PartialFileHold hold;
  bool failed = false;
  bool cancelled = false;       // the engine's word for it: by the learner, or by the program on closing
  bool learner_cancelled = false;  // from the download bar
};

// How this process saves downloads; set with the web context.
struct SavedDownloads {
  DownloadNaming naming;
  KeptFiles kept;  // where complete files that could not take their name are listed
};

std::optional<SavedDownloads>& saved() {
  static std::optional<SavedDownloads> saved;
  return saved;
}

// Where the file that is to be `final_path` is written while it arrives.
std::string partial_path(const std::string& final_path) { return final_path + saved()->naming.partial_suffix; }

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

// A partial file only takes the name while some process still writes it; one left over goes now.
bool name_taken(const std::string& folder, const std::string& name) {
  const std::string path = join(folder, name);
  if (reserved_paths().count(path) != 0 || exists(path)) return true;
  return !remove_left_over(partial_path(path), saved()->kept);
}

std::string partial_path(const DownloadState& state) { return partial_path(join(state.folder, state.name)); }

void release(const DownloadState& state) { reserved_paths().erase(join(state.folder, state.name)); }

void on_created_destination(WebKitDownload*, const char*, gpointer data) {
  auto* state = static_cast<DownloadState*>(data);
  state->hold = PartialFileHold(partial_path(*state));
}

gboolean on_decide_destination(WebKitDownload* download, const char* suggested, gpointer) {
  auto* state = static_cast<DownloadState*>(g_object_get_data(G_OBJECT(download), kStateKey));
  if (state == nullptr) return FALSE;
  state->folder = download_folder();
  const std::string safe = safe_download_name(suggested != nullptr ? suggested : "", saved()->naming.fallback_name);
  const auto name =
      first_free_name(safe, [&](const std::string& candidate) { return name_taken(state->folder, candidate); });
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
  if (auto* bar = static_cast<GtkWidget*>(g_weak_ref_get(&state->bar))) {
    add_to_download_bar(bar, download, state->name, [download, state] {
      state->learner_cancelled = true;
      webkit_download_cancel(download);
    });
    g_object_unref(bar);
  }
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

DownloadEnd end_of(DownloadState& state) {
  DownloadEnd end{.outcome = Outcome::failed, .path = "", .file_name = state.name, .error = state.error};
  if (state.name.empty()) return end;  // no name was free
  end.path = join(state.folder, state.name);
  if (state.failed) {
    (void)g_unlink(partial_path(state).c_str());  // no half file is kept
    remove_engine_file(partial_path(state));
    if (state.learner_cancelled) end.outcome = Outcome::cancelled;
    return end;
  }
  auto placed = move_into_place(partial_path(state), state.folder, state.name,
                                [&](const std::string& candidate) { return name_taken(state.folder, candidate); });
  if (placed) {
    end.outcome = Outcome::complete;
    end.path = *placed;
  } else {
    // The data is whole: it stays under its temporary name, and the cleaning at the next start leaves it.
    end.outcome = Outcome::unnamed;
    end.path = partial_path(state);
    end.error = placed.error();
    saved()->kept.add(end.path);
  }
  const std::size_t slash = end.path.rfind('/');
  if (end.outcome == Outcome::complete) end.file_name = end.path.substr(slash + 1);
  return end;
}

void on_finished(WebKitDownload* download, gpointer data) {
  auto* state = static_cast<DownloadState*>(data);
  state->hold = PartialFileHold();
  const DownloadEnd end = end_of(*state);
  if (!state->name.empty()) release(*state);
  // A download the program itself cancelled (on closing) is not news to anyone.
  const bool program_cancelled = state->cancelled && !state->learner_cancelled;
  if (state->hook && !program_cancelled) state->hook(end);
  g_object_set_data(G_OBJECT(download), kStateKey, nullptr);
}

// The view whose hook and bar a view's downloads go to: its own, or its opener's (a popup's popup
// goes to the first opener that has them). A new reference, or null.
WebKitWebView* owner_of(WebKitWebView* view) {
  auto* owner = view != nullptr ? WEBKIT_WEB_VIEW(g_object_ref(view)) : nullptr;
  while (owner != nullptr && g_object_get_data(G_OBJECT(owner), kHookKey) == nullptr) {
    auto* opener = static_cast<GWeakRef*>(g_object_get_data(G_OBJECT(owner), kOpenerKey));
    auto* next = opener != nullptr ? static_cast<WebKitWebView*>(g_weak_ref_get(opener)) : nullptr;
    g_object_unref(owner);
    owner = next;
  }
  return owner;
}

// A popup that showed no page of its own was opened for this download only.
void close_if_only_for_download(WebKitWebView* view) {
  if (view == nullptr || g_object_get_data(G_OBJECT(view), kOpenerKey) == nullptr) return;
  if (g_object_get_data(G_OBJECT(view), kShownKey) != nullptr) return;
  GtkWidget* window = gtk_widget_get_toplevel(GTK_WIDGET(view));
  if (!GTK_IS_WINDOW(window)) return;
  g_object_ref(window);
  after_event([window] {
    gtk_widget_destroy(window);
    g_object_unref(window);
  });
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer) {
  auto* state = new DownloadState();
  WebKitWebView* view = webkit_download_get_web_view(download);
  if (WebKitWebView* owner = owner_of(view)) {
    if (auto* hook = static_cast<DownloadEndedHook*>(g_object_get_data(G_OBJECT(owner), kHookKey))) state->hook = *hook;
    g_weak_ref_set(&state->bar, g_object_get_data(G_OBJECT(owner), kBarKey));
    g_object_unref(owner);
  }
  close_if_only_for_download(view);
  g_object_set_data_full(G_OBJECT(download), kStateKey, state,
                         [](gpointer data) { delete static_cast<DownloadState*>(data); });
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), nullptr);
  g_signal_connect(download, "created-destination", G_CALLBACK(on_created_destination), state);
  g_signal_connect(download, "failed", G_CALLBACK(on_failed), state);
  g_signal_connect(download, "finished", G_CALLBACK(on_finished), state);
}

}  // namespace

void save_downloads_in_download_folder(WebKitWebContext* context, const std::string& data_folder,
                                       const DownloadNaming& naming) {
  saved() = SavedDownloads{.naming = usable_download_naming(naming),
                           .kept = KeptFiles(data_folder + "/" + kKeptListName)};
  clean_left_overs(download_folder(), saved()->naming.partial_suffix, saved()->kept);
  g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), nullptr);
}

void tell_downloads_to(WebKitWebView* view, DownloadEndedHook hook) {
  if (!hook) return;
  g_object_set_data_full(G_OBJECT(view), kHookKey, new DownloadEndedHook(std::move(hook)),
                         [](gpointer data) { delete static_cast<DownloadEndedHook*>(data); });
}

void show_downloads_in(WebKitWebView* view, GtkWidget* bar) { g_object_set_data(G_OBJECT(view), kBarKey, bar); }

void downloads_go_with_opener(WebKitWebView* popup, WebKitWebView* opener) {
  auto* weak = new GWeakRef;
  g_weak_ref_init(weak, opener);
  g_object_set_data_full(G_OBJECT(popup), kOpenerKey, weak, [](gpointer data) {
    g_weak_ref_clear(static_cast<GWeakRef*>(data));
    delete static_cast<GWeakRef*>(data);
  });
  g_signal_connect(popup, "load-changed", G_CALLBACK(+[](WebKitWebView* view, WebKitLoadEvent event, gpointer) {
                     if (event == WEBKIT_LOAD_COMMITTED) g_object_set_data(G_OBJECT(view), kShownKey, view);
                   }),
                   nullptr);
}

}  // namespace qv::framework::gtk
