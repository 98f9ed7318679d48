/*
 * Answers page requests from the embedded front-end files. A request path is turned into a few
 * candidate paths, the first one that exists supplies the body and content type, and the window's
 * address decides the allowed origin. builtin_content_handler binds the file list and the origin
 * callback into the handler, which runs content_scheme_response for each request.
 */
#include "desktop/content_scheme.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "url/percent_encode.hpp"

namespace qv::desktop {

namespace {

constexpr std::string_view kDocument = "/index.html";

const definition::EmbeddedFile* lookup(std::span<const definition::EmbeddedFile> files, std::string_view path) {
  const auto it = std::find_if(files.begin(), files.end(),
                               [path](const definition::EmbeddedFile& file) { return file.path == path; });
  return it != files.end() ? &*it : nullptr;
}

}  // namespace

std::optional<ContentFile> find_content(std::string_view request_path,
                                        std::span<const definition::EmbeddedFile> files) {
  // At most one slash is dropped, and before decoding, so a percent-encoded slash at the end is
  // not affected. The path "/" becomes empty and then stands for the document.
  if (request_path.ends_with('/')) request_path.remove_suffix(1);
  std::string path = url::percent_decode(request_path);
  if (path.empty()) path = kDocument;

  // Order matters, as the first hit wins. "/about/" tries "/about", "/about.html",
  // "/about/index.html" and lastly "/index.html". That fallback lets an unknown path receive the
  // document, so nothing is returned only when "/index.html" itself is not among the files.
  const std::array<std::string, 4> candidates{path, path + ".html", path + "/index.html", std::string(kDocument)};
  for (const std::string& candidate : candidates) {
    if (const auto* file = lookup(files, candidate)) {
      // The type follows the file found, not the request: a missing "/x.js" answered with the
      // document is labelled text/html.
      return ContentFile{.path = file->path, .content_type = content_type_for(file->path), .body = file->content};
    }
  }
  return std::nullopt;
}

std::string_view content_type_for(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kTypes{{
      {".html", "text/html"},
      {".js", "text/javascript"},
      {".css", "text/css"},
      {".svg", "image/svg+xml"},
  }};
  for (const auto& [extension, type] : kTypes) {
    // The extension match is case-sensitive.
    if (path.ends_with(extension)) return type;
  }
  return "application/octet-stream";
}

std::string access_control_allow_origin(const url::Url& window_address, const ServedSchemeOrigin& served_origin) {
  const std::string_view scheme = window_address.scheme();
  // For the program's own two schemes the callback supplies the origin; it is not assembled from
  // the address.
  if (scheme == framework::kContentScheme || scheme == framework::kBridgeScheme) return served_origin(scheme);
  // An address without a host has no scheme-and-host origin to name, so the literal text "null" is
  // used.
  if (window_address.hostname().empty()) return "null";
  std::string origin(scheme);
  origin.append("://").append(window_address.hostname());
  if (!window_address.port().empty()) origin.append(":").append(window_address.port());
  return origin;
}

framework::SchemeResponse content_scheme_response(std::string_view request_path, const url::Url& window_address,
                                                  std::span<const definition::EmbeddedFile> files,
                                                  const ServedSchemeOrigin& served_origin) {
  framework::SchemeResponse response;
  // Set before the lookup so that the 404 answer carries the header too.
  response.headers.emplace_back("Access-Control-Allow-Origin", access_control_allow_origin(window_address, served_origin));
  const auto file = find_content(request_path, files);
  if (!file) {
    response.status = 404;
    response.content_type = "text/plain";
    response.body = "Not found";
    return response;
  }
  response.content_type = std::string(file->content_type);
  response.body.assign(file->body.begin(), file->body.end());
  return response;
}

framework::SchemeHandler builtin_content_handler(std::span<const definition::EmbeddedFile> files,
                                                 ServedSchemeOrigin served_origin) {
  // The handler captures the span, not the bytes, so the embedded files must outlive it. The
  // origin callback is moved in and owned by the handler.
  return [files, served_origin = std::move(served_origin)](std::string_view path, const url::Url& window_address) {
    return content_scheme_response(path, window_address, files, served_origin);
  };
}

}  // namespace qv::desktop
