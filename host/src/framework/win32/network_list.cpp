#include "framework/win32/network_list.hpp"

#include <utility>

#include "base/diagnostics.hpp"
#include "base/os_error.hpp"
#include "framework/platform.hpp"
#include "framework/win32/webview/com_object.hpp"

namespace qv::framework::win32 {

namespace {

using com::ComPtr;

// The sink the manager calls. Its calls are handed to the loop thread when they come from elsewhere
// (a manager that does not call back on the registering thread).
class ConnectivitySink final : public com::Object<INetworkListManagerEvents> {
 public:
  using OnChange = ConnectivityWatch::OnChange;

  static ComPtr<INetworkListManagerEvents> make(ConnectivityWatch::OnChange on_change) {
    return ComPtr<INetworkListManagerEvents>::adopt(new ConnectivitySink(std::move(on_change)));
  }

  HRESULT STDMETHODCALLTYPE ConnectivityChanged(NLM_CONNECTIVITY connectivity) override {
    // A copy: the report may end the watch, and the manager then lets go of this sink while it runs.
    OnChange on_change = on_change_;
    if (backend::on_loop_thread()) {
      deliver(on_change, connectivity);
    } else {
      (void)backend::post_to_loop([on_change, connectivity] { deliver(on_change, connectivity); });
    }
    return S_OK;
  }

 private:
  explicit ConnectivitySink(ConnectivityWatch::OnChange on_change) : on_change_(std::move(on_change)) {}
  ~ConnectivitySink() override = default;

  static void deliver(const ConnectivityWatch::OnChange& on_change, NLM_CONNECTIVITY connectivity) {
    try {
      on_change(connectivity);
    } catch (...) {
      // Nothing may reach the manager; the next report tries again.
    }
  }

  ConnectivityWatch::OnChange on_change_;
};

void say_once_unwatched(const std::string& why) {
  static bool said = false;
  if (std::exchange(said, true)) return;
  base::write_line(base::Stream::err, "The network's return is not watched (" + why +
                                          "); the offline page tries again on its timer only");
}

}  // namespace

std::unique_ptr<ConnectivityWatch> ConnectivityWatch::start(OnChange on_change) {
  ComPtr<IUnknown> manager;
  if (const HRESULT created = create_network_list_manager(manager.put()); FAILED(created) || !manager) {
    say_once_unwatched("no Network List Manager: " + base::os_error_text(created));
    return nullptr;
  }
  auto points = manager.query<IConnectionPointContainer>();
  if (!points) {
    say_once_unwatched("the Network List Manager has no connection points");
    return nullptr;
  }
  ComPtr<IConnectionPoint> point;
  static constexpr GUID kEvents = com::iid_of<INetworkListManagerEvents>;
  if (const HRESULT found = points->FindConnectionPoint(kEvents, point.put()); FAILED(found) || !point) {
    say_once_unwatched("no connectivity events: " + base::os_error_text(found));
    return nullptr;
  }
  const auto sink = ConnectivitySink::make(std::move(on_change));
  DWORD cookie = 0;
  if (const HRESULT advised = point->Advise(sink.get(), &cookie); FAILED(advised)) {
    say_once_unwatched("the registration was refused: " + base::os_error_text(advised));
    return nullptr;
  }
  // Where it starts from, when the manager can say: a report of what already was is no return.
  std::optional<bool> reaching;
  if (auto list = manager.query<INetworkListManager>()) {
    NLM_CONNECTIVITY now = NLM_CONNECTIVITY_DISCONNECTED;
    if (SUCCEEDED(list->GetConnectivity(&now))) reaching = reaches_internet(now);
  }
  return std::unique_ptr<ConnectivityWatch>(new ConnectivityWatch(std::move(point), cookie, reaching));
}

ConnectivityWatch::~ConnectivityWatch() { point_->Unadvise(cookie_); }

}  // namespace qv::framework::win32
