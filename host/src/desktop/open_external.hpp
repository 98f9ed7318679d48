#pragma once
// Hand-off of an address to the operating system's registered handler: the default browser for http
// and https, the mail program for mailto:, and so on. Synchronous: returns once the system has accepted
// or refused the request, never waiting for the opened program. No command interpreter takes part.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

namespace qv::desktop {

// `address` reaches the system unchanged. With `program`, that program opens it instead of the
// registered handler. Errors are the system's texts, "<message> (os error N)" where a code stands behind.
[[nodiscard]] tl::expected<void, std::string> open_external(std::string_view address,
                                                            std::optional<std::string_view> program);

// Opens the local file at `path` (a full path) with the handler registered for its type.
[[nodiscard]] tl::expected<void, std::string> open_file(std::string_view path);

// Shows `folder` in the file manager with `items` (full paths inside it) selected. Fails only when a
// path cannot be handed to the file manager; whether the showing itself worked is not reported.
[[nodiscard]] tl::expected<void, std::string> reveal_in_folder(std::string_view folder,
                                                               const std::vector<std::string>& items);

// How this system writes file-system paths (separators, roots).
enum class PathStyle { posix, windows };
[[nodiscard]] PathStyle native_path_style();

}  // namespace qv::desktop
