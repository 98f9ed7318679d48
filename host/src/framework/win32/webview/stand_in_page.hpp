#pragma once
// The page a window shows in place of one that could not be shown (the offline page, the page for a
// page process that keeps ending), in the system web view. It is served as the failed address's own
// document through the resource-request path, so its base address is the failed one and a link to ""
// asks for that page again. While it is shown it tries the address again, by the rules both backends
// follow (rules/page_retry.hpp): on its timer, and when the system reports internet reachability that
// was absent and holds. All on the loop thread.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "framework/rules/page_retry.hpp"
#include "framework/scheme.hpp"
#include "framework/win32/loop_timer.hpp"
#include "framework/win32/network_list.hpp"
#include "framework/win32/webview/com_ptr.hpp"
#include "framework/win32/webview/webview2_interfaces.hpp"
#include "framework/window/hooks.hpp"

namespace qv::framework::win32::webview {

// A resource filter matching exactly `address` (without its fragment): the filter is a pattern in which
// '*' and '?' are wildcards unless a backslash escapes them.
[[nodiscard]] std::wstring exact_address_filter(std::string_view address);

class StandInPage : public std::enable_shared_from_this<StandInPage> {
 public:
  [[nodiscard]] static std::shared_ptr<StandInPage> make(com::ComPtr<webview2::ICoreWebView2> view);
  ~StandInPage();
  StandInPage(const StandInPage&) = delete;
  StandInPage& operator=(const StandInPage&) = delete;

  // Shows the plan's page for `address`, with the plan's tries; an earlier page and its tries end.
  void show(const RecoveryPlan& plan, const std::string& address);
  // The page and its tries end, unshown: the window loads something else in its place.
  void end();

  // The page for a request of `uri`, once, while it waits to be served for that document.
  [[nodiscard]] std::optional<SchemeResponse> answer(std::string_view uri,
                                                     webview2::COREWEBVIEW2_WEB_RESOURCE_CONTEXT context);

  // Waiting to be served for the document of `address` (a failure of it is already being shown).
  [[nodiscard]] bool waiting_for(std::string_view address) const;
  // The page is shown and tries its address: a failure now is one of its tries.
  [[nodiscard]] bool trying() const { return !retry_address_.empty(); }

  // What the window saw of its top-level loads: one began; a new document started (its commit); one
  // ended, and whether it worked.
  void load_started() { loading_ = true; }
  void document_started(bool error_page) { commit_.document_started(error_page); }
  void load_ended(bool success);
  // A load that is no failure completed: the page's own keeps its tries, any other page ends them.
  void page_loaded(std::string_view address);

  // Carries out a try by the rules; the timer, the network's return and tests call it.
  void try_now();

 private:
  explicit StandInPage(com::ComPtr<webview2::ICoreWebView2> view) : view_(std::move(view)) {}
  bool arm(const std::string& address, std::string html);
  HRESULT filter(bool add, const std::wstring& pattern);
  void disarm();
  void stop_tries();
  void watch_connectivity_soon();
  void on_connectivity(NLM_CONNECTIVITY connectivity);

  com::ComPtr<webview2::ICoreWebView2> view_;

  // The page waiting to be served, and the filter that brings its request to us.
  std::optional<std::string> armed_address_;
  std::string armed_html_;
  std::wstring armed_filter_;
  bool served_page_loading_ = false;  // served; its own load has not completed yet
  ShownPageCommit commit_;            // whether its document is in the view
  bool loading_ = false;              // a top-level load of the view is on its way

  std::unique_ptr<LoopTimer> retry_timer_;
  // The address the page tries again; kept through a try, so a failed try is known as one.
  std::string retry_address_;
  std::string retry_script_;  // the page's own try; empty: the address is loaded again
  bool retry_when_online_ = false;
  // While the page waits for the network; null otherwise, or when the system cannot report it.
  std::unique_ptr<ConnectivityWatch> connectivity_;
  NetworkReturn network_;
  std::unique_ptr<LoopTimer> settling_;  // reachability appeared: a try once it has held
};

}  // namespace qv::framework::win32::webview
