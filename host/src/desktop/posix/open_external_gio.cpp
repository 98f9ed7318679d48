// Hand-off on Linux through GIO: the handler registered for the address's scheme or file type, or a
// named program started from its desktop entry or directly as an argument vector. No shell reads the
// address.

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <cerrno>
#include <memory>
#include <string>

#include "base/os_error.hpp"
#include "desktop/open_external.hpp"
#include "desktop/posix/user_launch_gio.hpp"

namespace qv::desktop {

namespace {

struct ErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;

struct ObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T>
using ObjectPtr = std::unique_ptr<T, ObjectUnref>;

// The errno behind a GIO or spawn error, when it has one.
int errno_behind(const GError& error) {
  if (error.domain == G_IO_ERROR) {
    switch (error.code) {
      case G_IO_ERROR_NOT_FOUND: return ENOENT;
      case G_IO_ERROR_EXISTS: return EEXIST;
      case G_IO_ERROR_IS_DIRECTORY: return EISDIR;
      case G_IO_ERROR_NOT_DIRECTORY: return ENOTDIR;
      case G_IO_ERROR_PERMISSION_DENIED: return EACCES;
      case G_IO_ERROR_FILENAME_TOO_LONG: return ENAMETOOLONG;
      case G_IO_ERROR_TOO_MANY_LINKS: return ELOOP;
      case G_IO_ERROR_NO_SPACE: return ENOSPC;
      default: return 0;
    }
  }
  if (error.domain == G_SPAWN_ERROR) {
    switch (error.code) {
      case G_SPAWN_ERROR_NOENT: return ENOENT;
      case G_SPAWN_ERROR_ACCES: return EACCES;
      case G_SPAWN_ERROR_PERM: return EPERM;
      case G_SPAWN_ERROR_NOEXEC: return ENOEXEC;
      case G_SPAWN_ERROR_NAMETOOLONG: return ENAMETOOLONG;
      case G_SPAWN_ERROR_NOMEM: return ENOMEM;
      case G_SPAWN_ERROR_NOTDIR: return ENOTDIR;
      case G_SPAWN_ERROR_LOOP: return ELOOP;
      case G_SPAWN_ERROR_TXTBUSY: return ETXTBSY;
      case G_SPAWN_ERROR_IO: return EIO;
      case G_SPAWN_ERROR_NFILE: return ENFILE;
      case G_SPAWN_ERROR_MFILE: return EMFILE;
      case G_SPAWN_ERROR_INVAL: return EINVAL;
      case G_SPAWN_ERROR_ISDIR: return EISDIR;
      default: return 0;
    }
  }
  return 0;
}

std::string error_text(const GError* error) {
  if (error == nullptr) return "the system refused the address";
  const int code = errno_behind(*error);
  return code != 0 ? base::format_os_error(error->message, code) : std::string(error->message);
}

// A desktop entry id for `program`: as given, or with ".desktop" added.
ObjectPtr<GDesktopAppInfo> desktop_entry(const std::string& program) {
  if (program.find('/') != std::string::npos) return nullptr;
  if (auto* info = g_desktop_app_info_new(program.c_str())) return ObjectPtr<GDesktopAppInfo>(info);
  return ObjectPtr<GDesktopAppInfo>(g_desktop_app_info_new((program + ".desktop").c_str()));
}

tl::expected<void, std::string> open_with_program(const std::string& address, const std::string& program) {
  GError* raw = nullptr;
  if (auto entry = desktop_entry(program)) {
    GList uris{const_cast<char*>(address.c_str()), nullptr, nullptr};
    if (g_app_info_launch_uris(G_APP_INFO(entry.get()), &uris, user_launch_context().get(), &raw)) return {};
    return tl::unexpected(error_text(ErrorPtr(raw).get()));
  }
  // Not a desktop entry: the program itself, looked up on PATH, gets the address as its one argument.
  char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(address.c_str()), nullptr};
  if (g_spawn_async(nullptr, argv, user_environment().get(), G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr, &raw)) {
    return {};
  }
  return tl::unexpected(error_text(ErrorPtr(raw).get()));
}

}  // namespace

tl::expected<void, std::string> open_external(std::string_view address, std::optional<std::string_view> program) {
  const std::string text(address);
  if (program) return open_with_program(text, std::string(*program));
  GError* raw = nullptr;
  if (g_app_info_launch_default_for_uri(text.c_str(), user_launch_context().get(), &raw)) return {};
  return tl::unexpected(error_text(ErrorPtr(raw).get()));
}

tl::expected<void, std::string> open_file(std::string_view path) {
  GError* raw = nullptr;
  char* uri = g_filename_to_uri(std::string(path).c_str(), nullptr, &raw);
  if (uri == nullptr) return tl::unexpected(error_text(ErrorPtr(raw).get()));
  std::string address(uri);
  g_free(uri);
  return open_external(address, std::nullopt);
}

PathStyle native_path_style() { return PathStyle::posix; }

}  // namespace qv::desktop
