/*
 * Asks the system to put a window in front, retrying once after simulated key input.
 */
#include "framework/win32/foreground.hpp"

namespace qv::framework::win32 {

namespace {

void press_and_release_left_alt() {
  INPUT inputs[2]{};
  inputs[0].type = INPUT_KEYBOARD;
  inputs[0].ki.wVk = VK_LMENU;
  inputs[1].type = INPUT_KEYBOARD;
  inputs[1].ki.wVk = VK_LMENU;
  // The first entry's zeroed flags mean key down; without this release Alt would stay pressed for
  // the system.
  inputs[1].ki.dwFlags = KEYEVENTF_KEYUP;
  (void)::SendInput(2, inputs, sizeof(INPUT));
}

}  // namespace

void bring_to_foreground(HWND window) {
  if (::IsWindowVisible(window) == FALSE || ::IsIconic(window) != FALSE) return;
  if (::GetForegroundWindow() == window) return;
  if (::SetForegroundWindow(window) != FALSE) return;
  press_and_release_left_alt();
  (void)::SetForegroundWindow(window);
}

}  // namespace qv::framework::win32
