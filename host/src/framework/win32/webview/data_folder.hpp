#pragma once
// The web view's user data folder: the local application-data folder, then the application identifier.

#include <string>
#include <string_view>

#include <tl/expected.hpp>

namespace qv::framework::win32::webview {

// Creates the folder and any missing parents; the error carries the operating system's text.
[[nodiscard]] tl::expected<std::wstring, std::string> prepare_data_folder(std::string_view identifier);

}  // namespace qv::framework::win32::webview
