/*
 * Converts the UTF-8 folder name to UTF-16 and returns it once the shell has created the directory
 * or one is found in its place; an empty name is refused before any system call.
 */
#include "framework/win32/webview/data_folder.hpp"

#include <windows.h>

#include <shlobj.h>

#include "base/os_error.hpp"
#include "base/utf.hpp"

namespace qv::framework::win32::webview {

tl::expected<std::wstring, std::string> prepare_data_folder(std::string_view folder_utf8) {
  if (folder_utf8.empty()) return tl::unexpected(std::string("the window has no profile folder"));
  const std::wstring folder = base::utf8_to_utf16_lossy(folder_utf8);
  const int created = ::SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
  if (created == ERROR_SUCCESS) return folder;
  const DWORD attributes = ::GetFileAttributesW(folder.c_str());
  // An "already exists" code does not tell a directory from a plain file, so the attributes
  // decide; a file of that name falls through to the error.
  if ((created == ERROR_ALREADY_EXISTS || created == ERROR_FILE_EXISTS) && attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return folder;
  }
  return tl::unexpected("cannot create the web view data folder " + std::string(folder_utf8) + ": " +
                        base::os_error_text(created));
}

}  // namespace qv::framework::win32::webview
