// The log-in entry on Windows: a start command line under the user's Run key, and the user's
// switch for it under StartupApproved\Run, which the system's start-up settings keep.

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/os_error.hpp"
#include "base/utf.hpp"
#include "desktop/autostart.hpp"
#include "desktop/autostart_values.hpp"
#include "base/win32/registry_key.hpp"

namespace qv::desktop {

namespace {

using base::win32::RegistryKey;

constexpr const wchar_t* kRunKey = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const wchar_t* kApprovalKey =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";

tl::unexpected<std::string> registry_failure(LSTATUS status) {
  return tl::unexpected(base::os_error_text(static_cast<long>(status)));
}

bool is_text_type(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

tl::expected<void, std::string> set_value(HKEY key, const std::wstring& name, DWORD type, const void* data,
                                          std::size_t size) {
  const LSTATUS status =
      ::RegSetValueExW(key, name.c_str(), 0, type, static_cast<const BYTE*>(data), static_cast<DWORD>(size));
  if (status != ERROR_SUCCESS) return registry_failure(status);
  return {};
}

// The whole value, however long; it may change between the size query and the read.
tl::expected<std::vector<std::uint8_t>, LSTATUS> read_value(HKEY key, const std::wstring& name) {
  std::vector<std::uint8_t> data;
  for (;;) {
    DWORD size = static_cast<DWORD>(data.size());
    const LSTATUS status = ::RegQueryValueExW(key, name.c_str(), nullptr, nullptr,
                                              data.empty() ? nullptr : data.data(), &size);
    if (status == ERROR_SUCCESS && (!data.empty() || size == 0)) {
      data.resize(size);
      return data;
    }
    if (status != ERROR_SUCCESS && status != ERROR_MORE_DATA) return tl::unexpected(status);
    data.resize(size);
  }
}

bool start_command_line_present(HKEY run_key, const std::wstring& name) {
  DWORD type = REG_NONE;
  const LSTATUS status = ::RegQueryValueExW(run_key, name.c_str(), nullptr, &type, nullptr, nullptr);
  return status == ERROR_SUCCESS && is_text_type(type);
}

Approval read_approval(const std::wstring& name) {
  auto key = RegistryKey::open(HKEY_CURRENT_USER, kApprovalKey, KEY_READ);
  if (!key) return Approval::undetermined;
  auto value = read_value(key->get(), name);
  if (!value) return Approval::undetermined;
  return approval_from_value(*value);
}

}  // namespace

tl::expected<void, std::string> autostart_enable(const AutostartRecord& record) {
  const std::wstring name = base::utf8_to_utf16_lossy(record.entry_name);
  {
    auto run = RegistryKey::open(HKEY_CURRENT_USER, kRunKey, KEY_SET_VALUE);
    if (!run) return registry_failure(run.error());
    const std::wstring line = base::utf8_to_utf16_lossy(start_command_line(record));
    // UTF-16LE with the terminating NUL counted in the size.
    auto written = set_value(run->get(), name, REG_SZ, line.c_str(), (line.size() + 1) * sizeof(wchar_t));
    if (!written) return written;
  }
  // Without the approval key the system has no switch to record: the entry is simply in force.
  auto approval = RegistryKey::open(HKEY_CURRENT_USER, kApprovalKey, KEY_SET_VALUE);
  if (!approval) return {};
  // A failure here leaves the start command line in place; nothing is rolled back.
  return set_value(approval->get(), name, REG_BINARY, kApprovalSwitchedOn.data(), kApprovalSwitchedOn.size());
}

tl::expected<void, std::string> autostart_disable(const AutostartRecord& record) {
  auto run = RegistryKey::open(HKEY_CURRENT_USER, kRunKey, KEY_SET_VALUE);
  if (!run) return registry_failure(run.error());
  // The user's switch under StartupApproved is theirs and stays.
  const LSTATUS status = ::RegDeleteValueW(run->get(), base::utf8_to_utf16_lossy(record.entry_name).c_str());
  if (status != ERROR_SUCCESS) return registry_failure(status);
  return {};
}

tl::expected<bool, std::string> autostart_is_enabled(const AutostartRecord& record) {
  const std::wstring name = base::utf8_to_utf16_lossy(record.entry_name);
  bool present = false;
  {
    auto run = RegistryKey::open(HKEY_CURRENT_USER, kRunKey, KEY_READ);
    if (!run) return registry_failure(run.error());
    // Any text will do: an entry left by an older install path still starts something.
    present = start_command_line_present(run->get(), name);
  }
  return autostart_in_force(present, read_approval(name));
}

}  // namespace qv::desktop
