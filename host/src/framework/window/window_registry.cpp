/*
 * Maps labels to windows through weak pointers, with one mutex guarding both registration and
 * lookup.
 */
#include "framework/window/window_registry.hpp"

#include <functional>
#include <map>
#include <mutex>

namespace qv::framework {

namespace {

struct Registry {
  std::mutex mutex;
  std::map<std::string, std::weak_ptr<backend::NativeWindow>, std::less<>> windows;
};

Registry& registry() {
  static Registry instance;
  return instance;
}

}  // namespace

void remember_window(std::string label, const std::shared_ptr<backend::NativeWindow>& native) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  r.windows[std::move(label)] = native;
}

std::shared_ptr<backend::NativeWindow> window_by_label(std::string_view label) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  const auto found = r.windows.find(label);
  // An expired entry gives null just as an unknown label does; otherwise the caller gets a shared
  // pointer that keeps the object alive while it is used.
  return found != r.windows.end() ? found->second.lock() : nullptr;
}

}  // namespace qv::framework
