#pragma once
// An owning COM interface pointer: Release on destruction, AddRef on copy.

#include <windows.h>

#include <unknwn.h>

#include <utility>

#include "framework/win32/webview/com_abi.hpp"

namespace qv::framework::win32::com {

template <class Interface>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(const ComPtr& other) : pointer_(other.pointer_) {
    if (pointer_ != nullptr) pointer_->AddRef();
  }
  ComPtr(ComPtr&& other) noexcept : pointer_(std::exchange(other.pointer_, nullptr)) {}
  ComPtr& operator=(ComPtr other) noexcept {
    std::swap(pointer_, other.pointer_);
    return *this;
  }
  ~ComPtr() { reset(); }

  // Takes a reference the caller already owns.
  static ComPtr adopt(Interface* pointer) {
    ComPtr result;
    result.pointer_ = pointer;
    return result;
  }
  // Adds a reference of its own.
  static ComPtr retain(Interface* pointer) {
    if (pointer != nullptr) pointer->AddRef();
    return adopt(pointer);
  }

  void reset() {
    if (pointer_ != nullptr) std::exchange(pointer_, nullptr)->Release();
  }

  // For out-parameters: releases what is held, then lends the slot.
  Interface** put() {
    reset();
    return &pointer_;
  }

  [[nodiscard]] Interface* get() const { return pointer_; }
  Interface* operator->() const { return pointer_; }
  [[nodiscard]] explicit operator bool() const { return pointer_ != nullptr; }

  // Another interface of the same object; empty when the object does not have it (an older runtime).
  template <class Other>
  [[nodiscard]] ComPtr<Other> query() const {
    ComPtr<Other> result;
    if (pointer_ != nullptr) {
      static constexpr GUID iid = iid_of<Other>;
      void* raw = nullptr;
      if (SUCCEEDED(pointer_->QueryInterface(iid, &raw))) result = ComPtr<Other>::adopt(static_cast<Other*>(raw));
    }
    return result;
  }

 private:
  Interface* pointer_ = nullptr;
};

}  // namespace qv::framework::win32::com
