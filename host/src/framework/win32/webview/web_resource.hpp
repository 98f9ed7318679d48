#pragma once
// A web resource request as plain data, and a scheme answer as the web view's response object.

#include <windows.h>

#include <string>

#include <tl/expected.hpp>

#include "framework/scheme.hpp"
#include "framework/win32/webview/com_ptr.hpp"
#include "framework/win32/webview/webview2_interfaces.hpp"

namespace qv::framework::win32::webview {

struct ResourceRequest {
  std::string method;
  std::string uri;
  std::string content_type;       // "" when absent
  std::string key;                // the bridge's call-key header; "" when absent
  std::string callback;           // the bridge's answer-callback header; "" when absent
  std::string origin;             // "" when absent
  std::string requested_headers;  // of a cross-origin preflight
  std::string body;               // at most body_limit + 1 bytes, so an oversized body stays detectable
};

// The request's address alone: enough to tell whose request it is, without touching its body.
[[nodiscard]] tl::expected<std::string, std::string> read_request_uri(webview2::ICoreWebView2WebResourceRequest* request);

// Reads what the program's hosts look at. Error: a text saying what could not be read.
[[nodiscard]] tl::expected<ResourceRequest, std::string> read_resource_request(
    webview2::ICoreWebView2WebResourceRequest* request, std::size_t body_limit);

// The runtime's response object holding `response` (status, reason, headers, body in memory).
[[nodiscard]] tl::expected<com::ComPtr<webview2::ICoreWebView2WebResourceResponse>, std::string> make_resource_response(
    webview2::ICoreWebView2Environment* environment, const SchemeResponse& response);

}  // namespace qv::framework::win32::webview
