#include "framework/gtk/gtk_rendering.hpp"

#include "base/program_environment.hpp"

namespace qv::framework::gtk {

Rendering machine_rendering() {
  static const Rendering rendering =
      QV_ENGINE_RENDERING != 0 ? Rendering::engine_default : choose_rendering(probe_graphics("/sys"));
  return rendering;
}

void prepare_engine_rendering() {
  if (machine_rendering() == Rendering::engine_default) return;
  // The engine has no API for its buffer-sharing renderer, only this documented switch, read while the
  // web context is made. Without GL compositing the renderer would still set up an EGL display and
  // compile shaders in software GL before the first page process starts; on NVIDIA's own driver it is
  // what leaves windows white. A value the user set is kept; programs started for the user do not get ours.
  base::add_program_variable("WEBKIT_DISABLE_DMABUF_RENDERER", "1");
}

}  // namespace qv::framework::gtk
