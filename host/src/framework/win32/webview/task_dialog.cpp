#include "framework/win32/webview/task_dialog.hpp"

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

int show_error_dialog(HWND owner, const ErrorDialog& dialog) {
  // By name, so the manifest's choice of version applies; never from the program's own folder.
  const NativeLibrary common_controls = NativeLibrary::load_system(L"comctl32.dll");
  if (auto task_dialog = common_controls.symbol<TaskDialogIndirectFunction>("TaskDialogIndirect")) {
    std::vector<TASKDIALOG_BUTTON> buttons;
    for (const DialogButton& button : dialog.buttons) buttons.push_back({button.id, button.text.c_str()});
    TASKDIALOGCONFIG config{};
    config.cbSize = sizeof config;
    config.hwndParent = owner;
    config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION | (dialog.links ? TDF_ENABLE_HYPERLINKS : 0);
    config.dwCommonButtons = buttons.empty() ? TDCBF_OK_BUTTON : 0;
    config.pButtons = buttons.empty() ? nullptr : buttons.data();
    config.cButtons = static_cast<UINT>(buttons.size());
    config.nDefaultButton = dialog.default_button;
    config.pszWindowTitle = dialog.title.c_str();
    config.pszMainIcon = TD_ERROR_ICON;
    config.pszMainInstruction = dialog.instruction.empty() ? nullptr : dialog.instruction.c_str();
    config.pszContent = dialog.content.c_str();
    config.pfCallback = &on_dialog_notification;
    int chosen = 0;
    if (SUCCEEDED(task_dialog(&config, &chosen, nullptr, nullptr))) return chosen;
  }
  // Without the task dialog the user still learns what happened, only without its buttons and links.
  std::wstring text = dialog.instruction.empty() ? std::wstring() : dialog.instruction + L"\n\n";
  text += dialog.plain_content.empty() ? dialog.content : dialog.plain_content;
  const UINT kind = dialog.buttons.size() >= 2 ? MB_RETRYCANCEL : MB_OK;
  const int answer = ::MessageBoxW(owner, text.c_str(), dialog.title.c_str(), kind | MB_ICONERROR);
  if (answer == IDRETRY && !dialog.buttons.empty()) return dialog.buttons.front().id;
  return answer == IDOK ? IDOK : IDCANCEL;
}

}  // namespace qv::framework::win32::webview
