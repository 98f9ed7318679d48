/*
 * Loads a substitute page into the view and retries the failed address until some other document
 * commits. show() records what it expects before loading, and on_load_changed uses that to tell
 * the page's own commit from any other. The retry timer and the network watch both end in
 * try_now(), which leaves the decision to next_try. stop_tries() undoes the timers, the watch and
 * the retry state together, so it comes before any new plan.
 */
#include "framework/gtk/gtk_stand_in_page.hpp"

#include <utility>

namespace qv::framework::gtk {

namespace {

std::string current_address(WebKitWebView* view) {
  const char* uri = webkit_web_view_get_uri(view);
  return uri != nullptr ? uri : "";
}

// The internet as far as the system can tell: a network with a full route out.
bool reaches_internet(GNetworkMonitor* monitor) {
  return g_network_monitor_get_network_available(monitor) != FALSE &&
         g_network_monitor_get_connectivity(monitor) == G_NETWORK_CONNECTIVITY_FULL;
}

}  // namespace

StandInPage::StandInPage(WebKitWebView* view) : view_(view) {
  // GLib sets view_ to null when the view is finalized, which is why later calls test it first.
  g_object_add_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
  g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
}

StandInPage::~StandInPage() {
  stop_tries();
  // A view that is gone took its handlers along. One still alive must forget both `this` and the
  // address of view_, or it would reach into freed memory.
  if (view_ != nullptr) {
    g_signal_handlers_disconnect_by_data(view_, this);
    g_object_remove_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
  }
}

void StandInPage::show(const RecoveryPlan& plan, const std::string& address) {
  if (view_ == nullptr) return;
  // Must come before the new values are stored, since it clears retry_address_ and retry_script_.
  stop_tries();
  shown_address_ = address;
  // Set before the load starts, so the commit it causes is recognised as the page's own.
  committing_ = true;
  committed_ = false;
  webkit_web_view_load_alternate_html(view_, plan.html.c_str(), address.c_str(), address.c_str());
  // With no way to retry, retry_address_ stays empty and trying() remains false.
  if (!plan.retry_every && !plan.retry_when_online) return;
  retry_address_ = address;
  retry_script_ = plan.retry_script;
  if (plan.retry_every && plan.retry_every->count() > 0) {
    retry_timer_ = g_timeout_add(static_cast<guint>(plan.retry_every->count()), &on_retry_timer, this);
  }
  if (plan.retry_when_online) watch_network();
}

void StandInPage::end() {
  stop_tries();
  shown_address_.clear();
  committing_ = false;
  committed_ = false;
}

void StandInPage::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* self = static_cast<StandInPage*>(data);
  if (event != WEBKIT_LOAD_COMMITTED) return;
  // The flag is used up by the first commit. Shown for address A, the page commits at A and counts
  // as own; when a retry then loads A itself, the address is the same but the flag is already
  // false, so the tries stop.
  const bool own = std::exchange(self->committing_, false) && self->shown_address_ == current_address(view);
  self->committed_ = own;
  if (!own) self->stop_tries();  // a page of the service (or any other) loaded
}

void StandInPage::watch_network() {
  // A second connection would overwrite the only id by which the first can be disconnected.
  if (network_handler_ != 0) return;
  monitor_ = g_network_monitor_get_default();
  if (monitor_ == nullptr) return;
  network_ = NetworkReturn(reaches_internet(monitor_));
  network_handler_ = g_signal_connect(monitor_, "network-changed", G_CALLBACK(on_network_changed), this);
}

void StandInPage::on_network_changed(GNetworkMonitor* monitor, gboolean, gpointer data) {
  auto* self = static_cast<StandInPage*>(data);
  if (!self->network_.report(reaches_internet(monitor))) {
    if (!self->network_.reaching() && self->settle_timer_ != 0) {  // gone again before it settled
      g_source_remove(self->settle_timer_);
      self->settle_timer_ = 0;
    }
    return;
  }
  // A new return of the network starts the settling time afresh, so at most one settle timer runs.
  if (self->settle_timer_ != 0) g_source_remove(self->settle_timer_);
  self->settle_timer_ = g_timeout_add(static_cast<guint>(kNetworkSettle.count()), &on_settled, self);
}

gboolean StandInPage::on_settled(gpointer data) {
  auto* self = static_cast<StandInPage*>(data);
  // Cleared before the try, because this source ends by its return value and stop_tries() must not
  // remove it as well.
  self->settle_timer_ = 0;
  if (self->network_.reaching()) self->try_now();
  return G_SOURCE_REMOVE;
}

gboolean StandInPage::on_retry_timer(gpointer data) {
  static_cast<StandInPage*>(data)->try_now();
  // Harmless even when try_now() has just removed this timer: GLib does not revive a destroyed
  // source.
  return G_SOURCE_CONTINUE;
}

void StandInPage::stop_tries() {
  if (retry_timer_ != 0) g_source_remove(retry_timer_);
  retry_timer_ = 0;
  if (settle_timer_ != 0) g_source_remove(settle_timer_);
  settle_timer_ = 0;
  if (network_handler_ != 0) g_signal_handler_disconnect(monitor_, network_handler_);
  network_handler_ = 0;
  retry_address_.clear();
  retry_script_.clear();
}

void StandInPage::try_now() {
  if (view_ == nullptr) return;
  const std::string shown = current_address(view_);
  switch (next_try({.retry_address = retry_address_,
                    .page_address = shown,
                    .has_script = !retry_script_.empty(),
                    .page_committed = committed_,
                    .loading = webkit_web_view_is_loading(view_) != FALSE})) {
    case RetryStep::stop:
      stop_tries();
      return;
    case RetryStep::wait:
      // Nothing changes here, so the next timer tick or network return asks again.
      return;
    case RetryStep::run_script:
      // The page asks its address and loads it only once it answers; a try that fails leaves the page
      // shown, with its timer still running.
      webkit_web_view_evaluate_javascript(view_, retry_script_.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                          nullptr);
      return;
    case RetryStep::load:
      break;
  }
  // One try per page shown: a try that fails shows the page again, with its own next try.
  if (retry_timer_ != 0) g_source_remove(retry_timer_);
  retry_timer_ = 0;
  // retry_address_ stays set during the load, so trying() still holds if it fails; a commit clears
  // it through on_load_changed.
  webkit_web_view_load_uri(view_, retry_address_.c_str());
}

}  // namespace qv::framework::gtk
