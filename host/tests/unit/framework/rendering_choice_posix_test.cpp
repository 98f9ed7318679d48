// The rendering choice against fake DRM class folders: GL compositing goes only where no GPU can do it.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/rendering_choice.hpp"

namespace {

namespace fs = std::filesystem;
using qv::framework::Acceleration;

// One entry of the fake class folder. The name matters as much as the driver: card0 alone counts
// as a display, while a renderD entry is what can keep GL compositing on.
struct Node {
  std::string name;    // "renderD128", "card0"
  std::string driver;  // empty: no driver link
};

// A folder shaped like /sys/class/drm: <node>/device/driver -> ../drivers/<driver>.
fs::path fake_drm_folder(const std::vector<Node>& nodes) {
  // The process id keeps parallel test processes apart and the counter keeps calls within one
  // process apart: the roots end in -1, -2 and so on.
  static int made = 0;
  const fs::path root = fs::temp_directory_path() / ("qv-drm-" + std::to_string(::getpid()) + "-" + std::to_string(++made));
  // A leftover folder from an earlier process with the same id would otherwise add its nodes to
  // this case.
  fs::remove_all(root);
  // Made even for an empty node list, so that the case without devices probes an empty folder and
  // not a missing one.
  fs::create_directories(root / "class");
  for (const auto& node : nodes) {
    fs::create_directories(root / "class" / node.name / "device");
    // The node and its device folder stay, which gives a render node whose driver cannot be read.
    if (node.driver.empty()) continue;
    // Two nodes may share a driver, as card0 and renderD128 share i915; an existing folder is no
    // error here.
    fs::create_directories(root / "drivers" / node.driver);
    fs::create_directory_symlink(root / "drivers" / node.driver, root / "class" / node.name / "device" / "driver");
  }
  // The caller probes the class folder beneath this root and must remove the whole root
  // afterwards.
  return root;
}

struct ChoiceCase {
  const char* what;
  std::vector<Node> nodes;
  Acceleration expected;
};

// One GPU render node is enough to keep the engine's default, even beside a software one (vgem
// with amdgpu). An unknown driver also keeps it, since only a driver known to be software rules a
// node out.
TEST(RenderingChoice, GlCompositingStaysOnlyWhereAGpuRenderNodeExists) {
  const ChoiceCase cases[] = {
      {"no DRM device at all", {}, Acceleration::off},
      {"a display without a render node", {{"card0", "simpledrm"}}, Acceleration::off},
      {"a GPU render node", {{"card0", "i915"}, {"renderD128", "i915"}}, Acceleration::engine_default},
      {"only a software render node", {{"renderD128", "vgem"}}, Acceleration::off},
      {"a software node beside a GPU", {{"renderD128", "vgem"}, {"renderD129", "amdgpu"}}, Acceleration::engine_default},
      {"a render node whose driver cannot be read", {{"renderD128", ""}}, Acceleration::engine_default},
  };
  for (const auto& c : cases) {
    const fs::path root = fake_drm_folder(c.nodes);
    EXPECT_EQ(choose_acceleration(qv::framework::probe_graphics(root / "class")), c.expected) << c.what;
    fs::remove_all(root);
  }
}

TEST(RenderingChoice, AMissingFolderIsNoDeviceButAnUnreadableOneKeepsTheDefault) {
  const fs::path root = fake_drm_folder({});
  const auto missing = qv::framework::probe_graphics(root / "absent");
  EXPECT_FALSE(missing.failed);
  EXPECT_EQ(choose_acceleration(missing), Acceleration::off);
  // A regular file cannot be listed as a folder whatever rights the test runs with. The temporary
  // stream closes at the end of the statement, so the file is there before the probe.
  std::ofstream(root / "not-a-folder") << "x";
  const auto failed = qv::framework::probe_graphics(root / "not-a-folder");
  EXPECT_TRUE(failed.failed);
  EXPECT_EQ(choose_acceleration(failed), Acceleration::engine_default);
  fs::remove_all(root);
}

}  // namespace
