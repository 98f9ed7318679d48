#pragma once
// Decisions a window asks of the program: may a top-level navigation proceed, and what to do with
// a page's request for a new window. Called on the loop thread.

#include <functional>

#include "url/url.hpp"

namespace qv::framework {

// true: let the navigation proceed; false: cancel it.
using NavigationHook = std::function<bool(const url::Url&)>;

enum class NewWindowAnswer {
  allow,   // the web view's own handling opens the window
  create,  // the program supplies a window of its own (unused here)
  deny,    // no window is opened
};

struct WindowFeatures {};  // requested features; no decision here looks at them

using NewWindowHook = std::function<NewWindowAnswer(const url::Url&, const WindowFeatures&)>;

}  // namespace qv::framework
