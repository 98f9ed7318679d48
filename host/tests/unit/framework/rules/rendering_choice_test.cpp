// The rendering choice on what a look at the machine found (the look itself reads Linux's /sys folders:
// rendering_choice_posix_test.cpp).

#include "framework/rules/rendering_choice.hpp"

#include <gtest/gtest.h>

#include <string>

namespace qv::framework {
namespace {

// The cases fix the order of the tests. A failed look keeps the engine's default; next, NVIDIA's
// driver, seen either as a render driver or through the flag, gives copied_buffers even beside
// "i915"; then one driver that is not software-only is enough for the default; what remains is
// software.
TEST(RenderingChoice, EachProbeGetsItsPath) {
  struct Case {
    std::string what;
    GraphicsProbe probe;
    // The first and last rows both have empty driver lists and differ only in `failed`: finding
    // nothing means software, not being able to look does not.
    Rendering expected;
  } const cases[] = {
      {"nothing found", {}, Rendering::software},
      {"a GPU", {.failed = false, .render_drivers = {"amdgpu"}, .nvidia_driver = false}, Rendering::engine_default},
      {"software drivers only", {.failed = false, .render_drivers = {"vgem", "vkms"}, .nvidia_driver = false},
       Rendering::software},
      {"a software driver beside a GPU", {.failed = false, .render_drivers = {"vgem", "i915"}, .nvidia_driver = false},
       Rendering::engine_default},
      {"a render node of NVIDIA's driver", {.failed = false, .render_drivers = {"i915", "nvidia"}, .nvidia_driver = false},
       Rendering::copied_buffers},
      {"NVIDIA's driver holding a device", {.failed = false, .render_drivers = {}, .nvidia_driver = true},
       Rendering::copied_buffers},
      {"a look that failed", {.failed = true, .render_drivers = {}, .nvidia_driver = false}, Rendering::engine_default},
  };
  for (const Case& c : cases) EXPECT_EQ(choose_rendering(c.probe), c.expected) << c.what;
}

}  // namespace
}  // namespace qv::framework
