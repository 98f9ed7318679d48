#pragma once
// What a window does when its page cannot be shown: the web content process ended, or a top-level load
// failed. The program's hooks decide; this carries it out: the reload, the page shown in place of the
// failed one, and that page's retries (a timer and the network coming back).

#include <webkit2/webkit2.h>

#include <string>

#include "framework/window/hooks.hpp"

namespace qv::framework::gtk {

class PageFailureWatch {
 public:
  // `start_address` stands in for the page when the view has none yet. Loop thread only.
  PageFailureWatch(WebKitWebView* view, std::string start_address, WebProcessGoneHook gone_hook,
                    LoadFailedHook failed_hook);
  ~PageFailureWatch();
  PageFailureWatch(const PageFailureWatch&) = delete;
  PageFailureWatch& operator=(const PageFailureWatch&) = delete;

 private:
  static void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer self);
  static gboolean on_load_failed(WebKitWebView* view, WebKitLoadEvent event, const char* uri, GError* error,
                                 gpointer self);
  static gboolean on_tls_errors(WebKitWebView* view, const char* uri, GTlsCertificate* certificate,
                                GTlsCertificateFlags errors, gpointer self);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static void on_network_changed(GNetworkMonitor* monitor, gboolean available, gpointer self);
  static gboolean on_retry_timer(gpointer self);

  bool failed(LoadFailure failure);  // true: handled here
  void apply(const RecoveryPlan& recovery, const std::string& address);
  void stop_retries();
  void retry_now();

  WebKitWebView* view_;  // weak: null once the view is gone
  std::string start_address_;
  WebProcessGoneHook on_web_process_gone_;
  LoadFailedHook on_load_failed_;
  GNetworkMonitor* monitor_ = nullptr;  // the process-wide monitor, not owned
  gulong network_handler_ = 0;
  guint retry_timer_ = 0;
  std::string retry_address_;        // non-empty while a shown page retries its address
  bool retry_when_online_ = false;
  bool shown_page_committing_ = false;  // the next commit is the shown page's, not a page that loaded
};

}  // namespace qv::framework::gtk
