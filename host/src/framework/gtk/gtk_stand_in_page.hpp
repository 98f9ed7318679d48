#pragma once
// The page a window shows in place of one that could not be shown (the offline page, the page for a
// page process that keeps ending). It is shown for the failed address, which stays the page's address,
// so a reload or a link to "" asks for that page again. While it is shown it tries the address again,
// by the rules both backends follow (rules/page_retry.hpp): on its timer, and when the system reports
// the network back and it holds. Loop thread only.

#include <gio/gio.h>
#include <webkit2/webkit2.h>

#include <string>
#include <string_view>

#include "framework/rules/page_retry.hpp"
#include "framework/window/hooks.hpp"

namespace qv::framework::gtk {

class StandInPage {
 public:
  explicit StandInPage(WebKitWebView* view);
  ~StandInPage();
  StandInPage(const StandInPage&) = delete;
  StandInPage& operator=(const StandInPage&) = delete;

  // Shows the plan's page for `address`, with the plan's tries; an earlier page and its tries end.
  void show(const RecoveryPlan& plan, const std::string& address);
  // The tries end: the window loads something else in the page's place.
  void end();
  // The page is shown and tries its address: a failure now is one of its tries.
  [[nodiscard]] bool trying() const { return !retry_address_.empty(); }

  // Carries out a try by the rules; the timer and the network's return call it.
  void try_now();

 private:
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static void on_network_changed(GNetworkMonitor* monitor, gboolean available, gpointer self);
  static gboolean on_retry_timer(gpointer self);
  static gboolean on_settled(gpointer self);
  void watch_network();
  void stop_tries();

  WebKitWebView* view_;  // weak: null once the view is gone
  std::string shown_address_;  // the address the page was shown for, while it is on its way or shown
  bool committing_ = false;    // the next commit is the page's own, not a page that loaded
  bool committed_ = false;     // the page's document is in the view
  guint retry_timer_ = 0;
  std::string retry_address_;  // non-empty while the page tries its address
  std::string retry_script_;   // the page's own try; empty: the address is loaded again
  GNetworkMonitor* monitor_ = nullptr;  // the process-wide monitor, not owned; watched only while waiting
  gulong network_handler_ = 0;
  NetworkReturn network_;
  guint settle_timer_ = 0;  // reachability appeared: a try once it has held
};

}  // namespace qv::framework::gtk
