// The rendering choice against fake /sys folders: GL compositing goes only where no GPU can do it, and
// NVIDIA's own driver keeps GL but not the buffer-sharing renderer.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/rules/rendering_choice.hpp"

namespace {

namespace fs = std::filesystem;
using qv::framework::Rendering;

struct Node {
  std::string name;    // "renderD128", "card0"
  std::string driver;  // empty: no driver link
};

struct Machine {
  std::vector<Node> drm_nodes;
  std::vector<std::string> nvidia_driver_entries;  // what bus/pci/drivers/nvidia lists; none: no such folder
};

// A folder shaped like /sys: class/drm/<node>/device/driver -> ../bus/pci/drivers/<driver>, and the
// NVIDIA driver's folder with its entries.
fs::path fake_sys_folder(const Machine& machine) {
  static int made = 0;
  const fs::path root = fs::temp_directory_path() / ("qv-sys-" + std::to_string(::getpid()) + "-" + std::to_string(++made));
  fs::remove_all(root);
  fs::create_directories(root / "class" / "drm");
  const fs::path drivers = root / "bus" / "pci" / "drivers";
  for (const auto& node : machine.drm_nodes) {
    fs::create_directories(root / "class" / "drm" / node.name / "device");
    if (node.driver.empty()) continue;
    fs::create_directories(drivers / node.driver);
    fs::create_directory_symlink(drivers / node.driver, root / "class" / "drm" / node.name / "device" / "driver");
  }
  for (const auto& entry : machine.nvidia_driver_entries) {
    fs::create_directories(drivers / "nvidia" / entry);
  }
  return root;
}

struct ChoiceCase {
  const char* what;
  Machine machine;
  Rendering expected;
};

TEST(RenderingChoice, EachMachineGetsItsPath) {
  const std::vector<std::string> nvidia_control_files = {"bind", "unbind", "module", "new_id"};
  const ChoiceCase cases[] = {
      {"no DRM device at all", {}, Rendering::software},
      {"a display without a render node", {{{"card0", "simpledrm"}}, {}}, Rendering::software},
      {"a GPU render node", {{{"card0", "i915"}, {"renderD128", "i915"}}, {}}, Rendering::engine_default},
      {"only a software render node", {{{"renderD128", "vgem"}}, {}}, Rendering::software},
      {"a software node beside a GPU", {{{"renderD128", "vgem"}, {"renderD129", "amdgpu"}}, {}},
       Rendering::engine_default},
      {"a render node whose driver cannot be read", {{{"renderD128", ""}}, {}}, Rendering::engine_default},
      {"NVIDIA's driver with its DRM module", {{{"card0", "nvidia"}, {"renderD128", "nvidia"}}, {"0000:01:00.0"}},
       Rendering::copied_buffers},
      // No DRM module, so no render node at all: GL still runs on the GPU.
      {"NVIDIA's driver without its DRM module", {{}, {"bind", "0000:01:00.0", "unbind"}}, Rendering::copied_buffers},
      {"NVIDIA's driver beside an integrated GPU", {{{"renderD128", "i915"}, {"renderD129", "nvidia"}}, {}},
       Rendering::copied_buffers},
      {"NVIDIA's driver loaded with no device bound", {{}, nvidia_control_files}, Rendering::software},
      {"the open driver for NVIDIA GPUs", {{{"renderD128", "nouveau"}}, {}}, Rendering::engine_default},
  };
  for (const auto& c : cases) {
    const fs::path root = fake_sys_folder(c.machine);
    EXPECT_EQ(choose_rendering(qv::framework::probe_graphics(root)), c.expected) << c.what;
    fs::remove_all(root);
  }
}

TEST(RenderingChoice, AMissingFolderIsNoDeviceButAnUnreadableOneKeepsTheDefault) {
  const fs::path root = fake_sys_folder({});
  const auto missing = qv::framework::probe_graphics(root / "absent");
  EXPECT_FALSE(missing.failed);
  EXPECT_EQ(choose_rendering(missing), Rendering::software);
  fs::remove_all(root / "class" / "drm");
  std::ofstream(root / "class" / "drm") << "x";
  const auto failed = qv::framework::probe_graphics(root);
  EXPECT_TRUE(failed.failed);
  EXPECT_EQ(choose_rendering(failed), Rendering::engine_default);
  fs::remove_all(root);
}

}  // namespace
