#pragma once
// What the main window does when its page cannot be shown. The web content process ends: the page is
// reloaded once, and if it ends again within a minute a built-in error page replaces it. A page that
// stopped answering (the framework waits long before it says so) is reloaded and is no such end. The service
// cannot be reached: a built-in page says so and loads the service again by itself. Pure decisions; the
// caller supplies the clock and writes the line.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "framework/window/hooks.hpp"

namespace qv::shell {

using RecoveryClock = std::chrono::steady_clock;

inline constexpr std::chrono::seconds kCrashRepeatWindow{60};
inline constexpr std::chrono::seconds kUnreachableRetryEvery{30};
// The offline page's own try (its script, also behind its button): the address is loaded again only
// once it answers a request of its own.
inline constexpr std::string_view kUnreachableRetryScript =
    "window.__qorvelanTryAgain && window.__qorvelanTryAgain();";

// Remembers the last end of the web content process.
class WebProcessCrashPolicy {
 public:
  enum class Response { reload, show_error_page };

  // An end within kCrashRepeatWindow of the previous one shows the error page; any other reloads.
  [[nodiscard]] Response on_end(RecoveryClock::time_point now);

 private:
  std::optional<RecoveryClock::time_point> last_end_;
};

struct RecoveryDecision {
  framework::RecoveryPlan recovery;
  std::optional<std::string> line;  // a diagnostic line (without the prefix) to write on standard error
};

[[nodiscard]] RecoveryDecision decide_web_process_gone(const framework::WebProcessGone& gone,
                                                       WebProcessCrashPolicy& policy, RecoveryClock::time_point now);

[[nodiscard]] RecoveryDecision decide_load_failure(const framework::LoadFailure& failure);

// The built-in pages, complete documents.
[[nodiscard]] std::string page_stopped_html();
[[nodiscard]] std::string page_unreachable_html(framework::LoadFailureKind kind);

}  // namespace qv::shell
