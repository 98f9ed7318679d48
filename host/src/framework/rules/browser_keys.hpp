#pragma once
// The browser's own keys in the program's windows, as a learner knows them from the Windows runtime:
// reload, back and forward, print, and find in the page. Developer tools and zoom have no key.

#include <optional>

namespace qv::framework {

// The keys that matter here, whatever the keyboard layout (a Cyrillic layout's Ctrl+Р is Ctrl+R).
enum class Key { f3, f5, left, right, letter_f, letter_g, letter_p, letter_r, other };

struct KeyPress {
  Key key = Key::other;
  bool ctrl = false;
  bool alt = false;
  bool shift = false;
};

enum class BrowserCommand {
  reload,
  reload_from_network,  // past the cache
  back,
  forward,
  print,
  find,           // opens the find bar
  find_next,      // the next match (the find bar opens for it)
  find_previous,
};

struct BrowserKey {
  BrowserCommand command;
  // The page sees its keys first and may keep them (a page with its own search takes Ctrl+F), as in
  // the Windows runtime. Back and forward come first: the engine takes Alt with an arrow for scrolling.
  bool before_page;
};

// The command a key press stands for, or nothing: the key is the page's.
[[nodiscard]] std::optional<BrowserKey> browser_key(const KeyPress& press);

}  // namespace qv::framework
