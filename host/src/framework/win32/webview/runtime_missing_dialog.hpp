#pragma once
// The one dialog of the program: no web view runtime was found for this user.

#include <string>
#include <string_view>

namespace qv::framework::win32::webview {

// Microsoft's public download page of the runtime.
inline constexpr std::wstring_view kRuntimeDownloadPage = L"https://developer.microsoft.com/en-us/microsoft-edge/webview2/";

inline constexpr wchar_t kRuntimeMissingTitle[] = L"Error";

// The dialog's content, with the download page as a link (target and text) in task-dialog markup.
[[nodiscard]] std::wstring runtime_missing_content(std::wstring_view download_page);

// Shows the dialog with no owner and returns when the user has closed it. A click on the link opens
// the page in the user's default browser.
void show_runtime_missing_dialog();

}  // namespace qv::framework::win32::webview
