/*
 * Checks three pure functions behind log-in start: building the command line, reading an approval
 * state from raw bytes, and combining the two facts into one answer. The approval read from the
 * bytes is the second input of that final decision, next to whether the command line is present.
 * No system state is touched, so the tests may run in any order.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "desktop/autostart_values.hpp"

namespace {

using qv::desktop::Approval;
using qv::desktop::approval_from_value;
using qv::desktop::autostart_in_force;
using qv::desktop::AutostartRecord;
using qv::desktop::kApprovalSwitchedOn;
using qv::desktop::start_command_line;

TEST(StartCommandLine, QuotesThePathAndJoinsTheArgumentsWithBlanks) {
  struct Case {
    AutostartRecord record;
    std::string expected;
  };
  // The path is quoted even without a blank, as with C:\q.exe, while the arguments are appended
  // bare. The row with non-ASCII letters uses an ordinary literal because hex escapes are not
  // processed in a raw one.
  const std::vector<Case> cases = {
      {{"Qorvelan 2025", R"(C:\Program Files\Qorvelan 2025\qorvelan_desktop.exe)", {"--autostart"}},
       R"("C:\Program Files\Qorvelan 2025\qorvelan_desktop.exe" --autostart)"},
      {{"Qorvelan 2025", R"(C:\q.exe)", {"--autostart", "--x", "y"}}, R"("C:\q.exe" --autostart --x y)"},
      {{"Qorvelan 2025", "C:\\\xD0\x8E\xD2\x9B\xD1\x83\xD0\xB2\\q.exe", {"--autostart"}},
       "\"C:\\\xD0\x8E\xD2\x9B\xD1\x83\xD0\xB2\\q.exe\" --autostart"},
      {{"Qorvelan 2025", R"(\\?\D:\long\q.exe)", {"--autostart"}}, R"("\\?\D:\long\q.exe" --autostart)"},
  };
  for (const auto& c : cases) EXPECT_EQ(start_command_line(c.record), c.expected) << c.record.executable_path;
}

TEST(Approval, OnlyTheLastEightBytesDecide) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> value;
    Approval expected;
  };
  // Fewer than eight bytes are undetermined whatever they hold. From eight up, the value is
  // approved exactly when its last eight bytes are zero: in a twelve-byte value a 9 at index 3 is
  // ignored, at index 4 it means not approved.
  const std::vector<Case> cases = {
      {"empty", {}, Approval::undetermined},
      {"seven zero bytes", {0, 0, 0, 0, 0, 0, 0}, Approval::undetermined},
      {"seven non-zero bytes", {3, 1, 1, 1, 1, 1, 1}, Approval::undetermined},
      {"eight zero bytes", {0, 0, 0, 0, 0, 0, 0, 0}, Approval::approved},
      {"eight bytes, last non-zero", {0, 0, 0, 0, 0, 0, 0, 1}, Approval::not_approved},
      {"switched on as the system writes it", {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, Approval::approved},
      {"switched off, time stamp in the last 8", {3, 0, 0, 0, 0x10, 0x7a, 0x2c, 0x41, 0x9b, 0xe2, 0xd9, 0x01},
       Approval::not_approved},
      {"only the first byte flags off", {3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, Approval::approved},
      {"non-zero just before the last 8", {2, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0}, Approval::approved},
      {"non-zero at the first of the last 8", {2, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0}, Approval::not_approved},
      {"non-zero at the very end", {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9}, Approval::not_approved},
      {"longer than usual, tail zero", {7, 7, 7, 7, 7, 7, 7, 7, 0, 0, 0, 0, 0, 0, 0, 0}, Approval::approved},
  };
  for (const auto& c : cases) EXPECT_EQ(approval_from_value(c.value), c.expected) << c.what;
  // Ties the constant to the reader: with a non-zero byte in its tail, it would be read back as
  // switched off.
  EXPECT_EQ(approval_from_value(kApprovalSwitchedOn), Approval::approved) << "the bytes enable writes";
}

// An undetermined approval counts like an approved one. Without the command line the answer is no,
// whatever the approval says.
TEST(AutostartInForce, NeedsTheCommandLineAndNoSwitchOff) {
  EXPECT_TRUE(autostart_in_force(true, Approval::approved));
  EXPECT_TRUE(autostart_in_force(true, Approval::undetermined));
  EXPECT_FALSE(autostart_in_force(true, Approval::not_approved));
  EXPECT_FALSE(autostart_in_force(false, Approval::approved));
  EXPECT_FALSE(autostart_in_force(false, Approval::undetermined));
  EXPECT_FALSE(autostart_in_force(false, Approval::not_approved));
}

}  // namespace
