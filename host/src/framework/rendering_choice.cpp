#include "framework/rendering_choice.hpp"

#include <algorithm>
#include <array>
#include <string_view>
#include <system_error>

namespace qv::framework {

namespace {

// DRM drivers that render in memory, without a GPU behind them.
constexpr std::array<std::string_view, 2> kSoftwareDrivers = {"vgem", "vkms"};

bool is_software_driver(std::string_view driver) {
  return std::find(kSoftwareDrivers.begin(), kSoftwareDrivers.end(), driver) != kSoftwareDrivers.end();
}

}  // namespace

GraphicsProbe probe_graphics(const std::filesystem::path& drm_class_folder) {
  GraphicsProbe probe;
  std::error_code error;
  std::filesystem::directory_iterator entries(drm_class_folder, error);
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

Acceleration choose_acceleration(const GraphicsProbe& probe) {
  if (probe.failed) return Acceleration::engine_default;
  const bool software_only = std::all_of(probe.render_drivers.begin(), probe.render_drivers.end(),
                                         [](const std::string& driver) { return is_software_driver(driver); });
  return software_only ? Acceleration::off : Acceleration::engine_default;
}

}  // namespace qv::framework
