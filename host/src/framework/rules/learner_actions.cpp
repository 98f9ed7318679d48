/*
 * Keeps a bounded list of recent loads, one entry per key, and answers from it whether the learner
 * began a load and with which input. A redirect hop reads the earlier entry of its key before
 * replacing it.
 */
#include "framework/rules/learner_actions.hpp"

#include <algorithm>

namespace qv::framework {

const LearnerActions::Hop* LearnerActions::latest(std::string_view key) const {
  const auto found = std::find_if(latest_.rbegin(), latest_.rend(), [key](const Hop& hop) { return hop.key == key; });
  return found != latest_.rend() ? &*found : nullptr;
}

bool LearnerActions::hop(std::string_view key, bool user_initiated, bool redirect, std::optional<std::uint64_t> input) {
  Hop now{.key = std::string(key), .learners = user_initiated, .input = input};
  if (redirect) {
    const Hop* first = latest(key);
    now.learners = user_initiated && first != nullptr && first->learners;
    now.input = first != nullptr ? first->input : std::nullopt;
  }
  // An input number stays only beside a learner's hop, so learner_input needs no check of its own.
  if (!now.learners) now.input.reset();
  // This must follow the redirect branch: its pointer leads into latest_.
  std::erase_if(latest_, [key](const Hop& hop) { return hop.key == key; });
  latest_.push_back(std::move(now));
  while (latest_.size() > kRemembered) latest_.pop_front();
  return latest_.back().learners;
}

bool LearnerActions::started_by_learner(std::string_view key) const {
  const Hop* found = latest(key);
  return found != nullptr && found->learners;
}

std::optional<std::uint64_t> LearnerActions::learner_input(std::string_view key) const {
  const Hop* found = latest(key);
  return found != nullptr ? found->input : std::nullopt;
}

}  // namespace qv::framework
