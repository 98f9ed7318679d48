#pragma once
// The page bridge script as injected into a document: the embedded text with its configuration.

#include <map>
#include <string>
#include <string_view>

namespace qv::framework {

struct BridgeConfig {
  std::string key;
  std::string window_label;
  std::string webview_label;
  std::string ipc_base;                          // address the POST transport posts to
  std::map<std::string, std::string> scheme_bases;  // scheme name -> base address for localUrl()
  std::string message_handler;                   // name of the message channel
  bool message_first = false;                    // use the message channel before the POST
  bool message_text = false;                     // send calls over the channel as JSON text
};

// The configuration goes in as JSON data, so no value can become code. `message_poster` is the
// backend's own script expression (never configuration): evaluated as the bridge starts, it yields a
// function that takes the channel's name and returns the channel's post function, or null while the
// host has not registered the channel. The post function returns a promise of the host's reply.
[[nodiscard]] std::string compose_bridge_script(const BridgeConfig& config, std::string_view message_poster);

}  // namespace qv::framework
