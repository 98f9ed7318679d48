#pragma once
// One call, one command. A transport may deliver a call again (the bridge sends it over its other
// transport when the first did not come back to it, though the host had it), and a command must not
// run twice for it (two browser tabs for one link). A call that repeats the answer-callback identifier
// of a call the same document made already is not run: while the first is still being answered the
// repeat gets the same answer, and once it has been, the repeat is told that the call was carried out.
// A new document of the web view starts with an empty memory. Loop thread only; the answers may come
// from any thread.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "framework/bridge/call.hpp"

namespace qv::framework {

// Calls remembered per document, the oldest forgotten first. A transport's repeat follows its call
// within moments, while a page makes a few calls a second at most.
inline constexpr std::size_t kRememberedCalls = 256;

// A number no document of this run had before, for PageCall::document. Any thread.
[[nodiscard]] std::uint64_t new_document_number();

// What a repeat of an already answered call is answered with.
[[nodiscard]] std::string call_already_answered_text();

class CallRepeats {
 public:
  // The responder to run `call` with, or none when the call repeats one of its document's earlier calls
  // and must not run (its responder then gets the earlier call's answer or the text above).
  [[nodiscard]] std::optional<Responder> admit(const PageCall& call, Responder respond);

 private:
  struct Answering;  // shared with the first call's responder
  struct Document {
    std::uint64_t number = 0;
    std::deque<std::uint64_t> order;  // oldest first
    std::unordered_map<std::uint64_t, std::shared_ptr<Answering>> calls;
  };
  std::map<std::string, Document, std::less<>> views_;  // by web view label
};

}  // namespace qv::framework
