#include "framework/win32/webview/creation_retry.hpp"

namespace qv::framework::win32::webview {

AfterCreationFailure after_creation_failure(HRESULT failure, int attempts_made) {
  switch (failure) {
    // The runtime's files or its installation went away between discovery and creation.
    case HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND):
    case HRESULT_FROM_WIN32(ERROR_PRODUCT_UNINSTALLED):
      return AfterCreationFailure::runtime_missing;
    // Another process holds the data folder with other options: it stays so while that one runs.
    case HRESULT_FROM_WIN32(ERROR_INVALID_STATE):
    // The parent window was destroyed before the creation finished: no new try can use it.
    case E_ABORT:
      return AfterCreationFailure::give_up;
    default:
      break;
  }
  return attempts_made < kCreationAttempts ? AfterCreationFailure::try_again : AfterCreationFailure::give_up;
}

}  // namespace qv::framework::win32::webview
