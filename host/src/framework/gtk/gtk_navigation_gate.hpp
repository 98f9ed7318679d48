#pragma once
// WebKitGTK asks the program about a navigation before its request is sent, but says whether the
// load is the top-level frame's only at its response. A small module loaded into every page process
// (web_process/) therefore stops top-level loads that leave the home domain before they are sent and
// reports them here, where the window's navigation hook judges them as it judges every navigation.

#include <webkit2/webkit2.h>

#include <string>

#include "framework/gtk/gtk_navigation_gate_names.hpp"
#include "framework/hooks.hpp"

namespace qv::framework::backend {

// Loads the module into every page process of `context` with `home_domain`. Must run before the
// context starts its first page process. When the module is missing, one failure line says so and
// loads are judged at their response only.
void enable_navigation_gate(WebKitWebContext* context, const std::string& home_domain);

// Has the page processes judge the top-level loads of `view` (and of no other view) and calls
// `on_navigation` with every load they stopped (its answer is moot, the load is already cancelled) and keeps the stopped load's failure from reaching later handlers. Must be
// connected before any other "load-failed" handler of the view.
void forward_stopped_navigations(WebKitWebView* view, const NavigationHook* on_navigation);

}  // namespace qv::framework::backend
