/*
 * Turns WebKit's signals about a lost page into one question to the program's hooks and carries
 * out the answer. A failed load, certificate trouble included, goes through failed(), which asks
 * the hook and reports back to the engine whether the failure was handled; an ended web process
 * asks its own hook directly. Both paths finish in apply(), which reloads the view or shows a page
 * in place of the failed one.
 */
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
  // Must come before the test of the whole policy domain below, which would turn this interruption
  // into "other".
  if (g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE)) {
    return LoadFailureKind::interrupted;
  }
  if (error->domain == G_TLS_ERROR) return LoadFailureKind::tls;
  // Everything that is not a connection problem has to be picked out by here, because whatever is
  // left counts as network: a G_IO_ERROR_TIMED_OUT, for one, falls through to the last return.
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
  // Names follow the table's order, not the order of discovery. An expired certificate from an
  // unknown issuer gives "the server's certificate was not accepted: unknown issuer, expired";
  // with no known flag set the sentence stands alone.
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
      on_load_failed_(std::move(failed_hook)),
      stand_in_(view) {
  // GLib keeps the address of the member view_ itself and writes null there when the view is
  // finalized, so this object must stay where it is; the deleted copy operations see to that.
  g_object_add_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
  // Certificate errors fail the load, whatever else changes the profile: no exception is ever added.
  webkit_website_data_manager_set_tls_errors_policy(webkit_web_view_get_website_data_manager(view_),
                                                    WEBKIT_TLS_ERRORS_POLICY_FAIL);
  // The handlers get a bare pointer to this object, which is why the destructor has to disconnect
  // them if the view lives longer.
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
  g_signal_connect(view_, "load-failed", G_CALLBACK(on_load_failed), this);
  g_signal_connect(view_, "load-failed-with-tls-errors", G_CALLBACK(on_tls_errors), this);
}

PageFailureWatch::~PageFailureWatch() {
  // A finalized view has already dropped its handlers and cleared view_. For a living one the weak
  // pointer must go too, or GLib would later write into this object's freed memory.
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
  // A process can end before the view has an address; the window's start address then gives the
  // hook and the recovery something to work with.
  if (address.empty()) address = self->start_address_;
  // Only the memory limit is told apart; any other reason that gets this far is reported as a
  // crash.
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
  // The page_shown value given here is a placeholder that failed() overwrites before the hook sees
  // it.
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
  // With no hook to ask, or no address to recover, the failure is left to the engine.
  if (!on_load_failed_ || failure.address.empty()) return false;
  failure.page_shown = stand_in_.trying();
  const RecoveryPlan recovery = on_load_failed_(failure);
  // Returning false lets the signal run on. After a certificate error this means the hook can be
  // asked a second time, by the "load-failed" that follows.
  if (recovery.action == RecoveryPlan::Action::engine_default) return false;
  apply(recovery, failure.address);
  return true;
}

void PageFailureWatch::apply(const RecoveryPlan& plan, const std::string& address) {
  if (view_ == nullptr) return;
  switch (plan.action) {
    // Reached only from the ended web process, whose plan is not filtered beforehand; failed()
    // returns before calling apply() for this action.
    case RecoveryPlan::Action::engine_default:
      return;
    case RecoveryPlan::Action::reload:
      stand_in_.end();  // the reload is for the network
      webkit_web_view_reload(view_);
      return;
    case RecoveryPlan::Action::show_page:
      stand_in_.show(plan, address);
      return;
  }
}

}  // namespace qv::framework::gtk
