#pragma once
// The window's hooks as the web view's events reach them. The runtime reports an address as text; the
// program parses it here and only a parsed address reaches a hook. An address the runtime gives no
// text for, or one the program cannot parse, is never let through unjudged: the navigation is stopped
// and the new window refused, with one line on standard error.

#include <optional>
#include <string>

#include "framework/window/hooks.hpp"
#include "url/url.hpp"

namespace qv::framework::win32::webview {

// NavigationStarting: true when the navigation may proceed. `reported` is nullopt when the runtime's
// text could not be read. Without a hook every readable address proceeds.
[[nodiscard]] bool judge_navigation(const std::optional<std::string>& reported, const NavigationHook& hook);

struct NewWindowJudgement {
  NewWindowAnswer answer = NewWindowAnswer::deny;
  std::optional<url::Url> address;  // the parsed address, when there is one
};

// NewWindowRequested: the hook's answer for a readable address; without a hook, every window is refused.
[[nodiscard]] NewWindowJudgement judge_new_window(const std::optional<std::string>& reported,
                                                  const NewWindowHook& hook);

// PermissionRequested for notifications: true when the requesting origin may show them. The runtime
// reports the origin as an address; one it gives no text for, one that does not parse, and every origin
// without a hook are refused.
[[nodiscard]] bool judge_notification_permission(const std::optional<std::string>& reported,
                                                 const NotificationHook& hook);

}  // namespace qv::framework::win32::webview
