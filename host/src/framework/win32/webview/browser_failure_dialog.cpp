#include "framework/win32/webview/browser_failure_dialog.hpp"

#include "base/utf.hpp"

namespace qv::framework::win32::webview {

namespace {

// The learner reads the program in Uzbek; the reason keeps the system's own words.
constexpr wchar_t kTitle[] = L"Xatolik";
constexpr wchar_t kInstruction[] = L"Xizmat oynasini ochib bo'lmadi.";
constexpr wchar_t kReasonLabel[] = L"Sabab: ";

}  // namespace

ErrorDialog browser_failure_dialog(std::string_view reason) {
  const std::wstring content = kReasonLabel + base::utf8_to_utf16_lossy(reason);
  return {.title = kTitle,
          .instruction = kInstruction,
          .content = content,
          .links = false,
          .buttons = {{kTryAgainButton, L"Qayta urinish"}, {kCloseButton, L"Yopish"}},
          .default_button = kTryAgainButton,
          .plain_content = content};
}

std::wstring browser_failure_text(std::string_view reason) {
  return std::wstring(kInstruction) + L"\n\n" + kReasonLabel + base::utf8_to_utf16_lossy(reason);
}

bool ask_to_try_again(HWND owner, std::string_view reason) {
  return show_error_dialog(owner, browser_failure_dialog(reason)) == kTryAgainButton;
}

}  // namespace qv::framework::win32::webview
