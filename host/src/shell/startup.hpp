#pragma once
// The program from its entry point to the end of the process.

#include "framework/app.hpp"

namespace qv::shell {

// Assembles and runs the application. Does not return: the process ends from the event loop
// (status 0) or through a fatal start-up failure (status 101).
[[noreturn]] void run_application();

// The setup step, called once on the loop thread when the loop is ready.
void setup_application(framework::AppHandle& app);

}  // namespace qv::shell
