/*
 * Checks the text side of a Linux log-in entry without touching the disk: quoting one argument,
 * joining the Exec line, escaping a key-file value, assembling the entry, and judging whether an
 * entry's text is in force. The tests run from the innermost layer outwards, because an argument
 * passes through Exec quoting first and key-file escaping second. The last test works the other
 * way, from entry text to a yes or no, and one of its rows feeds in the writer's own output.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "desktop/autostart_desktop_entry.hpp"

namespace {

using qv::desktop::AutostartRecord;
using qv::desktop::desktop_entry_in_force;
using qv::desktop::desktop_entry_text;
using qv::desktop::escape_key_file_string;
using qv::desktop::exec_line;
using qv::desktop::quote_exec_argument;

struct TextCase {
  std::string input;
  std::string expected;
};

TEST(ExecQuoting, QuotesOnlyWhatNeedsItAndEscapesInsideQuotes) {
  // Quotes appear when the argument is empty or holds a character such as a blank, tab, "~" or
  // ";". Inside them only the double quote, backslash, dollar sign and backtick gain a backslash.
  // Doubling "%" is independent of quoting: "/opt/100%" becomes /opt/100%% with no quotes, while
  // "/opt/50% off" gets both. Non-ASCII UTF-8 letters alone bring no quotes, but the control byte
  // 0x01 does.
  const std::vector<TextCase> cases = {
      {"/usr/bin/qorvelan_desktop", "/usr/bin/qorvelan_desktop"},
      {"--autostart", "--autostart"},
      {"/opt/a=b,c+d@e:f", "/opt/a=b,c+d@e:f"},
      {"/opt/\xD0\x8E\xD2\x9B\xD1\x83\xD0\xB2/q", "/opt/\xD0\x8E\xD2\x9B\xD1\x83\xD0\xB2/q"},
      {"", "\"\""},
      {"/opt/My App/q", "\"/opt/My App/q\""},
      {"/opt/tab\there", "\"/opt/tab\there\""},
      {"/opt/line\nbreak", "\"/opt/line\nbreak\""},
      {"/opt/say \"hi\"", "\"/opt/say \\\"hi\\\"\""},
      {"/opt/it's", "\"/opt/it's\""},
      {"/opt/back\\slash", "\"/opt/back\\\\slash\""},
      {"/opt/$HOME", "\"/opt/\\$HOME\""},
      {"/opt/`id`", "\"/opt/\\`id\\`\""},
      {"/opt/a>b<c", "\"/opt/a>b<c\""},
      {"~/q", "\"~/q\""},
      {"/opt/a|b&c;d", "\"/opt/a|b&c;d\""},
      {"/opt/*?", "\"/opt/*?\""},
      {"/opt/#(x)", "\"/opt/#(x)\""},
      {"/opt/100%", "/opt/100%%"},
      {"/opt/%u%%", "/opt/%%u%%%%"},
      {"/opt/50% off", "\"/opt/50%% off\""},
      {"/opt/\x01", "\"/opt/\x01\""},
  };
  for (const auto& c : cases) EXPECT_EQ(quote_exec_argument(c.input), c.expected) << c.input;
}

// Each argument is quoted on its own, so "a b" gains quotes while --autostart beside it stays
// bare. The entry name takes no part in the line. An argument "%f" comes out as "%%f", which a
// reader turns back into plain text instead of expanding a field code.
TEST(ExecQuoting, PathThenEachArgument) {
  EXPECT_EQ(exec_line({"Qorvelan 2025", "/opt/Qorvelan 2025/q", {"--autostart"}}),
            "\"/opt/Qorvelan 2025/q\" --autostart");
  EXPECT_EQ(exec_line({"Qorvelan 2025", "/opt/q", {"--autostart", "a b", "%f"}}),
            "/opt/q --autostart \"a b\" %%f");
}

TEST(KeyFileString, EscapesBackslashesAndBreaksAndALeadingBlank) {
  // Only the first blank becomes "\s", since key-file readers skip blanks after the equals sign;
  // once it is escaped, a second blank is no longer leading and stays. Quotes pass through
  // untouched. The second row takes an Exec line that is already quoted, so its \$ turns into \\$.
  const std::vector<TextCase> cases = {
      {"Qorvelan 2025", "Qorvelan 2025"},
      {"\"/opt/\\$x\" --autostart", "\"/opt/\\\\$x\" --autostart"},
      {"\\\\", "\\\\\\\\"},
      {"a\nb\rc\td", "a\\nb\\rc\\td"},
      {" lead", "\\slead"},
      {"  two", "\\s two"},
      {"trail ", "trail "},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(escape_key_file_string(c.input), c.expected) << c.input;
}

TEST(DesktopEntryText, WritesTheGroupWithBothEscapingLevels) {
  // In Exec, the path's $x\y%z first becomes \$x\\y%%z by quoting, then \\$x\\\\y%%z by key-file
  // escaping. Swapping the two steps would give different text.
  const AutostartRecord record{"Qorvelan 2025", "/opt/a b/$x\\y%z", {"--autostart"}};
  // TryExec is a plain string: key-file escaping only, no quotes and no field codes.
  EXPECT_EQ(desktop_entry_text(record, "uz.qorvelan.desktop"),
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Name=Qorvelan 2025\n"
            "TryExec=/opt/a b/$x\\\\y%z\n"
            "Exec=\"/opt/a b/\\\\$x\\\\\\\\y%%z\" --autostart\n"
            "Icon=uz.qorvelan.desktop\n");
}

// A path counts as absolute only if its very first character is a slash, so " /usr/bin/q" with a
// leading blank gets no TryExec line.
TEST(DesktopEntryText, TryExecNamesTheProgramOnlyByAnAbsolutePath) {
  struct Case {
    std::string path;
    std::string try_exec_line;  // empty: no TryExec line at all
  };
  const std::vector<Case> cases = {
      {"/usr/bin/qorvelan_desktop", "TryExec=/usr/bin/qorvelan_desktop\n"},
      {"/opt/tab\there/line\nbreak", "TryExec=/opt/tab\\there/line\\nbreak\n"},
      {"/opt/trailing ", "TryExec=/opt/trailing \n"},
      // Not absolute: a reader would look it up in PATH and might find another program.
      {"qorvelan_desktop", ""},
      {"./qorvelan_desktop", ""},
      {" /usr/bin/q", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    const std::string text = desktop_entry_text({"Qorvelan 2025", c.path, {"--autostart"}}, "x");
    const std::size_t at = text.find("TryExec=");
    if (c.try_exec_line.empty()) {
      EXPECT_EQ(at, std::string::npos) << text;
    } else {
      ASSERT_NE(at, std::string::npos) << text;
      EXPECT_EQ(text.substr(at, c.try_exec_line.size()), c.try_exec_line) << text;
      EXPECT_EQ(text.find("TryExec=", at + 1), std::string::npos) << "one TryExec line: " << text;
      // The line break in front matters: a bare "Exec=" would already match inside "TryExec="
      // three characters on, and the order check would pass whatever the real order was.
      EXPECT_LT(at, text.find("\nExec=")) << text;
    }
    EXPECT_TRUE(desktop_entry_in_force(text)) << text;
  }
}

TEST(DesktopEntryInForce, ExecPresentAndNotSwitchedOff) {
  struct Case {
    const char* what;
    std::string text;
    bool expected;
  };
  // Ends with a line break and inside the main group, so a row can append further keys or open
  // another group.
  const std::string head = "[Desktop Entry]\nType=Application\nName=Qorvelan 2025\nExec=/opt/q --autostart\n";
  // Exec and the two switches count only under their exact key names inside [Desktop Entry].
  // Hidden switches off for "true" or "1", the GNOME key for "false" or "0"; unreadable values
  // such as "yes" or "off" leave the entry in force. When a key is repeated, the later line
  // decides.
  const std::vector<Case> cases = {
      {"plain entry", head, true},
      {"as written by enable", desktop_entry_text({"Qorvelan 2025", "/opt/a b/q", {"--autostart"}}, "x"), true},
      {"empty file", "", false},
      {"no Exec", "[Desktop Entry]\nType=Application\nName=Qorvelan 2025\n", false},
      {"Exec only in another group", "[Desktop Entry]\nName=Q\n[Desktop Action x]\nExec=/opt/q\n", false},
      {"Exec before any group", "Exec=/opt/q\n[Desktop Entry]\nName=Q\n", false},
      {"Exec commented out", "[Desktop Entry]\n#Exec=/opt/q\n", false},
      {"localised Exec is another key", "[Desktop Entry]\nExec[uz]=/opt/q\n", false},
      {"blanks around the key", "[Desktop Entry]\n  Exec  = /opt/q\n", true},
      {"Hidden=true", head + "Hidden=true\n", false},
      {"Hidden=1", head + "Hidden=1\n", false},
      {"Hidden = true with blanks", head + "Hidden = true \n", false},
      {"Hidden=false", head + "Hidden=false\n", true},
      {"Hidden=TRUE is no boolean", head + "Hidden=TRUE\n", true},
      {"Hidden=yes is no boolean", head + "Hidden=yes\n", true},
      {"later Hidden wins", head + "Hidden=true\nHidden=false\n", true},
      {"Hidden in another group", head + "[Desktop Action x]\nHidden=true\n", true},
      {"Hidden commented out", head + "# Hidden=true\n", true},
      {"localised Hidden is another key", head + "Hidden[uz]=true\n", true},
      {"switched off in the session settings", head + "X-GNOME-Autostart-enabled=false\n", false},
      {"switched off as 0", head + "X-GNOME-Autostart-enabled=0\n", false},
      {"switched on in the session settings", head + "X-GNOME-Autostart-enabled=true\n", true},
      {"unreadable switch keeps the default", head + "X-GNOME-Autostart-enabled=off\n", true},
      {"CRLF line ends", "[Desktop Entry]\r\nExec=/opt/q\r\nHidden=true\r\n", false},
      {"CRLF line ends, in force", "[Desktop Entry]\r\nExec=/opt/q\r\n", true},
      {"no final line break", "[Desktop Entry]\nExec=/opt/q\nHidden=true", false},
  };
  for (const auto& c : cases) EXPECT_EQ(desktop_entry_in_force(c.text), c.expected) << c.what;
}

}  // namespace
