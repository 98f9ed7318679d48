#include "framework/bridge/script.hpp"

#include <nlohmann/json.hpp>

namespace qv::embedded {
// bridge.js, compiled in; contains the placeholders below.
std::string_view bridge_script();
}  // namespace qv::embedded

namespace qv::framework {

namespace {

constexpr std::string_view kConfigPlaceholder = "__QORVELAN_BRIDGE_CONFIG__";
constexpr std::string_view kPosterPlaceholder = "__QORVELAN_MESSAGE_POSTER__";

void replace_once(std::string& script, std::string_view placeholder, std::string_view text) {
  const auto at = script.find(placeholder);
  if (at != std::string::npos) script.replace(at, placeholder.size(), text);
}

}  // namespace

std::string compose_bridge_script(const BridgeConfig& config, std::string_view message_poster) {
  const nlohmann::json data = {
      {"key", config.key},
      {"window", config.window_label},
      {"webview", config.webview_label},
      {"ipcBase", config.ipc_base},
      {"schemeBases", config.scheme_bases},
      {"messageHandler", config.message_handler},
      {"messageFirst", config.message_first},
      {"messageText", config.message_text},
  };
  // ensure_ascii: U+2028/U+2029 and any non-ASCII text stay escaped inside the script.
  const std::string literal = data.dump(-1, ' ', true);
  std::string script(embedded::bridge_script());
  // The poster first: the configuration's text, written in after it, is never searched.
  replace_once(script, kPosterPlaceholder, message_poster);
  replace_once(script, kConfigPlaceholder, literal);
  return script;
}

}  // namespace qv::framework
