// The default window icon made from the Application context's RGBA pixels keeps every pixel, in the
// right channel order, through the system's icon object.

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <vector>

#include "definition/window_icon.hpp"
#include "framework/win32/window_icon.hpp"

namespace qv::framework::win32 {
namespace {

// The icon's colour bitmap read back as RGBA rows, top to bottom.
std::vector<std::uint8_t> read_back_rgba(HICON icon, int width, int height) {
  ICONINFO info{};
  if (::GetIconInfo(icon, &info) == FALSE) return {};
  BITMAPINFO format{};
  format.bmiHeader.biSize = sizeof format.bmiHeader;
  format.bmiHeader.biWidth = width;
  format.bmiHeader.biHeight = -height;
  format.bmiHeader.biPlanes = 1;
  format.bmiHeader.biBitCount = 32;
  format.bmiHeader.biCompression = BI_RGB;
  std::vector<std::uint8_t> bgra(static_cast<std::size_t>(width) * height * 4);
  HDC screen = ::GetDC(nullptr);
  const int rows = ::GetDIBits(screen, info.hbmColor, 0, static_cast<UINT>(height), bgra.data(), &format, DIB_RGB_COLORS);
  ::ReleaseDC(nullptr, screen);
  ::DeleteObject(info.hbmColor);
  ::DeleteObject(info.hbmMask);
  if (rows != height) return {};
  for (std::size_t i = 0; i < bgra.size(); i += 4) std::swap(bgra[i], bgra[i + 2]);
  return bgra;
}

TEST(WindowIcon, KeepsThePixelsOfTheApplicationsIcon) {
  const definition::WindowIcon icon{32, 32, definition::kDefaultWindowIconRgba};
  const IconHandle handle = icon_from_rgba(icon);
  ASSERT_NE(handle.get(), nullptr);
  const auto pixels = read_back_rgba(handle.get(), 32, 32);
  ASSERT_EQ(pixels.size(), definition::kDefaultWindowIconRgba.size());
  EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), definition::kDefaultWindowIconRgba.begin()));
}

TEST(WindowIcon, ChannelsAreNotSwapped) {
  // One opaque pixel of each primary colour and one half-transparent white.
  const std::uint8_t rgba[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 128};
  const IconHandle handle = icon_from_rgba({2, 2, rgba});
  ASSERT_NE(handle.get(), nullptr);
  const auto pixels = read_back_rgba(handle.get(), 2, 2);
  ASSERT_EQ(pixels.size(), sizeof rgba);
  EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), std::begin(rgba)));
}

TEST(WindowIcon, PixelsThatDoNotMatchTheSizeGiveNoIcon) {
  const std::uint8_t rgba[12] = {};
  EXPECT_EQ(icon_from_rgba({2, 2, rgba}).get(), nullptr);
  EXPECT_EQ(icon_from_rgba({0, 0, {}}).get(), nullptr);
}

}  // namespace
}  // namespace qv::framework::win32
