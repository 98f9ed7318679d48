/*
 * Carries out requests on a native window from whichever thread holds the handle. `show` and
 * `focus` both go through `perform`, which runs the request at once on the loop thread and posts
 * it there otherwise.
 */
#include "framework/window_handle.hpp"

#include "framework/backend.hpp"

namespace qv::framework {

namespace {

using Request = tl::expected<void, std::string> (*)(backend::NativeWindow&);

tl::expected<void, std::string> perform(const std::shared_ptr<backend::NativeWindow>& native, Request request) {
  // Here the caller gets the request's real result; a posted request drops its own, so success
  // then means only that it was queued.
  if (backend::on_loop_thread()) return request(*native);
  // The copy of the shared pointer keeps the native window alive until the request has run.
  if (!backend::post_to_loop([native, request] { (void)request(*native); })) {
    return tl::unexpected(std::string("the event loop is not running"));
  }
  return {};
}

}  // namespace

WindowHandle::WindowHandle(std::string label, std::shared_ptr<backend::NativeWindow> native)
    : state_(std::make_shared<const State>(State{std::move(label), std::move(native)})) {}

tl::expected<void, std::string> WindowHandle::show() const { return perform(state_->native, &backend::show_window); }

tl::expected<void, std::string> WindowHandle::focus() const { return perform(state_->native, &backend::focus_window); }

}  // namespace qv::framework
