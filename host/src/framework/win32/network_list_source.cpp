// The system's Network List Manager. Keep this function alone in this file: a test executable may
// bring its own instead.

#include "framework/win32/network_list.hpp"

namespace qv::framework::win32 {

HRESULT create_network_list_manager(IUnknown** manager) {
  static constexpr GUID kClass = com::parse_guid("dcb00c01-570f-4a9b-8d69-199fdba5723b");
  return ::CoCreateInstance(kClass, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(manager));
}

}  // namespace qv::framework::win32
