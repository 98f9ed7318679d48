#pragma once
// What happened to a window's page: the web content process ended, or a top-level load failed (a
// certificate the engine refused included). The program's hooks decide; this carries out their plan: a
// reload, or a page in the failed page's place (gtk_stand_in_page.hpp).

#include <webkit2/webkit2.h>

#include <string>

#include "framework/gtk/gtk_stand_in_page.hpp"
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

  bool failed(LoadFailure failure);  // true: handled here
  void apply(const RecoveryPlan& plan, const std::string& address);

  WebKitWebView* view_;  // weak: null once the view is gone
  std::string start_address_;
  WebProcessGoneHook on_web_process_gone_;
  LoadFailedHook on_load_failed_;
  StandInPage stand_in_;
};

}  // namespace qv::framework::gtk
