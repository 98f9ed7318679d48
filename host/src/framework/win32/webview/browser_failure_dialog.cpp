/*
 * Builds the browser failure message from the program's words and the given reason, as a dialog or
 * as plain text. Both forms share one reason line, so they word the cause alike.
 */
#include "framework/win32/webview/browser_failure_dialog.hpp"

#include "base/utf.hpp"

namespace qv::framework::win32::webview {

namespace {

std::wstring wide(std::string_view text) { return base::utf8_to_utf16_lossy(text); }

std::wstring reason_line(const BrowserFailureWords& words, std::string_view reason) {
  return wide(words.reason_label) + wide(reason);
}

}  // namespace

ErrorDialog browser_failure_dialog(const BrowserFailureWords& words, std::string_view reason) {
  // Used for both content and plain_content, so the two stay identical.
  const std::wstring content = reason_line(words, reason);
  return {.title = wide(words.title),
          .instruction = wide(words.instruction),
          .content = content,
          .links = false,
          .buttons = {{kTryAgainButton, wide(words.try_again)}, {kCloseButton, wide(words.close)}},
          .default_button = kTryAgainButton,
          .plain_content = content};
}

std::wstring browser_failure_text(const BrowserFailureWords& words, std::string_view reason) {
  return wide(words.instruction) + L"\n\n" + reason_line(words, reason);
}

bool ask_to_try_again(HWND owner, const BrowserFailureWords& words, std::string_view reason) {
  // Only the try-again button counts as consent; any other result, kCloseButton included, gives
  // false.
  return show_error_dialog(owner, browser_failure_dialog(words, reason)) == kTryAgainButton;
}

}  // namespace qv::framework::win32::webview
