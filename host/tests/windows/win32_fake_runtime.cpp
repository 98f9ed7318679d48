// Test-only stand-in for the web view runtime: built as a DLL that the tests place where the program
// looks for the runtime (as WebView2Loader.dll beside the executable, or as the runtime client DLL of
// a folder registered for the user). It writes what the program handed it to the JSON file named by
// QV_FAKE_RUNTIME_RECORD (the latest environment asked for, and how many were), then fails the
// environment's creation the way a real runtime reports errors: through the completion handler, later,
// from the message loop.
//
// QV_FAKE_RUNTIME_CREATION_FAILURE (an HRESULT, decimal or 0x-hex) is the error reported then; without
// it, E_ACCESSDENIED.
//
// QV_FAKE_RUNTIME_MODE=absent makes the loader's version query say that no runtime is installed.
// QV_FAKE_RUNTIME_MODE=working creates an environment, a controller and a web view that render
// nothing but record what the program asks of them; the qv_fake_runtime_* exports at the end let a
// test in the same process read that record and raise the web view's resource, message,
// process-failure, navigation-starting, navigation-completed, content-loading, certificate-error,
// new-window, window-close, download-starting, permission and browser-process-exited events, in any
// order the test chooses, fail the next creations with chosen errors or leave them unanswered until the
// test answers them, and count creations. The environment lists its processes with the frames each
// serves. Every web view made stays readable; the test drives the latest unless it
// selects another. A web view given to a new-window request as its new window starts its first load of
// the requested address once the request has settled, as the runtime's does.
// QV_FAKE_RUNTIME_WITHOUT names interfaces the working stand-in lacks, as an older runtime would
// ("ICoreWebView2_14", "ICoreWebView2Controller4", "ICoreWebView2Settings5", "ICoreWebView2Environment5",
// "ICoreWebView2PermissionRequestedEventArgs3", separated by commas).

#include <windows.h>

#include <shlwapi.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/utf.hpp"
#include "framework/win32/webview/com_object.hpp"
#include "framework/win32/webview/webview2_interfaces.hpp"
#include "win32_request_glob.hpp"

// The system's stream interface, for the stand-in's own streams.
template <>
inline constexpr GUID qv::framework::win32::com::iid_of<IStream> = {
    0x0000000c, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

namespace {

namespace wv = qv::framework::win32::webview2;

std::string environment_variable(const wchar_t* name) {
  wchar_t value[1024] = {};
  const DWORD length = ::GetEnvironmentVariableW(name, value, 1024);
  return length == 0 || length >= 1024 ? std::string() : qv::base::utf16_to_utf8_lossy(value);
}

// What the completion handler receives outside the working mode: an error any runtime could report,
// unless the test names another.
HRESULT creation_failure() {
  const std::string named = environment_variable(L"QV_FAKE_RUNTIME_CREATION_FAILURE");
  if (named.empty()) return E_ACCESSDENIED;
  return static_cast<HRESULT>(std::stoul(named, nullptr, 0));
}

nlohmann::json text_or_null(PCWSTR text) {
  return text == nullptr ? nlohmann::json() : nlohmann::json(qv::base::utf16_to_utf8_lossy(text));
}

nlohmann::json read_string(wv::ICoreWebView2EnvironmentOptions* options,
                           HRESULT (STDMETHODCALLTYPE wv::ICoreWebView2EnvironmentOptions::*getter)(LPWSTR*)) {
  LPWSTR value = nullptr;
  if (FAILED((options->*getter)(&value))) return "<getter failed>";
  nlohmann::json result = text_or_null(value);
  ::CoTaskMemFree(value);
  return result;
}

nlohmann::json describe_options(IUnknown* unknown) {
  if (unknown == nullptr) return nullptr;
  nlohmann::json out;
  static constexpr GUID options_iid = wv::ICoreWebView2EnvironmentOptions::kIid;
  static constexpr GUID options6_iid = wv::ICoreWebView2EnvironmentOptions6::kIid;
  void* raw = nullptr;
  if (FAILED(unknown->QueryInterface(options_iid, &raw)) || raw == nullptr) {
    out["options_interface"] = false;
    return out;
  }
  auto* options = static_cast<wv::ICoreWebView2EnvironmentOptions*>(raw);
  out["options_interface"] = true;
  out["additional_browser_arguments"] =
      read_string(options, &wv::ICoreWebView2EnvironmentOptions::get_AdditionalBrowserArguments);
  out["language"] = read_string(options, &wv::ICoreWebView2EnvironmentOptions::get_Language);
  out["target_compatible_browser_version"] =
      read_string(options, &wv::ICoreWebView2EnvironmentOptions::get_TargetCompatibleBrowserVersion);
  BOOL single_sign_on = TRUE;
  options->get_AllowSingleSignOnUsingOSPrimaryAccount(&single_sign_on);
  out["allow_single_sign_on"] = single_sign_on != FALSE;
  options->Release();

  raw = nullptr;
  if (SUCCEEDED(unknown->QueryInterface(options6_iid, &raw)) && raw != nullptr) {
    auto* options6 = static_cast<wv::ICoreWebView2EnvironmentOptions6*>(raw);
    BOOL extensions = TRUE;
    options6->get_AreBrowserExtensionsEnabled(&extensions);
    out["browser_extensions"] = extensions != FALSE;
    options6->Release();
  } else {
    out["browser_extensions"] = "<no options6 interface>";
  }
  return out;
}

// Whether the working stand-in plays a runtime without `interface_name`.
bool lacks(const char* interface_name) {
  const std::string without = "," + environment_variable(L"QV_FAKE_RUNTIME_WITHOUT") + ",";
  return without.find("," + std::string(interface_name) + ",") != std::string::npos;
}

void record(const nlohmann::json& what) {
  const std::string path = environment_variable(L"QV_FAKE_RUNTIME_RECORD");
  if (path.empty()) return;
  std::ofstream(std::filesystem::path(qv::base::utf8_to_utf16_lossy(path))) << what.dump(2) << '\n';
}

wv::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* g_pending = nullptr;

// Environments asked for in this process, as the record counts them.
int g_record_calls = 0;

// A thread timer: its message is dispatched by whatever loop the program runs meanwhile.
void CALLBACK complete_later(HWND, UINT, UINT_PTR timer, DWORD) {
  ::KillTimer(nullptr, timer);
  if (auto* handler = std::exchange(g_pending, nullptr)) {
    handler->Invoke(creation_failure(), nullptr);
    handler->Release();
  }
}

wv::ICoreWebView2Environment* make_working_environment();
void run_later(std::function<void()> work);

// A creation the test asked to fail: with `result`, returned at once or (not `returned`) reported
// through the completion handler later.
struct PlannedFailure {
  HRESULT result = E_FAIL;
  bool returned = false;
  bool unanswered = false;  // no completion at all until the test answers it
};

// Creations left unanswered, each answered (as a success) when the test says so.
std::vector<std::function<void()>> g_unanswered;

// The failures still planned for the next environment and controller creations, in order.
std::vector<PlannedFailure> g_environment_failures;
std::vector<PlannedFailure> g_controller_failures;

std::optional<PlannedFailure> next_failure(std::vector<PlannedFailure>& planned) {
  if (planned.empty()) return std::nullopt;
  const PlannedFailure failure = planned.front();
  planned.erase(planned.begin());
  return failure;
}

// Every environment and controller creation asked of the working stand-in, as the test reads it.
struct Creations {
  int environments = 0;
  int controllers = 0;
  nlohmann::json environment_requests = nlohmann::json::array();  // {"user_data_folder", "options"} each
};
Creations g_creations;

template <class Handler, class Result>
HRESULT fail_or_continue(std::vector<PlannedFailure>& planned, Handler* handler,
                         const std::function<void()>& succeed) {
  const std::optional<PlannedFailure> failure = next_failure(planned);
  if (!failure) {
    succeed();
    return S_OK;
  }
  if (failure->returned) return failure->result;
  if (failure->unanswered) {
    handler->AddRef();  // held as the runtime holds it, until it answers
    g_unanswered.push_back([handler, succeed] {
      succeed();
      handler->Release();
    });
    return S_OK;
  }
  handler->AddRef();
  const HRESULT result = failure->result;
  run_later([handler, result] {
    handler->Invoke(result, static_cast<Result*>(nullptr));
    handler->Release();
  });
  return S_OK;
}

HRESULT start_creation(wv::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler,
                       const nlohmann::json& request) {
  if (handler == nullptr) return E_POINTER;
  if (environment_variable(L"QV_FAKE_RUNTIME_MODE") == "working") {
    ++g_creations.environments;
    g_creations.environment_requests.push_back(request);
    return fail_or_continue<wv::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
                            wv::ICoreWebView2Environment>(g_environment_failures, handler, [handler] {
      handler->AddRef();
      run_later([handler] {
        wv::ICoreWebView2Environment* environment = make_working_environment();
        handler->Invoke(S_OK, environment);
        environment->Release();
        handler->Release();
      });
    });
  }
  handler->AddRef();
  g_pending = handler;
  ::SetTimer(nullptr, 0, 50, &complete_later);
  return S_OK;
}


// ---- A working stand-in: objects that record what the program asks of them ------------------------

std::map<UINT_PTR, std::function<void()>>& later_work() {
  static std::map<UINT_PTR, std::function<void()>> work;
  return work;
}

void CALLBACK run_later_now(HWND, UINT, UINT_PTR timer, DWORD) {
  ::KillTimer(nullptr, timer);
  auto& work = later_work();
  const auto found = work.find(timer);
  if (found == work.end()) return;
  std::function<void()> job = std::move(found->second);
  work.erase(found);
  job();
}

// Completions come later, from the message loop, as the runtime's do.
void run_later(std::function<void()> work) {
  const UINT_PTR timer = ::SetTimer(nullptr, 0, 10, &run_later_now);
  later_work()[timer] = std::move(work);
}

using qv::framework::win32::com::Object;

template <class Interface>
void release(Interface*& pointer) {
  if (pointer != nullptr) std::exchange(pointer, nullptr)->Release();
}

// QueryInterface of an object implementing a chain of interfaces up to `Last`: it answers IUnknown and
// the chain's `First`, and `Last` only when `has_last` (a runtime without it answers the first only).
template <class First, class Last>
HRESULT query_chain(Last* self, REFIID iid, void** object, bool has_last) {
  if (object == nullptr) return E_POINTER;
  static constexpr GUID first = First::kIid;
  static constexpr GUID last = Last::kIid;
  if (IsEqualGUID(iid, first) || IsEqualGUID(iid, IID_IUnknown) || (has_last && IsEqualGUID(iid, last))) {
    *object = self;
    self->AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

LPWSTR co_string(const std::string& text) {
  const std::wstring wide = qv::base::utf8_to_utf16_lossy(text);
  auto* out = static_cast<LPWSTR>(::CoTaskMemAlloc((wide.size() + 1) * sizeof(wchar_t)));
  if (out != nullptr) ::memcpy(out, wide.c_str(), (wide.size() + 1) * sizeof(wchar_t));
  return out;
}

std::string utf8(LPCWSTR text) { return text == nullptr ? std::string() : qv::base::utf16_to_utf8_lossy(text); }

std::string read_all(IStream* stream) {
  std::string out;
  if (stream == nullptr) return out;
  LARGE_INTEGER start{};
  stream->Seek(start, STREAM_SEEK_SET, nullptr);
  char chunk[4096];
  for (;;) {
    ULONG read = 0;
    if (FAILED(stream->Read(chunk, sizeof chunk, &read)) || read == 0) break;
    out.append(chunk, read);
  }
  return out;
}

// What the program did to the web view, as the test reads it.
struct Record {
  nlohmann::json filters = nlohmann::json::array();
  nlohmann::json removed_filters = nlohmann::json::array();
  int reloads = 0;
  nlohmann::json scripts = nlohmann::json::array();
  nlohmann::json navigations = nlohmann::json::array();
  nlohmann::json posted_json = nlohmann::json::array();
  nlohmann::json executed = nlohmann::json::array();
  nlohmann::json settings = nlohmann::json::object();
  nlohmann::json bounds;
  nlohmann::json events = nlohmann::json::object();  // handler counts by event
  nlohmann::json allow_external_drop;                // null until the program sets it
  bool closed = false;
  // Navigations and new scripts after the first navigation: scripts must all be in before it.
  int scripts_when_navigated = -1;
  int scripts_completed = 0;  // document scripts whose completion the runtime has reported
  // What the view had when a page's request was given it as its new window; null until then.
  nlohmann::json given_as_new_window;
  // Loads the runtime itself started (a popup's first), each {"uri", "cancelled"}.
  nlohmann::json loads = nlohmann::json::array();
  int download_dialogs = 0;  // how often the program opened the runtime's download list
};

class FakeResponse final : public Object<wv::ICoreWebView2WebResourceResponse> {
 public:
  FakeResponse(IStream* content, int status, LPCWSTR reason, LPCWSTR headers)
      : body_(read_all(content)), status_(status), reason_(utf8(reason)), headers_(utf8(headers)) {}

  [[nodiscard]] nlohmann::json describe() const {
    return {{"status", status_}, {"reason", reason_}, {"headers", headers_}, {"body", body_}};
  }

  HRESULT STDMETHODCALLTYPE get_Content(IStream**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_Content(IStream*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Headers(wv::ICoreWebView2HttpResponseHeaders**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_StatusCode(int* status) override {
    *status = status_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_StatusCode(int) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_ReasonPhrase(LPWSTR* reason) override {
    *reason = co_string(reason_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_ReasonPhrase(LPCWSTR) override { return E_NOTIMPL; }

 private:
  std::string body_;
  int status_;
  std::string reason_;
  std::string headers_;
};

class FakeRequestHeaders final : public Object<wv::ICoreWebView2HttpRequestHeaders> {
 public:
  explicit FakeRequestHeaders(std::map<std::string, std::string> headers) : headers_(std::move(headers)) {}

  HRESULT STDMETHODCALLTYPE GetHeader(LPCWSTR name, LPWSTR* value) override {
    const auto found = find(name);
    if (found == headers_.end()) return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
    *value = co_string(found->second);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetHeaders(LPCWSTR, wv::ICoreWebView2HttpHeadersCollectionIterator**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Contains(LPCWSTR name, BOOL* value) override {
    *value = find(name) != headers_.end() ? TRUE : FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetHeader(LPCWSTR, LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE RemoveHeader(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIterator(wv::ICoreWebView2HttpHeadersCollectionIterator**) override { return E_NOTIMPL; }

 private:
  // Header names compare without regard to case.
  std::map<std::string, std::string>::const_iterator find(LPCWSTR name) const {
    const std::string wanted = utf8(name);
    for (auto it = headers_.begin(); it != headers_.end(); ++it) {
      if (::lstrcmpiA(it->first.c_str(), wanted.c_str()) == 0) return it;
    }
    return headers_.end();
  }
  std::map<std::string, std::string> headers_;
};

// A body that cannot be read, as from a request whose upload failed.
class UnreadableStream final : public Object<IStream> {
 public:
  HRESULT STDMETHODCALLTYPE Read(void*, ULONG, ULONG* read) override {
    if (read != nullptr) *read = 0;
    return STG_E_READFAULT;
  }
  HRESULT STDMETHODCALLTYPE Write(const void*, ULONG, ULONG*) override { return STG_E_ACCESSDENIED; }
  HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER*) override { return STG_E_READFAULT; }
  HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override {
    return STG_E_READFAULT;
  }
  HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Revert() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Stat(STATSTG*, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Clone(IStream**) override { return E_NOTIMPL; }
};

// Which part of a raised request cannot be read ("request", "uri", "content", "body"; "" for none).
struct Unreadable {
  std::string part;
  [[nodiscard]] bool is(const char* which) const { return part == which; }
};

class FakeRequest final : public Object<wv::ICoreWebView2WebResourceRequest> {
 public:
  FakeRequest(std::string uri, std::string method, std::map<std::string, std::string> headers, const std::string& body,
              bool has_body, Unreadable unreadable)
      : uri_(std::move(uri)),
        method_(std::move(method)),
        headers_(new FakeRequestHeaders(std::move(headers))),
        unreadable_(std::move(unreadable)) {
    if (unreadable_.is("body")) {
      content_ = new UnreadableStream;
    } else if (has_body) {
      content_ = ::SHCreateMemStream(reinterpret_cast<const BYTE*>(body.data()), static_cast<UINT>(body.size()));
    }
  }
  ~FakeRequest() override {
    release(headers_);
    release(content_);
  }

  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
    if (unreadable_.is("uri")) return E_OUTOFMEMORY;
    *uri = co_string(uri_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Uri(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* method) override {
    *method = co_string(method_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Method(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Content(IStream** content) override {
    if (unreadable_.is("content")) return E_OUTOFMEMORY;
    // Like the runtime: no stream for a request without a body.
    *content = content_;
    if (content_ != nullptr) content_->AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Content(IStream*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Headers(wv::ICoreWebView2HttpRequestHeaders** headers) override {
    *headers = headers_;
    headers_->AddRef();
    return S_OK;
  }

 private:
  std::string uri_;
  std::string method_;
  FakeRequestHeaders* headers_;
  Unreadable unreadable_;
  IStream* content_ = nullptr;
};

// One raised resource request and what became of it.
struct Exchange {
  bool handler_returned = false;
  int deferrals = 0;
  bool completed = false;
  int completions = 0;
  FakeResponse* response = nullptr;  // the response in place when the request completed
};

std::map<int, Exchange>& exchanges() {
  static std::map<int, Exchange> all;
  return all;
}

class FakeResourceArgs;

class FakeDeferral final : public Object<wv::ICoreWebView2Deferral> {
 public:
  explicit FakeDeferral(std::function<void()> on_complete) : on_complete_(std::move(on_complete)) {}
  HRESULT STDMETHODCALLTYPE Complete() override {
    if (on_complete_) std::exchange(on_complete_, {})();
    return S_OK;
  }

 private:
  std::function<void()> on_complete_;
};

// A deferral of event arguments that keeps them alive until it completes; `completed` runs then.
template <class Args>
wv::ICoreWebView2Deferral* deferral_of(Args* args, std::function<void()> completed) {
  args->AddRef();
  return new FakeDeferral([args, completed = std::move(completed)] {
    completed();
    args->Release();
  });
}

class FakeResourceArgs final : public Object<wv::ICoreWebView2WebResourceRequestedEventArgs> {
 public:
  FakeResourceArgs(int id, FakeRequest* request, wv::COREWEBVIEW2_WEB_RESOURCE_CONTEXT context, bool unreadable)
      : id_(id), request_(request), context_(context), unreadable_(unreadable) {}
  ~FakeResourceArgs() override {
    release(request_);
    release(response_);
  }

  // The runtime sends the request on once the handler has returned and every deferral completed.
  void settle_if_done() {
    Exchange& exchange = exchanges()[id_];
    if (!exchange.handler_returned || pending_deferrals_ > 0) return;
    exchange.completed = true;
    ++exchange.completions;
    if (exchange.response == nullptr && response_ != nullptr) {
      exchange.response = response_;
      response_->AddRef();
    }
  }
  void handler_returned() {
    exchanges()[id_].handler_returned = true;
    settle_if_done();
  }

  HRESULT STDMETHODCALLTYPE get_Request(wv::ICoreWebView2WebResourceRequest** request) override {
    if (unreadable_) return E_OUTOFMEMORY;
    *request = request_;
    request_->AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Response(wv::ICoreWebView2WebResourceResponse** response) override {
    *response = response_;
    if (response_ != nullptr) response_->AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Response(wv::ICoreWebView2WebResourceResponse* response) override {
    auto* ours = static_cast<FakeResponse*>(response);  // only the fake environment makes responses here
    if (ours != nullptr) ours->AddRef();
    release(response_);
    response_ = ours;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDeferral(wv::ICoreWebView2Deferral** deferral) override {
    ++pending_deferrals_;
    ++exchanges()[id_].deferrals;
    *deferral = deferral_of(this, [this] {
      --pending_deferrals_;
      settle_if_done();
    });
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_ResourceContext(wv::COREWEBVIEW2_WEB_RESOURCE_CONTEXT* context) override {
    *context = context_;
    return S_OK;
  }

 private:
  int id_;
  FakeRequest* request_;
  wv::COREWEBVIEW2_WEB_RESOURCE_CONTEXT context_;
  bool unreadable_;
  FakeResponse* response_ = nullptr;
  int pending_deferrals_ = 0;
};

class FakeMessageArgs final : public Object<wv::ICoreWebView2WebMessageReceivedEventArgs> {
 public:
  FakeMessageArgs(std::string source, std::string json) : source_(std::move(source)), json_(std::move(json)) {}
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* value) override {
    *value = co_string(source_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* value) override {
    *value = co_string(json_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* value) override {
    *value = nullptr;
    return E_INVALIDARG;
  }

 private:
  std::string source_;
  std::string json_;
};

// A process failure as a current runtime reports it, or (without a reason) as an older one that has
// only the first arguments interface.
class FakeProcessFailedArgs final : public Object<wv::ICoreWebView2ProcessFailedEventArgs2> {
 public:
  FakeProcessFailedArgs(int kind, int reason) : kind_(kind), reason_(reason) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    return query_chain<wv::ICoreWebView2ProcessFailedEventArgs>(
        static_cast<wv::ICoreWebView2ProcessFailedEventArgs2*>(this), iid, object, reason_ >= 0);
  }
  HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(wv::COREWEBVIEW2_PROCESS_FAILED_KIND* kind) override {
    *kind = static_cast<wv::COREWEBVIEW2_PROCESS_FAILED_KIND>(kind_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Reason(wv::COREWEBVIEW2_PROCESS_FAILED_REASON* reason) override {
    *reason = static_cast<wv::COREWEBVIEW2_PROCESS_FAILED_REASON>(reason_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_ExitCode(int*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_ProcessDescription(LPWSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_FrameInfosForFailedProcess(wv::ICoreWebView2FrameInfoCollection**) override {
    return E_NOTIMPL;
  }

 private:
  ~FakeProcessFailedArgs() override = default;
  int kind_;
  int reason_;
};

// The end of an environment's browser process, as the runtime reports it.
class FakeBrowserExitArgs final : public Object<wv::ICoreWebView2BrowserProcessExitedEventArgs> {
 public:
  explicit FakeBrowserExitArgs(wv::COREWEBVIEW2_BROWSER_PROCESS_EXIT_KIND kind) : kind_(kind) {}
  HRESULT STDMETHODCALLTYPE get_BrowserProcessExitKind(wv::COREWEBVIEW2_BROWSER_PROCESS_EXIT_KIND* kind) override {
    *kind = kind_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_BrowserProcessId(UINT32* id) override {
    *id = 4242;
    return S_OK;
  }

 private:
  wv::COREWEBVIEW2_BROWSER_PROCESS_EXIT_KIND kind_;
};

// Every settings interface up to the ninth, as a current runtime has them; a runtime without
// ICoreWebView2Settings<N> lacks that one and every later one too.
class FakeSettings final : public Object<wv::ICoreWebView2Settings9> {
 public:
  explicit FakeSettings(Record& record) : record_(record) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    static constexpr GUID kChain[] = {
        wv::ICoreWebView2Settings::kIid,  wv::ICoreWebView2Settings2::kIid, wv::ICoreWebView2Settings3::kIid,
        wv::ICoreWebView2Settings4::kIid, wv::ICoreWebView2Settings5::kIid, wv::ICoreWebView2Settings6::kIid,
        wv::ICoreWebView2Settings7::kIid, wv::ICoreWebView2Settings8::kIid, wv::ICoreWebView2Settings9::kIid};
    bool known = IsEqualGUID(iid, IID_IUnknown);
    for (int number = 1; number <= 9 && !known; ++number) {
      if (number > 1 && lacks(("ICoreWebView2Settings" + std::to_string(number)).c_str())) break;
      known = IsEqualGUID(iid, kChain[number - 1]);
    }
    if (!known) {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    *object = static_cast<wv::ICoreWebView2Settings9*>(this);
    AddRef();
    return S_OK;
  }

#define QV_FAKE_SETTING(name)                                                        \
  HRESULT STDMETHODCALLTYPE get_##name(BOOL*) override { return E_NOTIMPL; }         \
  HRESULT STDMETHODCALLTYPE put_##name(BOOL value) override {                        \
    record_.settings[#name] = value != FALSE;                                        \
    return S_OK;                                                                     \
  }
  QV_FAKE_SETTING(IsScriptEnabled)
  QV_FAKE_SETTING(IsWebMessageEnabled)
  QV_FAKE_SETTING(AreDefaultScriptDialogsEnabled)
  QV_FAKE_SETTING(IsStatusBarEnabled)
  QV_FAKE_SETTING(AreDevToolsEnabled)
  QV_FAKE_SETTING(AreDefaultContextMenusEnabled)
  QV_FAKE_SETTING(AreHostObjectsAllowed)
  QV_FAKE_SETTING(IsZoomControlEnabled)
  QV_FAKE_SETTING(IsBuiltInErrorPageEnabled)
  QV_FAKE_SETTING(AreBrowserAcceleratorKeysEnabled)
  QV_FAKE_SETTING(IsPasswordAutosaveEnabled)
  QV_FAKE_SETTING(IsGeneralAutofillEnabled)
  QV_FAKE_SETTING(IsPinchZoomEnabled)
  QV_FAKE_SETTING(IsSwipeNavigationEnabled)
  QV_FAKE_SETTING(IsReputationCheckingRequired)
  QV_FAKE_SETTING(IsNonClientRegionSupportEnabled)
#undef QV_FAKE_SETTING
  HRESULT STDMETHODCALLTYPE get_UserAgent(LPWSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_UserAgent(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_HiddenPdfToolbarItems(wv::COREWEBVIEW2_PDF_TOOLBAR_ITEMS*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE put_HiddenPdfToolbarItems(wv::COREWEBVIEW2_PDF_TOOLBAR_ITEMS) override {
    return E_NOTIMPL;
  }

 private:
  Record& record_;
};

#define QV_FAKE_ABSENT(name, params) \
  HRESULT STDMETHODCALLTYPE name params override { return E_NOTIMPL; }

// A getter that answers `value`.
#define QV_FAKE_GETTER(name, type, value)                       \
  HRESULT STDMETHODCALLTYPE name(type* out) override {          \
    *out = (value);                                             \
    return S_OK;                                                \
  }

// Event arguments that report the address they are about, as given.
template <class Interface>
class AddressedArgs : public Object<Interface> {
 public:
  explicit AddressedArgs(std::string uri) : uri_(std::move(uri)) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
    *uri = co_string(uri_);
    return S_OK;
  }

 private:
  std::string uri_;
};

// A pending top-level navigation, and whether the handler cancelled it. As the runtime reports them: a
// navigation the learner's action started or the page's script alone, and a redirect hop, which comes
// with its load's number again.
class FakeNavigationArgs final : public AddressedArgs<wv::ICoreWebView2NavigationStartingEventArgs> {
 public:
  FakeNavigationArgs(std::string uri, UINT64 id, bool user_initiated = true, bool redirected = false)
      : AddressedArgs(std::move(uri)), id_(id), user_initiated_(user_initiated), redirected_(redirected) {}
  QV_FAKE_GETTER(get_IsUserInitiated, BOOL, user_initiated_ ? TRUE : FALSE)
  QV_FAKE_GETTER(get_IsRedirected, BOOL, redirected_ ? TRUE : FALSE)
  QV_FAKE_ABSENT(get_RequestHeaders, (wv::ICoreWebView2HttpRequestHeaders**))
  HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* cancel) override {
    *cancel = cancel_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) override {
    cancel_ = cancel;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* id) override {
    *id = id_;
    return S_OK;
  }
  [[nodiscard]] bool cancelled() const { return cancel_ != FALSE; }

 private:
  UINT64 id_;
  bool user_initiated_;
  bool redirected_;
  BOOL cancel_ = FALSE;
};

// A finished top-level load as a current runtime reports it, or (a negative HTTP status) as an older
// one that has only the first arguments interface.
class FakeNavigationCompletedArgs final : public Object<wv::ICoreWebView2NavigationCompletedEventArgs2> {
 public:
  FakeNavigationCompletedArgs(UINT64 id, bool success, int status, int http_status)
      : id_(id), success_(success), status_(status), http_status_(http_status) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    return query_chain<wv::ICoreWebView2NavigationCompletedEventArgs>(
        static_cast<wv::ICoreWebView2NavigationCompletedEventArgs2*>(this), iid, object, http_status_ >= 0);
  }
  HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* success) override {
    *success = success_ ? TRUE : FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_WebErrorStatus(wv::COREWEBVIEW2_WEB_ERROR_STATUS* status) override {
    *status = static_cast<wv::COREWEBVIEW2_WEB_ERROR_STATUS>(status_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* id) override {
    *id = id_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_HttpStatusCode(int* value) override {
    *value = http_status_;
    return S_OK;
  }

 private:
  UINT64 id_;
  bool success_;
  int status_;
  int http_status_;
};

// A certificate the runtime could not verify, and the action the handler left.
class FakeCertificateErrorArgs final : public Object<wv::ICoreWebView2ServerCertificateErrorDetectedEventArgs> {
 public:
  FakeCertificateErrorArgs(std::string uri, int status) : uri_(std::move(uri)), status_(status) {}
  HRESULT STDMETHODCALLTYPE get_ErrorStatus(wv::COREWEBVIEW2_WEB_ERROR_STATUS* status) override {
    *status = static_cast<wv::COREWEBVIEW2_WEB_ERROR_STATUS>(status_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_RequestUri(LPWSTR* uri) override {
    *uri = co_string(uri_);
    return S_OK;
  }
  QV_FAKE_ABSENT(get_ServerCertificate, (wv::ICoreWebView2Certificate**))
  HRESULT STDMETHODCALLTYPE get_Action(wv::COREWEBVIEW2_SERVER_CERTIFICATE_ERROR_ACTION* action) override {
    *action = action_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Action(wv::COREWEBVIEW2_SERVER_CERTIFICATE_ERROR_ACTION action) override {
    action_ = action;
    ++puts_;
    return S_OK;
  }
  QV_FAKE_ABSENT(GetDeferral, (wv::ICoreWebView2Deferral**))
  [[nodiscard]] nlohmann::json outcome() const { return {{"action", static_cast<int>(action_)}, {"puts", puts_}}; }

 private:
  std::string uri_;
  int status_;
  wv::COREWEBVIEW2_SERVER_CERTIFICATE_ERROR_ACTION action_ = wv::COREWEBVIEW2_SERVER_CERTIFICATE_ERROR_ACTION_DEFAULT;
  int puts_ = 0;
};

// A new document of the load numbered `id` starts loading.
class FakeContentLoadingArgs final : public Object<wv::ICoreWebView2ContentLoadingEventArgs> {
 public:
  explicit FakeContentLoadingArgs(UINT64 id) : id_(id) {}
  HRESULT STDMETHODCALLTYPE get_IsErrorPage(BOOL* value) override {
    *value = FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* id) override {
    *id = id_;
    return S_OK;
  }

 private:
  UINT64 id_;
};

// The features a page gave window.open: only its size, when it named one.
class FakeWindowFeatures final : public Object<wv::ICoreWebView2WindowFeatures> {
 public:
  FakeWindowFeatures(UINT32 width, UINT32 height) : width_(width), height_(height) {}
  QV_FAKE_GETTER(get_HasPosition, BOOL, FALSE)
  QV_FAKE_GETTER(get_HasSize, BOOL, width_ > 0 ? TRUE : FALSE)
  QV_FAKE_GETTER(get_Left, UINT32, 0)
  QV_FAKE_GETTER(get_Top, UINT32, 0)
  QV_FAKE_GETTER(get_Height, UINT32, height_)
  QV_FAKE_GETTER(get_Width, UINT32, width_)
  QV_FAKE_ABSENT(get_ShouldDisplayMenuBar, (BOOL*))
  QV_FAKE_ABSENT(get_ShouldDisplayStatus, (BOOL*))
  QV_FAKE_ABSENT(get_ShouldDisplayToolbar, (BOOL*))
  QV_FAKE_ABSENT(get_ShouldDisplayScrollBars, (BOOL*))

 private:
  UINT32 width_;
  UINT32 height_;
};

// A download the runtime began, of which the program may read the address.
class FakeDownloadOperation final : public Object<wv::ICoreWebView2DownloadOperation> {
 public:
  explicit FakeDownloadOperation(std::string uri) : uri_(std::move(uri)) {}
  QV_FAKE_ABSENT(add_BytesReceivedChanged, (wv::ICoreWebView2BytesReceivedChangedEventHandler*, EventRegistrationToken*))
  QV_FAKE_ABSENT(remove_BytesReceivedChanged, (EventRegistrationToken))
  QV_FAKE_ABSENT(add_EstimatedEndTimeChanged,
                 (wv::ICoreWebView2EstimatedEndTimeChangedEventHandler*, EventRegistrationToken*))
  QV_FAKE_ABSENT(remove_EstimatedEndTimeChanged, (EventRegistrationToken))
  QV_FAKE_ABSENT(add_StateChanged, (wv::ICoreWebView2StateChangedEventHandler*, EventRegistrationToken*))
  QV_FAKE_ABSENT(remove_StateChanged, (EventRegistrationToken))
  QV_FAKE_GETTER(get_Uri, LPWSTR, co_string(uri_))
  QV_FAKE_ABSENT(get_ContentDisposition, (LPWSTR*))
  QV_FAKE_ABSENT(get_MimeType, (LPWSTR*))
  QV_FAKE_ABSENT(get_TotalBytesToReceive, (INT64*))
  QV_FAKE_ABSENT(get_BytesReceived, (INT64*))
  QV_FAKE_ABSENT(get_EstimatedEndTime, (LPWSTR*))
  QV_FAKE_ABSENT(get_ResultFilePath, (LPWSTR*))
  QV_FAKE_GETTER(get_State, wv::COREWEBVIEW2_DOWNLOAD_STATE, wv::COREWEBVIEW2_DOWNLOAD_STATE_IN_PROGRESS)
  QV_FAKE_ABSENT(get_InterruptReason, (wv::COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON*))
  QV_FAKE_ABSENT(Cancel, ())
  QV_FAKE_ABSENT(Pause, ())
  QV_FAKE_ABSENT(Resume, ())
  QV_FAKE_ABSENT(get_CanResume, (BOOL*))

 private:
  std::string uri_;
};

// A page's request for a permission, asked as it loads or after the learner's click; the state the
// handler left is the runtime's answer (the default: the runtime asks the user), kept in the profile
// unless the handler said otherwise.
class FakePermissionArgs final : public AddressedArgs<wv::ICoreWebView2PermissionRequestedEventArgs3> {
 public:
  FakePermissionArgs(std::string uri, wv::COREWEBVIEW2_PERMISSION_KIND kind, bool user_initiated)
      : AddressedArgs(std::move(uri)), kind_(kind), user_initiated_(user_initiated) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    static constexpr GUID kChain[] = {wv::ICoreWebView2PermissionRequestedEventArgs::kIid,
                                      wv::ICoreWebView2PermissionRequestedEventArgs2::kIid,
                                      wv::ICoreWebView2PermissionRequestedEventArgs3::kIid};
    bool known = IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, kChain[0]) || IsEqualGUID(iid, kChain[1]);
    known = known || (IsEqualGUID(iid, kChain[2]) && !lacks("ICoreWebView2PermissionRequestedEventArgs3"));
    if (!known) {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    *object = static_cast<wv::ICoreWebView2PermissionRequestedEventArgs3*>(this);
    AddRef();
    return S_OK;
  }
  QV_FAKE_GETTER(get_Handled, BOOL, FALSE)
  QV_FAKE_ABSENT(put_Handled, (BOOL))
  QV_FAKE_GETTER(get_SavesInProfile, BOOL, saves_)
  HRESULT STDMETHODCALLTYPE put_SavesInProfile(BOOL saves) override {
    saves_ = saves;
    return S_OK;
  }
  [[nodiscard]] bool saves_in_profile() const { return saves_ != FALSE; }
  QV_FAKE_GETTER(get_PermissionKind, wv::COREWEBVIEW2_PERMISSION_KIND, kind_)
  QV_FAKE_GETTER(get_IsUserInitiated, BOOL, user_initiated_ ? TRUE : FALSE)
  QV_FAKE_GETTER(get_State, wv::COREWEBVIEW2_PERMISSION_STATE, state_)
  HRESULT STDMETHODCALLTYPE put_State(wv::COREWEBVIEW2_PERMISSION_STATE state) override {
    state_ = state;
    return S_OK;
  }
  QV_FAKE_ABSENT(GetDeferral, (wv::ICoreWebView2Deferral**))

 private:
  wv::COREWEBVIEW2_PERMISSION_KIND kind_;
  bool user_initiated_;
  wv::COREWEBVIEW2_PERMISSION_STATE state_ = wv::COREWEBVIEW2_PERMISSION_STATE_DEFAULT;
  BOOL saves_ = TRUE;
};

// A download about to begin, and what the handler left of its choices.
class FakeDownloadStartingArgs final : public Object<wv::ICoreWebView2DownloadStartingEventArgs> {
 public:
  explicit FakeDownloadStartingArgs(std::string uri) : operation_(new FakeDownloadOperation(std::move(uri))) {}
  ~FakeDownloadStartingArgs() override { release(operation_); }
  HRESULT STDMETHODCALLTYPE get_DownloadOperation(wv::ICoreWebView2DownloadOperation** operation) override {
    *operation = operation_;
    operation_->AddRef();
    return S_OK;
  }
  QV_FAKE_GETTER(get_Cancel, BOOL, cancel_)
  HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) override {
    cancel_ = cancel;
    ++changes_;
    return S_OK;
  }
  QV_FAKE_ABSENT(get_ResultFilePath, (LPWSTR*))
  HRESULT STDMETHODCALLTYPE put_ResultFilePath(LPCWSTR) override {
    ++changes_;
    return S_OK;
  }
  QV_FAKE_GETTER(get_Handled, BOOL, handled_)
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override {
    handled_ = handled;
    ++changes_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDeferral(wv::ICoreWebView2Deferral** deferral) override {
    ++changes_;
    *deferral = deferral_of(this, [] {});
    return S_OK;
  }
  [[nodiscard]] nlohmann::json outcome() const {
    return {{"cancel", cancel_ != FALSE}, {"handled", handled_ != FALSE}, {"changes", changes_}};
  }

 private:
  FakeDownloadOperation* operation_;
  BOOL cancel_ = FALSE;
  BOOL handled_ = FALSE;
  int changes_ = 0;  // anything the handler set or took
};

class FakeWebView;
class FakeEnvironment;

// What became of one raised new-window request.
struct NewWindowRequest {
  bool settled = false;         // the handler returned and every deferral it took completed
  int deferrals = 0;
  bool handled = false;         // as left when it settled
  FakeWebView* new_window = nullptr;  // the web view it was given, if any (a reference is held)
  std::string rule_broken;      // what the program did that the runtime refuses, if anything
};

std::map<int, NewWindowRequest>& new_window_requests() {
  static std::map<int, NewWindowRequest> all;
  return all;
}

// A page's request for a new window. As the runtime does: the request settles once the handler has
// returned and every deferral it took has completed; then a web view given as the new window starts
// its first load of the requested address, and a request neither given one nor handled would open the
// runtime's own window.
class FakeNewWindowArgs final : public AddressedArgs<wv::ICoreWebView2NewWindowRequestedEventArgs> {
 public:
  FakeNewWindowArgs(int id, std::string uri, FakeWebView* opener, UINT32 width, UINT32 height, bool user_initiated)
      : AddressedArgs(uri),
        id_(id),
        uri_(std::move(uri)),
        opener_(opener),
        width_(width),
        height_(height),
        user_initiated_(user_initiated) {}

  HRESULT STDMETHODCALLTYPE put_NewWindow(wv::ICoreWebView2* view) override;
  QV_FAKE_ABSENT(get_NewWindow, (wv::ICoreWebView2**))
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override {
    handled_ = handled;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) override {
    *handled = handled_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* value) override {
    *value = user_initiated_ ? TRUE : FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDeferral(wv::ICoreWebView2Deferral** deferral) override {
    if (settled_) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    ++pending_deferrals_;
    ++new_window_requests()[id_].deferrals;
    *deferral = deferral_of(this, [this] {
      --pending_deferrals_;
      settle_if_done();
    });
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_WindowFeatures(wv::ICoreWebView2WindowFeatures** features) override {
    *features = new FakeWindowFeatures(width_, height_);
    return S_OK;
  }
  [[nodiscard]] bool handled() const { return handled_ != FALSE; }
  void handler_returned() {
    handler_returned_ = true;
    settle_if_done();
  }

 private:
  void settle_if_done();

  int id_;
  std::string uri_;
  FakeWebView* opener_;
  UINT32 width_;
  UINT32 height_;
  bool user_initiated_;
  BOOL handled_ = FALSE;
  bool handler_returned_ = false;
  int pending_deferrals_ = 0;
  bool settled_ = false;
};

// A request filter the program registered; `kinds` null: one of the first kind, which catches only the
// requests of the page's own documents.
struct ActiveFilter {
  std::string uri;
  int context;
  std::optional<unsigned> kinds;
};

// Every interface of the chain up to the twenty-second, whose request filters name where requests come
// from; a runtime without one of them answers only those before it.
class FakeWebView final : public Object<wv::ICoreWebView2_22> {
 public:
  ~FakeWebView() override {
    release(resource_handler_);
    release(message_handler_);
    release(failed_handler_);
    for (auto*& handler : navigation_handlers_) release(handler);
    for (auto*& handler : completed_handlers_) release(handler);
    release(certificate_handler_);
    release(new_window_handler_);
    for (auto*& handler : content_loading_handlers_) release(handler);
    release(close_handler_);
    for (auto& [token, handler] : download_handlers_) release(handler);
    release(fullscreen_handler_);
    release(permission_handler_);
  }

  // Every interface of the chain; a runtime without ICoreWebView2_<N> lacks that one and every later one.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    static constexpr GUID kChain[] = {
        wv::ICoreWebView2::kIid,    wv::ICoreWebView2_2::kIid,  wv::ICoreWebView2_3::kIid,  wv::ICoreWebView2_4::kIid,
        wv::ICoreWebView2_5::kIid,  wv::ICoreWebView2_6::kIid,  wv::ICoreWebView2_7::kIid,  wv::ICoreWebView2_8::kIid,
        wv::ICoreWebView2_9::kIid,  wv::ICoreWebView2_10::kIid, wv::ICoreWebView2_11::kIid, wv::ICoreWebView2_12::kIid,
        wv::ICoreWebView2_13::kIid, wv::ICoreWebView2_14::kIid, wv::ICoreWebView2_15::kIid, wv::ICoreWebView2_16::kIid,
        wv::ICoreWebView2_17::kIid, wv::ICoreWebView2_18::kIid, wv::ICoreWebView2_19::kIid, wv::ICoreWebView2_20::kIid,
        wv::ICoreWebView2_21::kIid, wv::ICoreWebView2_22::kIid};
    bool known = IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, kChain[0]);
    for (std::size_t number = 2; number <= std::size(kChain) && !known; ++number) {
      if (lacks(("ICoreWebView2_" + std::to_string(number)).c_str())) break;
      known = IsEqualGUID(iid, kChain[number - 1]);
    }
    if (!known) {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    *object = static_cast<wv::ICoreWebView2_22*>(this);
    AddRef();
    return S_OK;
  }

  Record record;
  wv::ICoreWebView2WebResourceRequestedEventHandler* resource_handler_ = nullptr;
  wv::ICoreWebView2WebMessageReceivedEventHandler* message_handler_ = nullptr;
  wv::ICoreWebView2ProcessFailedEventHandler* failed_handler_ = nullptr;
  // Several parts of the program follow loads: every handler registered hears each event.
  std::vector<wv::ICoreWebView2NavigationStartingEventHandler*> navigation_handlers_;
  std::vector<wv::ICoreWebView2NavigationCompletedEventHandler*> completed_handlers_;
  wv::ICoreWebView2ServerCertificateErrorDetectedEventHandler* certificate_handler_ = nullptr;
  wv::ICoreWebView2NewWindowRequestedEventHandler* new_window_handler_ = nullptr;
  std::vector<wv::ICoreWebView2ContentLoadingEventHandler*> content_loading_handlers_;
  wv::ICoreWebView2WindowCloseRequestedEventHandler* close_handler_ = nullptr;
  // By registration token: the window's failure watch and a popup's own both listen.
  std::vector<std::pair<INT64, wv::ICoreWebView2DownloadStartingEventHandler*>> download_handlers_;
  wv::ICoreWebView2ContainsFullScreenElementChangedEventHandler* fullscreen_handler_ = nullptr;
  wv::ICoreWebView2PermissionRequestedEventHandler* permission_handler_ = nullptr;
  std::string source;
  bool fullscreen = false;  // the page shows an element fullscreen
  FakeEnvironment* environment = nullptr;  // the environment that made it
  UINT32 frame_id = 0;                     // its main frame's, as the process list names it

  // The runtime's own first load of a web view given to a page as its new window (started with the
  // request's word on the learner's action): NavigationStarting, and when a handler cancels it, the
  // load's completion as cancelled.
  void start_first_load(const std::string& uri, bool user_initiated) {
    static UINT64 next_id = 500000;
    const UINT64 id = ++next_id;
    auto* args = new FakeNavigationArgs(uri, id, user_initiated);
    const std::vector<wv::ICoreWebView2NavigationStartingEventHandler*> handlers = navigation_handlers_;
    for (auto* handler : handlers) handler->Invoke(this, args);
    const bool cancelled = args->cancelled();
    args->Release();
    record.loads.push_back({{"uri", uri}, {"cancelled", cancelled}});
    if (!cancelled) {
      source = uri;
      return;
    }
    auto* completed =
        new FakeNavigationCompletedArgs(id, false, wv::COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED, 0);
    const std::vector<wv::ICoreWebView2NavigationCompletedEventHandler*> finished = completed_handlers_;
    for (auto* handler : finished) handler->Invoke(this, completed);
    completed->Release();
  }

  HRESULT STDMETHODCALLTYPE get_Settings(wv::ICoreWebView2Settings** settings) override {
    *settings = new FakeSettings(record);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) override {
    *uri = co_string(source);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override {
    if (record.navigations.empty()) record.scripts_when_navigated = static_cast<int>(record.scripts.size());
    source = utf8(uri);
    record.navigations.push_back(source);
    return S_OK;
  }
  QV_FAKE_ABSENT(NavigateToString, (LPCWSTR))
  HRESULT STDMETHODCALLTYPE add_NavigationStarting(wv::ICoreWebView2NavigationStartingEventHandler* handler,
                                                   EventRegistrationToken*) override {
    return add_handler(handler, navigation_handlers_, "NavigationStarting");
  }
  QV_FAKE_ABSENT(remove_NavigationStarting, (EventRegistrationToken))
  HRESULT STDMETHODCALLTYPE add_ContentLoading(wv::ICoreWebView2ContentLoadingEventHandler* handler,
                                               EventRegistrationToken*) override {
    return add_handler(handler, content_loading_handlers_, "ContentLoading");
  }
  QV_FAKE_ABSENT(remove_ContentLoading, (EventRegistrationToken))
  QV_FAKE_ABSENT(add_SourceChanged, (wv::ICoreWebView2SourceChangedEventHandler*, EventRegistrationToken*))
  QV_FAKE_ABSENT(remove_SourceChanged, (EventRegistrationToken))
  QV_FAKE_ABSENT(add_HistoryChanged, (wv::ICoreWebView2HistoryChangedEventHandler*, EventRegistrationToken*))
  QV_FAKE_ABSENT(remove_HistoryChanged, (EventRegistrationToken))
  HRESULT STDMETHODCALLTYPE add_NavigationCompleted(wv::ICoreWebView2NavigationCompletedEventHandler* handler,
                                                    EventRegistrationToken*) override {
    return add_handler(handler, completed_handlers_, "NavigationCompleted");
  }
  QV_FAKE_ABSENT(remove_NavigationCompleted, (EventRegistrationToken))
  QV_FAKE_ABSENT(add_FrameNavigationStarting,
                 (wv::ICoreWebView2NavigationStartingEventHandler*, EventRegistrationToken*))
  QV_FAKE_ABSENT(remove_FrameNavigationStarting, (EventRegistrationToken))
  QV_FAKE_ABSENT(add_FrameNavigationCompleted,
                 (wv::ICoreWebView2NavigationCompletedEventHandler*, EventRegistrationToken*))
  QV_FAKE_ABSENT(remove_FrameNavigationCompleted, (EventRegistrationToken))
  QV_FAKE_ABSENT(add_ScriptDialogOpening, (wv::ICoreWebView2ScriptDialogOpeningEventHandler*, EventRegistrationToken*))
  QV_FAKE_ABSENT(remove_ScriptDialogOpening, (EventRegistrationToken))
  HRESULT STDMETHODCALLTYPE add_PermissionRequested(wv::ICoreWebView2PermissionRequestedEventHandler* handler,
                                                    EventRegistrationToken*) override {
    return hold_handler(handler, permission_handler_, "PermissionRequested");
  }
  HRESULT STDMETHODCALLTYPE remove_PermissionRequested(EventRegistrationToken) override {
    release(permission_handler_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE add_ProcessFailed(wv::ICoreWebView2ProcessFailedEventHandler* handler,
                                              EventRegistrationToken*) override {
    return hold_handler(handler, failed_handler_, "ProcessFailed");
  }
  QV_FAKE_ABSENT(remove_ProcessFailed, (EventRegistrationToken))
  HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
      LPCWSTR script, wv::ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) override {
    record.scripts.push_back(utf8(script));
    if (handler != nullptr) {
      handler->AddRef();
      const std::wstring id = std::to_wstring(record.scripts.size());
      AddRef();
      run_later([this, handler, id] {
        ++record.scripts_completed;
        handler->Invoke(S_OK, id.c_str());
        handler->Release();
        Release();
      });
    }
    return S_OK;
  }
  QV_FAKE_ABSENT(RemoveScriptToExecuteOnDocumentCreated, (LPCWSTR))
  HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR script, wv::ICoreWebView2ExecuteScriptCompletedHandler*) override {
    record.executed.push_back(utf8(script));
    return S_OK;
  }
  QV_FAKE_ABSENT(CapturePreview,
                 (wv::COREWEBVIEW2_CAPTURE_PREVIEW_IMAGE_FORMAT, IStream*, wv::ICoreWebView2CapturePreviewCompletedHandler*))
  HRESULT STDMETHODCALLTYPE Reload() override {
    ++record.reloads;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR json) override {
    record.posted_json.push_back(utf8(json));
    return S_OK;
  }
  QV_FAKE_ABSENT(PostWebMessageAsString, (LPCWSTR))
  HRESULT STDMETHODCALLTYPE add_WebMessageReceived(wv::ICoreWebView2WebMessageReceivedEventHandler* handler,
                                                   EventRegistrationToken*) override {
    return hold_handler(handler, message_handler_, "WebMessageReceived");
  }
  QV_FAKE_ABSENT(remove_WebMessageReceived, (EventRegistrationToken))
  QV_FAKE_ABSENT(CallDevToolsProtocolMethod,
                 (LPCWSTR, LPCWSTR, wv::ICoreWebView2CallDevToolsProtocolMethodCompletedHandler*))
  QV_FAKE_ABSENT(get_BrowserProcessId, (UINT32*))
  QV_FAKE_ABSENT(get_CanGoBack, (BOOL*))
  QV_FAKE_ABSENT(get_CanGoForward, (BOOL*))
  QV_FAKE_ABSENT(GoBack, ())
  QV_FAKE_ABSENT(GoForward, ())
  QV_FAKE_ABSENT(GetDevToolsProtocolEventReceiver, (LPCWSTR, wv::ICoreWebView2DevToolsProtocolEventReceiver**))
  QV_FAKE_ABSENT(Stop, ())
  HRESULT STDMETHODCALLTYPE add_NewWindowRequested(wv::ICoreWebView2NewWindowRequestedEventHandler* handler,
                                                   EventRegistrationToken*) override {
    return hold_handler(handler, new_window_handler_, "NewWindowRequested");
  }
  QV_FAKE_ABSENT(remove_NewWindowRequested, (EventRegistrationToken))
  QV_FAKE_ABSENT(add_DocumentTitleChanged,
                 (wv::ICoreWebView2DocumentTitleChangedEventHandler*, EventRegistrationToken*))
  QV_FAKE_ABSENT(remove_DocumentTitleChanged, (EventRegistrationToken))
  QV_FAKE_ABSENT(get_DocumentTitle, (LPWSTR*))
  QV_FAKE_ABSENT(AddHostObjectToScript, (LPCWSTR, VARIANT*))
  QV_FAKE_ABSENT(RemoveHostObjectFromScript, (LPCWSTR))
  QV_FAKE_ABSENT(OpenDevToolsWindow, ())
  HRESULT STDMETHODCALLTYPE add_ContainsFullScreenElementChanged(
      wv::ICoreWebView2ContainsFullScreenElementChangedEventHandler* handler, EventRegistrationToken*) override {
    return hold_handler(handler, fullscreen_handler_, "ContainsFullScreenElementChanged");
  }
  QV_FAKE_ABSENT(remove_ContainsFullScreenElementChanged, (EventRegistrationToken))
  QV_FAKE_GETTER(get_ContainsFullScreenElement, BOOL, fullscreen ? TRUE : FALSE)
  HRESULT STDMETHODCALLTYPE add_WebResourceRequested(wv::ICoreWebView2WebResourceRequestedEventHandler* handler,
                                                     EventRegistrationToken*) override {
    return hold_handler(handler, resource_handler_, "WebResourceRequested");
  }
  QV_FAKE_ABSENT(remove_WebResourceRequested, (EventRegistrationToken))
  HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(const LPCWSTR uri,
                                                          const wv::COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) override {
    return add_filter(uri, context, std::nullopt);
  }
  HRESULT STDMETHODCALLTYPE RemoveWebResourceRequestedFilter(
      const LPCWSTR uri, const wv::COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) override {
    return remove_filter(uri, context, std::nullopt);
  }
  HRESULT STDMETHODCALLTYPE add_WindowCloseRequested(wv::ICoreWebView2WindowCloseRequestedEventHandler* handler,
                                                     EventRegistrationToken*) override {
    return hold_handler(handler, close_handler_, "WindowCloseRequested");
  }
  QV_FAKE_ABSENT(remove_WindowCloseRequested, (EventRegistrationToken))
  QV_FAKE_ABSENT(add_WebResourceResponseReceived,
                 (wv::ICoreWebView2WebResourceResponseReceivedEventHandler*, EventRegistrationToken*))
  QV_FAKE_ABSENT(remove_WebResourceResponseReceived, (EventRegistrationToken))
  QV_FAKE_ABSENT(NavigateWithWebResourceRequest, (wv::ICoreWebView2WebResourceRequest*))
  QV_FAKE_ABSENT(add_DOMContentLoaded, (wv::ICoreWebView2DOMContentLoadedEventHandler*, EventRegistrationToken*))
  QV_FAKE_ABSENT(remove_DOMContentLoaded, (EventRegistrationToken))
  QV_FAKE_ABSENT(get_CookieManager, (wv::ICoreWebView2CookieManager**))
  QV_FAKE_ABSENT(get_Environment, (wv::ICoreWebView2Environment**))
  QV_FAKE_ABSENT(TrySuspend, (wv::ICoreWebView2TrySuspendCompletedHandler*))
  QV_FAKE_ABSENT(Resume, ())
  QV_FAKE_ABSENT(get_IsSuspended, (BOOL*))
  QV_FAKE_ABSENT(SetVirtualHostNameToFolderMapping, (LPCWSTR, LPCWSTR, wv::COREWEBVIEW2_HOST_RESOURCE_ACCESS_KIND))
  QV_FAKE_ABSENT(ClearVirtualHostNameToFolderMapping, (LPCWSTR))
  QV_FAKE_ABSENT(add_FrameCreated, (wv::ICoreWebView2FrameCreatedEventHandler*, EventRegistrationToken*))
  QV_FAKE_ABSENT(remove_FrameCreated, (EventRegistrationToken))
  HRESULT STDMETHODCALLTYPE add_DownloadStarting(wv::ICoreWebView2DownloadStartingEventHandler* handler,
                                                 EventRegistrationToken* token) override {
    if (handler == nullptr || token == nullptr) return E_POINTER;
    static INT64 next_token = 0;
    token->value = ++next_token;
    handler->AddRef();
    download_handlers_.emplace_back(token->value, handler);
    return count("DownloadStarting");
  }
  HRESULT STDMETHODCALLTYPE remove_DownloadStarting(EventRegistrationToken token) override {
    for (auto it = download_handlers_.begin(); it != download_handlers_.end(); ++it) {
      if (it->first != token.value) continue;
      release(it->second);
      download_handlers_.erase(it);
      return S_OK;
    }
    return E_INVALIDARG;
  }
  QV_FAKE_ABSENT(add_ClientCertificateRequested,
                 (wv::ICoreWebView2ClientCertificateRequestedEventHandler*, EventRegistrationToken*))
  QV_FAKE_ABSENT(remove_ClientCertificateRequested, (EventRegistrationToken))
  QV_FAKE_ABSENT(OpenTaskManagerWindow, ())
  QV_FAKE_ABSENT(PrintToPdf, (LPCWSTR, wv::ICoreWebView2PrintSettings*, wv::ICoreWebView2PrintToPdfCompletedHandler*))
  QV_FAKE_ABSENT(add_IsMutedChanged, (wv::ICoreWebView2IsMutedChangedEventHandler*, EventRegistrationToken*))
  QV_FAKE_ABSENT(remove_IsMutedChanged, (EventRegistrationToken))
  QV_FAKE_ABSENT(get_IsMuted, (BOOL*))
  QV_FAKE_ABSENT(put_IsMuted, (BOOL))
  QV_FAKE_ABSENT(add_IsDocumentPlayingAudioChanged,
                 (wv::ICoreWebView2IsDocumentPlayingAudioChangedEventHandler*, EventRegistrationToken*))
  QV_FAKE_ABSENT(remove_IsDocumentPlayingAudioChanged, (EventRegistrationToken))
  QV_FAKE_ABSENT(get_IsDocumentPlayingAudio, (BOOL*))
  QV_FAKE_ABSENT(add_IsDefaultDownloadDialogOpenChanged,
                 (wv::ICoreWebView2IsDefaultDownloadDialogOpenChangedEventHandler*, EventRegistrationToken*))
  QV_FAKE_ABSENT(remove_IsDefaultDownloadDialogOpenChanged, (EventRegistrationToken))
  QV_FAKE_ABSENT(get_IsDefaultDownloadDialogOpen, (BOOL*))
  HRESULT STDMETHODCALLTYPE OpenDefaultDownloadDialog() override {
    ++record.download_dialogs;
    return S_OK;
  }
  QV_FAKE_ABSENT(CloseDefaultDownloadDialog, ())
  QV_FAKE_ABSENT(get_DefaultDownloadDialogCornerAlignment, (wv::COREWEBVIEW2_DEFAULT_DOWNLOAD_DIALOG_CORNER_ALIGNMENT*))
  QV_FAKE_ABSENT(put_DefaultDownloadDialogCornerAlignment, (wv::COREWEBVIEW2_DEFAULT_DOWNLOAD_DIALOG_CORNER_ALIGNMENT))
  QV_FAKE_ABSENT(get_DefaultDownloadDialogMargin, (POINT*))
  QV_FAKE_ABSENT(put_DefaultDownloadDialogMargin, (POINT))
  QV_FAKE_ABSENT(add_BasicAuthenticationRequested,
                 (wv::ICoreWebView2BasicAuthenticationRequestedEventHandler*, EventRegistrationToken*))
  QV_FAKE_ABSENT(remove_BasicAuthenticationRequested, (EventRegistrationToken))
  QV_FAKE_ABSENT(CallDevToolsProtocolMethodForSession,
                 (LPCWSTR, LPCWSTR, LPCWSTR, wv::ICoreWebView2CallDevToolsProtocolMethodCompletedHandler*))
  QV_FAKE_ABSENT(add_ContextMenuRequested,
                 (wv::ICoreWebView2ContextMenuRequestedEventHandler*, EventRegistrationToken*))
  QV_FAKE_ABSENT(remove_ContextMenuRequested, (EventRegistrationToken))
  QV_FAKE_ABSENT(add_StatusBarTextChanged,
                 (wv::ICoreWebView2StatusBarTextChangedEventHandler*, EventRegistrationToken*))
  QV_FAKE_ABSENT(remove_StatusBarTextChanged, (EventRegistrationToken))
  QV_FAKE_ABSENT(get_StatusBarText, (LPWSTR*))
  QV_FAKE_ABSENT(get_Profile, (wv::ICoreWebView2Profile**))
  HRESULT STDMETHODCALLTYPE add_ServerCertificateErrorDetected(
      wv::ICoreWebView2ServerCertificateErrorDetectedEventHandler* handler, EventRegistrationToken*) override {
    return hold_handler(handler, certificate_handler_, "ServerCertificateErrorDetected");
  }
  QV_FAKE_ABSENT(remove_ServerCertificateErrorDetected, (EventRegistrationToken))
  QV_FAKE_ABSENT(ClearServerCertificateErrorActions,
                 (wv::ICoreWebView2ClearServerCertificateErrorActionsCompletedHandler*))
  QV_FAKE_ABSENT(add_FaviconChanged, (wv::ICoreWebView2FaviconChangedEventHandler*, EventRegistrationToken*))
  QV_FAKE_ABSENT(remove_FaviconChanged, (EventRegistrationToken))
  QV_FAKE_ABSENT(get_FaviconUri, (LPWSTR*))
  QV_FAKE_ABSENT(GetFavicon, (wv::COREWEBVIEW2_FAVICON_IMAGE_FORMAT, wv::ICoreWebView2GetFaviconCompletedHandler*))
  QV_FAKE_ABSENT(Print, (wv::ICoreWebView2PrintSettings*, wv::ICoreWebView2PrintCompletedHandler*))
  QV_FAKE_ABSENT(ShowPrintUI, (wv::COREWEBVIEW2_PRINT_DIALOG_KIND))
  QV_FAKE_ABSENT(PrintToPdfStream, (wv::ICoreWebView2PrintSettings*, wv::ICoreWebView2PrintToPdfStreamCompletedHandler*))
  QV_FAKE_ABSENT(PostSharedBufferToScript, (wv::ICoreWebView2SharedBuffer*, wv::COREWEBVIEW2_SHARED_BUFFER_ACCESS, LPCWSTR))
  QV_FAKE_ABSENT(add_LaunchingExternalUriScheme,
                 (wv::ICoreWebView2LaunchingExternalUriSchemeEventHandler*, EventRegistrationToken*))
  QV_FAKE_ABSENT(remove_LaunchingExternalUriScheme, (EventRegistrationToken))
  QV_FAKE_ABSENT(get_MemoryUsageTargetLevel, (wv::COREWEBVIEW2_MEMORY_USAGE_TARGET_LEVEL*))
  QV_FAKE_ABSENT(put_MemoryUsageTargetLevel, (wv::COREWEBVIEW2_MEMORY_USAGE_TARGET_LEVEL))
  QV_FAKE_GETTER(get_FrameId, UINT32, frame_id)
  QV_FAKE_ABSENT(ExecuteScriptWithResult, (LPCWSTR, wv::ICoreWebView2ExecuteScriptWithResultCompletedHandler*))
  HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilterWithRequestSourceKinds(
      LPCWSTR uri, wv::COREWEBVIEW2_WEB_RESOURCE_CONTEXT context,
      wv::COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS kinds) override {
    return add_filter(uri, context, static_cast<unsigned>(kinds));
  }
  HRESULT STDMETHODCALLTYPE RemoveWebResourceRequestedFilterWithRequestSourceKinds(
      LPCWSTR uri, wv::COREWEBVIEW2_WEB_RESOURCE_CONTEXT context,
      wv::COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS kinds) override {
    return remove_filter(uri, context, static_cast<unsigned>(kinds));
  }

  // Whether a filter catches a request for `uri` (its fragment aside) of `context` from `from`
  // ("document": the page's own frames; "cross_origin_frame", "shared_worker", "service_worker"). The
  // first kind of filter catches only the first.
  [[nodiscard]] bool filtered(std::string_view uri, int context, std::string_view from) const {
    uri = uri.substr(0, uri.find('#'));
    const unsigned kind = from == "shared_worker"    ? wv::COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_SHARED_WORKER
                          : from == "service_worker" ? wv::COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_SERVICE_WORKER
                                                     : wv::COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_DOCUMENT;
    for (const ActiveFilter& filter : filters_) {
      if (filter.context != 0 && filter.context != context) continue;
      if (filter.kinds ? (*filter.kinds & kind) == 0 : from != "document") continue;
      if (qv::framework::win32::testing::glob_matches(filter.uri, uri)) return true;
    }
    return false;
  }

 private:
  HRESULT add_filter(LPCWSTR uri, wv::COREWEBVIEW2_WEB_RESOURCE_CONTEXT context, std::optional<unsigned> kinds) {
    if (uri == nullptr) return E_INVALIDARG;
    nlohmann::json described = {{"uri", utf8(uri)}, {"context", static_cast<int>(context)}};
    if (kinds) described["source_kinds"] = *kinds;
    record.filters.push_back(described);
    filters_.push_back({utf8(uri), static_cast<int>(context), kinds});
    return S_OK;
  }
  HRESULT remove_filter(LPCWSTR uri, wv::COREWEBVIEW2_WEB_RESOURCE_CONTEXT context, std::optional<unsigned> kinds) {
    if (uri == nullptr) return E_INVALIDARG;
    nlohmann::json described = {{"uri", utf8(uri)}, {"context", static_cast<int>(context)}};
    if (kinds) described["source_kinds"] = *kinds;
    record.removed_filters.push_back(described);
    const std::string text = utf8(uri);
    std::erase_if(filters_, [&](const ActiveFilter& filter) {
      return filter.uri == text && filter.context == static_cast<int>(context) && filter.kinds == kinds;
    });
    return S_OK;
  }

  std::vector<ActiveFilter> filters_;

  // The one handler of an event the layer registered (a later registration takes its place).
  template <class Handler>
  HRESULT hold_handler(Handler* handler, Handler*& slot, const char* event) {
    handler->AddRef();
    release(slot);
    slot = handler;
    return count(event);
  }
  template <class Handler>
  HRESULT add_handler(Handler* handler, std::vector<Handler*>& handlers, const char* event) {
    handler->AddRef();
    handlers.push_back(handler);
    return count(event);
  }
  HRESULT count(const char* event) {
    record.events[event] = record.events.value(event, 0) + 1;
    return S_OK;
  }
};

// Every web view made, the latest last; each keeps one reference here for the test to read it.
std::vector<FakeWebView*>& views() {
  static std::vector<FakeWebView*> all;
  return all;
}

// The web view the test drives: the one most recently created, unless the test chose another.
FakeWebView* g_view = nullptr;

// How many of the next responses the environment fails to make.
int g_failing_responses = 0;

// The next environment's browser ends as soon as the program listens for its end.
bool g_end_browser_during_setup = false;

// Every controller interface up to the fourth, which says whether drops from outside reach the page;
// a runtime without it answers only the first.
class FakeController final : public Object<wv::ICoreWebView2Controller4> {
 public:
  explicit FakeController(FakeWebView* view) : view_(view) { view_->AddRef(); }
  ~FakeController() override { release(view_); }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    return query_chain<wv::ICoreWebView2Controller>(
        static_cast<wv::ICoreWebView2Controller4*>(this), iid, object, !lacks("ICoreWebView2Controller4"));
  }

  QV_FAKE_ABSENT(get_IsVisible, (BOOL*))
  HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL) override { return S_OK; }
  QV_FAKE_ABSENT(get_Bounds, (RECT*))
  HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) override {
    view_->record.bounds = {bounds.left, bounds.top, bounds.right, bounds.bottom};
    return S_OK;
  }
  QV_FAKE_ABSENT(get_ZoomFactor, (double*))
  QV_FAKE_ABSENT(put_ZoomFactor, (double))
  QV_FAKE_ABSENT(add_ZoomFactorChanged, (wv::ICoreWebView2ZoomFactorChangedEventHandler*, EventRegistrationToken*))
  QV_FAKE_ABSENT(remove_ZoomFactorChanged, (EventRegistrationToken))
  QV_FAKE_ABSENT(SetBoundsAndZoomFactor, (RECT, double))
  HRESULT STDMETHODCALLTYPE MoveFocus(wv::COREWEBVIEW2_MOVE_FOCUS_REASON) override { return S_OK; }
  QV_FAKE_ABSENT(add_MoveFocusRequested, (wv::ICoreWebView2MoveFocusRequestedEventHandler*, EventRegistrationToken*))
  QV_FAKE_ABSENT(remove_MoveFocusRequested, (EventRegistrationToken))
  QV_FAKE_ABSENT(add_GotFocus, (wv::ICoreWebView2FocusChangedEventHandler*, EventRegistrationToken*))
  QV_FAKE_ABSENT(remove_GotFocus, (EventRegistrationToken))
  QV_FAKE_ABSENT(add_LostFocus, (wv::ICoreWebView2FocusChangedEventHandler*, EventRegistrationToken*))
  QV_FAKE_ABSENT(remove_LostFocus, (EventRegistrationToken))
  QV_FAKE_ABSENT(add_AcceleratorKeyPressed,
                 (wv::ICoreWebView2AcceleratorKeyPressedEventHandler*, EventRegistrationToken*))
  QV_FAKE_ABSENT(remove_AcceleratorKeyPressed, (EventRegistrationToken))
  QV_FAKE_ABSENT(get_ParentWindow, (HWND*))
  QV_FAKE_ABSENT(put_ParentWindow, (HWND))
  HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Close() override {
    view_->record.closed = true;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_CoreWebView2(wv::ICoreWebView2** view) override {
    *view = view_;
    view_->AddRef();
    return S_OK;
  }
  QV_FAKE_ABSENT(get_DefaultBackgroundColor, (wv::COREWEBVIEW2_COLOR*))
  QV_FAKE_ABSENT(put_DefaultBackgroundColor, (wv::COREWEBVIEW2_COLOR))
  QV_FAKE_ABSENT(get_RasterizationScale, (double*))
  QV_FAKE_ABSENT(put_RasterizationScale, (double))
  QV_FAKE_ABSENT(get_ShouldDetectMonitorScaleChanges, (BOOL*))
  QV_FAKE_ABSENT(put_ShouldDetectMonitorScaleChanges, (BOOL))
  QV_FAKE_ABSENT(add_RasterizationScaleChanged,
                 (wv::ICoreWebView2RasterizationScaleChangedEventHandler*, EventRegistrationToken*))
  QV_FAKE_ABSENT(remove_RasterizationScaleChanged, (EventRegistrationToken))
  QV_FAKE_ABSENT(get_BoundsMode, (wv::COREWEBVIEW2_BOUNDS_MODE*))
  QV_FAKE_ABSENT(put_BoundsMode, (wv::COREWEBVIEW2_BOUNDS_MODE))
  QV_FAKE_ABSENT(get_AllowExternalDrop, (BOOL*))
  HRESULT STDMETHODCALLTYPE put_AllowExternalDrop(BOOL allow) override {
    view_->record.allow_external_drop = allow != FALSE;
    return S_OK;
  }

 private:
  FakeWebView* view_;
};

// Every environment interface up to the fifth, which reports the end of its browser process; a
// runtime without it answers only the first.
// The environment's processes, as the runtime lists them. Each is a real process of this machine (a
// suspended copy of the test program), so ending one by its id is seen; they are made when the list is
// first asked for, and ended by the test or with the stand-in. Their standard handles are the null
// device: a process left behind must not keep the test's output open.
// Which frames a process serves: the main frame of the web view the test drives (a page's renderer), or
// those of other windows and other sites (a popup's page, an embedded video of another site).
enum class Serves { nothing, driven_page, other_frames };

struct FakeProcess {
  wv::COREWEBVIEW2_PROCESS_KIND kind;
  Serves serves = Serves::nothing;
  PROCESS_INFORMATION started{};
};

std::vector<FakeProcess>& fake_processes() {
  static std::vector<FakeProcess> all;
  return all;
}

void start_fake_processes() {
  if (!fake_processes().empty()) return;
  wchar_t program[MAX_PATH] = L"";
  ::GetModuleFileNameW(nullptr, program, MAX_PATH);
  SECURITY_ATTRIBUTES inherited{.nLength = sizeof(SECURITY_ATTRIBUTES), .lpSecurityDescriptor = nullptr,
                                .bInheritHandle = TRUE};
  const HANDLE nothing = ::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       &inherited, OPEN_EXISTING, 0, nullptr);
  const std::pair<wv::COREWEBVIEW2_PROCESS_KIND, Serves> listed[] = {
      {wv::COREWEBVIEW2_PROCESS_KIND_BROWSER, Serves::nothing},
      // The other windows' renderer first: a program that takes the first renderer with a main frame
      // ends the wrong one.
      {wv::COREWEBVIEW2_PROCESS_KIND_RENDERER, Serves::other_frames},
      {wv::COREWEBVIEW2_PROCESS_KIND_RENDERER, Serves::driven_page},
      {wv::COREWEBVIEW2_PROCESS_KIND_GPU, Serves::nothing}};
  for (const auto& [kind, serves] : listed) {
    FakeProcess process{.kind = kind, .serves = serves};
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = startup.hStdOutput = startup.hStdError = nothing;
    std::wstring command = L"\"" + std::wstring(program) + L"\" --gtest_list_tests";
    if (::CreateProcessW(program, command.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED | CREATE_NO_WINDOW,
                         nullptr, nullptr, &startup, &process.started) != FALSE) {
      fake_processes().push_back(process);
    }
  }
  if (nothing != INVALID_HANDLE_VALUE) ::CloseHandle(nothing);
}

void end_fake_processes() {
  for (FakeProcess& process : fake_processes()) {
    ::TerminateProcess(process.started.hProcess, 0);
    ::WaitForSingleObject(process.started.hProcess, 5000);
    ::CloseHandle(process.started.hThread);
    ::CloseHandle(process.started.hProcess);
  }
  fake_processes().clear();
}

struct FakeProcessesEnd {
  ~FakeProcessesEnd() { end_fake_processes(); }
} g_fake_processes_end;

class FakeProcessInfo final : public Object<wv::ICoreWebView2ProcessInfo> {
 public:
  FakeProcessInfo(INT32 id, wv::COREWEBVIEW2_PROCESS_KIND kind) : id_(id), kind_(kind) {}
  QV_FAKE_GETTER(get_ProcessId, INT32, id_)
  QV_FAKE_GETTER(get_Kind, wv::COREWEBVIEW2_PROCESS_KIND, kind_)

 private:
  INT32 id_;
  wv::COREWEBVIEW2_PROCESS_KIND kind_;
};

class FakeProcessInfoCollection final : public Object<wv::ICoreWebView2ProcessInfoCollection> {
 public:
  QV_FAKE_GETTER(get_Count, UINT, static_cast<UINT>(fake_processes().size()))
  HRESULT STDMETHODCALLTYPE GetValueAtIndex(UINT index, wv::ICoreWebView2ProcessInfo** info) override {
    if (info == nullptr) return E_POINTER;
    if (index >= fake_processes().size()) return E_INVALIDARG;
    const FakeProcess& process = fake_processes()[index];
    *info = new FakeProcessInfo(static_cast<INT32>(process.started.dwProcessId), process.kind);
    return S_OK;
  }
};

// A frame a process serves; only the list of a process's frames numbers them.
class FakeFrameInfo final : public Object<wv::ICoreWebView2FrameInfo2> {
 public:
  FakeFrameInfo(UINT32 id, wv::COREWEBVIEW2_FRAME_KIND kind) : id_(id), kind_(kind) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    return query_chain<wv::ICoreWebView2FrameInfo>(static_cast<wv::ICoreWebView2FrameInfo2*>(this), iid, object, true);
  }
  QV_FAKE_GETTER(get_Name, LPWSTR, co_string(""))
  QV_FAKE_GETTER(get_Source, LPWSTR, co_string(""))
  QV_FAKE_ABSENT(get_ParentFrameInfo, (wv::ICoreWebView2FrameInfo**))
  QV_FAKE_GETTER(get_FrameId, UINT32, id_)
  QV_FAKE_GETTER(get_FrameKind, wv::COREWEBVIEW2_FRAME_KIND, kind_)

 private:
  UINT32 id_;
  wv::COREWEBVIEW2_FRAME_KIND kind_;
};

using FrameList = std::vector<std::pair<UINT32, wv::COREWEBVIEW2_FRAME_KIND>>;

class FakeFrameIterator final : public Object<wv::ICoreWebView2FrameInfoCollectionIterator> {
 public:
  explicit FakeFrameIterator(FrameList frames) : frames_(std::move(frames)) {}
  QV_FAKE_GETTER(get_HasCurrent, BOOL, at_ < frames_.size() ? TRUE : FALSE)
  HRESULT STDMETHODCALLTYPE GetCurrent(wv::ICoreWebView2FrameInfo** frame) override {
    if (at_ >= frames_.size()) return E_INVALIDARG;
    *frame = new FakeFrameInfo(frames_[at_].first, frames_[at_].second);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE MoveNext(BOOL* has_next) override {
    if (at_ < frames_.size()) ++at_;
    *has_next = at_ < frames_.size() ? TRUE : FALSE;
    return S_OK;
  }

 private:
  FrameList frames_;
  std::size_t at_ = 0;
};

class FakeFrameCollection final : public Object<wv::ICoreWebView2FrameInfoCollection> {
 public:
  explicit FakeFrameCollection(FrameList frames) : frames_(std::move(frames)) {}
  HRESULT STDMETHODCALLTYPE GetIterator(wv::ICoreWebView2FrameInfoCollectionIterator** iterator) override {
    *iterator = new FakeFrameIterator(frames_);
    return S_OK;
  }

 private:
  FrameList frames_;
};

class FakeProcessExtendedInfo final : public Object<wv::ICoreWebView2ProcessExtendedInfo> {
 public:
  FakeProcessExtendedInfo(INT32 id, wv::COREWEBVIEW2_PROCESS_KIND kind, FrameList frames)
      : id_(id), kind_(kind), frames_(std::move(frames)) {}
  HRESULT STDMETHODCALLTYPE get_ProcessInfo(wv::ICoreWebView2ProcessInfo** info) override {
    *info = new FakeProcessInfo(id_, kind_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_AssociatedFrameInfos(wv::ICoreWebView2FrameInfoCollection** frames) override {
    *frames = new FakeFrameCollection(frames_);
    return S_OK;
  }

 private:
  INT32 id_;
  wv::COREWEBVIEW2_PROCESS_KIND kind_;
  FrameList frames_;
};

// The main frame the page's renderer serves: the web view's the test drives when the list is asked for.
UINT32 g_driven_main_frame = 0;

// A popup's main frame and a frame of another site, both served by the other renderer.
constexpr UINT32 kOtherWindowsMainFrame = 77001;
constexpr UINT32 kOtherSitesFrame = 77002;

class FakeProcessExtendedInfoCollection final : public Object<wv::ICoreWebView2ProcessExtendedInfoCollection> {
 public:
  QV_FAKE_GETTER(get_Count, UINT, static_cast<UINT>(fake_processes().size()))
  HRESULT STDMETHODCALLTYPE GetValueAtIndex(UINT index, wv::ICoreWebView2ProcessExtendedInfo** info) override {
    if (info == nullptr) return E_POINTER;
    if (index >= fake_processes().size()) return E_INVALIDARG;
    const FakeProcess& process = fake_processes()[index];
    FrameList frames;
    if (process.serves == Serves::driven_page) {
      frames = {{g_driven_main_frame, wv::COREWEBVIEW2_FRAME_KIND_MAIN_FRAME}};
    } else if (process.serves == Serves::other_frames) {
      frames = {{kOtherWindowsMainFrame, wv::COREWEBVIEW2_FRAME_KIND_MAIN_FRAME},
                {kOtherSitesFrame, wv::COREWEBVIEW2_FRAME_KIND_IFRAME}};
    }
    *info = new FakeProcessExtendedInfo(static_cast<INT32>(process.started.dwProcessId), process.kind,
                                        std::move(frames));
    return S_OK;
  }
};

class FakeEnvironment final : public Object<wv::ICoreWebView2Environment13> {
 public:
  ~FakeEnvironment() override {
    for (auto*& handler : exit_handlers_) release(handler);
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    static constexpr GUID kChain[] = {
        wv::ICoreWebView2Environment::kIid,   wv::ICoreWebView2Environment2::kIid,
        wv::ICoreWebView2Environment3::kIid,  wv::ICoreWebView2Environment4::kIid,
        wv::ICoreWebView2Environment5::kIid,  wv::ICoreWebView2Environment6::kIid,
        wv::ICoreWebView2Environment7::kIid,  wv::ICoreWebView2Environment8::kIid,
        wv::ICoreWebView2Environment9::kIid,  wv::ICoreWebView2Environment10::kIid,
        wv::ICoreWebView2Environment11::kIid, wv::ICoreWebView2Environment12::kIid,
        wv::ICoreWebView2Environment13::kIid};
    bool known = IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, kChain[0]);
    for (int number = 2; number <= static_cast<int>(std::size(kChain)) && !known; ++number) {
      if (lacks(("ICoreWebView2Environment" + std::to_string(number)).c_str())) break;
      known = IsEqualGUID(iid, kChain[number - 1]);
    }
    if (!known) {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    *object = static_cast<wv::ICoreWebView2Environment13*>(this);
    AddRef();
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND, wv::ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override {
    if (handler == nullptr) return E_POINTER;
    ++g_creations.controllers;
    return fail_or_continue<wv::ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, wv::ICoreWebView2Controller>(
        g_controller_failures, handler, [this, handler] {
          handler->AddRef();
          AddRef();
          run_later([this, handler] {
            auto* view = new FakeWebView;
            view->environment = this;
            static UINT32 next_frame = 100;
            view->frame_id = ++next_frame;
            views().push_back(view);  // the reference it was made with
            g_view = view;
            auto* controller = new FakeController(view);
            handler->Invoke(S_OK, controller);
            controller->Release();
            handler->Release();
            Release();
          });
        });
  }
  HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason, LPCWSTR headers,
                                                      wv::ICoreWebView2WebResourceResponse** response) override {
    if (g_failing_responses > 0) {
      --g_failing_responses;
      *response = nullptr;
      return E_OUTOFMEMORY;
    }
    *response = new FakeResponse(content, status, reason, headers);
    return S_OK;
  }
  QV_FAKE_ABSENT(get_BrowserVersionString, (LPWSTR*))
  QV_FAKE_ABSENT(add_NewBrowserVersionAvailable,
                 (wv::ICoreWebView2NewBrowserVersionAvailableEventHandler*, EventRegistrationToken*))
  QV_FAKE_ABSENT(remove_NewBrowserVersionAvailable, (EventRegistrationToken))
  QV_FAKE_ABSENT(CreateWebResourceRequest,
                 (LPCWSTR, LPCWSTR, IStream*, LPCWSTR, wv::ICoreWebView2WebResourceRequest**))
  QV_FAKE_ABSENT(CreateCoreWebView2CompositionController,
                 (HWND, wv::ICoreWebView2CreateCoreWebView2CompositionControllerCompletedHandler*))
  QV_FAKE_ABSENT(CreateCoreWebView2PointerInfo, (wv::ICoreWebView2PointerInfo**))
  QV_FAKE_ABSENT(GetAutomationProviderForWindow, (HWND, IUnknown**))
  HRESULT STDMETHODCALLTYPE add_BrowserProcessExited(wv::ICoreWebView2BrowserProcessExitedEventHandler* handler,
                                                     EventRegistrationToken* token) override {
    if (handler == nullptr || token == nullptr) return E_POINTER;
    handler->AddRef();
    exit_handlers_.push_back(handler);
    token->value = next_token_++;
    exit_tokens_.push_back(token->value);
    // The browser ends as soon as the program listens, while it is still setting its web view up.
    if (std::exchange(g_end_browser_during_setup, false)) {
      browser_exited(wv::COREWEBVIEW2_BROWSER_PROCESS_EXIT_KIND_FAILED);
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE remove_BrowserProcessExited(EventRegistrationToken token) override {
    for (std::size_t i = 0; i < exit_tokens_.size(); ++i) {
      if (exit_tokens_[i] != token.value) continue;
      release(exit_handlers_[i]);
      exit_handlers_.erase(exit_handlers_.begin() + static_cast<std::ptrdiff_t>(i));
      exit_tokens_.erase(exit_tokens_.begin() + static_cast<std::ptrdiff_t>(i));
      return S_OK;
    }
    return E_INVALIDARG;
  }

  QV_FAKE_ABSENT(CreatePrintSettings, (wv::ICoreWebView2PrintSettings**))
  QV_FAKE_ABSENT(get_UserDataFolder, (LPWSTR*))
  QV_FAKE_ABSENT(add_ProcessInfosChanged, (wv::ICoreWebView2ProcessInfosChangedEventHandler*, EventRegistrationToken*))
  QV_FAKE_ABSENT(remove_ProcessInfosChanged, (EventRegistrationToken))
  HRESULT STDMETHODCALLTYPE GetProcessInfos(wv::ICoreWebView2ProcessInfoCollection** processes) override {
    if (processes == nullptr) return E_POINTER;
    start_fake_processes();
    *processes = new FakeProcessInfoCollection;
    return S_OK;
  }

  QV_FAKE_ABSENT(CreateContextMenuItem, (LPCWSTR, IStream*, wv::COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND,
                                         wv::ICoreWebView2ContextMenuItem**))
  QV_FAKE_ABSENT(CreateCoreWebView2ControllerOptions, (wv::ICoreWebView2ControllerOptions**))
  QV_FAKE_ABSENT(CreateCoreWebView2ControllerWithOptions,
                 (HWND, wv::ICoreWebView2ControllerOptions*, wv::ICoreWebView2CreateCoreWebView2ControllerCompletedHandler*))
  QV_FAKE_ABSENT(CreateCoreWebView2CompositionControllerWithOptions,
                 (HWND, wv::ICoreWebView2ControllerOptions*,
                  wv::ICoreWebView2CreateCoreWebView2CompositionControllerCompletedHandler*))
  QV_FAKE_ABSENT(get_FailureReportFolderPath, (LPWSTR*))
  QV_FAKE_ABSENT(CreateSharedBuffer, (UINT64, wv::ICoreWebView2SharedBuffer**))
  // Answered later, from the loop, as the runtime does.
  HRESULT STDMETHODCALLTYPE GetProcessExtendedInfos(
      wv::ICoreWebView2GetProcessExtendedInfosCompletedHandler* handler) override {
    if (handler == nullptr) return E_POINTER;
    start_fake_processes();
    g_driven_main_frame = g_view != nullptr ? g_view->frame_id : 0;
    handler->AddRef();
    run_later([handler] {
      auto* processes = new FakeProcessExtendedInfoCollection;
      handler->Invoke(S_OK, processes);
      processes->Release();
      handler->Release();
    });
    return S_OK;
  }

  // Raises the browser's end to every handler still registered; how many heard it.
  int browser_exited(wv::COREWEBVIEW2_BROWSER_PROCESS_EXIT_KIND kind) {
    const std::vector<wv::ICoreWebView2BrowserProcessExitedEventHandler*> handlers = exit_handlers_;
    for (auto* handler : handlers) handler->AddRef();
    for (auto* handler : handlers) {
      auto* args = new FakeBrowserExitArgs(kind);
      handler->Invoke(this, args);
      args->Release();
      handler->Release();
    }
    return static_cast<int>(handlers.size());
  }
  [[nodiscard]] int exit_handlers() const { return static_cast<int>(exit_handlers_.size()); }

 private:
  std::vector<wv::ICoreWebView2BrowserProcessExitedEventHandler*> exit_handlers_;
  std::vector<INT64> exit_tokens_;
  INT64 next_token_ = 1;
};

#undef QV_FAKE_ABSENT
#undef QV_FAKE_GETTER

// The environments made, the latest last; each stays alive for the test to raise its browser's end.
std::vector<FakeEnvironment*>& environments() {
  static std::vector<FakeEnvironment*> all;
  return all;
}

wv::ICoreWebView2Environment* make_working_environment() {
  auto* environment = new FakeEnvironment;
  environment->AddRef();
  environments().push_back(environment);
  return environment;
}

HRESULT STDMETHODCALLTYPE FakeNewWindowArgs::put_NewWindow(wv::ICoreWebView2* view) {
  NewWindowRequest& request = new_window_requests()[id_];
  auto* ours = static_cast<FakeWebView*>(view);  // only the fake environment makes web views here
  if (ours == nullptr) return E_INVALIDARG;
  // The runtime takes only a web view of the opener's environment that has not loaded anything yet.
  if (ours->environment != opener_->environment || !ours->record.navigations.empty() ||
      !ours->record.loads.empty()) {
    request.rule_broken = "the new window must be a fresh web view of the opener's environment";
    return E_INVALIDARG;
  }
  ours->record.given_as_new_window = {{"scripts", ours->record.scripts.size()},
                                      {"scripts_completed", ours->record.scripts_completed},
                                      {"filters", ours->record.filters.size()},
                                      {"settings", ours->record.settings.size()}};
  ours->AddRef();
  release(request.new_window);
  request.new_window = ours;
  return S_OK;
}

void FakeNewWindowArgs::settle_if_done() {
  if (settled_ || !handler_returned_ || pending_deferrals_ > 0) return;
  settled_ = true;
  NewWindowRequest& request = new_window_requests()[id_];
  request.settled = true;
  request.handled = handled_ != FALSE;
  if (FakeWebView* view = request.new_window) {
    view->AddRef();
    run_later([view, uri = uri_, user_initiated = user_initiated_] {
      view->start_first_load(uri, user_initiated);
      view->Release();
    });
  }
}

// Back from the latest view (0) to `view`; -1 when it is none of them.
int view_back_index(const FakeWebView* view) {
  const auto& all = views();
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (all[all.size() - 1 - i] == view) return static_cast<int>(i);
  }
  return -1;
}

// How deep the stand-in is in raising one of its web views' events: the program must not start some
// things (the system's network manager) inside them.
int g_raising = 0;

struct Raising {
  Raising() { ++g_raising; }
  ~Raising() { --g_raising; }
  Raising(const Raising&) = delete;
  Raising& operator=(const Raising&) = delete;
};

// The last permission request's answer is kept in the profile (1), or not (0); -1 before any.
int g_permission_saved = -1;

// Answers handed out to the test stay valid until the next call of the same export.
const char* keep(std::string& slot, const nlohmann::json& value) {
  slot = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return slot.c_str();
}

}  // namespace

extern "C" {

__declspec(dllexport) HRESULT STDMETHODCALLTYPE GetAvailableCoreWebView2BrowserVersionString(PCWSTR, LPWSTR* version) {
  if (version == nullptr) return E_POINTER;
  *version = nullptr;
  if (environment_variable(L"QV_FAKE_RUNTIME_MODE") == "absent") return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  static const wchar_t kVersion[] = L"137.0.3296.44";
  *version = static_cast<LPWSTR>(::CoTaskMemAlloc(sizeof kVersion));
  if (*version == nullptr) return E_OUTOFMEMORY;
  ::memcpy(*version, kVersion, sizeof kVersion);
  return S_OK;
}

__declspec(dllexport) HRESULT STDMETHODCALLTYPE CreateCoreWebView2EnvironmentWithOptions(
    PCWSTR browser_folder, PCWSTR user_data_folder, wv::ICoreWebView2EnvironmentOptions* options,
    wv::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  record({{"entry", "CreateCoreWebView2EnvironmentWithOptions"},
          {"calls", ++g_record_calls},
          {"browser_folder", text_or_null(browser_folder)},
          {"user_data_folder", text_or_null(user_data_folder)},
          {"options", describe_options(options)}});
  return start_creation(handler, {{"user_data_folder", text_or_null(user_data_folder)},
                                  {"options", describe_options(options)}});
}

__declspec(dllexport) HRESULT STDMETHODCALLTYPE CreateWebViewEnvironmentWithOptionsInternal(
    bool first, wv::RuntimeKind kind, PCWSTR user_data_folder, IUnknown* options,
    wv::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  record({{"entry", "CreateWebViewEnvironmentWithOptionsInternal"},
          {"calls", ++g_record_calls},
          {"first", first},
          {"runtime_kind", static_cast<int>(kind)},
          {"user_data_folder", text_or_null(user_data_folder)},
          {"options", describe_options(options)}});
  return start_creation(handler, {{"user_data_folder", text_or_null(user_data_folder)},
                                  {"options", describe_options(options)}});
}


// ---- The test's side of the working stand-in (same process, loop thread) -------------------------

// What the program did to the latest web view: {"filters", "removed_filters", "reloads", "scripts",
// "navigations", "posted_json", "executed", "settings", "bounds", "events", "allow_external_drop", "closed",
// "scripts_when_navigated", "scripts_completed", "given_as_new_window", "loads", "download_dialogs", "source"};
// null before any
// web view exists.
__declspec(dllexport) const char* qv_fake_runtime_state() {
  static std::string slot;
  if (g_view == nullptr) return keep(slot, nullptr);
  const Record& r = g_view->record;
  return keep(slot, {{"filters", r.filters},
                     {"removed_filters", r.removed_filters},
                     {"reloads", r.reloads},
                     {"scripts", r.scripts},
                     {"navigations", r.navigations},
                     {"posted_json", r.posted_json},
                     {"executed", r.executed},
                     {"settings", r.settings},
                     {"bounds", r.bounds},
                     {"events", r.events},
                     {"allow_external_drop", r.allow_external_drop},
                     {"closed", r.closed},
                     {"scripts_when_navigated", r.scripts_when_navigated},
                     {"scripts_completed", r.scripts_completed},
                     {"given_as_new_window", r.given_as_new_window},
                     {"loads", r.loads},
                     {"download_dialogs", r.download_dialogs},
                     {"source", g_view->source}});
}

// A request of the page for {"uri", "method", "headers": {name: value}, "body"?, "context"?, "source"?,
// "unreadable"?} (no "body": a request without one; no "context": 0, any kind of resource; no "source":
// "document", see FakeWebView::filtered; "unreadable": "request", "uri", "content" or "body", the part
// whose getter or stream fails). The resource event is raised only when one of the program's filters
// catches it. Returns the exchange's number; 0 when no filter caught it (the runtime went on with it
// alone), -1 when no handler is registered.
__declspec(dllexport) int qv_fake_runtime_request(const char* request_json) {
  const Raising raising;
  if (g_view == nullptr || g_view->resource_handler_ == nullptr) return -1;
  const auto request = nlohmann::json::parse(request_json);
  if (!g_view->filtered(request.at("uri").get<std::string>(), request.value("context", 0),
                        request.value("source", std::string("document")))) {
    return 0;
  }
  std::map<std::string, std::string> headers;
  const nlohmann::json given_headers = request.value("headers", nlohmann::json::object());
  for (const auto& [name, value] : given_headers.items()) {
    headers[name] = value.get<std::string>();
  }
  static int next_id = 0;
  const int id = ++next_id;
  exchanges()[id] = Exchange{};
  const Unreadable unreadable{request.value("unreadable", std::string())};
  auto* fake_request = new FakeRequest(request.at("uri").get<std::string>(), request.value("method", "GET"),
                                       std::move(headers), request.value("body", std::string()), request.contains("body"),
                                       unreadable);
  auto* args = new FakeResourceArgs(id, fake_request,
                                    static_cast<wv::COREWEBVIEW2_WEB_RESOURCE_CONTEXT>(request.value("context", 0)),
                                    unreadable.is("request"));
  g_view->resource_handler_->Invoke(g_view, args);
  args->handler_returned();
  args->Release();
  return id;
}

// {"handler_returned", "deferrals", "completed", "completions", "response": {"status", "reason",
// "headers", "body"} or null}
__declspec(dllexport) const char* qv_fake_runtime_exchange(int id) {
  static std::string slot;
  const auto found = exchanges().find(id);
  if (found == exchanges().end()) return keep(slot, nullptr);
  const Exchange& e = found->second;
  return keep(slot, {{"handler_returned", e.handler_returned},
                     {"deferrals", e.deferrals},
                     {"completed", e.completed},
                     {"completions", e.completions},
                     {"response", e.response != nullptr ? e.response->describe() : nlohmann::json()}});
}

// The environment fails to make the next `count` responses, as a runtime short of memory would.
__declspec(dllexport) void qv_fake_runtime_fail_responses(int count) { g_failing_responses = count; }

// Raises the web-message event as the page at `source` posting `message_json`. False when no
// handler is registered.
__declspec(dllexport) bool qv_fake_runtime_message(const char* message_json, const char* source) {
  if (g_view == nullptr || g_view->message_handler_ == nullptr) return false;
  auto* args = new FakeMessageArgs(source, message_json);
  g_view->message_handler_->Invoke(g_view, args);
  args->Release();
  return true;
}

// Raises NavigationStarting for {"uri", "user_initiated"? (default true, as for the learner's click or
// the program's own load), "redirected"? (default false), "id"? (a redirect hop names its load's number;
// default: a new load)}, the address reported as given, to every registered handler: {"cancel": what
// the handlers left, "id": the load's number for its completion}; null when none is registered.
__declspec(dllexport) const char* qv_fake_runtime_navigation(const char* request_json) {
  const Raising raising;
  static std::string slot;
  if (g_view == nullptr || g_view->navigation_handlers_.empty()) return keep(slot, nullptr);
  const auto request = nlohmann::json::parse(request_json);
  static UINT64 next_id = 1000;
  const UINT64 id = request.contains("id") ? request.at("id").get<UINT64>() : ++next_id;
  auto* args = new FakeNavigationArgs(request.at("uri").get<std::string>(), id, request.value("user_initiated", true),
                                      request.value("redirected", false));
  for (auto* handler : g_view->navigation_handlers_) handler->Invoke(g_view, args);
  const nlohmann::json result = {{"cancel", args->cancelled()}, {"id", id}};
  args->Release();
  return keep(slot, result);
}

// The same for `uri` alone: a new load the learner started.
__declspec(dllexport) const char* qv_fake_runtime_navigation_starting(const char* uri) {
  return qv_fake_runtime_navigation(nlohmann::json{{"uri", uri}}.dump().c_str());
}

// Raises NavigationCompleted for the load numbered `id` (one NavigationStarting never raised for: the
// program has to go by the page's address) with its outcome; a negative `http_status`: arguments
// without the second interface. False when no handler is registered.
__declspec(dllexport) bool qv_fake_runtime_navigation_completed(unsigned long long id, bool success, int status,
                                                                 int http_status) {
  const Raising raising;
  if (g_view == nullptr || g_view->completed_handlers_.empty()) return false;
  auto* args = new FakeNavigationCompletedArgs(id, success, status, http_status);
  for (auto* handler : g_view->completed_handlers_) handler->Invoke(g_view, args);
  args->Release();
  return true;
}

// Raises ServerCertificateErrorDetected for a request of `uri`: {"action": what the handler left
// (0 always allow, 1 cancel, 2 default), "puts": how often it set one}; null when no handler is
// registered.
__declspec(dllexport) const char* qv_fake_runtime_certificate_error(const char* uri, int status) {
  const Raising raising;
  static std::string slot;
  if (g_view == nullptr || g_view->certificate_handler_ == nullptr) return keep(slot, nullptr);
  auto* args = new FakeCertificateErrorArgs(uri, status);
  g_view->certificate_handler_->Invoke(g_view, args);
  const nlohmann::json result = args->outcome();
  args->Release();
  return keep(slot, result);
}

// Raises NewWindowRequested for {"uri", "width"?, "height"? (a size: as window.open's features named
// one), "user_initiated"? (default true: the learner clicked; false: the page's script alone)}:
// {"handled": what the handler left when it returned, "request": its number for
// qv_fake_runtime_new_window_outcome}; null when no handler is registered.
__declspec(dllexport) const char* qv_fake_runtime_new_window(const char* request_json) {
  static std::string slot;
  if (g_view == nullptr || g_view->new_window_handler_ == nullptr) return keep(slot, nullptr);
  const auto request = nlohmann::json::parse(request_json);
  static int next_id = 0;
  const int id = ++next_id;
  new_window_requests()[id] = NewWindowRequest{};
  auto* args = new FakeNewWindowArgs(id, request.at("uri").get<std::string>(), g_view, request.value("width", 0u),
                                     request.value("height", 0u), request.value("user_initiated", true));
  g_view->new_window_handler_->Invoke(g_view, args);
  const bool handled = args->handled();
  args->handler_returned();
  args->Release();
  return keep(slot, {{"handled", handled}, {"request", id}});
}

// The same for `uri` alone.
__declspec(dllexport) const char* qv_fake_runtime_new_window_requested(const char* uri) {
  return qv_fake_runtime_new_window(nlohmann::json{{"uri", uri}}.dump().c_str());
}

// {"settled", "deferrals", "handled", "new_window": the given web view's number back from the latest
// (0) or null, "runtime_window": the runtime opened a window of its own, "rule_broken": text or null}.
__declspec(dllexport) const char* qv_fake_runtime_new_window_outcome(int id) {
  static std::string slot;
  const auto found = new_window_requests().find(id);
  if (found == new_window_requests().end()) return keep(slot, nullptr);
  const NewWindowRequest& r = found->second;
  return keep(slot, {{"settled", r.settled},
                     {"deferrals", r.deferrals},
                     {"handled", r.handled},
                     {"new_window", r.new_window != nullptr ? nlohmann::json(view_back_index(r.new_window))
                                                            : nlohmann::json()},
                     // As field reports saw: a request left unhandled opens the runtime's own window, even
                     // beside the web view it was given.
                     {"runtime_window", r.settled && !r.handled},
                     {"rule_broken", r.rule_broken.empty() ? nlohmann::json() : nlohmann::json(r.rule_broken)}});
}

// How many web views were made so far.
// The environment's processes listed so far: [{"kind", "serves", "ended"}] in the list's order; serves:
// "page" (the driven view's main frame), "others" (another window's and another site's frames) or
// "nothing"; ended: it no longer runs.
__declspec(dllexport) const char* qv_fake_runtime_processes() {
  static std::string slot;
  nlohmann::json listed = nlohmann::json::array();
  for (const FakeProcess& process : fake_processes()) {
    listed.push_back({{"kind", static_cast<int>(process.kind)},
                      {"serves", process.serves == Serves::driven_page    ? "page"
                                 : process.serves == Serves::other_frames ? "others"
                                                                          : "nothing"},
                      {"ended", ::WaitForSingleObject(process.started.hProcess, 0) == WAIT_OBJECT_0}});
  }
  return keep(slot, listed);
}

// Ends the processes listed so far; the next list starts new ones.
__declspec(dllexport) void qv_fake_runtime_end_processes() { end_fake_processes(); }

__declspec(dllexport) int qv_fake_runtime_views() { return static_cast<int>(views().size()); }

// The test drives the web view made `back` creations before the latest (0: the latest). False when
// there is none.
__declspec(dllexport) bool qv_fake_runtime_select_view(int back) {
  const auto& all = views();
  if (back < 0 || static_cast<std::size_t>(back) >= all.size()) return false;
  g_view = all[all.size() - 1 - static_cast<std::size_t>(back)];
  return true;
}

// Raises WindowCloseRequested, as the page's window.close() does. False when no handler is registered.
__declspec(dllexport) bool qv_fake_runtime_window_close_requested() {
  if (g_view == nullptr || g_view->close_handler_ == nullptr) return false;
  g_view->close_handler_->Invoke(g_view, nullptr);
  return true;
}

// Raises DownloadStarting for a download of `uri`: {"cancel", "handled", "changes": how many of the
// download's choices the handler set or took}; null when no handler is registered.
__declspec(dllexport) const char* qv_fake_runtime_download_starting(const char* uri) {
  const Raising raising;
  static std::string slot;
  if (g_view == nullptr || g_view->download_handlers_.empty()) return keep(slot, nullptr);
  auto* args = new FakeDownloadStartingArgs(uri);
  FakeWebView* view = g_view;
  view->AddRef();  // a handler may close the view
  const auto handlers = view->download_handlers_;
  for (const auto& [token, handler] : handlers) handler->AddRef();
  for (const auto& [token, handler] : handlers) {
    handler->Invoke(view, args);
    handler->Release();
  }
  view->Release();
  const nlohmann::json result = args->outcome();
  args->Release();
  return keep(slot, result);
}

// A page of `origin` asks for a permission of `kind`, after the learner's click or (`user_initiated`
// false) by itself, as it loads: the state the handler left (0 default, 1 allow, 2 deny), or -1 when no
// handler is registered.
__declspec(dllexport) int qv_fake_runtime_permission(const char* origin, int kind, bool user_initiated) {
  const Raising raising;
  if (g_view == nullptr || g_view->permission_handler_ == nullptr) return -1;
  auto* args = new FakePermissionArgs(origin, static_cast<wv::COREWEBVIEW2_PERMISSION_KIND>(kind), user_initiated);
  g_view->permission_handler_->Invoke(g_view, args);
  wv::COREWEBVIEW2_PERMISSION_STATE state = wv::COREWEBVIEW2_PERMISSION_STATE_DEFAULT;
  args->get_State(&state);
  g_permission_saved = args->saves_in_profile() ? 1 : 0;
  args->Release();
  return static_cast<int>(state);
}

// Whether the runtime keeps the last permission answer in the profile (it then never asks again for that
// origin): 1 yes, 0 no, -1 before any request.
__declspec(dllexport) int qv_fake_runtime_permission_saved() { return g_permission_saved; }

// The same for a page asking as it loads.
__declspec(dllexport) int qv_fake_runtime_permission_requested(const char* origin, int kind) {
  return qv_fake_runtime_permission(origin, kind, false);
}

// The page's fullscreen element comes (true) or goes, and the event says so. False when no handler
// is registered.
__declspec(dllexport) bool qv_fake_runtime_fullscreen_changed(bool contains) {
  if (g_view == nullptr || g_view->fullscreen_handler_ == nullptr) return false;
  g_view->fullscreen = contains;
  g_view->fullscreen_handler_->Invoke(g_view, nullptr);
  return true;
}

// The page's fullscreen element as the runtime would answer, without an event (as when it is gone with
// a navigation and the runtime says nothing).
__declspec(dllexport) void qv_fake_runtime_set_fullscreen(bool contains) {
  if (g_view != nullptr) g_view->fullscreen = contains;
}

// Raises ContentLoading: the load numbered `id` has a new document, whose scripts start now. False when
// no handler is registered.
__declspec(dllexport) bool qv_fake_runtime_content_loading(unsigned long long id) {
  const Raising raising;
  if (g_view == nullptr || g_view->content_loading_handlers_.empty()) return false;
  auto* args = new FakeContentLoadingArgs(id);
  const std::vector<wv::ICoreWebView2ContentLoadingEventHandler*> handlers = g_view->content_loading_handlers_;
  for (auto* handler : handlers) handler->Invoke(g_view, args);
  args->Release();
  return true;
}

// The page the web view shows now, as when the user followed a link.
__declspec(dllexport) void qv_fake_runtime_set_source(const char* address) {
  if (g_view != nullptr) g_view->source = address;
}

// Raises the process-failure event with the failure's kind and reason (a negative reason: arguments
// without the second interface, as from an older runtime). False when no handler is registered.
__declspec(dllexport) bool qv_fake_runtime_process_failed(int kind, int reason) {
  const Raising raising;
  if (g_view == nullptr || g_view->failed_handler_ == nullptr) return false;
  auto* args = new FakeProcessFailedArgs(kind, reason);
  g_view->failed_handler_->Invoke(g_view, args);
  args->Release();
  return true;
}

// Plans failures of the next creations: {"environment": [...], "controller": [...]}, each entry
// {"result": HRESULT, "returned": bool} (returned: at once from the call; otherwise through the
// completion handler, later) or {"unanswered": true} (no completion until qv_fake_runtime_answer_creations).
// Replaces what was planned before.
__declspec(dllexport) void qv_fake_runtime_fail_creations(const char* plan_json) {
  const auto plan = nlohmann::json::parse(plan_json);
  const auto read = [&plan](const char* stage) {
    std::vector<PlannedFailure> failures;
    for (const auto& entry : plan.value(stage, nlohmann::json::array())) {
      failures.push_back({.result = static_cast<HRESULT>(entry.value("result", 0LL)),
                          .returned = entry.value("returned", false),
                          .unanswered = entry.value("unanswered", false)});
    }
    return failures;
  };
  g_environment_failures = read("environment");
  g_controller_failures = read("controller");
}

// Answers the creations left unanswered, as successes, in their order, later from the loop; how many.
__declspec(dllexport) int qv_fake_runtime_answer_creations() {
  auto waiting = std::exchange(g_unanswered, {});
  for (auto& succeed : waiting) succeed();
  return static_cast<int>(waiting.size());
}

// True while the stand-in raises an event of one of its web views.
__declspec(dllexport) bool qv_fake_runtime_raising() { return g_raising > 0; }

// The browser of the next environment ends as soon as the program listens for that, while it still
// sets its web view up.
__declspec(dllexport) void qv_fake_runtime_end_browser_during_setup() { g_end_browser_during_setup = true; }

// {"environments": creations asked for, "controllers": likewise, "environment_requests": [{"user_data_folder",
// "options"}], "failures_left": planned failures not used yet, "exit_handlers": handlers on the latest
// environment (null before any)}
__declspec(dllexport) const char* qv_fake_runtime_creations() {
  static std::string slot;
  const auto& made = environments();
  return keep(slot, {{"environments", g_creations.environments},
                     {"controllers", g_creations.controllers},
                     {"environment_requests", g_creations.environment_requests},
                     {"failures_left", g_environment_failures.size() + g_controller_failures.size()},
                     {"exit_handlers", made.empty() ? nlohmann::json() : nlohmann::json(made.back()->exit_handlers())}});
}

// Raises BrowserProcessExited on the environment made `back` creations ago (0: the latest) with the
// exit's kind (0 normal, 1 failed); how many handlers heard it, -1 when there is no such environment.
__declspec(dllexport) int qv_fake_runtime_browser_exited(int back, int kind) {
  const auto& made = environments();
  if (back < 0 || static_cast<std::size_t>(back) >= made.size()) return -1;
  return made[made.size() - 1 - static_cast<std::size_t>(back)]->browser_exited(
      static_cast<wv::COREWEBVIEW2_BROWSER_PROCESS_EXIT_KIND>(kind));
}

}  // extern "C"
