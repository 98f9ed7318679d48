/*
 * Runs a nested message loop until a condition holds.
 */
#include "framework/win32/message_pump.hpp"

#include <windows.h>

namespace qv::framework::win32 {

bool pump_messages_until(const std::function<bool()>& done) {
  MSG message{};
  // Checked only between messages: GetMessageW blocks, so a change that posts no message goes
  // unnoticed until another arrives.
  while (!done()) {
    const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
    if (got == 0) {
      ::PostQuitMessage(static_cast<int>(message.wParam));
      return false;
    }
    if (got == -1) return false;
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  return true;
}

}  // namespace qv::framework::win32
