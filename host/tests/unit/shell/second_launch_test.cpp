// A launch while a copy runs: the request each launch mode sends, and what the running copy does.

#include <gtest/gtest.h>

#include "shell/second_launch.hpp"

namespace {

using qv::shell::LaunchMode;

TEST(SecondLaunch, AUsersLaunchShowsTheWindowALogInStartChangesNothing) {
  const auto user = qv::shell::answer_second_launch(qv::shell::second_launch_request(LaunchMode::immediate));
  EXPECT_TRUE(user.show_window);
  EXPECT_EQ(user.line, "Another launch: showing window");
  const auto login = qv::shell::answer_second_launch(qv::shell::second_launch_request(LaunchMode::autostart));
  EXPECT_FALSE(login.show_window);
  EXPECT_EQ(login.line, "Another launch at log-in: nothing to do");
  // A request this copy does not know (a newer program's) shows nothing, but still says so.
  const auto unknown = qv::shell::answer_second_launch("focus-tab");
  EXPECT_FALSE(unknown.show_window);
  EXPECT_FALSE(unknown.line.empty());
  EXPECT_NE(qv::shell::handed_over_line(LaunchMode::immediate), qv::shell::handed_over_line(LaunchMode::autostart));
}

}  // namespace
