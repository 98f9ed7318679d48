#pragma once
// An open registry key that closes itself: keys are opened for one task and never kept.

#include <windows.h>

#include <optional>
#include <string>
#include <utility>

#include <tl/expected.hpp>

namespace qv::base::win32 {

class RegistryKey {
 public:
  // Opens an existing key; never creates one. The error is the registry call's status code.
  [[nodiscard]] static tl::expected<RegistryKey, LSTATUS> open(HKEY root, const wchar_t* sub_key, REGSAM access) {
    HKEY key = nullptr;
    const LSTATUS status = ::RegOpenKeyExW(root, sub_key, 0, access, &key);
    if (status != ERROR_SUCCESS) return tl::unexpected(status);
    return RegistryKey(key);
  }

  RegistryKey(RegistryKey&& other) noexcept : key_(std::exchange(other.key_, nullptr)) {}
  RegistryKey& operator=(RegistryKey&& other) noexcept {
    if (this != &other) {
      close();
      key_ = std::exchange(other.key_, nullptr);
    }
    return *this;
  }
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;
  ~RegistryKey() { close(); }

  [[nodiscard]] HKEY get() const { return key_; }

  // A REG_SZ or REG_EXPAND_SZ value as stored (not expanded), without trailing NULs; nothing when the
  // value is missing, of another type or cannot be read.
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
  void close() {
    if (key_ != nullptr) ::RegCloseKey(std::exchange(key_, nullptr));
  }

  HKEY key_ = nullptr;
};

}  // namespace qv::base::win32
