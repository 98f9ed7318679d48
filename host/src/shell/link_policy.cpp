#include "shell/link_policy.hpp"

#include <array>

#include "url/host.hpp"

namespace qv::shell {

namespace {

// The schemes whose registered handlers only show something: browser, mail program, dialler. Anything
// else (file:, shell namespaces, protocol handlers that run programs) never leaves the window.
constexpr std::array<std::string_view, 4> kHandOffSchemes = {"http", "https", "mailto", "tel"};

bool is_scheme_char(char c, bool first) {
  const bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  if (first) return alpha;
  return alpha || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

std::string line(std::string_view label, std::string_view value) {
  std::string text(label);
  text.append(" ").append(value);
  return text;
}

}  // namespace

std::string hand_off_failure_line(std::string_view failure_label, std::string_view why) {
  return line(failure_label, why);
}

bool is_service_host(std::string_view hostname, std::string_view service_domain) {
  // The same rule stops outside loads before they are sent; it must never differ from this one.
  return url::host_within_domain(hostname, service_domain);
}

std::string restore_wrapped_address(std::string_view after_prefix) {
  std::size_t scheme_length = 0;
  while (scheme_length < after_prefix.size() && is_scheme_char(after_prefix[scheme_length], scheme_length == 0)) {
    ++scheme_length;
  }
  if (scheme_length == 0 || !after_prefix.substr(scheme_length).starts_with("//")) return std::string(after_prefix);
  std::string restored(after_prefix.substr(0, scheme_length));
  restored.append(":").append(after_prefix.substr(scheme_length));
  return restored;
}

std::string hand_off_refusal(std::string_view address) {
  auto parsed = url::parse(address);
  if (!parsed) {
    return "refused to hand '" + std::string(address) + "' to the system: it is not an absolute address";
  }
  for (std::string_view scheme : kHandOffSchemes) {
    if (parsed->scheme() == scheme) return {};
  }
  return "refused to hand '" + std::string(address) +
         "' to the system: only http:, https:, mailto: and tel: addresses leave the window";
}

namespace {

// Whether the request is an action of the learner's own that no earlier request of the view took.
bool learners_action(const framework::PageRequest& request, LinkPolicy& policy, PacingClock::time_point now) {
  return policy.pacing.take_learners_action(request.user_initiated, request.learner_input, request.view, now);
}

// Whether the pacing lets `address` go to the system now; its lines are written either way.
bool paced(std::string_view address, const framework::PageRequest& request, LinkPolicy& policy, LinkEnv& env) {
  const PacingClock::time_point now = env.now();
  const HandOffPacing::Verdict verdict =
      policy.pacing.hand_off(address, learners_action(request, policy, now), request.view, now);
  for (const std::string& kept_back : verdict.lines) env.failure(kept_back);
  return verdict.hand_off;
}

}  // namespace

bool decide_navigation(const framework::PageRequest& request, LinkPolicy& policy, LinkEnv& env) {
  const std::string_view text = request.address.href();
  env.info(line("Navigation to:", text));

  // The prefix comes first: whatever host its text seems to carry, a wrapped address is never internal.
  if (text.starts_with(kExternalLinkPrefix)) {
    const std::string external = restore_wrapped_address(text.substr(kExternalLinkPrefix.size()));
    if (std::string refusal = hand_off_refusal(external); !refusal.empty()) {
      env.failure(line("Failed to open external URL:", refusal));
      return false;
    }
    if (!paced(external, request, policy, env)) return false;
    env.info(line("Opening external URL in browser:", external));
    env.hand_off(external, "Failed to open external URL:");
    return false;
  }

  if (is_service_host(request.address.hostname(), policy.service_domain)) return true;

  env.info(line("External navigation detected:", text));
  if (std::string refusal = hand_off_refusal(text); !refusal.empty()) {
    env.failure(line("Failed to open URL in browser:", refusal));
    return false;
  }
  if (!paced(text, request, policy, env)) return false;
  env.hand_off(text, "Failed to open URL in browser:");
  return false;
}

framework::NewWindowAnswer decide_new_window(const framework::PageRequest& request, LinkPolicy& policy, LinkEnv& env) {
  const std::string_view text = request.address.href();
  env.info(line("New window request:", text));

  // A window the learner did not ask for opens nothing, inside or out: no window, no browser. One action
  // of the learner's opens one.
  const PacingClock::time_point now = env.now();
  if (!learners_action(request, policy, now)) {
    for (const std::string& refused : policy.pacing.refuse_window(text, request.view, now)) env.failure(refused);
    return framework::NewWindowAnswer::deny;
  }

  if (is_service_host(request.address.hostname(), policy.service_domain)) {
    env.info(line("Allowing new window for internal URL:", text));
    return framework::NewWindowAnswer::allow;
  }

  if (std::string refusal = hand_off_refusal(text); !refusal.empty()) {
    env.failure(line("Failed to open new window URL:", refusal));
    return framework::NewWindowAnswer::deny;
  }
  // The learner's, so at once; remembered, so that the page cannot send the same address by itself next.
  for (const std::string& told : policy.pacing.hand_off(text, true, request.view, now).lines) env.failure(told);
  env.info(line("Opening new window URL in system browser:", text));
  env.hand_off(text, "Failed to open new window URL:");
  return framework::NewWindowAnswer::deny;
}

}  // namespace qv::shell
