#pragma once
// Connectivity changes as the system's Network List Manager reports them, through its connection
// point for the manager's event interface. Reports reach the caller on the loop thread, for as long as
// the watch lives; destroying it unregisters.

#include <windows.h>

#include <netlistmgr.h>
#include <ocidl.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "framework/win32/webview/com_abi.hpp"
#include "framework/win32/webview/com_ptr.hpp"

namespace qv::framework::win32 {

// The system reaches the internet, by either protocol.
[[nodiscard]] constexpr bool reaches_internet(NLM_CONNECTIVITY connectivity) {
  constexpr int kInternet = NLM_CONNECTIVITY_IPV4_INTERNET | NLM_CONNECTIVITY_IPV6_INTERNET;
  return (static_cast<int>(connectivity) & kInternet) != 0;
}

class ConnectivityWatch {
 public:
  using OnChange = std::function<void(NLM_CONNECTIVITY)>;

  // Null when the system has no Network List Manager or refuses the registration (the caller goes
  // without; a line says so once). Loop thread only.
  [[nodiscard]] static std::unique_ptr<ConnectivityWatch> start(OnChange on_change);
  ~ConnectivityWatch();
  ConnectivityWatch(const ConnectivityWatch&) = delete;
  ConnectivityWatch& operator=(const ConnectivityWatch&) = delete;

  // Whether the internet was reachable when the watch began; nullopt when the manager could not say.
  [[nodiscard]] std::optional<bool> reaching_at_start() const { return reaching_at_start_; }

 private:
  ConnectivityWatch(com::ComPtr<IConnectionPoint> point, DWORD cookie, std::optional<bool> reaching)
      : point_(std::move(point)), cookie_(cookie), reaching_at_start_(reaching) {}
  com::ComPtr<IConnectionPoint> point_;
  DWORD cookie_;
  std::optional<bool> reaching_at_start_;
};

// The manager object (CLSID_NetworkListManager). In a file of its own, so a test executable may link
// a stand-in in its place.
[[nodiscard]] HRESULT create_network_list_manager(IUnknown** manager);

}  // namespace qv::framework::win32

// The system's interfaces this watch uses, as published.
template <>
inline constexpr GUID qv::framework::win32::com::iid_of<IConnectionPointContainer> =
    qv::framework::win32::com::parse_guid("b196b284-bab4-101a-b69c-00aa00341d07");
template <>
inline constexpr GUID qv::framework::win32::com::iid_of<IConnectionPoint> =
    qv::framework::win32::com::parse_guid("b196b286-bab4-101a-b69c-00aa00341d07");
template <>
inline constexpr GUID qv::framework::win32::com::iid_of<INetworkListManagerEvents> =
    qv::framework::win32::com::parse_guid("dcb00001-570f-4a9b-8d69-199fdba5723b");
template <>
inline constexpr GUID qv::framework::win32::com::iid_of<INetworkListManager> =
    qv::framework::win32::com::parse_guid("dcb00000-570f-4a9b-8d69-199fdba5723b");
