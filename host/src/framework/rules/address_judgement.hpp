#pragma once
// The window's hooks as the engine's events reach them, the same on every backend. The engine reports
// an address as text; it is parsed here and only a parsed address reaches a hook. An address the engine
// gives no text for, or one the program's URL parser cannot read, proves nothing about where it leads:
// the navigation is stopped and the new window refused, with one line on standard error, and such an
// origin never shows notifications.

#include <cstdint>
#include <optional>
#include <string_view>

#include "framework/window/hooks.hpp"
#include "url/url.hpp"

namespace qv::framework {

enum class UnreadableRequest { navigation, new_window };

// Writes the one failure line, the same on every platform. `address` is nullopt when the engine gave no
// text at all.
void refuse_unreadable_address(UnreadableRequest request, std::optional<std::string_view> address);

// A navigation or a new-window request as the engine reports it; the rest of PageRequest is passed on
// to the hook as it is.
struct ReportedRequest {
  std::optional<std::string_view> address;  // nullopt: the engine gave no text
  bool user_initiated = false;
  std::uint64_t view = 0;
  std::optional<std::uint64_t> learner_input;
};

// A number no web view of this run had before, for PageRequest::view. Any thread.
[[nodiscard]] std::uint64_t new_view_number();

// A top-level navigation: true when it may proceed. Without a hook every readable address proceeds.
[[nodiscard]] bool judge_navigation(const ReportedRequest& reported, const NavigationHook& hook);

struct NewWindowJudgement {
  NewWindowAnswer answer = NewWindowAnswer::deny;
  std::optional<url::Url> address;  // the parsed address, when there is one
};


// A document the opening page makes itself rather than one loaded from somewhere: the empty page of
// window.open() that the page then fills or sends on (about:blank), an object of its own (blob:), inline
// data (data:).
[[nodiscard]] bool made_by_opener(const url::Url& address);

// The origin such a document carries, for the new-window hook to judge: a blob's own origin, else the
// opener page's; only an https origin counts (the program's own local pages and plain http open no such
// windows). nullopt for any other address, or when there is no such origin.
[[nodiscard]] std::optional<url::Url> opener_made_origin(const url::Url& address,
                                                         std::optional<std::string_view> opener_page);

// A page's request for a new window: the hook's answer for a readable address; without a hook, every
// window is refused. A document the page at `opener_page` (as the engine reports it) made itself is
// judged by the origin it carries; the answer's address stays the requested one.
[[nodiscard]] NewWindowJudgement judge_new_window(const ReportedRequest& reported, const NewWindowHook& hook,
                                                  std::optional<std::string_view> opener_page = std::nullopt);

// A page asks to show notifications: true when its origin may. `reported` is the asking document's
// address or its origin; the hook is asked about the origin. One without text, one that does not parse,
// an opaque origin, and every origin without a hook are refused.
[[nodiscard]] bool judge_notification_permission(std::optional<std::string_view> reported,
                                                 const NotificationHook& hook);

}  // namespace qv::framework
