#include "framework/rules/rendering_choice.hpp"

#include <algorithm>
#include <array>
#include <string_view>
#include <system_error>

namespace qv::framework {

namespace {

// DRM drivers that render in memory, without a GPU behind them.
constexpr std::array<std::string_view, 2> kSoftwareDrivers = {"vgem", "vkms"};

// The kernel driver of NVIDIA's own (closed or open-module) driver set; its DRM part is "nvidia-drm",
// whose render nodes still name the PCI driver "nvidia".
constexpr std::string_view kNvidiaDriver = "nvidia";

bool is_software_driver(std::string_view driver) {
  return std::find(kSoftwareDrivers.begin(), kSoftwareDrivers.end(), driver) != kSoftwareDrivers.end();
}

// A PCI driver's folder lists its bound devices by address ("0000:01:00.0") beside its control files.
bool driver_holds_a_device(const std::filesystem::path& driver_folder) {
  std::error_code error;
  std::filesystem::directory_iterator entries(driver_folder, error);
  if (error) return false;
  return std::any_of(begin(entries), end(entries), [](const std::filesystem::directory_entry& entry) {
    return entry.path().filename().string().find(':') != std::string::npos;
  });
}

}  // namespace

GraphicsProbe probe_graphics(const std::filesystem::path& sys_folder) {
  GraphicsProbe probe;
  probe.nvidia_driver = driver_holds_a_device(sys_folder / "bus" / "pci" / "drivers" / kNvidiaDriver);
  std::error_code error;
  std::filesystem::directory_iterator entries(sys_folder / "class" / "drm", error);
  if (error) {
    probe.failed = error != std::errc::no_such_file_or_directory;
    return probe;
  }
  for (const auto& entry : entries) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with("renderD")) continue;
    const std::filesystem::path driver = std::filesystem::read_symlink(entry.path() / "device" / "driver", error);
    // A render node whose driver cannot be read is taken for a GPU: the default then stays.
    probe.render_drivers.push_back(error ? std::string() : driver.filename().string());
  }
  return probe;
}

Rendering choose_rendering(const GraphicsProbe& probe) {
  if (probe.failed) return Rendering::engine_default;
  const auto& drivers = probe.render_drivers;
  if (probe.nvidia_driver || std::find(drivers.begin(), drivers.end(), kNvidiaDriver) != drivers.end()) {
    return Rendering::copied_buffers;
  }
  const bool software_only = std::all_of(drivers.begin(), drivers.end(), is_software_driver);
  return software_only ? Rendering::software : Rendering::engine_default;
}

}  // namespace qv::framework
