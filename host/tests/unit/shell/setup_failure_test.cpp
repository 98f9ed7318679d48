// The setup step's failures end the process as every other start-up failure does: the message on
// standard error and the start-failure status, on the real event loop of the platform.

#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>

#include "definition/application_context.hpp"
#include "framework/app.hpp"
#include "shell/fatal.hpp"

namespace {

// Builds the application around `step` with the program's own failure handler and runs its loop.
template <typename Step>
void run_with_setup(Step step) {
  auto context = qv::definition::make_application_context();
  if (!context) std::exit(2);
  qv::framework::AppBuilder builder;
  builder.setup(std::move(step), &qv::shell::fail_start);
  auto app = std::move(builder).build(std::move(*context));
  if (!app) std::exit(3);  // no windowing system: the test cannot say anything
  app->run();
}

TEST(SetupStepDeathTest, AnEscapingExceptionIsAStartFailure) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(run_with_setup([](qv::framework::AppHandle&) { throw std::runtime_error("no window today"); }),
              ::testing::ExitedWithCode(qv::shell::kFatalExitStatus), "the setup step failed: no window today");
  EXPECT_EXIT(run_with_setup([](qv::framework::AppHandle&) { throw 42; }),
              ::testing::ExitedWithCode(qv::shell::kFatalExitStatus), "the setup step failed");
}

}  // namespace
