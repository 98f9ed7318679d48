#pragma once
// Open windows by label, for page commands that act on the window they came from. The registry holds
// no window alive: a closed window is simply not found.

#include <memory>
#include <string>
#include <string_view>

namespace qv::framework {

namespace backend {
struct NativeWindow;
}

// Any thread. A later window with the same label takes the place of the earlier one.
void remember_window(std::string label, const std::shared_ptr<backend::NativeWindow>& native);

// Any thread; null when no window has the label or it is gone.
[[nodiscard]] std::shared_ptr<backend::NativeWindow> window_by_label(std::string_view label);

}  // namespace qv::framework
