#pragma once
// The web view's user data folder, as the window's environment names it.

#include <string>
#include <string_view>

#include <tl/expected.hpp>

namespace qv::framework::win32::webview {

// Creates `folder` (an absolute path) and any missing parents; an existing folder is kept as it is.
// The error carries the operating system's text.
[[nodiscard]] tl::expected<std::wstring, std::string> prepare_data_folder(std::string_view folder);

}  // namespace qv::framework::win32::webview
