#pragma once
// "Open Link in New Window" and its kin in the engine's context menu: the learner chose the window in
// the program's own menu, yet the engine asks for it as a page's request without the learner's action
// (the choice never reaches the page as an input). The choice is told here, with the address the item
// opens, so the new-window request for it counts as the learner's.

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

namespace qv::framework::gtk {

// Calls `chosen` with the address each such item of `view`'s menus opens, when the learner chooses it.
// Loop thread only.
void tell_new_window_choices(WebKitWebView* view, std::function<void(const std::string& address)> chosen);

}  // namespace qv::framework::gtk
