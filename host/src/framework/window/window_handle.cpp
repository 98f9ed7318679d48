#include "framework/window/window_handle.hpp"

#include "framework/platform.hpp"
#include "framework/window/native_window.hpp"

namespace qv::framework {

namespace {

using Request = tl::expected<void, std::string> (*)(backend::NativeWindow&);

tl::expected<void, std::string> perform(const std::shared_ptr<backend::NativeWindow>& native, Request request) {
  // Read only when the request ran at once; a queued one writes it later on the loop thread, unread.
  auto outcome = std::make_shared<tl::expected<void, std::string>>();
  // The copy of the shared pointer keeps the native window alive until the request has run.
  switch (backend::deliver_on_loop([native, request, outcome] { *outcome = request(*native); })) {
    case backend::Delivery::ran: return *outcome;
    case backend::Delivery::queued: return {};
    case backend::Delivery::refused: break;
  }
  return tl::unexpected(std::string("the event loop is not running"));
}

}  // namespace

WindowHandle::WindowHandle(std::string label, std::shared_ptr<backend::NativeWindow> native)
    : state_(std::make_shared<const State>(State{std::move(label), std::move(native)})) {}

tl::expected<void, std::string> WindowHandle::show() const { return perform(state_->native, &backend::show_window); }

tl::expected<void, std::string> WindowHandle::focus() const { return perform(state_->native, &backend::focus_window); }

}  // namespace qv::framework
