#pragma once
// An open registry key, closed when the object goes; reads of string values.

#include <windows.h>

#include <optional>
#include <string>
#include <utility>

namespace qv::framework::win32 {

class RegistryKey {
 public:
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;
  RegistryKey(RegistryKey&& other) noexcept : key_(std::exchange(other.key_, nullptr)) {}
  ~RegistryKey() {
    if (key_ != nullptr) ::RegCloseKey(key_);
  }

  // nullopt when the key does not exist or cannot be read.
  [[nodiscard]] static std::optional<RegistryKey> open(HKEY root, const wchar_t* path, REGSAM access) {
    HKEY key = nullptr;
    if (::RegOpenKeyExW(root, path, 0, access, &key) != ERROR_SUCCESS) return std::nullopt;
    return RegistryKey(key);
  }

  // A REG_SZ or REG_EXPAND_SZ value as stored (not expanded), without trailing NULs.
  [[nodiscard]] std::optional<std::wstring> string_value(const wchar_t* name) const {
    DWORD type = 0;
    DWORD bytes = 0;
    if (::RegQueryValueExW(key_, name, nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS) return std::nullopt;
    if (type != REG_SZ && type != REG_EXPAND_SZ) return std::nullopt;
    std::wstring value(bytes / sizeof(wchar_t) + 1, L'\0');
    bytes = static_cast<DWORD>(value.size() * sizeof(wchar_t));
    if (::RegQueryValueExW(key_, name, nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &bytes) !=
        ERROR_SUCCESS) {
      return std::nullopt;
    }
    value.resize(bytes / sizeof(wchar_t));
    while (!value.empty() && value.back() == L'\0') value.pop_back();
    return value;
  }

 private:
  explicit RegistryKey(HKEY key) : key_(key) {}
  HKEY key_ = nullptr;
};

}  // namespace qv::framework::win32
