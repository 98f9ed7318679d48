#include "definition/window_icon.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <utility>

namespace {

using qv::definition::kDefaultWindowIconRgba;

constexpr int kSize = 32;
static_assert(kDefaultWindowIconRgba.size() == std::size_t{kSize} * kSize * 4);

struct Rgba {
  int r, g, b, a;
};

Rgba pixel_at(int x, int y) {
  const auto i = static_cast<std::size_t>((y * kSize + x) * 4);
  return {kDefaultWindowIconRgba[i], kDefaultWindowIconRgba[i + 1], kDefaultWindowIconRgba[i + 2],
          kDefaultWindowIconRgba[i + 3]};
}

TEST(DefaultWindowIcon, BadgeFillsMostOfTheImage) {
  int opaque = 0;
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      if (pixel_at(x, y).a == 255) ++opaque;
    }
  }
  // The rounded badge covers roughly 85 % of the square; an empty or half-drawn image does not.
  EXPECT_GT(opaque, kSize * kSize * 3 / 4);
}

TEST(DefaultWindowIcon, RoundedCornersAreTransparent) {
  for (const auto& [x, y] : {std::pair{0, 0}, {kSize - 1, 0}, {0, kSize - 1}, {kSize - 1, kSize - 1}, {1, 1},
                            {kSize - 2, kSize - 2}}) {
    SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y);
    EXPECT_EQ(pixel_at(x, y).a, 0);
  }
}

TEST(DefaultWindowIcon, CentreIsTheWhiteHubOfTheWheel) {
  for (const auto& [x, y] : {std::pair{15, 15}, {16, 16}}) {
    const Rgba p = pixel_at(x, y);
    EXPECT_EQ(p.r, 255);
    EXPECT_EQ(p.g, 255);
    EXPECT_EQ(p.b, 255);
    EXPECT_EQ(p.a, 255);
  }
}

TEST(DefaultWindowIcon, BadgeIsBlueGreenAndLighterAtTheTop) {
  // Between the wheel rim and the badge edge, top and bottom of the vertical centre line.
  const Rgba top = pixel_at(16, 3);
  const Rgba bottom = pixel_at(16, kSize - 4);
  for (const Rgba& p : {top, bottom}) {
    EXPECT_EQ(p.a, 255);
    // Red is the weakest channel: a swapped red/blue order (BGRA) would fail here.
    EXPECT_LT(p.r + 60, p.b);
    EXPECT_LT(p.r + 30, p.g);
  }
  // Teal at the top, deep blue at the bottom: rows stored bottom-up would invert this.
  EXPECT_GT(top.g, bottom.g + 40);
}

}  // namespace
