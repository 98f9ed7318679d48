/*
 * Sorts request addresses by host and builds the plain parts of the answers. The filters decide
 * which requests are raised at all, on_own_host then settles whether a parsed address is the
 * program's, and own_host_of picks the host that serves it. An address that passes the second test
 * but not the third is an own host in a form that is not served. The filters, on_own_host and
 * is_local_content share one list of parsed base addresses, while own_host_of compares origins.
 */
#include "framework/win32/webview/own_hosts.hpp"

#include <algorithm>
#include <vector>

#include "framework/commands/acl.hpp"
#include "framework/platform.hpp"
#include "framework/bridge/post_wire.hpp"

namespace qv::framework::win32::webview {

namespace {

std::string_view scheme_name(OwnHost host) { return host == OwnHost::content ? kContentScheme : kBridgeScheme; }

// Parsed once, on the first call, and kept for the life of the process. A scheme whose base
// address does not parse is left out, so its host is then unknown to everything that reads this
// list.
const std::vector<url::Url>& local_content_bases() {
  static const std::vector<url::Url> bases = [] {
    std::vector<url::Url> parsed;
    for (const std::string_view scheme : kRegisteredSchemes) {
      if (auto base = url::parse(backend::scheme_base_address(scheme))) parsed.push_back(std::move(*base));
    }
    return parsed;
  }();
  return bases;
}

}  // namespace

bool on_own_host(const url::Url& address) {
  std::string_view host = address.hostname();
  // One dot is dropped, so "name." equals "name", while "name.." still ends in a dot and does not
  // match.
  if (host.ends_with('.')) host.remove_suffix(1);
  const auto& bases = local_content_bases();
  return std::any_of(bases.begin(), bases.end(), [host](const url::Url& base) { return host == base.hostname(); });
}

std::optional<OwnHost> own_host_of(const url::Url& address) {
  if (!address.username().empty() || !address.password().empty()) return std::nullopt;
  // The origin joins scheme, host and port, so a right host under another scheme or port finds no
  // match here.
  const std::string origin = address.origin();
  for (const OwnHost host : {OwnHost::content, OwnHost::bridge}) {
    if (origin == served_scheme_origin(scheme_name(host))) return host;
  }
  return std::nullopt;
}

std::vector<std::string> own_host_request_filters() {
  std::vector<std::string> filters;
  for (const url::Url& base : local_content_bases()) {
    const std::string host(base.hostname());
    for (const std::string& named : {host, host + "."}) {
      for (const char* before : {"*://", "*://*@"}) {
        // A path, a port, nothing more, or a query straight after the host (a scheme without paths).
        for (const char* after : {"/*", ":*", "", "\\?*"}) filters.push_back(before + named + after);
      }
    }
  }
  return filters;
}

bool is_local_content(std::string_view page_address) {
  return classify_caller(page_address, local_content_bases()) == definition::PageKind::local;
}

SchemeResponse bridge_preflight_response(const BridgeRequestHead& head) {
  // The empty content type keeps response_header_block from writing a Content-Type line for an
  // answer without a body.
  SchemeResponse response{.status = 204, .content_type = "", .headers = {}, .body = ""};
  response.headers = {{"Access-Control-Allow-Origin", head.origin},
                      {"Access-Control-Allow-Methods", "POST"},
                      {"Access-Control-Max-Age", "600"}};
  // The bridge sends its own headers and any the call's options add; all of them are allowed.
  if (!head.requested_headers.empty()) response.headers.emplace_back("Access-Control-Allow-Headers", head.requested_headers);
  return response;
}

std::string response_header_block(const SchemeResponse& response) {
  std::string block;
  auto append = [&block](std::string_view name, std::string_view value) {
    // The separator goes before each line but the first, so the block has no trailing line break
    // and is empty when there are no headers.
    if (!block.empty()) block += "\r\n";
    block += name;
    block += ": ";
    // A line break inside a value would start a header of its own.
    for (const char c : value) block += (c == '\r' || c == '\n') ? ' ' : c;
  };
  if (!response.content_type.empty()) append("Content-Type", response.content_type);
  for (const auto& [name, value] : response.headers) append(name, value);
  return block;
}

std::string_view reason_phrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 500: return "Internal Server Error";
    default: return "";
  }
}

}  // namespace qv::framework::win32::webview
