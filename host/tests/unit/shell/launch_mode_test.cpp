#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/launch_mode.hpp"

namespace {

using qv::shell::decide_launch_mode;
using qv::shell::LaunchMode;

struct Case {
  const char* what;
  std::vector<std::string> arguments;
  LaunchMode expected;
};

TEST(LaunchMode, OnlyTheExactWholeArgumentAnywhereCounts) {
  const std::string invalid_utf8 = std::string("--autostart") + '\xff';
  const std::vector<Case> cases = {
      {"program path only", {"/usr/bin/qorvelan_desktop"}, LaunchMode::immediate},
      {"no arguments at all", {}, LaunchMode::immediate},
      {"flag alone", {"prog", "--autostart"}, LaunchMode::autostart},
      {"flag first of several", {"prog", "--autostart", "x", "y"}, LaunchMode::autostart},
      {"flag last of several", {"prog", "x", "y", "--autostart"}, LaunchMode::autostart},
      {"flag twice", {"prog", "--autostart", "--autostart"}, LaunchMode::autostart},
      {"program path is the flag", {"--autostart"}, LaunchMode::autostart},
      {"mixed case", {"prog", "--AutoStart"}, LaunchMode::immediate},
      {"with a value", {"prog", "--autostart=1"}, LaunchMode::immediate},
      {"trailing blank", {"prog", "--autostart "}, LaunchMode::immediate},
      {"leading character", {"prog", "x--autostart"}, LaunchMode::immediate},
      {"one dash", {"prog", "-autostart"}, LaunchMode::immediate},
      {"slash form", {"prog", "/autostart"}, LaunchMode::immediate},
      {"prefix of the flag", {"prog", "--auto"}, LaunchMode::immediate},
      {"flag inside a longer argument", {"prog", "a --autostart b"}, LaunchMode::immediate},
      {"flag followed by NUL", {"prog", std::string("--autostart\0", 12)}, LaunchMode::immediate},
      {"not valid text", {"prog", invalid_utf8}, LaunchMode::immediate},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decide_launch_mode(c.arguments), c.expected) << c.what;
  }
}

}  // namespace
