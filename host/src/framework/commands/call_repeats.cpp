/*
 * Recognizes calls a document delivers twice, so that a command runs once. admit() wraps the first
 * delivery's responder; the wrapper and the remembered entry share an Answering record, where
 * repeats wait until the answer comes.
 */
#include "framework/commands/call_repeats.hpp"

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

namespace qv::framework {

struct CallRepeats::Answering {
  std::mutex mutex;
  bool answered = false;
  std::vector<Responder> repeats;  // waiting for the first call's answer
};

std::uint64_t new_document_number() {
  // Numbers start at 1, so 0, the value of a fresh Document, is never handed out.
  static std::atomic<std::uint64_t> last{0};
  return ++last;
}

std::string call_already_answered_text() {
  return "this call was already carried out; its answer went to its first delivery";
}

std::optional<Responder> CallRepeats::admit(const PageCall& call, Responder respond) {
  if (!call.callback) return respond;
  Document& document = views_[call.webview_label];
  if (document.number != call.document) document = Document{.number = call.document, .order = {}, .calls = {}};

  if (const auto found = document.calls.find(*call.callback); found != document.calls.end()) {
    Answering& first = *found->second;
    {
      const std::lock_guard lock(first.mutex);
      if (!first.answered) {
        first.repeats.push_back(std::move(respond));
        return std::nullopt;
      }
    }
    respond(CallAnswer::failure(call_already_answered_text()));
    return std::nullopt;
  }

  auto answering = std::make_shared<Answering>();
  document.calls.emplace(*call.callback, answering);
  document.order.push_back(*call.callback);
  if (document.order.size() > kRememberedCalls) {
    // Forgetting a call does not strand its waiting repeats: the wrapped responder still owns the
    // record.
    document.calls.erase(document.order.front());
    document.order.pop_front();
  }
  return [answering, respond = std::move(respond)](CallAnswer answer) {
    std::vector<Responder> repeats;
    {
      const std::lock_guard lock(answering->mutex);
      answering->answered = true;
      // Set and swapped under one lock, so a repeat either is in this list or sees `answered`. The
      // responders run after the lock is released.
      repeats.swap(answering->repeats);
    }
    for (const Responder& repeat : repeats) repeat(answer);
    respond(std::move(answer));
  };
}

}  // namespace qv::framework
