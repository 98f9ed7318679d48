// The installer's step for the log-in entry when the program is uninstalled (never when an upgrade
// replaces it: the package runs this step only on removal). The program's start command line under the
// user's Run key would otherwise make Windows look for a missing program at every log-in, so a command
// line that starts the program being removed goes, and with it the user's switch for the entry under
// StartupApproved\Run once no command line of that name is left. A command line that starts another
// copy of the program stays, and so does its switch.
//
// A deferred custom action of the .msi: its data is "<entry name>|<full path of the installed
// program>" (a path never holds "|"). It runs before the program file is removed, so both paths can
// be compared as files. It never fails the uninstall.

#include <windows.h>

#include <msi.h>
#include <msiquery.h>

#include <string>

namespace {

constexpr const wchar_t* kRunKey = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const wchar_t* kApprovalKey = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";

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

std::wstring custom_action_data(MSIHANDLE install) {
  wchar_t empty[1] = L"";
  DWORD size = 0;
  if (::MsiGetPropertyW(install, L"CustomActionData", empty, &size) != ERROR_MORE_DATA) return {};
  std::wstring value(size + 1, L'\0');
  size += 1;
  if (::MsiGetPropertyW(install, L"CustomActionData", value.data(), &size) != ERROR_SUCCESS) return {};
  value.resize(size);
  return value;
}

// The text of a string value; false when there is none (missing, or not text).
bool read_text_value(const wchar_t* key, const std::wstring& name, std::wstring& text) {
  const DWORD flags = RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND;
  for (;;) {
    DWORD size = 0;
    if (::RegGetValueW(HKEY_CURRENT_USER, key, name.c_str(), flags, nullptr, nullptr, &size) != ERROR_SUCCESS) {
      return false;
    }
    std::wstring buffer(size / sizeof(wchar_t) + 1, L'\0');
    size = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
    const LSTATUS status = ::RegGetValueW(HKEY_CURRENT_USER, key, name.c_str(), flags, nullptr, buffer.data(), &size);
    if (status == ERROR_MORE_DATA) continue;  // grew in between
    if (status != ERROR_SUCCESS) return false;
    buffer.resize(wcsnlen(buffer.c_str(), buffer.size()));
    text = buffer;
    return true;
  }
}

bool value_exists(const wchar_t* key, const std::wstring& name) {
  return ::RegGetValueW(HKEY_CURRENT_USER, key, name.c_str(), RRF_RT_ANY, nullptr, nullptr, nullptr) ==
         ERROR_SUCCESS;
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

}  // namespace

extern "C" __declspec(dllexport) UINT __stdcall RemoveAutostartEntry(MSIHANDLE install) {
  const std::wstring data = custom_action_data(install);
  const std::size_t bar = data.rfind(L'|');
  if (bar == std::wstring::npos || bar == 0 || bar + 1 == data.size()) {
    log(install, L"no entry name and program path given; nothing done");
    return ERROR_SUCCESS;
  }
  const std::wstring name = data.substr(0, bar);
  const std::wstring installed = data.substr(bar + 1);

  std::wstring command_line;
  if (read_text_value(kRunKey, name, command_line)) {
    if (same_program(program_of(command_line), installed)) {
      const LSTATUS status = ::RegDeleteKeyValueW(HKEY_CURRENT_USER, kRunKey, name.c_str());
      log(install, status == ERROR_SUCCESS ? L"start command line removed"
                                           : L"start command line could not be removed: " + std::to_wstring(status));
    } else {
      log(install, L"start command line starts another copy; left in place");
    }
  }
  // The switch only means something beside a start command line of the same name.
  if (!value_exists(kRunKey, name) && value_exists(kApprovalKey, name)) {
    const LSTATUS status = ::RegDeleteKeyValueW(HKEY_CURRENT_USER, kApprovalKey, name.c_str());
    log(install, status == ERROR_SUCCESS ? L"start-up switch removed"
                                         : L"start-up switch could not be removed: " + std::to_wstring(status));
  }
  return ERROR_SUCCESS;
}
