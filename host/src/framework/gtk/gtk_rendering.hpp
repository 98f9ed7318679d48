#pragma once
// The machine's rendering path for the engine (see framework/rendering_choice.hpp for the choice).

#include "framework/rules/rendering_choice.hpp"

namespace qv::framework::gtk {

// The choice for this machine, probed once (a reference build may keep the engine's default).
[[nodiscard]] Rendering machine_rendering();

// Tells the engine about the choice before it is loaded. Runs while the process has one thread only,
// since it changes the environment.
void prepare_engine_rendering();

}  // namespace qv::framework::gtk
