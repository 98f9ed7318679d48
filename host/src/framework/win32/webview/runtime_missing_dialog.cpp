#include "framework/win32/webview/runtime_missing_dialog.hpp"

#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>

#include "framework/win32/native_library.hpp"

namespace qv::framework::win32::webview {

namespace {

HRESULT CALLBACK on_dialog_notification(HWND dialog, UINT notification, WPARAM, LPARAM lparam, LONG_PTR) {
  if (notification == TDN_HYPERLINK_CLICKED) {
    (void)::ShellExecuteW(dialog, L"open", reinterpret_cast<LPCWSTR>(lparam), nullptr, nullptr, SW_SHOWNORMAL);
  }
  return S_OK;
}

// Only the common controls of version 6 (selected by the manifest) have the task dialog.
using TaskDialogIndirectFunction = HRESULT(WINAPI*)(const TASKDIALOGCONFIG*, int*, int*, BOOL*);

}  // namespace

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
  const std::wstring content = runtime_missing_content(kRuntimeDownloadPage);
  // By name, so the manifest's choice of version applies; never from the program's own folder.
  const NativeLibrary common_controls = NativeLibrary::load_system(L"comctl32.dll");
  if (auto task_dialog = common_controls.symbol<TaskDialogIndirectFunction>("TaskDialogIndirect")) {
    TASKDIALOGCONFIG config{};
    config.cbSize = sizeof config;
    config.hwndParent = nullptr;
    config.dwFlags = TDF_ENABLE_HYPERLINKS | TDF_ALLOW_DIALOG_CANCELLATION;
    config.dwCommonButtons = TDCBF_OK_BUTTON;
    config.pszWindowTitle = kRuntimeMissingTitle;
    config.pszMainIcon = TD_ERROR_ICON;
    config.pszMainInstruction = nullptr;
    config.pszContent = content.c_str();
    config.pfCallback = &on_dialog_notification;
    int button = 0;
    if (SUCCEEDED(task_dialog(&config, &button, nullptr, nullptr))) return;
  }
  // Without the task dialog the user still learns why no window opens, only without a clickable link.
  std::wstring plain = L"Could not find the WebView2 Runtime.\n\nMake sure it is installed or download it from ";
  plain += kRuntimeDownloadPage;
  plain += L"\n\nYou may have it installed on another user account, but it is not available for this one.\n";
  ::MessageBoxW(nullptr, plain.c_str(), kRuntimeMissingTitle, MB_OK | MB_ICONERROR);
}

}  // namespace qv::framework::win32::webview
