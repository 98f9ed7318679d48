#pragma once
// What a failed creation of the web view's environment or controller leads to. The runtime asks its
// callers to try a failed creation again, from a new environment, except when another process uses the
// data folder with other options; a runtime that disappeared since it was found is a missing one.

#include <windows.h>

#include <chrono>

namespace qv::framework::win32::webview {

// Tries in all, the first included: a runtime starting up on a slow or busy PC gets a second and
// third chance, and a runtime that never works fails the start within seconds.
inline constexpr int kCreationAttempts = 3;
// Between two tries, waited on the loop (never asleep): lets a browser process that was still ending
// release the data folder.
inline constexpr std::chrono::milliseconds kCreationRetryPause{500};

enum class AfterCreationFailure {
  try_again,        // from a new environment, after the pause
  runtime_missing,  // the runtime-missing dialog, as when none was found
  give_up,          // the creation fails with the runtime's error
};

// `attempts_made` counts the try that just failed.
[[nodiscard]] AfterCreationFailure after_creation_failure(HRESULT failure, int attempts_made);

}  // namespace qv::framework::win32::webview
