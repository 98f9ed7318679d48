// The installer's steps for the program's log-in entry (the start command line under the user's Run key
// and the user's switch for it under StartupApproved\Run), as custom actions of the .msi:
//
// - RemoveAutostartEntry, when the program is uninstalled: a start command line that starts the program
//   being removed would make Windows look for a missing program at every log-in, so it goes, and the
//   switch with it once no command line of that name is left. One that starts another copy of the
//   program stays, and so does its switch. Deferred; it runs before the program file is removed, so
//   both paths can be compared as files. Data: "<entry name>|<installed program>".
//
// - RememberAutostartEntry and RestoreAutostartEntry, when a newer version replaces the installed one:
//   the entry that starts the installed program is read before the older version is removed and put
//   back afterwards where it is missing. Windows runs that removal with UPGRADINGPRODUCTCODE set, and
//   the older version then leaves the entry alone; an installer that does not set it (Wine 8) would
//   otherwise lose the learner's log-in start. Remember is immediate and leaves the entry in the
//   property QvAutostartEntry as "<switch as hex>|<start command line>"; Restore is deferred, with the
//   data "<entry name>|<that property>".
//
// None of them ever fails the install: a log-in entry is not worth a failed upgrade or uninstall.

#include <windows.h>

#include <msi.h>
#include <msiquery.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr const wchar_t* kRunKey = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const wchar_t* kApprovalKey = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";
constexpr const wchar_t* kProgramFile = L"qorvelan_desktop.exe";
constexpr const wchar_t* kRememberedProperty = L"QvAutostartEntry";

class MsiRecord {
 public:
  explicit MsiRecord(unsigned fields) : handle_(::MsiCreateRecord(fields)) {}
  MsiRecord(const MsiRecord&) = delete;
  MsiRecord& operator=(const MsiRecord&) = delete;
  ~MsiRecord() {
    if (handle_ != 0) ::MsiCloseHandle(handle_);
  }
  [[nodiscard]] MSIHANDLE get() const { return handle_; }

 private:
  MSIHANDLE handle_;
};

class FileHandle {
 public:
  explicit FileHandle(HANDLE handle) : handle_(handle) {}
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle() {
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
  }
  [[nodiscard]] HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

// One line in the installer's log.
void log(MSIHANDLE install, const std::wstring& text) {
  MsiRecord record(1);
  if (record.get() == 0) return;
  // The text goes in a field of its own: a template would read "[" in a path as a property reference.
  ::MsiRecordSetStringW(record.get(), 0, L"[1]");
  ::MsiRecordSetStringW(record.get(), 1, (L"Qorvelan log-in entry: " + text).c_str());
  ::MsiProcessMessage(install, INSTALLMESSAGE_INFO, record.get());
}

std::wstring property(MSIHANDLE install, const wchar_t* name) {
  wchar_t empty[1] = L"";
  DWORD size = 0;
  if (::MsiGetPropertyW(install, name, empty, &size) != ERROR_MORE_DATA) return {};
  std::wstring value(size + 1, L'\0');
  size += 1;
  if (::MsiGetPropertyW(install, name, value.data(), &size) != ERROR_SUCCESS) return {};
  value.resize(size);
  return value;
}

// "<first>|<rest>": the first part holds no "|", the rest may.
bool split_at_bar(const std::wstring& text, std::wstring& first, std::wstring& rest) {
  const std::size_t bar = text.find(L'|');
  if (bar == std::wstring::npos) return false;
  first = text.substr(0, bar);
  rest = text.substr(bar + 1);
  return true;
}

// The whole value and its type; false when there is none.
bool read_value(const wchar_t* key, const std::wstring& name, DWORD& type, std::vector<std::uint8_t>& data) {
  for (;;) {
    DWORD size = 0;
    if (::RegGetValueW(HKEY_CURRENT_USER, key, name.c_str(), RRF_RT_ANY | RRF_NOEXPAND, &type, nullptr, &size) !=
        ERROR_SUCCESS) {
      return false;
    }
    data.assign(size + sizeof(wchar_t), 0);  // room for a terminating NUL the value may lack
    size = static_cast<DWORD>(data.size());
    const LSTATUS status =
        ::RegGetValueW(HKEY_CURRENT_USER, key, name.c_str(), RRF_RT_ANY | RRF_NOEXPAND, &type, data.data(), &size);
    if (status == ERROR_MORE_DATA) continue;  // grew in between
    if (status != ERROR_SUCCESS) return false;
    data.resize(size);
    return true;
  }
}

// The text of a string value; false when there is none (missing, or not text).
bool read_text_value(const wchar_t* key, const std::wstring& name, std::wstring& text) {
  DWORD type = REG_NONE;
  std::vector<std::uint8_t> data;
  if (!read_value(key, name, type, data) || (type != REG_SZ && type != REG_EXPAND_SZ)) return false;
  text.assign(reinterpret_cast<const wchar_t*>(data.data()), data.size() / sizeof(wchar_t));
  text.resize(wcsnlen(text.c_str(), text.size()));
  return true;
}

bool value_exists(const wchar_t* key, const std::wstring& name) {
  return ::RegGetValueW(HKEY_CURRENT_USER, key, name.c_str(), RRF_RT_ANY, nullptr, nullptr, nullptr) ==
         ERROR_SUCCESS;
}

// Into a key that exists: the program never creates the keys of the entry either.
LSTATUS write_value(const wchar_t* key, const std::wstring& name, DWORD type, const void* data, std::size_t size) {
  HKEY opened = nullptr;
  LSTATUS status = ::RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_SET_VALUE, &opened);
  if (status != ERROR_SUCCESS) return status;
  status = ::RegSetValueExW(opened, name.c_str(), 0, type, static_cast<const BYTE*>(data), static_cast<DWORD>(size));
  ::RegCloseKey(opened);
  return status;
}

std::wstring to_hex(const std::vector<std::uint8_t>& bytes) {
  static constexpr wchar_t kDigits[] = L"0123456789abcdef";
  std::wstring hex;
  for (const std::uint8_t byte : bytes) {
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 0xf];
  }
  return hex;
}

bool from_hex(const std::wstring& hex, std::vector<std::uint8_t>& bytes) {
  auto digit = [](wchar_t c) -> int {
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    return -1;
  };
  if (hex.size() % 2 != 0) return false;
  bytes.clear();
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int high = digit(hex[i]);
    const int low = digit(hex[i + 1]);
    if (high < 0 || low < 0) return false;
    bytes.push_back(static_cast<std::uint8_t>(high << 4 | low));
  }
  return true;
}

// The program a start command line starts: the path in the leading quotes, else the text up to the
// first blank.
std::wstring program_of(const std::wstring& command_line) {
  const std::size_t start = command_line.find_first_not_of(L" \t");
  if (start == std::wstring::npos) return {};
  if (command_line[start] == L'"') {
    const std::size_t close = command_line.find(L'"', start + 1);
    return close == std::wstring::npos ? std::wstring() : command_line.substr(start + 1, close - start - 1);
  }
  const std::size_t end = command_line.find_first_of(L" \t", start);
  return command_line.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
}

bool file_identity(const std::wstring& path, BY_HANDLE_FILE_INFORMATION& info) {
  FileHandle file(::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  return file.get() != INVALID_HANDLE_VALUE && ::GetFileInformationByHandle(file.get(), &info) != 0;
}

// The same file however it is spelled (letter case, short names); as text when either is missing.
bool same_program(const std::wstring& a, const std::wstring& b) {
  BY_HANDLE_FILE_INFORMATION first{};
  BY_HANDLE_FILE_INFORMATION second{};
  if (file_identity(a, first) && file_identity(b, second)) {
    return first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
           first.nFileIndexHigh == second.nFileIndexHigh && first.nFileIndexLow == second.nFileIndexLow;
  }
  return ::CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()),
                                TRUE) == CSTR_EQUAL;
}

// The start command line of that name when it starts `program`.
bool entry_starts(const std::wstring& name, const std::wstring& program, std::wstring& command_line) {
  return read_text_value(kRunKey, name, command_line) && same_program(program_of(command_line), program);
}

}  // namespace

extern "C" __declspec(dllexport) UINT __stdcall RemoveAutostartEntry(MSIHANDLE install) {
  std::wstring name;
  std::wstring installed;
  if (!split_at_bar(property(install, L"CustomActionData"), name, installed) || name.empty() || installed.empty()) {
    log(install, L"no entry name and program given; nothing done");
    return ERROR_SUCCESS;
  }
  std::wstring command_line;
  if (entry_starts(name, installed, command_line)) {
    const LSTATUS status = ::RegDeleteKeyValueW(HKEY_CURRENT_USER, kRunKey, name.c_str());
    log(install, status == ERROR_SUCCESS ? L"start command line removed"
                                         : L"start command line not removed: error " + std::to_wstring(status));
  } else if (value_exists(kRunKey, name)) {
    log(install, L"the start command line starts something else; left in place");
  }
  // The switch only means something beside a start command line of the same name.
  if (!value_exists(kRunKey, name) && value_exists(kApprovalKey, name)) {
    const LSTATUS status = ::RegDeleteKeyValueW(HKEY_CURRENT_USER, kApprovalKey, name.c_str());
    log(install, status == ERROR_SUCCESS ? L"switch removed" : L"switch not removed: error " + std::to_wstring(status));
  }
  return ERROR_SUCCESS;
}

extern "C" __declspec(dllexport) UINT __stdcall RememberAutostartEntry(MSIHANDLE install) {
  const std::wstring name = property(install, L"ProductName");
  const std::wstring installed = property(install, L"INSTALLDIR") + kProgramFile;
  std::wstring command_line;
  if (name.empty() || !entry_starts(name, installed, command_line)) return ERROR_SUCCESS;
  DWORD type = REG_NONE;
  std::vector<std::uint8_t> switch_bytes;
  if (!read_value(kApprovalKey, name, type, switch_bytes) || type != REG_BINARY) switch_bytes.clear();
  ::MsiSetPropertyW(install, kRememberedProperty, (to_hex(switch_bytes) + L"|" + command_line).c_str());
  log(install, L"remembered for the upgrade");
  return ERROR_SUCCESS;
}

extern "C" __declspec(dllexport) UINT __stdcall RestoreAutostartEntry(MSIHANDLE install) {
  std::wstring name;
  std::wstring remembered;
  std::wstring switch_hex;
  std::wstring command_line;
  std::vector<std::uint8_t> switch_bytes;
  if (!split_at_bar(property(install, L"CustomActionData"), name, remembered) ||
      !split_at_bar(remembered, switch_hex, command_line) || name.empty() || command_line.empty() ||
      !from_hex(switch_hex, switch_bytes)) {
    log(install, L"nothing remembered; nothing done");
    return ERROR_SUCCESS;
  }
  if (!value_exists(kRunKey, name)) {
    const LSTATUS status =
        write_value(kRunKey, name, REG_SZ, command_line.c_str(), (command_line.size() + 1) * sizeof(wchar_t));
    log(install, status == ERROR_SUCCESS ? L"start command line put back"
                                         : L"start command line not put back: error " + std::to_wstring(status));
  }
  if (!switch_bytes.empty() && !value_exists(kApprovalKey, name)) {
    const LSTATUS status = write_value(kApprovalKey, name, REG_BINARY, switch_bytes.data(), switch_bytes.size());
    log(install,
        status == ERROR_SUCCESS ? L"switch put back" : L"switch not put back: error " + std::to_wstring(status));
  }
  return ERROR_SUCCESS;
}
