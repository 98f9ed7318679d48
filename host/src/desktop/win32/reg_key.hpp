#pragma once
// An open registry key that closes itself: keys are opened per command and never kept.

#include <windows.h>

#include <utility>

#include <tl/expected.hpp>

namespace qv::desktop::win32 {

class RegKey {
 public:
  // Opens an existing key; never creates one. The error is the registry call's status code.
  static tl::expected<RegKey, LSTATUS> open(HKEY root, const wchar_t* sub_key, REGSAM access) {
    HKEY key = nullptr;
    const LSTATUS status = ::RegOpenKeyExW(root, sub_key, 0, access, &key);
    if (status != ERROR_SUCCESS) return tl::unexpected(status);
    return RegKey(key);
  }

  RegKey(RegKey&& other) noexcept : key_(std::exchange(other.key_, nullptr)) {}
  RegKey& operator=(RegKey&& other) noexcept {
    if (this != &other) {
      close();
      key_ = std::exchange(other.key_, nullptr);
    }
    return *this;
  }
  RegKey(const RegKey&) = delete;
  RegKey& operator=(const RegKey&) = delete;
  ~RegKey() { close(); }

  [[nodiscard]] HKEY get() const { return key_; }

 private:
  explicit RegKey(HKEY key) : key_(key) {}
  void close() {
    if (key_ != nullptr) ::RegCloseKey(std::exchange(key_, nullptr));
  }

  HKEY key_ = nullptr;
};

}  // namespace qv::desktop::win32
