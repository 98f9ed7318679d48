// Hand-off on Windows: ShellExecuteExW with the default verb, so the handler registered for the
// address opens it. The address reaches the shell as one string, never as a command line.

#include <windows.h>
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>

#include <string>

#include "base/os_error.hpp"
#include "base/utf.hpp"
#include "desktop/open_external.hpp"
#include "desktop/win32/open_external_shell_win32.hpp"

namespace qv::desktop {

namespace {

tl::expected<void, std::string> shell_execute(const wchar_t* verb, const wchar_t* file, const wchar_t* parameters,
                                              const wchar_t* folder_class) {
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = folder_class != nullptr ? SEE_MASK_CLASSNAME : 0;
  info.hwnd = nullptr;
  info.lpVerb = verb;
  info.lpFile = file;
  info.lpParameters = parameters;
  info.lpDirectory = nullptr;
  info.nShow = SW_SHOWNORMAL;
  info.lpClass = folder_class;
  if (::ShellExecuteExW(&info) != FALSE) return {};
  return tl::unexpected(base::last_os_error_text());
}

bool is_existing_folder(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

tl::expected<void, std::string> show_folder(const std::wstring& folder) {
  {
    ComApartment com;
    ItemIdList pidl(::ILCreateFromPathW(folder.c_str()));
    if (pidl && SUCCEEDED(::SHOpenFolderAndSelectItems(pidl.get(), 0, nullptr, 0))) return {};
  }
  return shell_execute(L"explore", folder.c_str(), nullptr, L"folder");
}

}  // namespace

tl::expected<void, std::string> open_external(std::string_view address, std::optional<std::string_view> program) {
  const std::wstring wide_address = base::utf8_to_utf16_lossy(address);
  if (program) {
    const std::wstring wide_program = base::utf8_to_utf16_lossy(*program);
    return shell_execute(nullptr, wide_program.c_str(), wide_address.c_str(), nullptr);
  }
  if (is_existing_folder(wide_address)) return show_folder(wide_address);
  return shell_execute(nullptr, wide_address.c_str(), nullptr, nullptr);
}

// The shell opens a path with its type's handler, exactly as it opens an address.
tl::expected<void, std::string> open_file(std::string_view path) { return open_external(path, std::nullopt); }

PathStyle native_path_style() { return PathStyle::windows; }

}  // namespace qv::desktop
