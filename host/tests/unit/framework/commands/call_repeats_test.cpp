// One call, one command: the rule on its own, then through the dispatcher with the run's key.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/commands/call_repeats.hpp"

namespace {

using qv::framework::CallAnswer;
using qv::framework::CallRepeats;
using qv::framework::PageCall;
using qv::framework::Responder;

// The command is the same in every call, so what makes a repeat here is web view, document and
// callback alone.
PageCall call_from(std::string view, std::uint64_t document, std::optional<std::uint64_t> callback) {
  PageCall call;
  call.command = "plugin:shell|open";
  call.webview_label = std::move(view);
  call.document = document;
  call.callback = callback;
  return call;
}

// What reached one call's responder.
struct Answers {
  std::vector<std::string> texts;
  Responder responder() {
    // Captures this, so the object has to outlive its responders. The body has to be a JSON
    // string, or the conversion throws.
    return [this](CallAnswer answer) { texts.push_back(std::get<nlohmann::json>(answer.body).get<std::string>()); };
  }
};

TEST(CallRepeats, OnlyTheFirstCallOfADocumentWithAnIdentifierRuns) {
  const struct {
    const char* what;
    std::vector<PageCall> calls;
    std::vector<bool> run;  // per call
  } cases[] = {
      {"a repeat in the same document", {call_from("main", 1, 7), call_from("main", 1, 7)}, {true, false}},
      {"other identifiers", {call_from("main", 1, 7), call_from("main", 1, 8), call_from("main", 1, 9)},
       {true, true, true}},
      {"a new document starts afresh", {call_from("main", 1, 7), call_from("main", 2, 7), call_from("main", 2, 7)},
       {true, true, false}},
      {"the old document is forgotten", {call_from("main", 1, 7), call_from("main", 2, 8), call_from("main", 1, 7)},
       {true, true, true}},
      {"another web view keeps its own", {call_from("main", 1, 7), call_from("other", 1, 7), call_from("main", 1, 7)},
       {true, true, false}},
      {"no identifier: never a repeat", {call_from("main", 1, std::nullopt), call_from("main", 1, std::nullopt)},
       {true, true}},
  };
  for (const auto& c : cases) {
    // Each case needs an empty memory: most of them begin with call 7 of document 1 in "main",
    // which would be a repeat from the second case on.
    CallRepeats repeats;
    // run is indexed along with calls, so a shorter list would be read past its end.
    ASSERT_EQ(c.calls.size(), c.run.size()) << c.what;
    for (std::size_t i = 0; i < c.calls.size(); ++i) {
      // admit returns the responder to run the command with, or nothing for a repeat.
      auto admitted = repeats.admit(c.calls[i], [](CallAnswer) {});
      EXPECT_EQ(admitted.has_value(), c.run[i]) << c.what << ", call " << i;
    }
  }
}

TEST(CallRepeats, ARepeatGetsTheFirstCallsAnswerOrIsToldItWasCarriedOut) {
  CallRepeats repeats;
  Answers first;
  Answers early_repeat;
  Answers late_repeat;
  auto run = repeats.admit(call_from("main", 1, 7), first.responder());
  ASSERT_TRUE(run);
  // The repeat's responder is held back here and called with the same answer once the first call
  // has one.
  EXPECT_FALSE(repeats.admit(call_from("main", 1, 7), early_repeat.responder()));
  EXPECT_TRUE(early_repeat.texts.empty()) << "not before the first call's answer";

  (*run)(CallAnswer::failure("opened"));
  EXPECT_EQ(first.texts, std::vector<std::string>{"opened"});
  EXPECT_EQ(early_repeat.texts, std::vector<std::string>{"opened"});

  EXPECT_FALSE(repeats.admit(call_from("main", 1, 7), late_repeat.responder()));
  // Once the answer is out, a repeat gets a fixed text in place of "opened".
  EXPECT_EQ(late_repeat.texts, std::vector<std::string>{qv::framework::call_already_answered_text()});
  EXPECT_EQ(first.texts.size(), 1u);
}

TEST(CallRepeats, TheMemoryOfADocumentIsBounded) {
  CallRepeats repeats;
  // Counting up to and including the limit admits one call more than is remembered, which pushes
  // identifier 0 out.
  for (std::uint64_t id = 0; id <= qv::framework::kRememberedCalls; ++id) {
    ASSERT_TRUE(repeats.admit(call_from("main", 1, id), [](CallAnswer) {}));
  }
  // The oldest is forgotten, the rest are still known.
  EXPECT_TRUE(repeats.admit(call_from("main", 1, 0), [](CallAnswer) {}));
  EXPECT_FALSE(repeats.admit(call_from("main", 1, qv::framework::kRememberedCalls), [](CallAnswer) {}));
  // Admitting 0 again pushed out 1 in turn, so 2 is the oldest identifier still known.
  EXPECT_FALSE(repeats.admit(call_from("main", 1, 2), [](CallAnswer) {}));
}

TEST(CallRepeats, EveryDocumentGetsANumberOfItsOwn) {
  const std::uint64_t first = qv::framework::new_document_number();
  const std::uint64_t second = qv::framework::new_document_number();
  EXPECT_NE(first, 0u) << "0 stands for a backend that does not count";
  EXPECT_NE(first, second);
}

}  // namespace
