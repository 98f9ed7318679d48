#pragma once
// The program's dialogs: a task dialog with the error icon, text that may hold links, and buttons of
// its own; a message box with the same text where the system has no task dialog.

#include <windows.h>

#include <string>
#include <vector>

namespace qv::framework::win32::webview {

struct DialogButton {
  int id = 0;
  std::wstring text;
};

struct ErrorDialog {
  std::wstring title;
  std::wstring instruction;  // the dialog's main line; empty: none
  std::wstring content;      // may hold links in task-dialog markup when `links` is set
  bool links = false;        // a click on a link opens its address in the user's default browser
  std::vector<DialogButton> buttons;  // empty: one OK button
  int default_button = 0;             // one of the buttons' ids; 0: the first
  std::wstring plain_content;         // the content for the message box, without markup
};

// Shows the dialog and returns when the user has closed it: the id of the button chosen, IDCANCEL when
// closed otherwise, IDOK for the plain OK button. `owner` may be null.
int show_error_dialog(HWND owner, const ErrorDialog& dialog);

}  // namespace qv::framework::win32::webview
