#pragma once
// Requests the program answers itself on its registered schemes (never reaching the network).

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "url/url.hpp"

namespace qv::framework {

inline constexpr std::string_view kContentScheme = "qorvelan";
inline constexpr std::string_view kBridgeScheme = "ipc";
// The custom schemes the framework registers with every web view: built-in files and page calls.
inline constexpr std::array<std::string_view, 2> kRegisteredSchemes{kContentScheme, kBridgeScheme};

struct SchemeResponse {
  int status = 200;
  std::string content_type;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

// The origin under which this platform serves a registered scheme to pages, e.g.
// "http://qorvelan.localhost" on Windows, "qorvelan://localhost" with WebKitGTK.
[[nodiscard]] std::string served_scheme_origin(std::string_view scheme);

// A short plain-text answer (UTF-8), e.g. for a request nothing answers.
[[nodiscard]] SchemeResponse plain_text_response(int status, std::string text);

// `path` is the request path as sent (still percent-encoded); `window_address` is the address the
// window was opened with.
using SchemeHandler = std::function<SchemeResponse(std::string_view path, const url::Url& window_address)>;

}  // namespace qv::framework
