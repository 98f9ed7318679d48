#pragma once
// How every view the program shows is judged: the main window's, each popup its page opens, and their
// popups in turn. Navigations pass the navigation hook, new-window requests the new-window hook, each
// with whether the learner's action started it, and a popup opened for an allowed address is judged by
// the same two hooks as its opener (as a view of its own).

#include <webkit2/webkit2.h>

#include <memory>

#include "framework/window/hooks.hpp"

namespace qv::framework::gtk {

struct ViewPolicy {
  NavigationHook on_navigation;  // unset: every navigation proceeds
  NewWindowHook on_new_window;   // unset: no window is opened
};

// Judges the navigations and new-window requests of `view` by `policy` for as long as the view exists.
// Connect before any other "load-failed" handler of the view. Loop thread only.
void judge_view(WebKitWebView* view, std::shared_ptr<const ViewPolicy> policy);

}  // namespace qv::framework::gtk
