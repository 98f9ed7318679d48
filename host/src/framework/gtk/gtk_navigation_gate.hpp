#pragma once
// WebKitGTK asks the program about a navigation before its request is sent, but says whether the load
// is the top-level frame's only at its response. A small module loaded into every page process
// (web_process/) therefore stops every request that may load a top-level document outside the home
// domain before it is sent (navigation_gate.hpp), and the engine reports the stopped load back to the
// view only when it was the top-level frame's: that report is what the window judges.

#include <webkit2/webkit2.h>

#include <functional>
#include <string>
#include <string_view>

namespace qv::framework::gtk {

// Loads the module into every page process of `context` with `home_domain`. Must run before the
// context starts its first page process. When the module is missing, one failure line says so and
// loads are judged at their response only.
void enable_navigation_gate(WebKitWebContext* context, const std::string& home_domain);

// Calls `on_stopped` with the address of every top-level load of `view` that the page processes
// stopped, and keeps that load's failure from every later "load-failed" handler of the view (it is no
// failure to recover from). Must be connected before any other such handler.
void forward_stopped_loads(WebKitWebView* view, std::function<void(std::string_view address)> on_stopped);

}  // namespace qv::framework::gtk
