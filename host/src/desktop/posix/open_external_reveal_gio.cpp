// Showing items in the file manager on Linux: the desktop's file manager service
// (org.freedesktop.FileManager1.ShowItems on the session bus) selects them; without one, the folder
// is opened with its registered handler.

#include <gio/gio.h>

#include <memory>
#include <string>
#include <vector>

#include "desktop/open_external.hpp"
#include "desktop/posix/session_bus_gio.hpp"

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

struct ObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};

tl::expected<std::string, std::string> file_uri(std::string_view path) {
  OwnedText uri(g_filename_to_uri(std::string(path).c_str(), nullptr, nullptr));
  if (!uri) return tl::unexpected("Failed to convert path '" + std::string(path) + "' to a file URI");
  return std::string(uri.get());
}

bool show_items_over_dbus(const std::vector<std::string>& uris) {
  if (!session_bus_running()) return false;
  GError* raw = nullptr;
  std::unique_ptr<GDBusConnection, ObjectUnref> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw));
  ErrorPtr bus_error(raw);
  if (!bus) return false;
  GVariantBuilder list;
  g_variant_builder_init(&list, G_VARIANT_TYPE("as"));
  for (const auto& uri : uris) g_variant_builder_add(&list, "s", uri.c_str());
  raw = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(
      bus.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
      "ShowItems", g_variant_new("(ass)", &list, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &raw);
  ErrorPtr call_error(raw);
  if (reply == nullptr) return false;
  g_variant_unref(reply);
  return true;
}

}  // namespace

tl::expected<void, std::string> reveal_in_folder(std::string_view folder, const std::vector<std::string>& items) {
  auto folder_uri = file_uri(folder);
  if (!folder_uri) return tl::unexpected(folder_uri.error());
  std::vector<std::string> uris;
  for (const auto& item : items) {
    auto uri = file_uri(item);
    if (!uri) return tl::unexpected(uri.error());
    uris.push_back(std::move(*uri));
  }
  if (show_items_over_dbus(uris)) return {};
  // No file manager service: at least open the folder. Whether that worked is not reported.
  GError* raw = nullptr;
  (void)g_app_info_launch_default_for_uri(folder_uri->c_str(), nullptr, &raw);
  ErrorPtr ignored(raw);
  return {};
}

}  // namespace qv::desktop
