#pragma once
// How the engine draws on this machine. Where GL can only run in software (no GPU, or only a software
// DRM driver), GL compositing costs the page process a software GL stack (about 75 MiB more and a
// slower first paint on the machines measured) for nothing. On NVIDIA's own driver the engine's
// buffer-sharing (DMA-BUF) renderer is the best-known cause of windows that stay white, while GL
// itself works: there the buffers are copied instead. Every other GPU keeps the engine's default.
// This can go once the engine makes the same choices by itself.

#include <filesystem>
#include <string>
#include <vector>

namespace qv::framework {

// What a look at the machine's device folders found. No GL context is made: this runs on the start-up path.
struct GraphicsProbe {
  bool failed = false;                      // the DRM devices could not be listed
  std::vector<std::string> render_drivers;  // the kernel driver of each render node ("i915", "vgem", ...)
  // NVIDIA's own driver holds a PCI device. Without its DRM module that GPU has no render node, yet GL
  // runs on it all the same.
  bool nvidia_driver = false;
};

enum class Rendering {
  engine_default,  // GL compositing, buffers shared with the page process
  copied_buffers,  // GL compositing, buffers copied: the buffer-sharing renderer is off
  software,        // no GL compositing (nor the buffer-sharing renderer, which would only cost)
};

// Looks under `sys_folder` (/sys on Linux): the render nodes in class/drm and their drivers, and the
// devices bound to bus/pci/drivers/nvidia. A missing folder means no such device, which is no failure.
[[nodiscard]] GraphicsProbe probe_graphics(const std::filesystem::path& sys_folder);

// NVIDIA's own driver: copied buffers. Otherwise software where no render node exists or every one
// is a software driver, and the engine's default where a GPU renders, or whenever the probe failed (a
// guess must not take the GPU away).
[[nodiscard]] Rendering choose_rendering(const GraphicsProbe& probe);

}  // namespace qv::framework
