/*
 * Sets the process's DPI awareness and answers DPI questions, preferring the newest system call
 * and moving to older ones where its export is missing. A window's DPI falls back to that of its
 * monitor, then to the system DPI and at last to kDefaultDpi. Exports are looked up again on each
 * call; only the shcore.dll handle is kept.
 */
#include "framework/win32/dpi.hpp"

#include "framework/win32/native_library.hpp"

namespace qv::framework::win32 {

namespace {

// Takes no reference, so there is nothing to free; the direct user32 calls below mean the DLL is
// already loaded.
HMODULE user32() { return ::GetModuleHandleW(L"user32.dll"); }

// shcore.dll (Windows 8.1) is loaded once and kept for the process.
const NativeLibrary& shcore() {
  // When the load fails the object stays empty and symbol() gives null, which sends callers to
  // their fallbacks.
  static const NativeLibrary library = NativeLibrary::load_system(L"shcore.dll");
  return library;
}

// Values of the shcore enumerations, fixed by the system's headers.
constexpr int kProcessPerMonitorDpiAware = 2;
constexpr int kMonitorDpiEffective = 0;

}  // namespace

void become_per_monitor_dpi_aware() {
  using SetContext = BOOL(WINAPI*)(DPI_AWARENESS_CONTEXT);
  if (auto set_context = NativeLibrary::symbol_of<SetContext>(user32(), "SetProcessDpiAwarenessContext")) {
    // The export can exist on a system that does not know version 2, so a refusal leads on to
    // version 1.
    if (set_context(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2) != FALSE) return;
    if (set_context(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE) != FALSE) return;
  }
  using SetAwareness = HRESULT(WINAPI*)(int);
  if (auto set_awareness = shcore().symbol<SetAwareness>("SetProcessDpiAwareness")) {
    if (SUCCEEDED(set_awareness(kProcessPerMonitorDpiAware))) return;
  }
  using SetAware = BOOL(WINAPI*)();
  if (auto set_aware = NativeLibrary::symbol_of<SetAware>(user32(), "SetProcessDPIAware")) (void)set_aware();
}

UINT dpi_of_monitor(HMONITOR monitor) {
  using GetDpiForMonitor = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
  if (auto get = shcore().symbol<GetDpiForMonitor>("GetDpiForMonitor")) {
    UINT x = 0;
    UINT y = 0;
    // The system reports the same value for both axes, so x alone is enough.
    if (SUCCEEDED(get(monitor, kMonitorDpiEffective, &x, &y)) && x != 0) return x;
  }
  // Before Windows 8.1 every monitor has the system DPI.
  HDC screen = ::GetDC(nullptr);
  if (screen == nullptr) return kDefaultDpi;
  const int dpi = ::GetDeviceCaps(screen, LOGPIXELSX);
  ::ReleaseDC(nullptr, screen);
  return dpi > 0 ? static_cast<UINT>(dpi) : kDefaultDpi;
}

UINT dpi_of_window(HWND window) {
  using GetDpiForWindow = UINT(WINAPI*)(HWND);
  if (auto get = NativeLibrary::symbol_of<GetDpiForWindow>(user32(), "GetDpiForWindow")) {
    if (const UINT dpi = get(window); dpi != 0) return dpi;
  }
  // The nearest monitor is used even when the window lies outside all of them.
  return dpi_of_monitor(::MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST));
}

std::optional<FrameExtents> frame_extents(DWORD style, DWORD ex_style, UINT dpi) {
  RECT rect{0, 0, 0, 0};
  using AdjustForDpi = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
  bool adjusted = false;
  if (auto adjust = NativeLibrary::symbol_of<AdjustForDpi>(user32(), "AdjustWindowRectExForDpi")) {
    adjusted = adjust(&rect, style, FALSE, ex_style, dpi) != FALSE;
  } else {
    // Without per-monitor metrics the system's frame is the best there is.
    adjusted = ::AdjustWindowRectEx(&rect, style, FALSE, ex_style) != FALSE;
  }
  if (!adjusted) return std::nullopt;
  // The adjusted rectangle grew outwards from an empty client area at 0,0, so left and top are
  // negative: {-8, -31, 8, 8} gives left 8, right 8, top 31, bottom 8.
  return FrameExtents{.left = -rect.left, .right = rect.right, .top = -rect.top, .bottom = rect.bottom};
}

}  // namespace qv::framework::win32
