#pragma once
// How a page shown in place of one that could not be loaded tries that page's address again, the same
// on every backend: on its timer, when the network comes back and has held for a moment, and at the
// learner's button (the page's own script). Pure rules; the backends carry them out.

#include <chrono>
#include <string_view>
#include <utility>

namespace qv::framework {

// What a try does now.
enum class RetryStep {
  stop,        // the page no longer stands in for the address (the learner went on): no more tries
  wait,        // a load is on its way (the learner's, or the previous try): this try is left out
  run_script,  // the shown page asks the address itself and loads it only once it answers
  load,        // the address is loaded again outright
};

struct RetryState {
  std::string_view retry_address;  // the address the shown page stands in for; empty: no page is shown
  std::string_view page_address;   // the address the view shows now
  bool has_script = false;         // the shown page was given a try of its own
  bool page_committed = false;     // the shown page's document is in the view (so its script is too)
  bool loading = false;            // a top-level load of the view is on its way
};

// A page that never reached the view leaves nothing to run a script in, whatever address the view
// still reports: the address is loaded outright. Once it is in the view, the learner may have gone on.
[[nodiscard]] RetryStep next_try(const RetryState& state);

// Whether the page shown in place of another reached the view: its document committed, so its own script
// is there to run. The engine reports the commit (a new document starts) and the end of the load in
// either order; a load that completed and worked has committed too, one that failed before any commit
// never will.
class ShownPageCommit {
 public:
  // The page was handed to the engine for its load: nothing of it is in the view yet.
  void served() {
    awaiting_ = true;
    committed_ = false;
  }
  // A new document started: the served page, unless the engine put an error page in its place.
  void document_started(bool error_page) {
    if (!std::exchange(awaiting_, false)) return;
    committed_ = !error_page;
  }
  void load_ended(bool success) {
    if (!std::exchange(awaiting_, false)) return;
    committed_ = success;
  }
  // The view shows something else now.
  void left() {
    awaiting_ = false;
    committed_ = false;
  }
  [[nodiscard]] bool committed() const { return committed_; }

 private:
  bool awaiting_ = false;
  bool committed_ = false;
};

// Internet reachability that appears where it was absent. The system reports every change of every
// adapter (a VPN coming up, a virtual adapter), most of which change nothing for the service.
class NetworkReturn {
 public:
  // `reaching`: whether the internet was reachable when the watch began; unknown counts as not.
  explicit NetworkReturn(bool reaching = false) : reaching_(reaching) {}
  // A report; true when the internet became reachable with it.
  [[nodiscard]] bool report(bool reaching) {
    const bool was = reaching_;
    reaching_ = reaching;
    return reaching_ && !was;
  }
  [[nodiscard]] bool reaching() const { return reaching_; }

 private:
  bool reaching_;
};

// How long reachability must hold after it appeared before a try is made: adapters that come and go
// report several changes within a moment, and a try into a network still settling fails.
inline constexpr std::chrono::milliseconds kNetworkSettle{2000};

}  // namespace qv::framework
