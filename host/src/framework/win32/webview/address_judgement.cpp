#include "framework/win32/webview/address_judgement.hpp"

#include "base/diagnostics.hpp"

namespace qv::framework::win32::webview {

namespace {

// The address as the runtime gave it, for the line: the program's parser is stricter than the
// runtime's in places (a lone '%', a non-UTF-8 escape), and the text shows which.
std::string quoted(const std::optional<std::string>& reported) {
  return reported ? "'" + *reported + "'" : std::string("(the web view gave none)");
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
    base::write_line(base::Stream::err,
                     "Stopped a navigation to an address the program cannot read: " + quoted(reported));
    return false;
  }
  return hook ? hook(*address) : true;
}

NewWindowJudgement judge_new_window(const std::optional<std::string>& reported, const NewWindowHook& hook) {
  const std::optional<url::Url> address = parsed(reported);
  if (!address) {
    base::write_line(base::Stream::err,
                     "Refused a new window for an address the program cannot read: " + quoted(reported));
    return {};
  }
  return {.answer = hook ? hook(*address) : NewWindowAnswer::deny, .address = address};
}

}  // namespace qv::framework::win32::webview
