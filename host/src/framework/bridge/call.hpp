#pragma once
// A page call as the host receives it from the page bridge, and the answer it sends back.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace qv::framework {

using Bytes = std::vector<std::uint8_t>;

// The arguments: a JSON value (normally an object) or a raw byte payload.
using CallPayload = std::variant<nlohmann::json, Bytes>;

struct PageCall {
  std::string command;        // percent-decoded command name, e.g. "greet" or "plugin:app|version"
  CallPayload payload;
  std::string key;            // the call key the page sent ("" when missing)
  std::string page_url;       // address of the calling page as the web view reports it
  std::string window_label;
  std::string webview_label;
  // Set when the bridge could not decode the call: the page gets this text as the call's error, but
  // only once the key has been checked, so a caller without the key learns nothing.
  std::string refusal;
  // The answer-callback identifier the call came with (each call of a document has its own); none when
  // it carried no readable one.
  std::optional<std::uint64_t> callback;
  // Which document of the web view made the call, as the backend counts them (a new number for each new
  // document); 0 when the backend does not count.
  std::uint64_t document = 0;
};

// Success carries JSON (or bytes); failure carries the error text the page's promise rejects with.
struct CallAnswer {
  bool ok = true;
  CallPayload body;

  static CallAnswer success(nlohmann::json value) { return {true, std::move(value)}; }
  static CallAnswer failure(std::string text) { return {false, nlohmann::json(std::move(text))}; }
};

// Delivers the answer to the page. Safe to call from any thread, exactly once; never called for a
// call that is dropped (wrong key), so the page's promise stays pending.
using Responder = std::function<void(CallAnswer)>;

// Where a web view hands every page call it receives (on the loop thread).
using PageCallSink = std::function<void(PageCall, Responder)>;

}  // namespace qv::framework
