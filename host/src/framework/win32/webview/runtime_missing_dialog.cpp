/*
 * Builds the text of the missing-runtime error twice, with a link and without, and hands both to
 * the shared error dialog.
 */
#include "framework/win32/webview/runtime_missing_dialog.hpp"

#include "framework/win32/webview/task_dialog.hpp"

namespace qv::framework::win32::webview {

// The address is written twice: as the target that the dialog's click handler opens, and as the
// text the user reads.
std::wstring runtime_missing_content(std::wstring_view download_page) {
  std::wstring text = L"Could not find the WebView2 Runtime.\n\nMake sure it is installed or download it from ";
  text += L"<A HREF=\"";
  text += download_page;
  text += L"\">";
  text += download_page;
  text += L"</A>\n\nYou may have it installed on another user account, but it is not available for this one.\n";
  return text;
}

void show_runtime_missing_dialog() {
  // The same message without markup, for the message box that replaces a task dialog that can't be
  // shown; it would display the tags literally.
  std::wstring plain = L"Could not find the WebView2 Runtime.\n\nMake sure it is installed or download it from ";
  plain += kRuntimeDownloadPage;
  plain += L"\n\nYou may have it installed on another user account, but it is not available for this one.\n";
  (void)show_error_dialog(nullptr, {.title = kRuntimeMissingTitle,
                                    .instruction = {},
                                    .content = runtime_missing_content(kRuntimeDownloadPage),
                                    .links = true,
                                    .buttons = {},
                                    .default_button = 0,
                                    .plain_content = std::move(plain)});
}

}  // namespace qv::framework::win32::webview
