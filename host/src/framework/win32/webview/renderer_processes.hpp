#pragma once
// Ending the render processes of a window's environment. A renderer stuck in a page's script may not
// take even a reload; once it is ended, the runtime reports it gone and the window's crash path loads
// the page again in a new one.

#include <cstdint>
#include <vector>

#include "framework/win32/webview/com_ptr.hpp"
#include "framework/win32/webview/webview2_interfaces.hpp"

namespace qv::framework::win32::webview {

// The ids of the environment's render processes; empty when its runtime cannot list its processes.
// The list names every renderer of the environment: the window's page, the frames of other sites
// inside it, and windows its page opened (which mostly share the page's own).
[[nodiscard]] std::vector<std::uint32_t> renderer_process_ids(
    const com::ComPtr<webview2::ICoreWebView2Environment>& environment);

// Ends each of them, with a line for each, or one that says why it cannot.
void end_renderer_processes(const com::ComPtr<webview2::ICoreWebView2Environment>& environment);

}  // namespace qv::framework::win32::webview
