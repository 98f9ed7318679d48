#pragma once
// The window's own drop target: files dragged from other programs onto the window are reported as
// window events (enter, over, drop, leave) with their paths and the pointer's position, and never
// reach the page's own drag-and-drop handlers. Loop thread only (OLE calls it there).

#include <windows.h>

#include <ole2.h>

#include <functional>
#include <string>
#include <vector>

#include <tl/expected.hpp>

#include "framework/win32/drag_events.hpp"

namespace qv::framework::win32 {

using WindowEventSink = std::function<void(const WindowEvent&)>;

// Paths of the files a data object carries (its file-drop format), as UTF-8; empty when none.
[[nodiscard]] std::vector<std::string> dropped_paths(IDataObject* data);

class FileDropTarget final : public IDropTarget {
 public:
  // `window`: positions are reported in its client area.
  static IDropTarget* make(HWND window, WindowEventSink sink);

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD keys, POINTL point, DWORD* effect) override;
  HRESULT STDMETHODCALLTYPE DragOver(DWORD keys, POINTL point, DWORD* effect) override;
  HRESULT STDMETHODCALLTYPE DragLeave() override;
  HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD keys, POINTL point, DWORD* effect) override;

 private:
  FileDropTarget(HWND window, WindowEventSink sink);
  ~FileDropTarget() = default;

  void locate(POINTL screen_point);
  void report(DragPhase phase);

  ULONG references_ = 1;
  HWND window_;
  WindowEventSink sink_;
  bool active_ = false;  // a drag with files is over the window
  DragState drag_;
};

// Keeps a drop target registered on a window; revokes it on destruction (the window must still exist).
class DropTargetRegistration {
 public:
  DropTargetRegistration() = default;
  DropTargetRegistration(const DropTargetRegistration&) = delete;
  DropTargetRegistration& operator=(const DropTargetRegistration&) = delete;
  DropTargetRegistration(DropTargetRegistration&& other) noexcept;
  DropTargetRegistration& operator=(DropTargetRegistration&& other) noexcept;
  ~DropTargetRegistration();

  // The window's earlier registration, if any, is replaced.
  [[nodiscard]] static tl::expected<DropTargetRegistration, std::string> register_on(HWND window, IDropTarget* target);

 private:
  HWND window_ = nullptr;
};

}  // namespace qv::framework::win32
