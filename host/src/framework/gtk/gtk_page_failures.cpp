#include "framework/gtk/gtk_page_failures.hpp"

#include <utility>

namespace qv::framework::gtk {

namespace {

// The engine reports failures in its own error domains and passes GIO's and the resolver's through.
LoadFailureKind classify(const GError* error) {
  if (error == nullptr) return LoadFailureKind::other;
  if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
      g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
    return LoadFailureKind::cancelled;
  }
  if (g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE)) {
    return LoadFailureKind::interrupted;
  }
  if (error->domain == G_TLS_ERROR) return LoadFailureKind::tls;
  if (error->domain == WEBKIT_POLICY_ERROR || error->domain == WEBKIT_DOWNLOAD_ERROR ||
      g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL) ||
      g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_FILE_DOES_NOT_EXIST)) {
    return LoadFailureKind::other;
  }
  // WebKit's transport errors, GIO's socket errors, the resolver's and the HTTP library's.
  return LoadFailureKind::network;
}

std::string current_address(WebKitWebView* view) {
  const char* uri = webkit_web_view_get_uri(view);
  return uri != nullptr ? uri : "";
}

std::string describe_tls_errors(GTlsCertificateFlags errors) {
  static constexpr std::pair<GTlsCertificateFlags, const char*> kNames[] = {
      {G_TLS_CERTIFICATE_UNKNOWN_CA, "unknown issuer"},
      {G_TLS_CERTIFICATE_BAD_IDENTITY, "name mismatch"},
      {G_TLS_CERTIFICATE_NOT_ACTIVATED, "not yet valid"},
      {G_TLS_CERTIFICATE_EXPIRED, "expired"},
      {G_TLS_CERTIFICATE_REVOKED, "revoked"},
      {G_TLS_CERTIFICATE_INSECURE, "insecure algorithm"},
      {G_TLS_CERTIFICATE_GENERIC_ERROR, "unusable"},
  };
  std::string text = "the server's certificate was not accepted";
  const char* separator = ": ";
  for (const auto& [flag, name] : kNames) {
    if ((errors & flag) == 0) continue;
    text += separator;
    text += name;
    separator = ", ";
  }
  return text;
}

}  // namespace

PageFailureWatch::PageFailureWatch(WebKitWebView* view, std::string start_address,
                                     WebProcessGoneHook gone_hook, LoadFailedHook failed_hook)
    : view_(view),
      start_address_(std::move(start_address)),
      on_web_process_gone_(std::move(gone_hook)),
      on_load_failed_(std::move(failed_hook)) {
  g_object_add_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
  // Certificate errors fail the load, whatever else changes the profile: no exception is ever added.
  webkit_website_data_manager_set_tls_errors_policy(webkit_web_view_get_website_data_manager(view_),
                                                    WEBKIT_TLS_ERRORS_POLICY_FAIL);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
  g_signal_connect(view_, "load-failed", G_CALLBACK(on_load_failed), this);
  g_signal_connect(view_, "load-failed-with-tls-errors", G_CALLBACK(on_tls_errors), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
  monitor_ = g_network_monitor_get_default();
  if (monitor_ != nullptr) {
    network_handler_ = g_signal_connect(monitor_, "network-changed", G_CALLBACK(on_network_changed), this);
  }
}

PageFailureWatch::~PageFailureWatch() {
  stop_retries();
  if (network_handler_ != 0) g_signal_handler_disconnect(monitor_, network_handler_);
  if (view_ != nullptr) {
    g_signal_handlers_disconnect_by_data(view_, this);
    g_object_remove_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
  }
}

void PageFailureWatch::on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                                  gpointer data) {
  auto* self = static_cast<PageFailureWatch*>(data);
  // Ended by the program itself: nothing to recover from.
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API || !self->on_web_process_gone_) return;
  std::string address = current_address(view);
  if (address.empty()) address = self->start_address_;
  const WebProcessGone gone{
      .reason = reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? WebProcessEnd::exceeded_memory_limit
                                                                   : WebProcessEnd::crashed,
      .address = address,
  };
  self->apply(self->on_web_process_gone_(gone), address);
}

gboolean PageFailureWatch::on_load_failed(WebKitWebView*, WebKitLoadEvent, const char* uri, GError* error,
                                           gpointer data) {
  auto* self = static_cast<PageFailureWatch*>(data);
  return self->failed({.kind = classify(error),
                       .address = uri != nullptr ? uri : "",
                       .description = error != nullptr && error->message != nullptr ? error->message : "",
                       .page_shown = false})
             ? TRUE
             : FALSE;
}

gboolean PageFailureWatch::on_tls_errors(WebKitWebView*, const char* uri, GTlsCertificate*,
                                          GTlsCertificateFlags errors, gpointer data) {
  auto* self = static_cast<PageFailureWatch*>(data);
  // Handled here, the engine ends the load without "load-failed"; otherwise "load-failed" follows.
  return self->failed({.kind = LoadFailureKind::tls,
                       .address = uri != nullptr ? uri : "",
                       .description = describe_tls_errors(errors),
                       .page_shown = false})
             ? TRUE
             : FALSE;
}

bool PageFailureWatch::failed(LoadFailure failure) {
  if (!on_load_failed_ || failure.address.empty()) return false;
  failure.page_shown = !retry_address_.empty();
  const RecoveryPlan recovery = on_load_failed_(failure);
  if (recovery.action == RecoveryPlan::Action::engine_default) return false;
  apply(recovery, failure.address);
  return true;
}

void PageFailureWatch::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* self = static_cast<PageFailureWatch*>(data);
  if (event != WEBKIT_LOAD_COMMITTED) return;
  const bool shown_page = self->shown_page_committing_ && self->retry_address_ == current_address(view);
  self->shown_page_committing_ = false;
  if (!shown_page) self->stop_retries();  // a page of the service (or any other) loaded
}

void PageFailureWatch::on_network_changed(GNetworkMonitor*, gboolean available, gpointer data) {
  auto* self = static_cast<PageFailureWatch*>(data);
  if (available && self->retry_when_online_) self->retry_now();
}

gboolean PageFailureWatch::on_retry_timer(gpointer data) {
  static_cast<PageFailureWatch*>(data)->retry_now();
  return G_SOURCE_CONTINUE;
}

void PageFailureWatch::apply(const RecoveryPlan& recovery, const std::string& address) {
  if (view_ == nullptr) return;
  switch (recovery.action) {
    case RecoveryPlan::Action::engine_default:
      return;
    case RecoveryPlan::Action::reload:
      webkit_web_view_reload(view_);
      return;
    case RecoveryPlan::Action::show_page:
      break;
  }
  stop_retries();
  shown_page_committing_ = true;
  // Shown for the failed address, which stays the page's address: a reload or a link to "" asks for
  // that page again.
  webkit_web_view_load_alternate_html(view_, recovery.html.c_str(), address.c_str(), address.c_str());
  if (!recovery.retry_every && !recovery.retry_when_online) return;
  retry_address_ = address;
  retry_when_online_ = recovery.retry_when_online;
  if (recovery.retry_every && recovery.retry_every->count() > 0) {
    retry_timer_ = g_timeout_add(static_cast<guint>(recovery.retry_every->count()), &on_retry_timer, this);
  }
}

void PageFailureWatch::stop_retries() {
  if (retry_timer_ != 0) g_source_remove(retry_timer_);
  retry_timer_ = 0;
  retry_address_.clear();
  retry_when_online_ = false;
}

void PageFailureWatch::retry_now() {
  // A load on its way (the user's, or the previous retry) is left to finish; a page the user went on to
  // is left alone.
  if (view_ == nullptr || retry_address_.empty() || webkit_web_view_is_loading(view_) ||
      current_address(view_) != retry_address_) {
    return;
  }
  webkit_web_view_load_uri(view_, retry_address_.c_str());
}

}  // namespace qv::framework::gtk
