#include "framework/rules/address_judgement.hpp"

namespace qv::framework::win32::webview {

namespace {

std::optional<std::string_view> shown(const std::optional<std::string>& reported) {
  return reported ? std::optional<std::string_view>(*reported) : std::nullopt;
}

std::optional<url::Url> parsed(const std::optional<std::string>& reported) {
  if (!reported) return std::nullopt;
  auto address = url::parse(*reported);
  if (!address) return std::nullopt;
  return std::move(*address);
}

}  // namespace

bool judge_navigation(const std::optional<std::string>& reported, const NavigationHook& hook) {
  const std::optional<url::Url> address = parsed(reported);
  if (!address) {
    refuse_unreadable_address(UnreadableRequest::navigation, shown(reported));
    return false;
  }
  return hook ? hook(*address) : true;
}

NewWindowJudgement judge_new_window(const std::optional<std::string>& reported, const NewWindowHook& hook) {
  const std::optional<url::Url> address = parsed(reported);
  if (!address) {
    refuse_unreadable_address(UnreadableRequest::new_window, shown(reported));
    return {};
  }
  return {.answer = hook ? hook(*address) : NewWindowAnswer::deny, .address = address};
}

bool judge_notification_permission(const std::optional<std::string>& reported, const NotificationHook& hook) {
  const std::optional<url::Url> origin = parsed(reported);
  return origin && hook && hook(*origin);
}

}  // namespace qv::framework::win32::webview
