#pragma once
// Answers for the content scheme: the built-in front-end files, found by path with fallbacks to the
// document, and the cross-origin header derived from the window's address.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "definition/embedded_file.hpp"
#include "framework/scheme.hpp"
#include "url/url.hpp"

namespace qv::desktop {

struct ContentFile {
  std::string_view path;          // the table path that answered
  std::string_view content_type;
  std::span<const std::uint8_t> body;
};

// `request_path` is the URL path as requested (percent-encoded, no query). One trailing "/" is
// dropped, the rest percent-decoded, "" means "/index.html"; then the path, the path + ".html", the
// path + "/index.html" and "/index.html" are looked up in that order. Only table entries can answer,
// so "..", encoded or not, never reaches anything else. Empty only when the table has no document.
[[nodiscard]] std::optional<ContentFile> find_content(std::string_view request_path,
                                                      std::span<const definition::EmbeddedFile> files);

// By file-name extension: .html, .js, .css, .svg; anything else "application/octet-stream".
[[nodiscard]] std::string_view content_type_for(std::string_view path);

// Where the platform serves a registered scheme (see framework::served_scheme_origin).
using ServedSchemeOrigin = std::function<std::string(std::string_view scheme)>;

// The "Access-Control-Allow-Origin" value for a window opened with `window_address`: for http and
// https its scheme, "://", host and a named port; for a registered custom scheme the origin the
// platform serves it under ("http://<scheme>.localhost" on Windows); "null" for an address without a host.
[[nodiscard]] std::string access_control_allow_origin(const url::Url& window_address,
                                                      const ServedSchemeOrigin& served_origin);

// The whole response: 200 with the file, its type and the header above; 404 when nothing answers.
[[nodiscard]] framework::SchemeResponse content_scheme_response(std::string_view request_path,
                                                                const url::Url& window_address,
                                                                std::span<const definition::EmbeddedFile> files,
                                                                const ServedSchemeOrigin& served_origin);

// The handler the framework calls for every content-scheme request, serving `files` (a static table).
[[nodiscard]] framework::SchemeHandler builtin_content_handler(std::span<const definition::EmbeddedFile> files,
                                                               ServedSchemeOrigin served_origin);

}  // namespace qv::desktop
