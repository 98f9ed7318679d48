#pragma once
// What the Win32 tests share: a scratch folder, registry values put back afterwards, and the stand-in
// runtime DLL installed where the program looks for a registered runtime.

#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "base/utf.hpp"
#include "framework/win32/webview/runtime_discovery.hpp"

namespace qv::framework::win32::webview {

namespace fs = std::filesystem;

// ---- A scratch folder and registry values that are put back afterwards --------------------------

class ScratchFolder {
 public:
  ScratchFolder() {
    wchar_t temp[MAX_PATH + 1] = {};
    ::GetTempPathW(MAX_PATH + 1, temp);
    path_ = fs::path(temp) / ("qv-win32-test-" + std::to_string(::GetCurrentProcessId()) + "-" +
                              std::to_string(::GetTickCount64()));
    fs::create_directories(path_);
  }
  ~ScratchFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  [[nodiscard]] const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Sets one registry string value for the test's duration and restores what was there before.
class RegistryValueOverride {
 public:
  RegistryValueOverride(HKEY root, std::wstring key, std::wstring name, const std::wstring& value,
                        DWORD type = REG_SZ)
      : root_(root), key_(std::move(key)), name_(std::move(name)) {
    HKEY handle = nullptr;
    DWORD disposition = 0;
    EXPECT_EQ(::RegCreateKeyExW(root_, key_.c_str(), 0, nullptr, 0, KEY_READ | KEY_WRITE | KEY_WOW64_32KEY, nullptr,
                                &handle, &disposition),
              ERROR_SUCCESS);
    created_key_ = disposition == REG_CREATED_NEW_KEY;
    DWORD old_type = 0;
    DWORD bytes = 0;
    if (::RegQueryValueExW(handle, name_.c_str(), nullptr, &old_type, nullptr, &bytes) == ERROR_SUCCESS) {
      std::vector<BYTE> data(bytes);
      ::RegQueryValueExW(handle, name_.c_str(), nullptr, &old_type, data.data(), &bytes);
      previous_ = Previous{old_type, std::move(data)};
    }
    ::RegSetValueExW(handle, name_.c_str(), 0, type, reinterpret_cast<const BYTE*>(value.c_str()),
                     static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    ::RegCloseKey(handle);
  }
  RegistryValueOverride(const RegistryValueOverride&) = delete;
  RegistryValueOverride& operator=(const RegistryValueOverride&) = delete;
  ~RegistryValueOverride() {
    HKEY handle = nullptr;
    if (::RegOpenKeyExW(root_, key_.c_str(), 0, KEY_WRITE | KEY_WOW64_32KEY, &handle) != ERROR_SUCCESS) return;
    if (previous_) {
      ::RegSetValueExW(handle, name_.c_str(), 0, previous_->type, previous_->data.data(),
                       static_cast<DWORD>(previous_->data.size()));
    } else {
      ::RegDeleteValueW(handle, name_.c_str());
    }
    ::RegCloseKey(handle);
    if (created_key_) ::RegDeleteKeyExW(root_, key_.c_str(), KEY_WOW64_32KEY, 0);
  }

 private:
  struct Previous {
    DWORD type;
    std::vector<BYTE> data;
  };
  HKEY root_;
  std::wstring key_;
  std::wstring name_;
  bool created_key_ = false;
  std::optional<Previous> previous_;
};

// The stand-in runtime DLL built beside the tests, as a Windows path.
inline fs::path fake_runtime_dll() {
  std::wstring path = L"Z:" + base::utf8_to_utf16_lossy(QV_FAKE_RUNTIME_DLL);
  for (wchar_t& c : path) {
    if (c == L'/') c = L'\\';
  }
  return path;
}

// A runtime folder named after its version, optionally holding the client DLL where it belongs.
inline fs::path install_runtime(const fs::path& parent, const std::wstring& version, bool with_client) {
  const fs::path folder = parent / version;
  fs::create_directories(folder);
  if (with_client) {
    const fs::path client = runtime_client_path(folder.wstring());
    fs::create_directories(client.parent_path());
    fs::copy_file(fake_runtime_dll(), client);
  }
  return folder;
}

}  // namespace qv::framework::win32::webview
