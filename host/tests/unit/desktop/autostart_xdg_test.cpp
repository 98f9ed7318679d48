// The Linux log-in entry against a temporary XDG_CONFIG_HOME, read back the way session managers do:
// GLib's key-file reader and desktop-entry launcher.

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "desktop/autostart.hpp"

namespace {

namespace fs = std::filesystem;
using qv::desktop::AutostartRecord;

// The blank in the path forces quotes in Exec but not in TryExec. The tests using this record
// never launch the program; the GLib test below builds a record for each program it creates.
const AutostartRecord kRecord{"Qorvelan 2025", "/opt/Qorvelan 2025/qorvelan_desktop", {"--autostart"}};

// What enable writes for kRecord, spelled out.
const std::string kWrittenEntry =
    "[Desktop Entry]\n"
    "Type=Application\n"
    "Name=Qorvelan 2025\n"
    "TryExec=/opt/Qorvelan 2025/qorvelan_desktop\n"
    "Exec=\"/opt/Qorvelan 2025/qorvelan_desktop\" --autostart\n"
    "Icon=uz.qorvelan.desktop\n";

// The text for ENOENT, which is 2 on Linux. It is compared whole, so both the wording and the
// number matter.
const std::string kNoSuchFile = "No such file or directory (os error 2)";

// Sets an environment variable for the test's lifetime and puts the old value back.
class ScopedEnv {
 public:
  // A missing value unsets the variable, which is not the same as setting it to an empty string.
  // The old value is copied before the change, because a later setenv may invalidate the pointer
  // getenv returned. The name is kept as a pointer only, so it must outlive this object; the
  // callers pass literals.
  ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    set(value);
  }
  // A copy would put the old value back a second time, at the end of some other scope.
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  // Nested objects unwind in reverse order, so one made inside a test hands back the fixture's
  // value, not the one from before the fixture.
  ~ScopedEnv() { set(old_); }

 private:
  void set(const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name_, value->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  const char* name_;
  std::optional<std::string> old_;
};

// A file that cannot be opened reads as an empty string, so a missing file shows up as a failed
// comparison, not as an exception.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The temporary stream is closed at the end of its statement, so the file is complete on return.
// An existing file is truncated first.
void write_file(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Gives each test its own temporary folder and points XDG_CONFIG_HOME at "config" below it. That
// folder is not created here, so a test starts without any configuration folder.
class XdgAutostart : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X characters in place, so it needs a writable string, which
    // afterwards holds the real folder name.
    std::string pattern = (fs::temp_directory_path() / "qv-autostart-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    config_.emplace("XDG_CONFIG_HOME", (root_ / "config").string());
  }
  void TearDown() override {
    // The variable is restored before its folder disappears. Errors while deleting are ignored, so
    // a clean-up problem does not fail the test.
    config_.reset();
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  [[nodiscard]] fs::path autostart_folder() const { return root_ / "config" / "autostart"; }
  // The ending is doubled on purpose: the identifier uz.qorvelan.desktop, also used as the icon
  // name, is followed by the .desktop extension.
  [[nodiscard]] fs::path entry_file() const { return autostart_folder() / "uz.qorvelan.desktop.desktop"; }

  fs::path root_;
  // Optional because the value is known only in SetUp and a ScopedEnv can be neither copied nor
  // moved; emplace builds it in place and reset chooses when it ends.
  std::optional<ScopedEnv> config_;
};

enum class Action { enable, disable, is_enabled };

struct Step {
  Action action;
  std::string expected;  // "ok", "true", "false" or the error text
};

// Turns the three kinds of result into one string, so a step table can mix the actions. For
// is_enabled the outer test asks whether there is an answer and the inner one what it is; "false"
// is therefore an answer, distinct from an error text.
std::string run(Action action, const AutostartRecord& record) {
  switch (action) {
    case Action::enable: {
      auto r = qv::desktop::autostart_enable(record);
      return r ? "ok" : r.error();
    }
    case Action::disable: {
      auto r = qv::desktop::autostart_disable(record);
      return r ? "ok" : r.error();
    }
    case Action::is_enabled: {
      auto r = qv::desktop::autostart_is_enabled(record);
      return r ? (*r ? "true" : "false") : r.error();
    }
  }
  return "unreachable";
}

const char* name_of(Action action) {
  switch (action) {
    case Action::enable: return "enable";
    case Action::disable: return "disable";
    case Action::is_enabled: return "is_enabled";
  }
  return "?";
}

TEST_F(XdgAutostart, EdgeCases) {
  // Sits under this application's file name but starts another program. It still counts as
  // enabled, so the record's path is not what decides.
  const std::string other_program = "[Desktop Entry]\nType=Application\nName=Other\nExec=/usr/bin/other --autostart\n";
  struct Case {
    const char* what;
    // An empty string stands for a folder that exists but holds no entry file, which the loop
    // below sets up separately.
    std::optional<std::string> entry_before;  // nullopt: no autostart folder at all
    std::vector<Step> steps;
    std::optional<std::string> entry_after;  // nullopt: no entry file
  };
  // Enable rewrites the whole entry, so a Hidden or X-GNOME-Autostart-enabled line left by the
  // user is gone afterwards. Disable removes a switched-off entry as readily as an active one, but
  // reports an error when there is no file, as on its second call in a row.
  const std::vector<Case> cases = {
      {"disable twice",
       std::nullopt,
       {{Action::enable, "ok"}, {Action::disable, "ok"}, {Action::disable, kNoSuchFile}, {Action::is_enabled, "false"}},
       std::nullopt},
      {"enable without the autostart folder",
       std::nullopt,
       {{Action::is_enabled, "false"}, {Action::enable, "ok"}, {Action::is_enabled, "true"}},
       kWrittenEntry},
      {"enable twice",
       std::nullopt,
       {{Action::enable, "ok"}, {Action::enable, "ok"}, {Action::is_enabled, "true"}},
       kWrittenEntry},
      {"hidden by the user, then enabled again",
       kWrittenEntry + "Hidden=true\n",
       {{Action::is_enabled, "false"}, {Action::enable, "ok"}, {Action::is_enabled, "true"}},
       kWrittenEntry},
      {"switched off in the session settings, then enabled again",
       kWrittenEntry + "X-GNOME-Autostart-enabled=false\n",
       {{Action::is_enabled, "false"}, {Action::enable, "ok"}, {Action::is_enabled, "true"}},
       kWrittenEntry},
      {"switched on explicitly",
       kWrittenEntry + "X-GNOME-Autostart-enabled=true\n",
       {{Action::is_enabled, "true"}},
       kWrittenEntry + "X-GNOME-Autostart-enabled=true\n"},
      {"a different program still counts",
       other_program,
       {{Action::is_enabled, "true"}},
       other_program},
      {"an entry without Exec counts as absent and is replaced",
       "[Desktop Entry]\nType=Application\nName=Qorvelan 2025\n",
       {{Action::is_enabled, "false"}, {Action::enable, "ok"}, {Action::is_enabled, "true"}},
       kWrittenEntry},
      {"disable removes a switched-off entry",
       kWrittenEntry + "Hidden=true\n",
       {{Action::disable, "ok"}, {Action::is_enabled, "false"}, {Action::disable, kNoSuchFile}},
       std::nullopt},
      {"disable with an empty autostart folder",
       "",
       {{Action::disable, kNoSuchFile}},
       std::nullopt},
  };

  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::error_code ignored;
    // The cases share the one temporary folder from SetUp, so each must first clear what the
    // previous one left; otherwise "no autostart folder" would hold only for the first.
    fs::remove_all(root_ / "config", ignored);
    if (c.entry_before) {
      fs::create_directories(autostart_folder());
      if (!c.entry_before->empty()) write_file(entry_file(), *c.entry_before);
    }
    // Steps build on each other's files, so their order matters. A failed step does not stop the
    // rest, and its index and name are printed.
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      EXPECT_EQ(run(c.steps[i].action, kRecord), c.steps[i].expected)
          << "step " << i << ": " << name_of(c.steps[i].action);
    }
    if (c.entry_after) {
      EXPECT_EQ(read_file(entry_file()), *c.entry_after);
    } else {
      EXPECT_FALSE(fs::exists(entry_file()));
    }
  }
}

TEST_F(XdgAutostart, EnableReplacesTheEntryWholeAndLeavesNothingElse) {
  // This old entry has 100001 bytes, far more than the new one. Writing over it without truncating
  // would leave a tail of "#", which the content check below would catch, and the folder listing
  // would reveal a forgotten temporary file.
  write_file(entry_file(), std::string(100000, '#') + "\n");
  ASSERT_TRUE(qv::desktop::autostart_enable(kRecord));
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(autostart_folder())) names.push_back(entry.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"uz.qorvelan.desktop.desktop"});
  EXPECT_EQ(read_file(entry_file()), kWrittenEntry);
  EXPECT_EQ(fs::status(entry_file()).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
}

TEST_F(XdgAutostart, MissingFoldersAreCreatedPrivate) {
  // None of these folders exists yet, so enable has to create the whole chain. The outermost and
  // the innermost are then checked for mode 0700.
  const fs::path deep = root_ / "a" / "b" / "config";
  ScopedEnv config("XDG_CONFIG_HOME", deep.string());
  ASSERT_TRUE(qv::desktop::autostart_enable(kRecord));
  EXPECT_EQ(read_file(deep / "autostart" / "uz.qorvelan.desktop.desktop"), kWrittenEntry);
  EXPECT_EQ(fs::status(root_ / "a").permissions(), fs::perms::owner_all);
  EXPECT_EQ(fs::status(deep / "autostart").permissions(), fs::perms::owner_all);
}

TEST_F(XdgAutostart, WithoutAnAbsoluteConfigHomeTheHomeConfigFolderIsUsed) {
  const fs::path home = root_ / "home";
  fs::create_directories(home);
  ScopedEnv home_env("HOME", home.string());
  // Unset, empty and relative values are treated alike: the entry goes below HOME in .config.
  for (const std::optional<std::string>& config : {std::optional<std::string>{}, std::optional<std::string>{""},
                                                   std::optional<std::string>{"relative/config"}}) {
    SCOPED_TRACE(config.value_or("(unset)"));
    ScopedEnv config_env("XDG_CONFIG_HOME", config);
    ASSERT_TRUE(qv::desktop::autostart_enable(kRecord));
    EXPECT_EQ(read_file(home / ".config" / "autostart" / "uz.qorvelan.desktop.desktop"), kWrittenEntry);
    EXPECT_EQ(qv::desktop::autostart_is_enabled(kRecord), true);
    // Removing the entry makes the next round write it anew instead of finding the last one.
    ASSERT_TRUE(qv::desktop::autostart_disable(kRecord));
    // A relative path would be resolved against the working directory, so this shows that nothing
    // was created there.
    EXPECT_FALSE(fs::exists("relative"));
  }
}

TEST_F(XdgAutostart, FailuresCarryTheOsErrorText) {
  // A regular file stands where a folder is needed, so the system answers ENOTDIR, which is 20 on
  // Linux, for any path below it.
  write_file(root_ / "file", "not a folder");
  ScopedEnv config("XDG_CONFIG_HOME", (root_ / "file" / "config").string());
  EXPECT_EQ(run(Action::enable, kRecord), "Not a directory (os error 20)");
  EXPECT_EQ(run(Action::disable, kRecord), "Not a directory (os error 20)");
  // Nothing can be in force below a file; that is an answer, not a failure.
  EXPECT_EQ(run(Action::is_enabled, kRecord), "false");
}

TEST(AutostartRecord, CarriesTheRunningExecutable) {
  const auto record = qv::desktop::make_autostart_record("Qorvelan 2025", {"--autostart"});
  ASSERT_TRUE(record) << record.error();
  // AT_EXECFN is the path name the program was started with, which may be relative or a symbolic
  // link. It is therefore made canonical before the comparison, and a relative one resolves
  // correctly only while the working directory is unchanged.
  const auto* started_as = reinterpret_cast<const char*>(::getauxval(AT_EXECFN));
  ASSERT_NE(started_as, nullptr);
  EXPECT_EQ(record->executable_path, fs::canonical(started_as).string());
  EXPECT_EQ(record->entry_name, "Qorvelan 2025");
  EXPECT_EQ(record->arguments, std::vector<std::string>{"--autostart"});
}

// --- Read back and started by GLib, as a session manager would ---

struct GFree {
  // Drops one reference instead of deleting, since GLib objects are reference counted. A
  // unique_ptr does not call its deleter for null, so g_object_unref never receives one here.
  void operator()(void* p) const { g_object_unref(p); }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GFree>;

// Each part must end with a NUL; bytes after the last one are dropped and empty parts are kept. A
// line break would not do as separator, because one of the tested paths contains one.
std::vector<std::string> split_nul(const std::string& bytes) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t end = bytes.find('\0'); end != std::string::npos; end = bytes.find('\0', start)) {
    parts.push_back(bytes.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// Starts an application through GLib and returns the argument vector the started program received.
std::vector<std::string> launch_and_collect(GAppInfo* info, const fs::path& record_file) {
  GObjectPtr<GAppLaunchContext> context(g_app_launch_context_new());
  // Set only in the launch context, so the started program sees the variable while the test's own
  // environment stays as it was.
  g_app_launch_context_setenv(context.get(), "QV_RECORD", record_file.c_str());
  GError* error = nullptr;
  if (!g_app_info_launch(info, nullptr, context.get(), &error)) {
    std::string message = error->message;
    g_error_free(error);
    // The failure text is returned as if it were the argument vector, so the caller's comparison
    // fails and prints it.
    return {"(launch failed: " + message + ")"};
  }
  // The started program renames its record into place when done.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // The launch returns without waiting for the program to finish. If the deadline passes with no
  // file, the read gives an empty string, the result is an empty vector, and the caller's
  // comparison fails.
  while (!fs::exists(record_file) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return split_nul(read_file(record_file));
}

TEST_F(XdgAutostart, AwkwardPathsSurviveTheKeyFileAndTheLaunch) {
  // No session bus: GLib's launch notification must not reach for one.
  ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (root_ / "no-bus").string());
  struct Case {
    std::string folder;     // one folder name in the executable's path
    std::string exec_text;  // the Exec value a key-file reader returns (after its own unescaping)
    // GLib looks for the program named in Exec before expanding field codes, so it cannot find a path
    // holding a literal "%" (written "%%") and refuses such an entry; the same Exec is then started
    // through GLib's command-line launcher, which expands and splits it the same way.
    bool glib_loads_entry = true;
  };
  const std::string base = (root_ / "bin").string();
  // With the key-file layer already undone, only Exec quoting is left in these strings: a folder
  // named $HOME appears as \$HOME inside quotes, and "100%" as 100%% without quotes.
  const std::vector<Case> cases = {
      {"plain", base + "/plain/qorvelan --autostart"},
      {"with blank", "\"" + base + "/with blank/qorvelan\" --autostart"},
      {"say \"hi\"", "\"" + base + "/say \\\"hi\\\"/qorvelan\" --autostart"},
      {"it's", "\"" + base + "/it's/qorvelan\" --autostart"},
      {"back\\slash", "\"" + base + "/back\\\\slash/qorvelan\" --autostart"},
      {"$HOME", "\"" + base + "/\\$HOME/qorvelan\" --autostart"},
      {"`id`", "\"" + base + "/\\`id\\`/qorvelan\" --autostart"},
      {"100%", base + "/100%%/qorvelan --autostart", false},
      {"%u %f", "\"" + base + "/%%u %%f/qorvelan\" --autostart", false},
      {"a;b&c|d<e>f", "\"" + base + "/a;b&c|d<e>f/qorvelan\" --autostart"},
      {"~#(*?)", "\"" + base + "/~#(*?)/qorvelan\" --autostart"},
      {"tab\tand\nline", "\"" + base + "/tab\tand\nline/qorvelan\" --autostart"},
      {" leading", "\"" + base + "/ leading/qorvelan\" --autostart"},
      {"\xD0\x8E\xD2\x9B\xD1\x83\xD0\xB2 \xD0\xB9\xD1\x9E\xD0\xBB\xD0\xB8",
       "\"" + base + "/\xD0\x8E\xD2\x9B\xD1\x83\xD0\xB2 \xD0\xB9\xD1\x9E\xD0\xBB\xD0\xB8/qorvelan\" --autostart"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    const fs::path program = fs::path(base) / c.folder / "qorvelan";
    // The script writes its own path and each argument, each followed by a NUL, to a side file and
    // renames it only if the write succeeded. Waiting for the final name to exist is thus enough
    // to know the record is complete.
    write_file(program, "#!/bin/sh\nprintf '%s\\0' \"$0\" \"$@\" > \"$QV_RECORD.part\" && mv \"$QV_RECORD.part\" \"$QV_RECORD\"\n");
    // Without the execute permission the program could not be started, and GLib would also reject
    // the entry, because TryExec must name an executable file.
    fs::permissions(program, fs::perms::owner_all);
    const AutostartRecord record{"Qorvelan 2025", program.string(), {"--autostart"}};
    ASSERT_TRUE(qv::desktop::autostart_enable(record));

    GKeyFile* key_file = g_key_file_new();
    GError* error = nullptr;
    ASSERT_TRUE(g_key_file_load_from_file(key_file, entry_file().c_str(), G_KEY_FILE_NONE, &error))
        << (error ? error->message : "");
    for (const auto& [key, expected] : {std::pair<const char*, std::string>{"Type", "Application"},
                                        {"Name", "Qorvelan 2025"},
                                        {"Icon", "uz.qorvelan.desktop"},
                                        {"TryExec", program.string()},
                                        {"Exec", c.exec_text}}) {
      // The returned text is a fresh allocation with key-file escapes undone, or null with the
      // error set. Hence the g_free below, which accepts null.
      gchar* value = g_key_file_get_string(key_file, "Desktop Entry", key, &error);
      EXPECT_EQ(value ? std::string(value) : "(" + std::string(error ? error->message : "missing") + ")", expected)
          << key;
      // GLib expects an empty error slot on each call; clearing also resets the pointer, so the
      // next key and the launcher call further down can reuse it.
      g_clear_error(&error);
      g_free(value);
    }
    g_key_file_free(key_file);

    GObjectPtr<GAppInfo> app;
    if (c.glib_loads_entry) {
      app.reset(G_APP_INFO(g_desktop_app_info_new_from_filename(entry_file().c_str())));
      ASSERT_TRUE(app) << "GLib refused the entry";
    } else {
      app.reset(g_app_info_create_from_commandline(c.exec_text.c_str(), nullptr, G_APP_INFO_CREATE_NONE, &error));
      ASSERT_TRUE(app) << (error ? error->message : "");
    }
    // The loop variable refers to an element of the vector, so the pointer difference is the
    // case's index. Each case needs its own file name: an old record would end the wait at once
    // and be compared in place of the new one.
    const fs::path record_file = root_ / ("record-" + std::to_string(&c - cases.data()));
    EXPECT_EQ(launch_and_collect(app.get(), record_file),
              (std::vector<std::string>{program.string(), "--autostart"}));
  }
}

}  // namespace
