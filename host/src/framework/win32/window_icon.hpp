#pragma once
// The default window icon, made from the Application context's RGBA pixels.

#include <windows.h>

#include <utility>

#include "definition/application_context.hpp"

namespace qv::framework::win32 {

class IconHandle {
 public:
  IconHandle() = default;
  explicit IconHandle(HICON icon) : icon_(icon) {}
  IconHandle(const IconHandle&) = delete;
  IconHandle& operator=(const IconHandle&) = delete;
  IconHandle(IconHandle&& other) noexcept : icon_(std::exchange(other.icon_, nullptr)) {}
  IconHandle& operator=(IconHandle&& other) noexcept {
    if (this != &other) {
      if (icon_ != nullptr) ::DestroyIcon(icon_);
      icon_ = std::exchange(other.icon_, nullptr);
    }
    return *this;
  }
  ~IconHandle() {
    if (icon_ != nullptr) ::DestroyIcon(icon_);
  }
  [[nodiscard]] HICON get() const { return icon_; }

 private:
  HICON icon_ = nullptr;
};

// An empty handle when the pixels do not match the stated size or the system refuses.
[[nodiscard]] IconHandle icon_from_rgba(const definition::WindowIcon& icon);

}  // namespace qv::framework::win32
