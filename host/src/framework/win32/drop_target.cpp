/*
 * Receives OLE's drag calls for a window and turns them into events for the sink. DragEnter reads
 * the paths and decides whether the drag is taken; drag_ and active_ carry that through DragOver
 * until DragLeave or Drop clears them. The target lives by its reference count, while
 * DropTargetRegistration separately ties the system's registration to the window handle.
 */
#include "framework/win32/drop_target.hpp"

#include <shellapi.h>

#include <utility>

#include "base/os_error.hpp"
#include "base/utf.hpp"

namespace qv::framework::win32 {

std::vector<std::string> dropped_paths(IDataObject* data) {
  std::vector<std::string> paths;
  if (data == nullptr) return paths;
  FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM medium{};
  if (FAILED(data->GetData(&format, &medium))) return paths;
  if (auto* drop = static_cast<HDROP>(::GlobalLock(medium.hGlobal))) {
    // The index 0xFFFFFFFF asks for the number of files instead of a name.
    const UINT count = ::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
      // The length leaves out the terminating null, which the call below still writes: an
      // 8-character path needs a buffer of 9 and is then cut back to 8.
      const UINT length = ::DragQueryFileW(drop, i, nullptr, 0);
      std::wstring path(length + 1, L'\0');
      if (::DragQueryFileW(drop, i, path.data(), length + 1) == 0) continue;
      path.resize(length);
      paths.push_back(base::utf16_to_utf8_lossy(path));
    }
    ::GlobalUnlock(medium.hGlobal);
  }
  ::ReleaseStgMedium(&medium);
  return paths;
}

// The count starts at 1, and that reference belongs to the caller, who must Release it.
IDropTarget* FileDropTarget::make(HWND window, WindowEventSink sink) {
  return new FileDropTarget(window, std::move(sink));
}

FileDropTarget::FileDropTarget(HWND window, WindowEventSink sink) : window_(window), sink_(std::move(sink)) {}

HRESULT STDMETHODCALLTYPE FileDropTarget::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (IsEqualGUID(iid, IID_IDropTarget) || IsEqualGUID(iid, IID_IUnknown)) {
    *object = static_cast<IDropTarget*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE FileDropTarget::AddRef() { return ++references_; }

ULONG STDMETHODCALLTYPE FileDropTarget::Release() {
  // Kept in a local because references_ is gone once the object deletes itself.
  const ULONG left = --references_;
  if (left == 0) delete this;
  return left;
}

void FileDropTarget::locate(POINTL screen_point) {
  POINT point{screen_point.x, screen_point.y};
  ::ScreenToClient(window_, &point);
  drag_.x = point.x;
  drag_.y = point.y;
}

void FileDropTarget::report(DragPhase phase) {
  // Calling an empty std::function would throw.
  if (!sink_) return;
  // Nothing may unwind into the system's drag loop.
  try {
    sink_(drag_event(phase, drag_));
  } catch (...) {
  }
}

HRESULT STDMETHODCALLTYPE FileDropTarget::DragEnter(IDataObject* data, DWORD, POINTL point, DWORD* effect) {
  drag_ = DragState{.paths = dropped_paths(data), .x = 0, .y = 0};
  locate(point);
  active_ = takes_drag(drag_);
  if (effect != nullptr) *effect = active_ ? DROPEFFECT_COPY : DROPEFFECT_NONE;
  if (active_) report(DragPhase::enter);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE FileDropTarget::DragOver(DWORD, POINTL point, DWORD* effect) {
  // OLE reads the effect after each call to choose the pointer's look, so it is set even for a
  // refused drag.
  if (effect != nullptr) *effect = active_ ? DROPEFFECT_COPY : DROPEFFECT_NONE;
  if (!active_) return S_OK;
  const int x = drag_.x;
  const int y = drag_.y;
  locate(point);
  // The system repeats this while the pointer rests; only a move is news.
  if (drag_.x != x || drag_.y != y) report(DragPhase::over);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE FileDropTarget::DragLeave() {
  // The flag is cleared before the sink runs, and a drag refused on entering reports no leave.
  if (std::exchange(active_, false)) report(DragPhase::leave);
  drag_ = DragState{};
  return S_OK;
}

HRESULT STDMETHODCALLTYPE FileDropTarget::Drop(IDataObject* data, DWORD, POINTL point, DWORD* effect) {
  // The drop's own data counts; a source may offer more or other files than it did on entering.
  drag_.paths = dropped_paths(data);
  locate(point);
  const bool taken = takes_drag(drag_);
  if (effect != nullptr) *effect = taken ? DROPEFFECT_COPY : DROPEFFECT_NONE;
  if (taken) {
    report(DragPhase::drop);
  } else if (active_) {
    // The sink was told of an enter, so a drop without files still closes that drag for it.
    report(DragPhase::leave);
  }
  // OLE sends no DragLeave after a Drop, so the state is reset here.
  active_ = false;
  drag_ = DragState{};
  return S_OK;
}

// The source is left with null, so only one object revokes the registration.
DropTargetRegistration::DropTargetRegistration(DropTargetRegistration&& other) noexcept
    : window_(std::exchange(other.window_, nullptr)) {}

DropTargetRegistration& DropTargetRegistration::operator=(DropTargetRegistration&& other) noexcept {
  if (this != &other) {
    if (window_ != nullptr) ::RevokeDragDrop(window_);
    window_ = std::exchange(other.window_, nullptr);
  }
  return *this;
}

DropTargetRegistration::~DropTargetRegistration() {
  if (window_ != nullptr) ::RevokeDragDrop(window_);
}

tl::expected<DropTargetRegistration, std::string> DropTargetRegistration::register_on(HWND window, IDropTarget* target) {
  HRESULT result = ::RegisterDragDrop(window, target);
  // A window holds one drop target at a time, so the earlier one is revoked and the registration
  // tried once more.
  if (result == DRAGDROP_E_ALREADYREGISTERED) {
    ::RevokeDragDrop(window);
    result = ::RegisterDragDrop(window, target);
  }
  if (FAILED(result)) return tl::unexpected("cannot take files dropped on the window: " + base::os_error_text(result));
  DropTargetRegistration registration;
  // Set only after success, so a failed registration leaves nothing to revoke.
  registration.window_ = window;
  return registration;
}

}  // namespace qv::framework::win32
