/*
 * Parses the addresses the engine reports as text, refuses those that cannot be read and puts the
 * rest to the program's hooks. Navigations, new windows and notification requests all pass through
 * the same parsing step; the first two write a line to standard error when the address is
 * unreadable, while a notification request is refused silently. New windows for documents their
 * opener made are judged by an origin instead of their own address. The view counter is the only
 * state kept between calls.
 */
#include "framework/rules/address_judgement.hpp"

#include <atomic>
#include <string>
#include <utility>

#include "base/diagnostics.hpp"

namespace qv::framework {

namespace {

std::optional<url::Url> parsed(std::optional<std::string_view> reported) {
  if (!reported) return std::nullopt;
  auto address = url::parse(*reported);
  if (!address) return std::nullopt;
  return std::move(*address);
}

}  // namespace

void refuse_unreadable_address(UnreadableRequest request, std::optional<std::string_view> address) {
  const std::string shown = address ? "'" + std::string(*address) + "'" : std::string("(the web view gave none)");
  base::write_line(base::Stream::err, request == UnreadableRequest::navigation
                                          ? "Stopped a navigation to an address the program cannot read: " + shown
                                          : "Refused a new window for an address the program cannot read: " + shown);
}

std::uint64_t new_view_number() {
  static std::atomic<std::uint64_t> last{0};
  // The increment comes first, so numbering starts at 1 and does not hand out 0, the default of
  // ReportedRequest::view. Being atomic, it gives threads calling at once different numbers.
  return ++last;
}

bool judge_navigation(const ReportedRequest& reported, const NavigationHook& hook) {
  std::optional<url::Url> address = parsed(reported.address);
  if (!address) {
    refuse_unreadable_address(UnreadableRequest::navigation, reported.address);
    return false;
  }
  if (!hook) return true;
  return hook(PageRequest{.address = std::move(*address),
                          .user_initiated = reported.user_initiated,
                          .view = reported.view,
                          .learner_input = reported.learner_input});
}

bool made_by_opener(const url::Url& address) {
  const std::string_view scheme = address.protocol();
  // The protocol includes its colon. Of the about: addresses only about:blank counts, so
  // about:srcdoc is judged like an ordinary address.
  return scheme == "blob:" || scheme == "data:" || (scheme == "about:" && address.pathname() == "blank");
}

std::optional<url::Url> opener_made_origin(const url::Url& address, std::optional<std::string_view> opener_page) {
  if (!made_by_opener(address)) return std::nullopt;
  std::optional<url::Url> origin;
  if (address.protocol() == "blob:") {
    origin = parsed(address.origin());  // "null" for a blob without an origin does not parse
  } else if (const std::optional<url::Url> opener = parsed(opener_page)) {
    origin = parsed(opener->origin());
  }
  if (!origin || origin->protocol() != "https:") return std::nullopt;
  return origin;
}

NewWindowJudgement judge_new_window(const ReportedRequest& reported, const NewWindowHook& hook,
                                    std::optional<std::string_view> opener_page) {
  std::optional<url::Url> address = parsed(reported.address);
  if (!address) {
    refuse_unreadable_address(UnreadableRequest::new_window, reported.address);
    // The defaults of NewWindowJudgement: deny, with no address.
    return {};
  }
  std::optional<url::Url> judged = address;
  if (made_by_opener(*address)) {
    judged = opener_made_origin(*address, opener_page);
    if (!judged) {
      base::write_line(base::Stream::err, "Refused a new window whose page carries no origin the program can judge: '" +
                                              std::string(*reported.address) + "'");
      return {.answer = NewWindowAnswer::deny, .address = std::move(address)};
    }
  }
  const NewWindowAnswer answer = hook ? hook(PageRequest{.address = std::move(*judged),
                                                         .user_initiated = reported.user_initiated,
                                                         .view = reported.view,
                                                         .learner_input = reported.learner_input})
                                      : NewWindowAnswer::deny;
  return {.answer = answer, .address = std::move(address)};
}

bool judge_notification_permission(std::optional<std::string_view> reported, const NotificationHook& hook) {
  const std::optional<url::Url> address = parsed(reported);
  if (!address || !hook) return false;
  const std::optional<url::Url> origin = parsed(address->origin());  // "null" for an opaque origin does not parse
  return origin && hook(*origin);
}

}  // namespace qv::framework
