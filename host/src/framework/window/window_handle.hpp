#pragma once
// Shared, reference-counted handle of a window. Copies may move to other threads; requests made
// off the loop thread are queued to it and carried out in order. Releasing a copy never closes
// the window.

#include <memory>
#include <string>

#include <tl/expected.hpp>

namespace qv::framework {

namespace backend {
struct NativeWindow;
}

class WindowHandle {
 public:
  WindowHandle(std::string label, std::shared_ptr<backend::NativeWindow> native);

  [[nodiscard]] const std::string& label() const { return state_->label; }

  // On the loop thread: done before returning. Elsewhere: queued; an error only if it cannot be queued.
  tl::expected<void, std::string> show() const;
  tl::expected<void, std::string> focus() const;

 private:
  struct State {
    std::string label;
    std::shared_ptr<backend::NativeWindow> native;
  };
  std::shared_ptr<const State> state_;
};

}  // namespace qv::framework
