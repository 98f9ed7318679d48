#pragma once
// The built-in front-end, generated from dist/ when the program is built (scripts/embed_frontend.py).

#include <span>
#include <string_view>

#include "definition/embedded_file.hpp"

namespace qv::definition {

// The files keyed by path, in byte order of the path.
[[nodiscard]] std::span<const EmbeddedFile> frontend_files();

// SHA-256 digests of the front-end's scripts in content-security-policy hash-source form
// ("'sha256-<Base64>'").
[[nodiscard]] std::span<const std::string_view> frontend_script_digests();

}  // namespace qv::definition
