/*
 * Puts the bridge configuration into the embedded page script: the settings become one JSON object
 * literal that takes the place of the configuration placeholder.
 */
#include "framework/bridge_script.hpp"

#include <nlohmann/json.hpp>

#include "framework/embedded_scripts.hpp"

namespace qv::framework {

namespace {
constexpr std::string_view kPlaceholder = "__QORVELAN_BRIDGE_CONFIG__";
}

std::string compose_bridge_script(const BridgeConfig& config) {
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
  const auto at = script.find(kPlaceholder);
  // Only the first occurrence is replaced; a script without the placeholder is returned unchanged,
  // and no error is reported.
  if (at != std::string::npos) script.replace(at, kPlaceholder.size(), literal);
  return script;
}

}  // namespace qv::framework
