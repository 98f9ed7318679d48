// The log-in entry against the real registry of the test prefix: HKEY_CURRENT_USER's Run and
// StartupApproved\Run keys. Every case restores what it found. All registry cases live in one test so
// that parallel test runs cannot interleave on the same values.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "desktop/autostart.hpp"

namespace {

using qv::desktop::AutostartRecord;

constexpr const wchar_t* kRunKey = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const wchar_t* kApprovalParent = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved";
constexpr const wchar_t* kApprovalKey = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";
constexpr const wchar_t* kEntryName = L"Qorvelan 2025";

// A path with blanks, Cyrillic letters and a character outside the BMP (a surrogate pair in UTF-16).
const AutostartRecord kRecord{
    "Qorvelan 2025",
    "C:\\Program Files\\Qorvelan \xD0\x8E\xD2\x9B\xD1\x83\xD0\xB2 \xF0\x9F\x98\x80\\qorvelan_desktop.exe",
    {"--autostart"}};
constexpr const wchar_t* kWrittenCommandLine =
    L"\"C:\\Program Files\\Qorvelan \u040E\u049B\u0443\u0432 \U0001F600\\qorvelan_desktop.exe\" --autostart";

struct RegValue {
  DWORD type = REG_NONE;
  std::vector<std::uint8_t> data;
  bool operator==(const RegValue&) const = default;
};

std::ostream& operator<<(std::ostream& out, const RegValue& value) {
  out << "type " << value.type << ", " << value.data.size() << " bytes:";
  for (const auto b : value.data) out << ' ' << static_cast<int>(b);
  return out;
}

// REG_SZ / REG_EXPAND_SZ data: UTF-16LE with the NUL counted.
RegValue text_value(const std::wstring& text, DWORD type = REG_SZ) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.c_str());
  return {type, std::vector<std::uint8_t>(bytes, bytes + (text.size() + 1) * sizeof(wchar_t))};
}

RegValue binary_value(std::vector<std::uint8_t> data) { return {REG_BINARY, std::move(data)}; }

const RegValue kOurs = text_value(kWrittenCommandLine);
const RegValue kSwitchedOn = binary_value({0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
// What the system's start-up settings write when the user switches an entry off: a flag and a time stamp.
const RegValue kSwitchedOff = binary_value({0x03, 0, 0, 0, 0x4e, 0x1c, 0x2b, 0x6a, 0x73, 0xd9, 0xda, 0x01});

bool key_exists(const wchar_t* path) {
  HKEY key = nullptr;
  if (::RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  ::RegCloseKey(key);
  return true;
}

std::optional<RegValue> read_value(const wchar_t* path, const wchar_t* name) {
  HKEY key = nullptr;
  if (::RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return std::nullopt;
  RegValue value;
  DWORD size = 0;
  LSTATUS status = ::RegQueryValueExW(key, name, nullptr, &value.type, nullptr, &size);
  if (status == ERROR_SUCCESS) {
    value.data.resize(size);
    status = ::RegQueryValueExW(key, name, nullptr, &value.type, value.data.data(), &size);
    value.data.resize(size);
  }
  ::RegCloseKey(key);
  if (status != ERROR_SUCCESS) return std::nullopt;
  return value;
}

void write_value(const wchar_t* path, const wchar_t* name, const RegValue& value) {
  HKEY key = nullptr;
  ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(::RegSetValueExW(key, name, 0, value.type, value.data.data(), static_cast<DWORD>(value.data.size())),
            ERROR_SUCCESS);
  ::RegCloseKey(key);
}

void delete_value(const wchar_t* path, const wchar_t* name) {
  HKEY key = nullptr;
  if (::RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
  ::RegDeleteValueW(key, name);
  ::RegCloseKey(key);
}

void create_key(const wchar_t* path) {
  HKEY key = nullptr;
  ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_READ, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  ::RegCloseKey(key);
}

// Only keys with nothing in them are ever removed, so nothing but the tests' own writes can be lost.
bool key_is_empty(const wchar_t* path) {
  HKEY key = nullptr;
  if (::RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return true;
  DWORD sub_keys = 0;
  DWORD values = 0;
  const LSTATUS status = ::RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &sub_keys, nullptr, nullptr, &values,
                                            nullptr, nullptr, nullptr, nullptr);
  ::RegCloseKey(key);
  return status == ERROR_SUCCESS && sub_keys == 0 && values == 0;
}

void delete_empty_key(const wchar_t* path) {
  if (key_exists(path) && key_is_empty(path)) {
    EXPECT_EQ(::RegDeleteKeyW(HKEY_CURRENT_USER, path), ERROR_SUCCESS);
  }
}

// One registry key as the test found it: whether it existed and the entry's value in it.
struct KeySnapshot {
  const wchar_t* path;
  bool existed;
  std::optional<RegValue> entry;

  static KeySnapshot take(const wchar_t* path) { return {path, key_exists(path), read_value(path, kEntryName)}; }

  // Puts the key and the entry's value back as they were.
  void restore() const {
    if (entry) {
      write_value(path, kEntryName, *entry);
    } else {
      delete_value(path, kEntryName);
    }
    if (existed) {
      create_key(path);
    } else {
      delete_empty_key(path);
    }
  }
};

class RegistryAutostart : public ::testing::Test {
 protected:
  void SetUp() override {
    // Children before parents, so that a parent the test created is empty again when it is restored.
    found_ = {KeySnapshot::take(kRunKey), KeySnapshot::take(kApprovalKey), KeySnapshot::take(kApprovalParent)};
  }
  void TearDown() override {
    for (const auto& key : found_) key.restore();
  }

  // Brings a key and the entry's value in it to the state a case starts from. A key is removed only when
  // nothing else is in it: on a machine where that does not hold, the case cannot run and says so.
  static void arrange(const wchar_t* path, bool key_present, const std::optional<RegValue>& entry) {
    delete_value(path, kEntryName);
    if (!key_present) {
      delete_empty_key(path);
      if (key_exists(path)) {
        ADD_FAILURE() << "cannot remove a key that holds other values; use a throw-away prefix";
      }
      return;
    }
    create_key(path);
    if (entry) write_value(path, kEntryName, *entry);
  }

  std::vector<KeySnapshot> found_;
};

enum class Action { enable, disable, is_enabled };

struct Step {
  Action action;
  std::string expected;  // "ok", "true", "false", or "error N" for an OS error text with code N
};

// Reduces an OS error text to its code, after checking its form "<message> (os error N)". The message
// itself differs between Windows and Wine and is only required to be there.
std::string describe_error(const std::string& text) {
  const std::string marker = " (os error ";
  const std::size_t at = text.rfind(marker);
  if (at == std::string::npos || at == 0 || text.back() != ')' ||
      text.find_first_of("\r\n") != std::string::npos) {
    return "malformed error text: " + text;
  }
  return "error " + text.substr(at + marker.size(), text.size() - at - marker.size() - 1);
}

std::string run(Action action) {
  switch (action) {
    case Action::enable: {
      auto r = qv::desktop::autostart_enable(kRecord);
      return r ? "ok" : describe_error(r.error());
    }
    case Action::disable: {
      auto r = qv::desktop::autostart_disable(kRecord);
      return r ? "ok" : describe_error(r.error());
    }
    case Action::is_enabled: {
      auto r = qv::desktop::autostart_is_enabled(kRecord);
      return r ? (*r ? "true" : "false") : describe_error(r.error());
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

TEST_F(RegistryAutostart, EdgeCases) {
  constexpr auto enable = Action::enable;
  constexpr auto disable = Action::disable;
  constexpr auto is_enabled = Action::is_enabled;
  struct Case {
    const char* what;
    bool run_key;
    std::optional<RegValue> run_before;
    bool approval_key;
    std::optional<RegValue> approval_before;
    std::vector<Step> steps;
    std::optional<RegValue> run_after;
    std::optional<RegValue> approval_after;
  };
  const std::vector<Case> cases = {
      {"disable twice", true, std::nullopt, false, std::nullopt,
       {{enable, "ok"}, {disable, "ok"}, {disable, "error 2"}, {is_enabled, "false"}},
       std::nullopt, std::nullopt},
      {"enable without the approval key", true, std::nullopt, false, std::nullopt,
       {{is_enabled, "false"}, {enable, "ok"}, {is_enabled, "true"}},
       kOurs, std::nullopt},
      {"approval key without a value for the entry", true, std::nullopt, true, std::nullopt,
       {{enable, "ok"}, {is_enabled, "true"}},
       kOurs, kSwitchedOn},
      {"switched off by the user, then enabled again", true, kOurs, true, kSwitchedOff,
       {{is_enabled, "false"}, {enable, "ok"}, {is_enabled, "true"}},
       kOurs, kSwitchedOn},
      {"approval shorter than 8 bytes is ignored", true, kOurs, true, binary_value({3, 1, 1, 1, 1, 1, 1}),
       {{is_enabled, "true"}},
       kOurs, binary_value({3, 1, 1, 1, 1, 1, 1})},
      {"short approval does not stand in for the entry", true, std::nullopt, true, binary_value({3, 1}),
       {{is_enabled, "false"}},
       std::nullopt, binary_value({3, 1})},
      {"approved alone does not make an entry", true, std::nullopt, true, kSwitchedOn,
       {{is_enabled, "false"}},
       std::nullopt, kSwitchedOn},
      {"a different path still counts", true, text_value(L"\"C:\\Old\\qorvelan.exe\" --autostart"), false,
       std::nullopt,
       {{is_enabled, "true"}, {enable, "ok"}},
       kOurs, std::nullopt},
      {"REG_EXPAND_SZ counts", true, text_value(L"%LOCALAPPDATA%\\q.exe", REG_EXPAND_SZ), false, std::nullopt,
       {{is_enabled, "true"}},
       text_value(L"%LOCALAPPDATA%\\q.exe", REG_EXPAND_SZ), std::nullopt},
      {"REG_MULTI_SZ counts", true, RegValue{REG_MULTI_SZ, {'q', 0, 0, 0, 0, 0}}, false, std::nullopt,
       {{is_enabled, "true"}},
       RegValue{REG_MULTI_SZ, {'q', 0, 0, 0, 0, 0}}, std::nullopt},
      {"REG_DWORD counts as absent and is replaced", true, RegValue{REG_DWORD, {1, 0, 0, 0}}, true, kSwitchedOn,
       {{is_enabled, "false"}, {enable, "ok"}, {is_enabled, "true"}},
       kOurs, kSwitchedOn},
      {"REG_BINARY counts as absent", true, binary_value({'"', 0, 'C', 0, 0, 0}), false, std::nullopt,
       {{is_enabled, "false"}},
       binary_value({'"', 0, 'C', 0, 0, 0}), std::nullopt},
      {"disable leaves the approval value", true, kOurs, true, kSwitchedOff,
       {{disable, "ok"}, {is_enabled, "false"}},
       std::nullopt, kSwitchedOff},
      {"disable leaves the approval value, a later enable switches it on", true, kOurs, true, kSwitchedOff,
       {{disable, "ok"}, {enable, "ok"}, {is_enabled, "true"}},
       kOurs, kSwitchedOn},
      {"without the Run key every command fails and nothing is created", false, std::nullopt, true, std::nullopt,
       {{is_enabled, "error 2"}, {enable, "error 2"}, {disable, "error 2"}},
       std::nullopt, std::nullopt},
  };

  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    arrange(kRunKey, c.run_key, c.run_before);
    arrange(kApprovalKey, c.approval_key, c.approval_before);
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      EXPECT_EQ(run(c.steps[i].action), c.steps[i].expected) << "step " << i << ": " << name_of(c.steps[i].action);
    }
    // Compared byte for byte: REG_SZ, UTF-16LE, the NUL counted, under the name with its blank.
    EXPECT_EQ(read_value(kRunKey, kEntryName), c.run_after);
    for (const wchar_t* other : {L"Qorvelan", L"2025", L"\"Qorvelan 2025\"", L"Qorvelan_2025"}) {
      EXPECT_EQ(read_value(kRunKey, other), std::nullopt) << "value under a mangled name";
    }
    EXPECT_EQ(read_value(kApprovalKey, kEntryName), c.approval_after);
    EXPECT_EQ(key_exists(kRunKey), c.run_key) << "the Run key is never created";
    EXPECT_EQ(key_exists(kApprovalKey), c.approval_key) << "the approval key is never created";
  }
}

}  // namespace
