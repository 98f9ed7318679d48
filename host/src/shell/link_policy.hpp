#pragma once
// The navigation hook and the new-window hook of window `main`: addresses of the service domain stay in
// the window, every other address is handed to the system, at once when the learner's action asked for
// it and sparingly otherwise (hand_off_pacing.hpp); a new window the learner did not ask for never opens.
// Pure decisions over a parsed request; the effects (diagnostic lines, the hand-off) and the clock go
// through LinkEnv so tests can record and set them.

#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "framework/window/hooks.hpp"
#include "shell/hand_off_pacing.hpp"
#include "url/url.hpp"

namespace qv::shell {

// The link page script sends outside addresses to the host by navigating to this prefix + address.
inline constexpr std::string_view kExternalLinkPrefix = "qorvelan-external://";

// What the hooks may do besides deciding. Called on the loop thread.
class LinkEnv {
 public:
  virtual ~LinkEnv() = default;
  virtual void info(std::string_view line) = 0;     // one line to standard output, without the "[Qorvelan] "
  virtual void failure(std::string_view line) = 0;  // one line to standard error, likewise
  // Hands `address` to the system; when the system refuses it, writes
  // hand_off_failure_line(failure_label, why) as a failure line. The hooks call it last, so it may be
  // carried out once the hook has returned.
  virtual void hand_off(std::string_view address, std::string_view failure_label) = 0;
  // The time the pacing of hand-offs goes by.
  [[nodiscard]] virtual PacingClock::time_point now() = 0;
};

// What the hooks of one window keep: the service domain, and what its views handed to the system lately.
struct LinkPolicy {
  std::string service_domain;
  HandOffPacing pacing = HandOffPacing();
};

// "<label> <the system's text>".
[[nodiscard]] std::string hand_off_failure_line(std::string_view failure_label, std::string_view why);

// True when `hostname` is the service domain or one of its sub-domains (label boundary). An empty
// host or an empty domain never matches.
[[nodiscard]] bool is_service_host(std::string_view hostname, std::string_view service_domain);

// The engine reads "qorvelan-external://https://h:1/p" as a URL whose host is "https" with an empty
// port and serialises it without that colon ("qorvelan-external://https//h:1/p"). Given the text after
// the prefix, puts the colon back so the address reads as the page wrote it; other text is returned as is.
[[nodiscard]] std::string restore_wrapped_address(std::string_view after_prefix);

// Empty when `address` may be handed to the system (an absolute http, https, mailto or tel address);
// otherwise why it may not, for the failure line.
[[nodiscard]] std::string hand_off_refusal(std::string_view address);

// true: the navigation proceeds; false: it is cancelled.
[[nodiscard]] bool decide_navigation(const framework::PageRequest& request, LinkPolicy& policy, LinkEnv& env);

[[nodiscard]] framework::NewWindowAnswer decide_new_window(const framework::PageRequest& request, LinkPolicy& policy,
                                                           LinkEnv& env);

}  // namespace qv::shell
