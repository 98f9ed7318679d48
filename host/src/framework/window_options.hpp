#pragma once
// Everything a window is built with. Filled in by WindowBuilder; read by the backend at build time.

#include <optional>
#include <string>
#include <vector>

#include "framework/geometry.hpp"
#include "framework/hooks.hpp"
#include "url/url.hpp"

namespace qv::framework {

struct InitScript {
  std::string source;
  bool top_frame_only = true;
};

struct WindowOptions {
  std::string label;
  url::Url address;  // loaded as a remote address
  std::vector<InitScript> init_scripts;
  std::string title;
  LogicalSize inner_size{800, 600};
  SizeLimits limits;
  bool resizable = true;
  bool fullscreen = false;
  bool visible = true;
  bool centred = false;
  NavigationHook on_navigation;
  NewWindowHook on_new_window;
};

}  // namespace qv::framework
