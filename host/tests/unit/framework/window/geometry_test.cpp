#include <gtest/gtest.h>

#include "framework/window/geometry.hpp"

namespace {

using namespace qv::framework;

const SizeLimits kMainLimits{.min = LogicalSize{800, 600}, .max = std::nullopt};

TEST(Geometry, PhysicalSizeFollowsScaleAndLimits) {
  EXPECT_EQ(to_physical({1200, 800}, kMainLimits, 1.0), (PhysicalSize{1200, 800}));
  EXPECT_EQ(to_physical({1200, 800}, kMainLimits, 1.5), (PhysicalSize{1800, 1200}));
  EXPECT_EQ(to_physical({800, 600}, kMainLimits, 1.5), (PhysicalSize{1200, 900}));
  EXPECT_EQ(to_physical({100, 100}, kMainLimits, 1.0), (PhysicalSize{800, 600}));
  EXPECT_EQ(to_physical({1200, 800}, kMainLimits, 1.25), (PhysicalSize{1500, 1000}));
  EXPECT_EQ(to_physical({801, 601}, kMainLimits, 1.25), (PhysicalSize{1001, 751}));  // 1001.25, 751.25
  const SizeLimits capped{.min = std::nullopt, .max = LogicalSize{1000, 700}};
  EXPECT_EQ(to_physical({1200, 800}, capped, 1.0), (PhysicalSize{1000, 700}));
}

TEST(Geometry, CentredInTheWorkAreaWithTheFrameAdded) {
  struct Case {
    const char* what;
    CentringInput input;
    PhysicalPoint expected;
  };
  const Rect monitor{0, 0, 1920, 1080};
  const Rect work{0, 0, 1920, 1040};  // taskbar at the bottom
  const FrameExtents frame{.left = 8, .right = 8, .top = 31, .bottom = 8};
  const Case cases[] = {
      {"scale 1, no frame", {monitor, work, 1.0, {1200, 800}, kMainLimits, std::nullopt}, {360, 120}},
      {"scale 1, frame: full width, top only", {monitor, work, 1.0, {1200, 800}, kMainLimits, frame}, {352, 104}},
      {"scale 1.5 on a 4K monitor", {{0, 0, 3840, 2160}, Rect{0, 0, 3840, 2100}, 1.5, {1200, 800}, kMainLimits, std::nullopt},
       {1020, 450}},
      {"work area unknown: whole monitor", {monitor, std::nullopt, 1.0, {1200, 800}, kMainLimits, std::nullopt}, {360, 140}},
      {"primary monitor not at the origin", {{1920, 0, 1920, 1080}, Rect{1920, 40, 1920, 1040}, 1.0, {1200, 800}, kMainLimits,
                                             std::nullopt},
       {2280, 160}},
      // Larger than the work area: halves round toward zero, not down.
      {"odd negative half", {monitor, Rect{0, 0, 1001, 599}, 1.0, {1200, 800}, kMainLimits, std::nullopt}, {-99, -100}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(centred_position(c.input), c.expected) << c.what;
  }
}

}  // namespace
