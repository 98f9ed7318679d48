/*
 * Asks Windows for the user's local application-data folder and UI language and turns both into
 * UTF-8 text, reporting a failed folder lookup as an error and a failed locale lookup as an empty
 * string.
 */
#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include "base/os_error.hpp"
#include "base/utf.hpp"
#include "desktop/webview_environment.hpp"

namespace qv::desktop {

tl::expected<ProfileFolders, std::string> profile_folders_from_environment(std::string_view identifier) {
  PWSTR local_app_data = nullptr;
  const HRESULT found = ::SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &local_app_data);
  // The text is copied out before the shell's buffer is freed below, which is due on failure too.
  const std::string base = SUCCEEDED(found) && local_app_data != nullptr ? base::utf16_to_utf8_lossy(local_app_data)
                                                                          : std::string();
  ::CoTaskMemFree(local_app_data);
  if (FAILED(found)) {
    // A wrapped Win32 error is reduced to its own code: 0x80070005 becomes 5.
    const long code = HRESULT_FACILITY(found) == FACILITY_WIN32 ? HRESULT_CODE(found) : static_cast<long>(found);
    return tl::unexpected("cannot find the local application-data folder: " + base::os_error_text(code));
  }
  // The system web view keeps its caches inside the data folder.
  return ProfileFolders{.data = data_folder_path(base, identifier, '\\'), .cache = {}};
}

std::string user_ui_locale_name() {
  wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
  const LCID locale = MAKELCID(::GetUserDefaultUILanguage(), SORT_DEFAULT);
  const int length = ::LCIDToLocaleName(locale, name, LOCALE_NAME_MAX_LENGTH, LOCALE_ALLOW_NEUTRAL_NAMES);
  // The length counts the terminating null, so "en-US" returns 6 and keeps 5; failure returns 0.
  return length > 1 ? base::utf16_to_utf8_lossy(std::wstring_view(name, static_cast<std::size_t>(length - 1)))
                    : std::string();
}

}  // namespace qv::desktop
