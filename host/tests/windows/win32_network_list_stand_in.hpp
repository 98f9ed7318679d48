#pragma once
// A stand-in for the system's Network List Manager, linked into a test executable in place of the
// system's (create_network_list_manager): the test raises connectivity changes through it and reads
// what the program registered. Loop thread only, as the program's own use.

#include <windows.h>

#include <netlistmgr.h>
#include <ocidl.h>
#include <olectl.h>

#include <functional>
#include <utility>
#include <vector>

#include "framework/win32/network_list.hpp"
#include "framework/win32/webview/com_object.hpp"

namespace qv::framework::win32::testing {

struct NetworkListRecord {
  bool available = true;  // false: the system has no such manager
  int created = 0;
  int created_inside_runtime_event = 0;  // made while the runtime raised one of its events
  std::function<bool()> runtime_raising;  // set by the test: whether the runtime is raising an event now
  int advised = 0;
  int unadvised = 0;
  std::vector<INetworkListManagerEvents*> sinks;  // registered now, each with a reference held
};

// Cleared by each test before it opens a view.
inline NetworkListRecord& network_list() {
  static NetworkListRecord record;
  return record;
}

// The manager reports `connectivity` to every registered sink, as the system does on a change.
inline void raise_connectivity(NLM_CONNECTIVITY connectivity) {
  const std::vector<INetworkListManagerEvents*> sinks = network_list().sinks;
  for (INetworkListManagerEvents* sink : sinks) sink->ConnectivityChanged(connectivity);
}

namespace detail {

class StandInConnectionPoint final : public com::Object<IConnectionPoint> {
 public:
  HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID* iid) override {
    *iid = com::iid_of<INetworkListManagerEvents>;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetConnectionPointContainer(IConnectionPointContainer**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Advise(IUnknown* sink, DWORD* cookie) override {
    static constexpr GUID events = com::iid_of<INetworkListManagerEvents>;
    void* raw = nullptr;
    if (sink == nullptr || FAILED(sink->QueryInterface(events, &raw))) return CONNECT_E_CANNOTCONNECT;
    static DWORD last_cookie = 1000;
    *cookie = ++last_cookie;
    held_.emplace_back(*cookie, static_cast<INetworkListManagerEvents*>(raw));
    network_list().sinks.push_back(held_.back().second);
    ++network_list().advised;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override {
    for (auto it = held_.begin(); it != held_.end(); ++it) {
      if (it->first != cookie) continue;
      INetworkListManagerEvents* sink = it->second;
      held_.erase(it);
      std::erase(network_list().sinks, sink);
      ++network_list().unadvised;
      sink->Release();
      return S_OK;
    }
    return CONNECT_E_NOCONNECTION;
  }
  HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections**) override { return E_NOTIMPL; }

 private:
  std::vector<std::pair<DWORD, INetworkListManagerEvents*>> held_;  // by cookie, a reference each
};

class StandInManager final : public com::Object<IConnectionPointContainer> {
 public:
  HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID iid, IConnectionPoint** point) override {
    static constexpr GUID events = com::iid_of<INetworkListManagerEvents>;
    if (!IsEqualGUID(iid, events)) {
      *point = nullptr;
      return CONNECT_E_NOCONNECTION;
    }
    *point = new StandInConnectionPoint;
    return S_OK;
  }
};

}  // namespace detail

}  // namespace qv::framework::win32::testing

// The test executable defines qv::framework::win32::create_network_list_manager (network_list.hpp)
// with make_stand_in_network_list_manager, so the linker never takes the system's.
namespace qv::framework::win32::testing {

inline HRESULT make_stand_in_network_list_manager(IUnknown** manager) {
  NetworkListRecord& record = network_list();
  ++record.created;
  if (record.runtime_raising && record.runtime_raising()) ++record.created_inside_runtime_event;
  if (!record.available) {
    *manager = nullptr;
    return REGDB_E_CLASSNOTREG;
  }
  *manager = new detail::StandInManager;
  return S_OK;
}

}  // namespace qv::framework::win32::testing
