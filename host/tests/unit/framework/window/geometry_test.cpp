/*
 * Checks the arithmetic that turns logical window sizes into physical rectangles. to_physical
 * applies the limits and the scale; centred_position places a main window in a monitor's work
 * area; popup_rect places a new window over its opener and keeps it inside the work area. The
 * functions are called with plain numbers, so no display is needed.
 */
#include <gtest/gtest.h>

#include "framework/window/geometry.hpp"

namespace {

using namespace qv::framework;

const SizeLimits kMainLimits{.min = LogicalSize{800, 600}, .max = std::nullopt};

// Limits are in logical units and scale along with the size: the 800x600 minimum is 1200x900 at
// 1.5. A size of 100x100 is raised to the minimum, and one above the maximum is cut to it.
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

// The position is the work area's origin plus half the space left over. Without a frame that is
// (1920-1200)/2 = 360 and (1040-800)/2 = 120. With it, both sides count in the width,
// (1920-1216)/2 = 352, but only the top in the height: (1040-831)/2 = 104.5, cut to 104. Adding
// the bottom edge as well would give 100.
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

// The outer size is the scaled inner size plus the unscaled frame, here with the bottom edge
// counted: at 1.5, 500x400 becomes 750+16 by 600+48. It is centred on the opener, x =
// 2200+(1200-766)/2 = 2417, and then moved into the work area. Near the right edge,
// 4200+(600-816)/2 = 4092 is pulled back to 1920+2560-816 = 3664.
TEST(PopupRect, ANewWindowOpensOverItsOpenerAtItsMonitorsScaleAndWhollyInsideTheWorkArea) {
  const Rect work{1920, 0, 2560, 1400};  // a second monitor, right of the first, less its taskbar
  const FrameExtents frame{.left = 8, .right = 8, .top = 40, .bottom = 8};
  struct Case {
    const char* what;
    Rect opener;
    double scale;
    LogicalSize inner;
    Rect expected;
  } const cases[] = {
      {"centred on the opener", {2200, 200, 1200, 900}, 1.0, {500, 400}, {2542, 426, 516, 448}},
      {"at the monitor's scale", {2200, 200, 1200, 900}, 1.5, {500, 400}, {2417, 326, 766, 648}},
      {"an opener near the right edge: moved in", {4200, 100, 600, 400}, 1.0, {800, 600}, {3664, 0, 816, 648}},
      {"larger than the work area: shrunk to it", {2000, 0, 2000, 1400}, 2.0, {2000, 1000}, {1920, 0, 2560, 1400}},
      {"an opener half off the monitor's left: moved in", {1500, 300, 800, 600}, 1.0, {400, 300}, {1920, 426, 416, 348}},
  };
  for (const Case& c : cases) {
    const Rect placed = popup_rect(
        {.opener = c.opener, .work_area = work, .scale = c.scale, .inner = c.inner, .limits = {}, .frame = frame});
    EXPECT_EQ(placed.x, c.expected.x) << c.what;
    EXPECT_EQ(placed.y, c.expected.y) << c.what;
    EXPECT_EQ(placed.width, c.expected.width) << c.what;
    EXPECT_EQ(placed.height, c.expected.height) << c.what;
    // These bounds restate the rule apart from the expected numbers, so a new row with a wrong
    // expectation cannot quietly allow a window outside the work area.
    EXPECT_GE(placed.x, work.x) << c.what;
    EXPECT_LE(placed.x + placed.width, work.x + work.width) << c.what;
    EXPECT_GE(placed.y, work.y) << c.what;
    EXPECT_LE(placed.y + placed.height, work.y + work.height) << c.what;
  }
  // The limits hold: no page makes a window too small to read.
  const Rect tiny = popup_rect({.opener = {2200, 200, 1200, 900},
                                .work_area = work,
                                .scale = 1.0,
                                .inner = {10, 10},
                                .limits = {.min = LogicalSize{200, 100}, .max = std::nullopt},
                                .frame = std::nullopt});
  // With no frame and a scale of 1, the outer size is the 200x100 minimum itself.
  EXPECT_EQ(tiny.width, 200);
  EXPECT_EQ(tiny.height, 100);
}

}  // namespace
