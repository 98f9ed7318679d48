#include "framework/rules/learner_actions.hpp"

#include <algorithm>

namespace qv::framework {

bool LearnerActions::hop(std::string_view key, bool user_initiated, bool redirect) {
  const bool learners = user_initiated && (!redirect || started_by_learner(key));
  std::erase_if(latest_, [key](const auto& entry) { return entry.first == key; });
  latest_.emplace_back(std::string(key), learners);
  while (latest_.size() > kRemembered) latest_.pop_front();
  return learners;
}

bool LearnerActions::started_by_learner(std::string_view key) const {
  const auto found =
      std::find_if(latest_.rbegin(), latest_.rend(), [key](const auto& entry) { return entry.first == key; });
  return found != latest_.rend() && found->second;
}

}  // namespace qv::framework
