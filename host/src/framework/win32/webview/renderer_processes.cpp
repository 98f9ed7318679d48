#include "framework/win32/webview/renderer_processes.hpp"

#include <windows.h>

#include <string>

#include "base/diagnostics.hpp"
#include "base/os_error.hpp"

namespace qv::framework::win32::webview {

using com::ComPtr;
using namespace webview2;

std::vector<std::uint32_t> renderer_process_ids(const ComPtr<ICoreWebView2Environment>& environment) {
  std::vector<std::uint32_t> ids;
  const auto listing = environment.query<ICoreWebView2Environment8>();
  ComPtr<ICoreWebView2ProcessInfoCollection> processes;
  UINT count = 0;
  if (!listing || FAILED(listing->GetProcessInfos(processes.put())) || !processes ||
      FAILED(processes->get_Count(&count))) {
    return ids;
  }
  for (UINT index = 0; index < count; ++index) {
    ComPtr<ICoreWebView2ProcessInfo> process;
    INT32 id = 0;
    COREWEBVIEW2_PROCESS_KIND kind = COREWEBVIEW2_PROCESS_KIND_BROWSER;
    if (FAILED(processes->GetValueAtIndex(index, process.put())) || !process || FAILED(process->get_Kind(&kind)) ||
        FAILED(process->get_ProcessId(&id))) {
      continue;
    }
    if (kind == COREWEBVIEW2_PROCESS_KIND_RENDERER && id > 0) ids.push_back(static_cast<std::uint32_t>(id));
  }
  return ids;
}

void end_renderer_processes(const ComPtr<ICoreWebView2Environment>& environment) {
  const std::vector<std::uint32_t> ids = renderer_process_ids(environment);
  if (ids.empty()) {
    base::write_line(base::Stream::err,
                     "The page has not answered since it was reloaded, and the WebView2 Runtime names no render "
                     "process to end; it stays as it is");
    return;
  }
  for (const std::uint32_t id : ids) {
    const HANDLE process = ::OpenProcess(PROCESS_TERMINATE, FALSE, id);
    const bool ended = process != nullptr && ::TerminateProcess(process, 1) != FALSE;
    const DWORD error = ended ? ERROR_SUCCESS : ::GetLastError();
    if (process != nullptr) ::CloseHandle(process);
    base::write_line(ended ? base::Stream::out : base::Stream::err,
                     ended ? "The page has not answered since it was reloaded; its render process " +
                                 std::to_string(id) + " was ended so that it starts again"
                           : "cannot end the render process " + std::to_string(id) + " of a page that does not "
                                 "answer: " + base::os_error_text(static_cast<long>(error)));
  }
}

}  // namespace qv::framework::win32::webview
