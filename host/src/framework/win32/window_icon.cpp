/*
 * Turns RGBA pixels into a Windows icon. The pixels go into a 32-bit colour bitmap with red and
 * blue swapped, a one-bit mask of zeros is made beside it, and CreateIconIndirect joins the two.
 * Both bitmaps are temporary and deleted on every way out; only the icon leaves, owned by the
 * returned handle.
 */
#include "framework/win32/window_icon.hpp"

#include <cstdint>
#include <vector>

namespace qv::framework::win32 {

namespace {

struct BitmapHandle {
  HBITMAP bitmap = nullptr;
  BitmapHandle(const BitmapHandle&) = delete;
  BitmapHandle& operator=(const BitmapHandle&) = delete;
  explicit BitmapHandle(HBITMAP b) : bitmap(b) {}
  ~BitmapHandle() {
    if (bitmap != nullptr) ::DeleteObject(bitmap);
  }
};

}  // namespace

IconHandle icon_from_rgba(const definition::WindowIcon& icon) {
  const std::size_t pixels = static_cast<std::size_t>(icon.width) * icon.height;
  // The copy loop indexes rgba unchecked, so the size must match exactly: a 32 by 32 icon needs
  // 4096 bytes.
  if (pixels == 0 || icon.rgba.size() != pixels * 4) return {};

  // A top-down 32-bit DIB; the system wants blue, green, red, alpha.
  BITMAPV5HEADER header{};
  header.bV5Size = sizeof header;
  header.bV5Width = static_cast<LONG>(icon.width);
  header.bV5Height = -static_cast<LONG>(icon.height);
  header.bV5Planes = 1;
  header.bV5BitCount = 32;
  header.bV5Compression = BI_BITFIELDS;
  header.bV5RedMask = 0x00FF0000;
  header.bV5GreenMask = 0x0000FF00;
  header.bV5BlueMask = 0x000000FF;
  header.bV5AlphaMask = 0xFF000000;

  void* bits = nullptr;
  HDC screen = ::GetDC(nullptr);
  BitmapHandle colour(::CreateDIBSection(screen, reinterpret_cast<const BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits,
                                         nullptr, 0));
  if (screen != nullptr) ::ReleaseDC(nullptr, screen);
  if (colour.bitmap == nullptr || bits == nullptr) return {};
  auto* out = static_cast<std::uint8_t*>(bits);
  for (std::size_t i = 0; i < pixels; ++i) {
    out[i * 4 + 0] = icon.rgba[i * 4 + 2];
    out[i * 4 + 1] = icon.rgba[i * 4 + 1];
    out[i * 4 + 2] = icon.rgba[i * 4 + 0];
    out[i * 4 + 3] = icon.rgba[i * 4 + 3];
  }
  // With an alpha channel the mask is ignored, but the icon still needs one; rows are word-aligned.
  const std::vector<std::uint8_t> mask_bits(static_cast<std::size_t>((icon.width + 15) / 16 * 2) * icon.height, 0);
  // Each mask row is rounded up to whole 16-bit words: a width of 17 gives 32 / 16 * 2 = 4 bytes.
  BitmapHandle mask(
      ::CreateBitmap(static_cast<int>(icon.width), static_cast<int>(icon.height), 1, 1, mask_bits.data()));
  if (mask.bitmap == nullptr) return {};

  ICONINFO info{};
  info.fIcon = TRUE;
  info.hbmColor = colour.bitmap;
  info.hbmMask = mask.bitmap;
  // The system copies both bitmaps into the icon, so the guards may delete theirs on return.
  return IconHandle(::CreateIconIndirect(&info));
}

}  // namespace qv::framework::win32
