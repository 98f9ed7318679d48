#pragma once
// Reference counting and QueryInterface for an object that implements one COM interface.

#include <windows.h>

#include <atomic>
#include <utility>

#include "framework/win32/webview/com_abi.hpp"

namespace qv::framework::win32::com {

// Implements IUnknown for Interface on top of Base (Interface itself, or a class that implements
// Interface's own methods). Answers QueryInterface for Interface and IUnknown only. Starts with one
// reference, which its creator owns.
template <class Interface, class Base = Interface>
class Object : public Base {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    static constexpr GUID own = iid_of<Interface>;
    if (IsEqualGUID(iid, own) || IsEqualGUID(iid, IID_IUnknown)) {
      *object = static_cast<Interface*>(this);
      this->AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  template <class... Args>
  explicit Object(Args&&... args) : Base(std::forward<Args>(args)...) {}
  virtual ~Object() = default;

 private:
  std::atomic<ULONG> references_{1};
};

}  // namespace qv::framework::win32::com
