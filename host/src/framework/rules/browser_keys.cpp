/*
 * Maps a key and its modifiers to a browser command, together with whether the window takes it
 * before the page does. Combinations with no command give nullopt, which leaves the press to go on
 * as ordinary input.
 */
#include "framework/rules/browser_keys.hpp"

namespace qv::framework {

std::optional<BrowserKey> browser_key(const KeyPress& press) {
  const bool plain = !press.ctrl && !press.alt;
  // Shift is left open here and in `plain`, so each case decides what it means: Ctrl+Shift+R
  // reloads from the network, while Ctrl+Shift+P gives no command.
  const bool ctrl_only = press.ctrl && !press.alt;
  const auto after_page = [](BrowserCommand command) { return BrowserKey{command, false}; };
  switch (press.key) {
    case Key::f5:
      if (plain) return after_page(press.shift ? BrowserCommand::reload_from_network : BrowserCommand::reload);
      if (ctrl_only) return after_page(BrowserCommand::reload_from_network);
      return std::nullopt;
    case Key::letter_r:
      if (ctrl_only) return after_page(press.shift ? BrowserCommand::reload_from_network : BrowserCommand::reload);
      return std::nullopt;
    case Key::left:
    case Key::right:
      // Spelled out because both shorthands above require Alt to be up. These two are the only
      // commands marked true, to be taken before the page sees the key.
      if (press.alt && !press.ctrl && !press.shift) {
        return BrowserKey{press.key == Key::left ? BrowserCommand::back : BrowserCommand::forward, true};
      }
      return std::nullopt;
    case Key::letter_p:
      if (ctrl_only && !press.shift) return after_page(BrowserCommand::print);
      return std::nullopt;
    case Key::letter_f:
      if (ctrl_only && !press.shift) return after_page(BrowserCommand::find);
      return std::nullopt;
    case Key::f3:
      if (plain) return after_page(press.shift ? BrowserCommand::find_previous : BrowserCommand::find_next);
      return std::nullopt;
    case Key::letter_g:
      if (ctrl_only) return after_page(press.shift ? BrowserCommand::find_previous : BrowserCommand::find_next);
      return std::nullopt;
    case Key::other:
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace qv::framework
