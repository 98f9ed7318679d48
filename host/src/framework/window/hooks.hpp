#pragma once
// Decisions a window asks of the program: may a top-level navigation proceed, what to do with
// a page's request for a new window, and what to show when its page cannot be shown. Called on the
// loop thread.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "url/url.hpp"

namespace qv::framework {

// A top-level navigation, or a page's request for a new window, as a hook is asked about it.
struct PageRequest {
  url::Url address;
  // The learner's own action (a click, a key press) started it, as the engine tells: not a page's
  // script on its own, a timer long after a click, or a redirect of a load the learner did not start.
  bool user_initiated = false;
  // Which web view of the window asks: each view (the window's own, every window its pages open) has a
  // number of its own for as long as the program runs.
  std::uint64_t view = 0;
  // Which of the learner's inputs to the view (a press of a mouse button or a key, numbered in order)
  // started it, where the backend can tell: the engine also says "the learner's" of what a page's
  // timers do shortly after one input, so a single click could otherwise ask for many.
  std::optional<std::uint64_t> learner_input;
};

// true: let the navigation proceed; false: cancel it.
using NavigationHook = std::function<bool(const PageRequest&)>;

enum class NewWindowAnswer {
  allow,  // the web view's own handling opens the window
  deny,   // no window is opened
};

using NewWindowHook = std::function<NewWindowAnswer(const PageRequest&)>;

// true: pages of this origin may show notifications, without a prompt; false: they are denied.
using NotificationHook = std::function<bool(const url::Url& origin)>;

// ---- a page that could not be shown ---------------------------------------------------------

// What the window does about it.
struct RecoveryPlan {
  enum class Action {
    engine_default,  // leave it to the web engine (nothing for a cancelled load)
    reload,          // load the failed page again
    show_page,       // show `html` in place of the failed page
  };
  Action action = Action::engine_default;
  // show_page: a complete HTML document. Its base address is the failed page's, so a link to "" (or a
  // reload) asks for that page again; it is not a navigation to the local content origin.
  std::string html;
  // show_page: while the page is shown, the failed address is loaded again this often, and when the
  // network comes back if `retry_when_online`. A page that loads ends the retries.
  std::optional<std::chrono::milliseconds> retry_every;
  bool retry_when_online = false;
  // show_page: how the shown page tries its address again, a script run in it that loads the address
  // only once it answers (a try that fails then leaves the page as it is, with nothing in between);
  // empty: the address is loaded again outright.
  std::string retry_script;
};

// Why the web content process of the window ended, or why its page counts as gone.
enum class WebProcessEnd {
  crashed,
  exceeded_memory_limit,
  unresponsive,  // the process lives on, but its page has not answered for a long time (no crash)
};

struct WebProcessGone {
  WebProcessEnd reason = WebProcessEnd::crashed;
  std::string address;  // the page it was showing
};

// How a top-level load failed, as far as a decision needs it.
enum class LoadFailureKind {
  cancelled,    // stopped by the user, by a newer load or by the program
  interrupted,  // a policy decision took the load over: a cancelled navigation, a download
  network,      // no network, name not resolved, connection refused, reset or timed out
  tls,          // the server's certificate was not accepted (never bypassed)
  other,        // anything else the engine reports for the load
};

struct LoadFailure {
  LoadFailureKind kind = LoadFailureKind::other;
  std::string address;      // the address that failed
  std::string description;  // the engine's text, for a diagnostic line
  bool page_shown = false;  // the window already showed a retrying page for a failure before this one
};

// ---- a file a page downloaded ---------------------------------------------------------------

// How a download ended. The engine saved it under a temporary name, renamed when complete, so a
// download that did not complete leaves nothing under its final name.
struct DownloadEnd {
  enum class Outcome {
    complete,   // `path` is the complete file
    failed,     // nothing is kept; `path` is where it would have gone (or empty)
    cancelled,  // stopped by the user; nothing is kept
    unnamed,    // complete, but it could not take its name: `path` is where it lies, under its temporary name
  };
  Outcome outcome = Outcome::failed;
  std::string path;
  std::string file_name;  // the name the file has or was to have
  std::string error;      // failed or unnamed: why, as the engine or the file system said it
};

// A notification a page shows (the Linux engine: the program puts it on the desktop; the Windows
// runtime shows its own).
struct PageNotification {
  std::string title;
  std::string body;
};

using WebProcessGoneHook = std::function<RecoveryPlan(const WebProcessGone&)>;
using LoadFailedHook = std::function<RecoveryPlan(const LoadFailure&)>;
using DownloadEndedHook = std::function<void(const DownloadEnd&)>;
// `clicked` shows and focuses the window and tells the page its notification was clicked; it may be
// called any number of times, on the loop thread, for as long as the program runs.
using PageNotificationHook = std::function<void(const PageNotification&, std::function<void()> clicked)>;

}  // namespace qv::framework
