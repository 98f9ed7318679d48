#pragma once
// Whether the learner's action started a top-level load, for the moments an engine asks about a load
// without saying so: WebKitGTK tells it with each navigation action but not when it reports a load
// stopped before it was sent or asks about a response, and the Windows runtime tells it for every hop
// of a redirect, where only the first hop's word is the learner's. Pure; one per web view, loop thread.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace qv::framework {

class LearnerActions {
 public:
  // Loads a view starts within moments of each other; an older one has been judged long since.
  static constexpr std::size_t kRemembered = 32;

  // A hop of the load `key` names (its address, or the engine's number for the load) begins, and the
  // engine says whether the learner's action started it, with the number of the learner's input that
  // did where the backend counts them. A redirect hop counts as the learner's only when the load's first
  // hop did (and keeps its input); a redirect of a load never seen counts as no one's. Returns what holds
  // for this hop.
  bool hop(std::string_view key, bool user_initiated, bool redirect = false,
           std::optional<std::uint64_t> input = std::nullopt);

  // What the latest hop remembered under `key` was; false for a key never remembered.
  [[nodiscard]] bool started_by_learner(std::string_view key) const;

  // The learner's input that started the latest hop remembered under `key`, when it was the learner's
  // and the input was told.
  [[nodiscard]] std::optional<std::uint64_t> learner_input(std::string_view key) const;

 private:
  struct Hop {
    std::string key;
    bool learners = false;
    std::optional<std::uint64_t> input;
  };
  [[nodiscard]] const Hop* latest(std::string_view key) const;

  std::deque<Hop> latest_;  // the newest last
};

}  // namespace qv::framework
