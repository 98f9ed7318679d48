#pragma once
// Ending the render process of a view's page. A renderer stuck in a page's script may not take even a
// reload; once it is ended, the runtime reports it gone and the view's crash path loads the page again
// in a new one. Only the renderer that serves the view's own main frame is ended: the same environment
// has renderers for the frames of other sites inside the page and for the windows it opened, which
// would go blank for good.

#include <cstdint>
#include <optional>
#include <vector>

#include "framework/win32/webview/com_ptr.hpp"
#include "framework/win32/webview/webview2_interfaces.hpp"

namespace qv::framework::win32::webview {

// A process of the environment and the frames it serves, as the runtime lists them.
struct ServedFrame {
  std::uint32_t id = 0;
  bool main_frame = false;
};
struct ListedProcess {
  std::uint32_t id = 0;
  bool renderer = false;
  std::vector<ServedFrame> frames;
};

// The renderer serving the main frame numbered `main_frame`; nullopt when none does (or the frame is 0,
// which the runtime uses for "not known").
[[nodiscard]] std::optional<std::uint32_t> main_frame_renderer(const std::vector<ListedProcess>& processes,
                                                               std::uint32_t main_frame);

// Finds the renderer of `view`'s main frame in the environment's process list (answered later, from the
// loop) and ends it, with a line. A runtime that cannot list the frames of its processes, or name the
// view's main frame, has nothing ended, with a line that says so.
void end_main_frame_renderer(const com::ComPtr<webview2::ICoreWebView2Environment>& environment,
                             const com::ComPtr<webview2::ICoreWebView2>& view);

}  // namespace qv::framework::win32::webview
