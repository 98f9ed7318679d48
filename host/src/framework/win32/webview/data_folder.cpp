#include "framework/win32/webview/data_folder.hpp"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include "base/os_error.hpp"
#include "base/utf.hpp"

namespace qv::framework::win32::webview {

tl::expected<std::wstring, std::string> prepare_data_folder(std::string_view identifier) {
  PWSTR local_app_data = nullptr;
  const HRESULT found = ::SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &local_app_data);
  std::wstring folder = SUCCEEDED(found) && local_app_data != nullptr ? std::wstring(local_app_data) : std::wstring();
  ::CoTaskMemFree(local_app_data);
  if (FAILED(found)) {
    const long code = HRESULT_FACILITY(found) == FACILITY_WIN32 ? HRESULT_CODE(found) : static_cast<long>(found);
    return tl::unexpected("cannot find the local application-data folder: " + base::os_error_text(code));
  }
  folder += L'\\';
  folder += base::utf8_to_utf16_lossy(identifier);

  const int created = ::SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
  if (created == ERROR_SUCCESS) return folder;
  const DWORD attributes = ::GetFileAttributesW(folder.c_str());
  if ((created == ERROR_ALREADY_EXISTS || created == ERROR_FILE_EXISTS) && attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return folder;
  }
  return tl::unexpected("cannot create the web view data folder " + base::utf16_to_utf8_lossy(folder) + ": " +
                        base::os_error_text(created));
}

}  // namespace qv::framework::win32::webview
