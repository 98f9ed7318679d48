#pragma once
// Whether the engine composites pages with GL. Where GL can only run in software (no GPU, or only a
// software DRM driver), GL compositing costs the page process a software GL stack (about 75 MiB more
// and a slower first paint on the machines measured) for nothing; where a GPU is present it is what
// keeps scrolling and video smooth, so the engine's default stays. This can go once the engine makes
// the same choice by itself.

#include <filesystem>
#include <string>
#include <vector>

namespace qv::framework {

// What a look at the machine's DRM devices found. No GL context is made: this runs on the start-up path.
struct GraphicsProbe {
  bool failed = false;                      // the devices could not be listed
  std::vector<std::string> render_drivers;  // the kernel driver of each render node ("i915", "vgem", ...)
};

enum class Acceleration { engine_default, off };

// Lists the render nodes under `drm_class_folder` (/sys/class/drm on Linux) and their drivers. A
// missing folder means no DRM device at all, which is no failure.
[[nodiscard]] GraphicsProbe probe_graphics(const std::filesystem::path& drm_class_folder);

// Off where no render node exists or every one is a software driver; the engine's default otherwise,
// and whenever the probe failed (a guess must not take the GPU away).
[[nodiscard]] Acceleration choose_acceleration(const GraphicsProbe& probe);

}  // namespace qv::framework
