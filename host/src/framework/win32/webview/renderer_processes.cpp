/*
 * Copies the runtime's process list into plain structs, picks the renderer that serves one main
 * frame and terminates it. The view's frame id is read first and the list is then requested; the
 * rest runs in the completion handler, which matches the copied list against that id. The matching
 * itself touches no COM object, so it also works on lists built by hand. Each outcome that ends
 * nothing writes a line to the error stream.
 */
#include "framework/win32/webview/renderer_processes.hpp"

#include <windows.h>

#include <string>

#include "base/diagnostics.hpp"
#include "base/os_error.hpp"
#include "framework/win32/webview/com_handler.hpp"
#include "framework/win32/webview/hresult_text.hpp"

namespace qv::framework::win32::webview {

namespace {

using com::ComPtr;
using com::Handler;
using namespace webview2;

void leave_as_is(const std::string& why) {
  base::write_line(base::Stream::err,
                   "The page has not answered since it was reloaded, and " + why + "; it stays as it is");
}

// Failing calls are not reported: the walk stops and returns the frames read so far, and a frame
// without id or kind is skipped. A process left with no frames can't match in main_frame_renderer.
std::vector<ServedFrame> frames_of(ICoreWebView2ProcessExtendedInfo* process) {
  std::vector<ServedFrame> frames;
  ComPtr<ICoreWebView2FrameInfoCollection> collection;
  ComPtr<ICoreWebView2FrameInfoCollectionIterator> iterator;
  if (FAILED(process->get_AssociatedFrameInfos(collection.put())) || !collection ||
      FAILED(collection->GetIterator(iterator.put())) || !iterator) {
    return frames;
  }
  for (BOOL has = FALSE; SUCCEEDED(iterator->get_HasCurrent(&has)) && has != FALSE;) {
    ComPtr<ICoreWebView2FrameInfo> frame;
    if (SUCCEEDED(iterator->GetCurrent(frame.put())) && frame) {
      // The frame's id and kind come with the second interface only.
      if (auto detailed = frame.query<ICoreWebView2FrameInfo2>()) {
        UINT32 id = 0;
        COREWEBVIEW2_FRAME_KIND kind = COREWEBVIEW2_FRAME_KIND_UNKNOWN;
        if (SUCCEEDED(detailed->get_FrameId(&id)) && SUCCEEDED(detailed->get_FrameKind(&kind))) {
          frames.push_back({.id = id, .main_frame = kind == COREWEBVIEW2_FRAME_KIND_MAIN_FRAME});
        }
      }
    }
    BOOL next = FALSE;
    if (FAILED(iterator->MoveNext(&next)) || next == FALSE) break;
  }
  return frames;
}

// A process that can't be read in full is skipped, so one that exits during the listing doesn't
// hide the others. Ids of zero or below are dropped before the cast to unsigned, which would turn
// -1 into 4294967295.
std::vector<ListedProcess> listed(ICoreWebView2ProcessExtendedInfoCollection* processes) {
  std::vector<ListedProcess> out;
  UINT count = 0;
  if (processes == nullptr || FAILED(processes->get_Count(&count))) return out;
  for (UINT index = 0; index < count; ++index) {
    ComPtr<ICoreWebView2ProcessExtendedInfo> process;
    ComPtr<ICoreWebView2ProcessInfo> info;
    INT32 id = 0;
    COREWEBVIEW2_PROCESS_KIND kind = COREWEBVIEW2_PROCESS_KIND_BROWSER;
    if (FAILED(processes->GetValueAtIndex(index, process.put())) || !process ||
        FAILED(process->get_ProcessInfo(info.put())) || !info || FAILED(info->get_Kind(&kind)) ||
        FAILED(info->get_ProcessId(&id)) || id <= 0) {
      continue;
    }
    out.push_back({.id = static_cast<std::uint32_t>(id),
                   .renderer = kind == COREWEBVIEW2_PROCESS_KIND_RENDERER,
                   .frames = frames_of(process.get())});
  }
  return out;
}

void end_process(std::uint32_t id) {
  const HANDLE process = ::OpenProcess(PROCESS_TERMINATE, FALSE, id);
  const bool ended = process != nullptr && ::TerminateProcess(process, 1) != FALSE;
  // Read before CloseHandle, which may overwrite the thread's last error. It covers a failed
  // OpenProcess as well as a failed TerminateProcess.
  const DWORD error = ended ? ERROR_SUCCESS : ::GetLastError();
  if (process != nullptr) ::CloseHandle(process);
  base::write_line(ended ? base::Stream::out : base::Stream::err,
                   ended ? "The page has not answered since it was reloaded; its render process " +
                               std::to_string(id) + " was ended so that it starts again"
                         : "cannot end the render process " + std::to_string(id) +
                               " of a page that does not answer: " + base::os_error_text(static_cast<long>(error)));
}

}  // namespace

// Both the id and the main-frame mark must match. For main frame 7, a renderer listing frame 7 as
// a child frame is passed over, and a later one listing it as a main frame gives its process id.
std::optional<std::uint32_t> main_frame_renderer(const std::vector<ListedProcess>& processes,
                                                 std::uint32_t main_frame) {
  if (main_frame == 0) return std::nullopt;
  for (const ListedProcess& process : processes) {
    if (!process.renderer) continue;
    for (const ServedFrame& frame : process.frames) {
      if (frame.main_frame && frame.id == main_frame) return process.id;
    }
  }
  return std::nullopt;
}

void end_main_frame_renderer(const ComPtr<ICoreWebView2Environment>& environment, const ComPtr<ICoreWebView2>& view) {
  const auto listing = environment.query<ICoreWebView2Environment13>();
  const auto framed = view.query<ICoreWebView2_20>();
  UINT32 main_frame = 0;
  if (!listing || !framed || FAILED(framed->get_FrameId(&main_frame)) || main_frame == 0) {
    // Ending every renderer would blank the windows the page opened and the frames of other sites in it.
    leave_as_is("this WebView2 Runtime cannot say which render process serves it");
    return;
  }
  // Runs after this function has returned, so the frame id is captured by value and no reference
  // to the parameters is kept.
  auto answered = Handler<ICoreWebView2GetProcessExtendedInfosCompletedHandler>::make(
      [main_frame](HRESULT result, ICoreWebView2ProcessExtendedInfoCollection* processes) {
        if (FAILED(result) || processes == nullptr) {
          leave_as_is("the WebView2 Runtime did not list its processes (" +
                      hresult_text(FAILED(result) ? result : E_UNEXPECTED) + ")");
          return S_OK;
        }
        const auto renderer = main_frame_renderer(listed(processes), main_frame);
        if (!renderer) {
          leave_as_is("no render process of the WebView2 Runtime serves it");
          return S_OK;
        }
        end_process(*renderer);
        return S_OK;
      });
  // Reports a request refused at once; a failure that arrives with the answer is reported by the
  // handler.
  if (const HRESULT asked = listing->GetProcessExtendedInfos(answered.get()); FAILED(asked)) {
    leave_as_is("the WebView2 Runtime did not list its processes (" + hresult_text(asked) + ")");
  }
}

}  // namespace qv::framework::win32::webview
