// The auto-start record's executable path, as GetModuleFileNameW reports it. Paths beyond MAX_PATH are
// checked by autostart_long_path_test.sh: Wine starts such a program only from the Linux side.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/utf.hpp"
#include "desktop/autostart.hpp"

namespace {

using qv::base::utf16_to_utf8_lossy;

// The process image as a second interface reports it.
std::wstring own_image_path() {
  std::wstring path(32768, L'\0');
  DWORD size = static_cast<DWORD>(path.size());
  if (!::QueryFullProcessImageNameW(::GetCurrentProcess(), 0, path.data(), &size)) return L"";
  path.resize(size);
  return path;
}

TEST(AutostartRecord, CarriesTheRunningExecutable) {
  const auto record = qv::desktop::make_autostart_record("Qorvelan 2025", {"--autostart"});
  ASSERT_TRUE(record) << record.error();
  EXPECT_EQ(record->entry_name, "Qorvelan 2025");
  EXPECT_EQ(record->arguments, std::vector<std::string>{"--autostart"});
  const std::wstring image = own_image_path();
  ASSERT_FALSE(image.empty());
  EXPECT_EQ(record->executable_path, utf16_to_utf8_lossy(image));
  EXPECT_NE(::GetFileAttributesW(image.c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
