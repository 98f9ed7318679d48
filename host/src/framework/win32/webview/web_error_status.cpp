#include "framework/win32/webview/web_error_status.hpp"

#include <iterator>

namespace qv::framework::win32::webview {

namespace {

using namespace webview2;

struct Row {
  COREWEBVIEW2_WEB_ERROR_STATUS status;
  LoadFailureKind kind;
  std::string_view text;
};

// Every status the runtime reports; one not listed here (a newer runtime's) counts as `other`.
constexpr Row kRows[] = {
    {COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN, LoadFailureKind::other, "unknown error"},
    {COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_COMMON_NAME_IS_INCORRECT, LoadFailureKind::tls,
     "the server's certificate was not accepted: name mismatch"},
    {COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_EXPIRED, LoadFailureKind::tls,
     "the server's certificate was not accepted: expired"},
    {COREWEBVIEW2_WEB_ERROR_STATUS_CLIENT_CERTIFICATE_CONTAINS_ERRORS, LoadFailureKind::tls,
     "the client certificate contains errors"},
    {COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_REVOKED, LoadFailureKind::tls,
     "the server's certificate was not accepted: revoked"},
    {COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_IS_INVALID, LoadFailureKind::tls,
     "the server's certificate was not accepted: invalid"},
    {COREWEBVIEW2_WEB_ERROR_STATUS_SERVER_UNREACHABLE, LoadFailureKind::network, "server unreachable"},
    {COREWEBVIEW2_WEB_ERROR_STATUS_TIMEOUT, LoadFailureKind::network, "timed out"},
    // A broken answer usually comes from a proxy or a network in the way; trying again later may help.
    {COREWEBVIEW2_WEB_ERROR_STATUS_ERROR_HTTP_INVALID_SERVER_RESPONSE, LoadFailureKind::network,
     "invalid server response"},
    {COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED, LoadFailureKind::network, "connection aborted"},
    {COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_RESET, LoadFailureKind::network, "connection reset"},
    {COREWEBVIEW2_WEB_ERROR_STATUS_DISCONNECTED, LoadFailureKind::network, "disconnected"},
    {COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT, LoadFailureKind::network, "cannot connect"},
    {COREWEBVIEW2_WEB_ERROR_STATUS_HOST_NAME_NOT_RESOLVED, LoadFailureKind::network, "host name not resolved"},
    // Also what a navigation cancelled by the program's own navigation hook ends with.
    {COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED, LoadFailureKind::cancelled, "cancelled"},
    {COREWEBVIEW2_WEB_ERROR_STATUS_REDIRECT_FAILED, LoadFailureKind::other, "redirect failed"},
    {COREWEBVIEW2_WEB_ERROR_STATUS_UNEXPECTED_ERROR, LoadFailureKind::other, "unexpected error"},
    // The server answered and asks for credentials (401, 407): the runtime's own prompt or the server's
    // page takes the load over, and no offline page may hide it.
    {COREWEBVIEW2_WEB_ERROR_STATUS_VALID_AUTHENTICATION_CREDENTIALS_REQUIRED, LoadFailureKind::interrupted,
     "credentials required"},
    {COREWEBVIEW2_WEB_ERROR_STATUS_VALID_PROXY_AUTHENTICATION_REQUIRED, LoadFailureKind::interrupted,
     "proxy credentials required"},
};

}  // namespace

WebErrorMeaning web_error_meaning(COREWEBVIEW2_WEB_ERROR_STATUS status) {
  for (const Row& row : kRows) {
    if (row.status == status) return {.kind = row.kind, .text = row.text};
  }
  return {.kind = LoadFailureKind::other, .text = "unknown error"};
}

std::optional<LoadFailureKind> failed_load_kind(bool success, COREWEBVIEW2_WEB_ERROR_STATUS status,
                                                std::optional<int> http_status, bool became_download) {
  // A download ends its load with CONNECTION_ABORTED and no response; loading the address again would
  // only download the file again.
  if (success || became_download) return std::nullopt;
  const LoadFailureKind kind = web_error_meaning(status).kind;
  // A response arrived: an HTTP error page of the server's own (404, 500 …) stays, and an abort after
  // it is the page's own stop, not the network's.
  if (http_status.value_or(0) != 0 && kind != LoadFailureKind::tls) return std::nullopt;
  return kind;
}

bool may_become_download(COREWEBVIEW2_WEB_ERROR_STATUS status, std::optional<int> http_status) {
  return status == COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED && http_status.value_or(0) == 0;
}

}  // namespace qv::framework::win32::webview
