#pragma once
// What the learner sees when the window's browser cannot be made (every try at start-up failed, or a
// browser made again after the last one ended failed or kept ending): a dialog with the reason that
// offers to try again. A GUI program has no standard error to read; the line there stays as well.
// The words are the program's (WindowOptions::words); the reason keeps the system's own.

#include <windows.h>

#include <string>
#include <string_view>

#include "framework/win32/webview/task_dialog.hpp"
#include "framework/window/window_words.hpp"

namespace qv::framework::win32::webview {

inline constexpr int kTryAgainButton = 1001;
inline constexpr int kCloseButton = 1002;

// The dialog for `reason` (the program's text for the failure, the system's own text in it).
[[nodiscard]] ErrorDialog browser_failure_dialog(const BrowserFailureWords& words, std::string_view reason);

// The same text, for the window that stays without a browser to draw in its place.
[[nodiscard]] std::wstring browser_failure_text(const BrowserFailureWords& words, std::string_view reason);

// Shows the dialog (owned by `owner`, which may be null); true when the learner chose to try again.
[[nodiscard]] bool ask_to_try_again(HWND owner, const BrowserFailureWords& words, std::string_view reason);

}  // namespace qv::framework::win32::webview
