#pragma once
// COM handler objects for the web view's completion and event callbacks, made from a callable.
// The callable runs on the loop thread; nothing it throws may reach the runtime.

#include <windows.h>

#include <functional>
#include <utility>

#include "framework/win32/webview/com_abi.hpp"
#include "framework/win32/webview/com_object.hpp"
#include "framework/win32/webview/com_ptr.hpp"

namespace qv::framework::win32::com {

namespace detail {

// Implements the interface's Invoke, whatever its parameters, by calling a std::function.
template <class Interface, class Method = decltype(&Interface::Invoke)>
class InvokeForwarder;

template <class Interface, class... Args>
class InvokeForwarder<Interface, HRESULT (STDMETHODCALLTYPE Interface::*)(Args...)> : public Interface {
 public:
  using Function = std::function<HRESULT(Args...)>;

  HRESULT STDMETHODCALLTYPE Invoke(Args... args) override {
    try {
      return function_(args...);
    } catch (...) {
      return E_FAIL;
    }
  }

 protected:
  explicit InvokeForwarder(Function function) : function_(std::move(function)) {}
  ~InvokeForwarder() = default;

 private:
  Function function_;
};

}  // namespace detail

// Implements Interface, whose only own method is Invoke.
template <class Interface>
class Handler final : public Object<Interface, detail::InvokeForwarder<Interface>> {
  using Base = Object<Interface, detail::InvokeForwarder<Interface>>;

 public:
  using Function = typename detail::InvokeForwarder<Interface>::Function;

  static ComPtr<Interface> make(Function function) {
    return ComPtr<Interface>::adopt(new Handler(std::move(function)));
  }

 private:
  explicit Handler(Function function) : Base(std::move(function)) {}
  ~Handler() override = default;
};

}  // namespace qv::framework::win32::com
