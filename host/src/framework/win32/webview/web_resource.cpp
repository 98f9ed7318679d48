/*
 * Turns a web view's request into plain strings and builds the response object that answers it.
 * Reading starts with the address, without which there is no request; method and headers fall back
 * to defaults, while a body that cannot be read fails the whole request. The answer takes the
 * opposite path, from UTF-8 text and bytes to a memory stream and wide strings. Nothing is kept
 * between calls.
 */
#include "framework/win32/webview/web_resource.hpp"

#include <shlwapi.h>

#include "base/os_error.hpp"
#include "base/utf.hpp"
#include "framework/bridge/post_wire.hpp"
#include "framework/win32/webview/own_hosts.hpp"
#include "framework/win32/webview/runtime_strings.hpp"

namespace qv::framework::win32::webview {

namespace {

using com::ComPtr;
using namespace webview2;

// Absent, unreadable and empty headers all come back as an empty string, so callers cannot tell
// them apart.
std::string header(ICoreWebView2HttpRequestHeaders* headers, const wchar_t* name) {
  if (headers == nullptr) return {};
  BOOL present = FALSE;
  if (FAILED(headers->Contains(name, &present)) || present == FALSE) return {};
  LPWSTR value = nullptr;
  if (FAILED(headers->GetHeader(name, &value))) return {};
  return take_string(value);
}

// Reads until the stream ends or the body has passed the limit. A body of exactly `limit` bytes
// still gets one more read, which tells a full body from an oversized one. With a limit of 20000
// and full reads, two chunks give 32768 bytes, the loop stops, and the result is cut to 20001.
tl::expected<std::string, std::string> read_stream(IStream* stream, std::size_t limit) {
  std::string body;
  if (stream == nullptr) return body;
  char chunk[16384];
  while (body.size() <= limit) {
    ULONG read = 0;
    const HRESULT result = stream->Read(chunk, sizeof chunk, &read);
    if (FAILED(result)) return tl::unexpected("the request body could not be read: " + base::os_error_text(result));
    body.append(chunk, read);
    // Checked after the append, because a read that reports the end with S_FALSE may still have
    // delivered bytes.
    if (result == S_FALSE || read == 0) break;
  }
  if (body.size() > limit + 1) body.resize(limit + 1);
  return body;
}

}  // namespace

tl::expected<std::string, std::string> read_request_uri(ICoreWebView2WebResourceRequest* request) {
  if (request == nullptr) return tl::unexpected(std::string("the web view gave no request"));
  LPWSTR text = nullptr;
  if (FAILED(request->get_Uri(&text))) return tl::unexpected(std::string("the request's address cannot be read"));
  return take_string(text);
}

tl::expected<ResourceRequest, std::string> read_resource_request(ICoreWebView2WebResourceRequest* request,
                                                                 std::size_t body_limit) {
  auto uri = read_request_uri(request);
  if (!uri) return tl::unexpected(uri.error());
  ResourceRequest out;
  out.uri = std::move(*uri);
  LPWSTR text = nullptr;
  out.method = SUCCEEDED(request->get_Method(&text)) ? take_string(text) : std::string("GET");

  ComPtr<ICoreWebView2HttpRequestHeaders> headers;
  if (SUCCEEDED(request->get_Headers(headers.put()))) {
    out.content_type = header(headers.get(), L"Content-Type");
    out.key = header(headers.get(), base::utf8_to_utf16_lossy(kKeyHeader).c_str());
    out.callback = header(headers.get(), base::utf8_to_utf16_lossy(kCallbackHeader).c_str());
    out.origin = header(headers.get(), L"Origin");
    out.requested_headers = header(headers.get(), L"Access-Control-Request-Headers");
  }

  ComPtr<IStream> content;
  // A failed call is an error, but success with a null stream just means the request has no body.
  if (const HRESULT got = request->get_Content(content.put()); FAILED(got)) {
    return tl::unexpected("the request body could not be read: " + base::os_error_text(got));
  }
  if (content) {
    auto body = read_stream(content.get(), body_limit);
    if (!body) return tl::unexpected(body.error());
    out.body = std::move(*body);
  }
  return out;
}

tl::expected<ComPtr<ICoreWebView2WebResourceResponse>, std::string> make_resource_response(
    ICoreWebView2Environment* environment, const SchemeResponse& response) {
  // The memory stream takes its own copy of the bytes, so it does not depend on `response` staying
  // alive. The call returns a reference already counted for the caller, hence adopt rather than
  // retain.
  ComPtr<IStream> stream = ComPtr<IStream>::adopt(
      ::SHCreateMemStream(reinterpret_cast<const BYTE*>(response.body.data()), static_cast<UINT>(response.body.size())));
  if (!stream) return tl::unexpected(std::string("no memory for the response body"));
  const std::wstring reason = base::utf8_to_utf16_lossy(reason_phrase(response.status));
  const std::wstring headers = base::utf8_to_utf16_lossy(response_header_block(response));
  ComPtr<ICoreWebView2WebResourceResponse> result;
  if (const HRESULT made = environment->CreateWebResourceResponse(stream.get(), response.status, reason.c_str(),
                                                                  headers.c_str(), result.put());
      FAILED(made) || !result) {
    return tl::unexpected("the web view cannot make a response: " + base::os_error_text(made));
  }
  return result;
}

}  // namespace qv::framework::win32::webview
