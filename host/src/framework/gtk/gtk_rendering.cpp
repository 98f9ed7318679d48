#include "framework/gtk/gtk_rendering.hpp"

#include <cstdlib>

namespace qv::framework::backend {

Acceleration machine_acceleration() {
  static const Acceleration acceleration = QV_ENGINE_RENDERING != 0 ? Acceleration::engine_default
                                                                     : choose_acceleration(probe_graphics("/sys/class/drm"));
  return acceleration;
}

void prepare_engine_rendering() {
  if (machine_acceleration() != Acceleration::off) return;
  // With acceleration off the pages never hand GL buffers to this process, yet the engine still sets up
  // its buffer-sharing renderer (an EGL display and software GL compiling shaders) while the web context
  // is made, before the first page process starts. It has no API for this; its documented switch does
  // it. A value the user set is kept. Programs started from here inherit it; only this engine reads it,
  // and on this machine it is what they would want too.
  setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", /*overwrite=*/0);
}

}  // namespace qv::framework::backend
