#pragma once
// Creating a window's browser: an environment on the window's data folder, then a controller in the
// window. A failed try is repeated from a new environment as the retry rule says, after a pause waited
// on the loop. All on the loop thread; nothing here waits.

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include <tl/expected.hpp>

#include "framework/win32/loop_timer.hpp"
#include "framework/win32/webview/com_ptr.hpp"
#include "framework/win32/webview/environment_options.hpp"
#include "framework/win32/webview/runtime_discovery.hpp"
#include "framework/win32/webview/webview2_interfaces.hpp"

namespace qv::framework::win32::webview {

struct CreatedBrowser {
  com::ComPtr<webview2::ICoreWebView2Environment> environment;
  com::ComPtr<webview2::ICoreWebView2Controller> controller;
};

struct CreationFailure {
  bool runtime_missing = false;  // the runtime went away since it was found
  std::string text;              // what failed, with the runtime's error
};

using CreationDone = std::function<void(tl::expected<CreatedBrowser, CreationFailure>)>;

struct BrowserRequest {
  const Runtime* runtime = nullptr;  // outlives the creation
  std::wstring data_folder;
  EnvironmentSettings settings;
  HWND parent = nullptr;
};

class BrowserCreation : public std::enable_shared_from_this<BrowserCreation> {
 public:
  // Starts the first try. `done` runs once, from the loop (never inside the runtime's callbacks nor
  // inside start), unless the creation is destroyed first; then nothing more happens.
  [[nodiscard]] static std::shared_ptr<BrowserCreation> start(BrowserRequest request, CreationDone done);
  BrowserCreation(const BrowserCreation&) = delete;
  BrowserCreation& operator=(const BrowserCreation&) = delete;

  [[nodiscard]] int attempts() const { return attempts_; }

 private:
  BrowserCreation(BrowserRequest request, CreationDone done)
      : request_(std::move(request)), done_(std::move(done)) {}

  void attempt();
  void environment_created(HRESULT result, webview2::ICoreWebView2Environment* environment);
  void controller_created(HRESULT result, webview2::ICoreWebView2Controller* controller);
  void failed(HRESULT failure, const std::string& what);
  void finish(tl::expected<CreatedBrowser, CreationFailure> result);
  void later(std::function<void()> work, std::chrono::milliseconds after);

  BrowserRequest request_;
  CreationDone done_;
  int attempts_ = 0;
  com::ComPtr<webview2::ICoreWebView2Environment> environment_;
  std::unique_ptr<LoopTimer> timer_;
};

}  // namespace qv::framework::win32::webview
