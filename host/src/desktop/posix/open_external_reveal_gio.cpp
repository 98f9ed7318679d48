// Showing items in the file manager on Linux: the desktop's file manager service
// (org.freedesktop.FileManager1.ShowItems on the session bus, started on demand) selects them; without
// one, the folder is opened with its registered handler. Nothing here waits: a file manager that takes
// seconds to answer must not hold up the window.

#include <gio/gio.h>

#include <memory>
#include <string>
#include <vector>

#include "desktop/open_external.hpp"
#include "desktop/posix/session_bus_gio.hpp"
#include "desktop/posix/user_launch_gio.hpp"

namespace qv::desktop {

namespace {

struct CharFree {
  void operator()(char* text) const { g_free(text); }
};
using OwnedText = std::unique_ptr<char, CharFree>;

struct ErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;

// Long enough for a file manager the session starts for this call.
constexpr int kShowItemsTimeoutMs = 25000;

tl::expected<std::string, std::string> file_uri(std::string_view path) {
  OwnedText uri(g_filename_to_uri(std::string(path).c_str(), nullptr, nullptr));
  if (!uri) return tl::unexpected("Failed to convert path '" + std::string(path) + "' to a file URI");
  return std::string(uri.get());
}

struct Reveal {
  std::string folder_uri;
  std::vector<std::string> item_uris;
};

void ignore_launch_result(GObject*, GAsyncResult* result, gpointer) {
  GError* raw = nullptr;
  (void)g_app_info_launch_default_for_uri_finish(result, &raw);
  ErrorPtr ignored(raw);
}

// No file manager service: at least open the folder. Whether that worked is not reported.
void open_folder_instead(const Reveal& reveal) {
  g_app_info_launch_default_for_uri_async(reveal.folder_uri.c_str(), user_launch_context().get(), nullptr,
                                          &ignore_launch_result, nullptr);
}

void on_items_shown(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Reveal> reveal(static_cast<Reveal*>(data));
  GError* raw = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &raw);
  ErrorPtr error(raw);
  if (reply == nullptr) {
    open_folder_instead(*reveal);
    return;
  }
  g_variant_unref(reply);
}

void on_bus(GObject*, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Reveal> reveal(static_cast<Reveal*>(data));
  GError* raw = nullptr;
  GDBusConnection* bus = g_bus_get_finish(result, &raw);
  ErrorPtr error(raw);
  if (bus == nullptr) {
    open_folder_instead(*reveal);
    return;
  }
  GVariantBuilder list;
  g_variant_builder_init(&list, G_VARIANT_TYPE("as"));
  for (const auto& uri : reveal->item_uris) g_variant_builder_add(&list, "s", uri.c_str());
  g_dbus_connection_call(bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                         "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(ass)", &list, ""), nullptr,
                         G_DBUS_CALL_FLAGS_NONE, kShowItemsTimeoutMs, nullptr, &on_items_shown, reveal.release());
  g_object_unref(bus);  // the call keeps its own reference
}

}  // namespace

tl::expected<void, std::string> reveal_in_folder(std::string_view folder, const std::vector<std::string>& items) {
  auto reveal = std::make_unique<Reveal>();
  auto folder_uri = file_uri(folder);
  if (!folder_uri) return tl::unexpected(folder_uri.error());
  reveal->folder_uri = std::move(*folder_uri);
  for (const auto& item : items) {
    auto uri = file_uri(item);
    if (!uri) return tl::unexpected(uri.error());
    reveal->item_uris.push_back(std::move(*uri));
  }
  if (!session_bus_running()) {
    open_folder_instead(*reveal);
    return {};
  }
  g_bus_get(G_BUS_TYPE_SESSION, nullptr, &on_bus, reveal.release());
  return {};
}

}  // namespace qv::desktop
