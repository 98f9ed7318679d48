/*
 * Returns the two embedded channel scripts as strings of their own, filling the handler's name
 * into the first and leaving the second unchanged.
 */
#include "framework/win32/webview/message_channel_script.hpp"

namespace qv::embedded {
std::string_view win32_message_channel_script();
std::string_view win32_message_channel_cleanup_script();
}  // namespace qv::embedded

namespace qv::framework::win32::webview {

std::string channel_script() {
  std::string script(embedded::win32_message_channel_script());
  constexpr std::string_view placeholder = "__HANDLER_NAME__";
  const std::string name = "'" + std::string(kMessageHandlerName) + "'";
  // Replaces the first occurrence only; without a placeholder the script stays as it is. The added
  // quotes make the name a JavaScript string literal.
  if (const auto at = script.find(placeholder); at != std::string::npos) script.replace(at, placeholder.size(), name);
  return script;
}

std::string channel_cleanup_script() { return std::string(embedded::win32_message_channel_cleanup_script()); }

}  // namespace qv::framework::win32::webview
