/*
 * Checks the table that turns a key press with its modifiers into a browser command, or into
 * nothing when the press belongs to the page. Modifiers must match exactly: Ctrl+F finds, but
 * Ctrl+Shift+F and Ctrl+Alt+F give no command. Each row also says whether the command is taken
 * before the page sees the key.
 */
#include "framework/rules/browser_keys.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace qv::framework {
namespace {

struct Case {
  const char* what;
  KeyPress press;
  // Without a value the press is expected to stay with the page.
  std::optional<BrowserCommand> command;
  // Compared only for rows with a command. Just Alt+Left and Alt+Right set it; the other commands
  // leave the page its turn first.
  bool before_page = false;
};

TEST(BrowserKeys, EachKeyAndWhatItDoes) {
  using enum BrowserCommand;
  // A press left at its defaults, which must map to no command.
  const KeyPress none{};
  // These helpers set only the named modifiers and leave the others at their defaults;
  // combinations they do not cover are written out in the table.
  const auto ctrl = [](Key key) { return KeyPress{.key = key, .ctrl = true}; };
  const auto ctrl_shift = [](Key key) { return KeyPress{.key = key, .ctrl = true, .shift = true}; };
  const auto alt = [](Key key) { return KeyPress{.key = key, .alt = true}; };
  const auto plain = [](Key key) { return KeyPress{.key = key}; };
  const auto shift = [](Key key) { return KeyPress{.key = key, .shift = true}; };
  const Case cases[] = {
      {"F5", plain(Key::f5), reload},
      {"Ctrl+R", ctrl(Key::letter_r), reload},
      {"Shift+F5", shift(Key::f5), reload_from_network},
      {"Ctrl+F5", ctrl(Key::f5), reload_from_network},
      {"Ctrl+Shift+R", ctrl_shift(Key::letter_r), reload_from_network},
      {"Alt+Left", alt(Key::left), back, true},
      {"Alt+Right", alt(Key::right), forward, true},
      {"Ctrl+P", ctrl(Key::letter_p), print},
      {"Ctrl+F", ctrl(Key::letter_f), find},
      {"F3", plain(Key::f3), find_next},
      {"Shift+F3", shift(Key::f3), find_previous},
      {"Ctrl+G", ctrl(Key::letter_g), find_next},
      {"Ctrl+Shift+G", ctrl_shift(Key::letter_g), find_previous},
      // The page's own: text editing and moving, and combinations browsers do not take.
      {"R alone", plain(Key::letter_r), std::nullopt},
      {"Alt+R", alt(Key::letter_r), std::nullopt},
      {"Left", plain(Key::left), std::nullopt},
      {"Ctrl+Left (a word back)", ctrl(Key::left), std::nullopt},
      {"Shift+Alt+Left", KeyPress{.key = Key::left, .alt = true, .shift = true}, std::nullopt},
      {"Ctrl+Alt+F (AltGr on some layouts)", KeyPress{.key = Key::letter_f, .ctrl = true, .alt = true}, std::nullopt},
      {"Ctrl+Shift+P", ctrl_shift(Key::letter_p), std::nullopt},
      {"Ctrl+Shift+F", ctrl_shift(Key::letter_f), std::nullopt},
      {"Alt+F5", alt(Key::f5), std::nullopt},
      // Developer tools and zoom have no key (F12, Ctrl+Shift+I, Ctrl+plus all arrive as other keys).
      {"another key", none, std::nullopt},
      {"Ctrl with another key", ctrl(Key::other), std::nullopt},
      {"Ctrl+Shift with another key", ctrl_shift(Key::other), std::nullopt},
  };
  for (const auto& c : cases) {
    const auto key = browser_key(c.press);
    // Stops the test on a mismatch, so that below either both sides hold a command or neither does
    // and both can be dereferenced after the check for an empty key.
    ASSERT_EQ(key.has_value(), c.command.has_value()) << c.what;
    if (!key) continue;
    EXPECT_EQ(key->command, *c.command) << c.what;
    EXPECT_EQ(key->before_page, c.before_page) << c.what;
  }
}

}  // namespace
}  // namespace qv::framework
