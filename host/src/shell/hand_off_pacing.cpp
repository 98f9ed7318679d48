/*
 * Decides, per web view, what may leave for the system and which failure lines get written.
 * `take_learners_action` comes first and uses up the learner's action; its answer is then passed
 * to `hand_off`, or leads the caller to `refuse_window`. All three fetch their state through
 * `view_at`, which also clears out what has aged. Times come from the caller and must not run
 * backwards.
 */
#include "shell/hand_off_pacing.hpp"

#include <algorithm>
#include <utility>

namespace qv::shell {

namespace {

constexpr std::string_view kKeptBack = "Not opened in the browser, asked for without the learner's action:";
constexpr std::string_view kKeptBackCount = "Not opened in the browser without the learner's action since then:";
constexpr std::string_view kRefused = "Refused a new window asked for without the learner's action:";
constexpr std::string_view kRefusedCount = "Refused new windows asked for without the learner's action since then:";

std::string line(std::string_view label, std::string_view value) {
  std::string text(label);
  text.append(" ").append(value);
  return text;
}

}  // namespace

// The returned reference stays good while other views come and go, since map nodes do not move and
// the sweep skips `view` itself.
HandOffPacing::View& HandOffPacing::view_at(std::uint64_t view, PacingClock::time_point now) {
  // Views long quiet are forgotten, unless they still owe a count.
  std::erase_if(views_, [this, now, view](const auto& entry) {
    const View& held = entry.second;
    return entry.first != view && now - held.last_seen >= span_ && held.kept_back.untold == 0 &&
           held.refused.untold == 0;
  });
  View& found = views_[view];
  found.last_seen = now;
  // Afterwards `recent` holds just the addresses from the current span, so `hand_off` can look for
  // repeats without checking times.
  std::erase_if(found.recent, [this, now](const auto& handed) { return now - handed.second >= span_; });
  return found;
}

std::vector<std::string> HandOffPacing::settle(Quiet& quiet, std::string_view counted,
                                               PacingClock::time_point now) const {
  // Nothing is reported while the span still runs. The exchange below resets the count, so it is
  // told once.
  if (quiet.untold == 0 || (quiet.told_at && now - *quiet.told_at < span_)) return {};
  return {line(counted, std::to_string(std::exchange(quiet.untold, 0u)) + " more")};
}

// With a 10 s span, a refusal at 0 s is written and those at 3 s and 5 s are counted. At 12 s
// `settle` reports "2 more", then this writes the new one and starts the next span. Callers must
// settle first, because a fresh `told_at` would hold the count back for another span.
std::vector<std::string> HandOffPacing::tell(Quiet& quiet, std::string text, PacingClock::time_point now) const {
  if (quiet.told_at && now - *quiet.told_at < span_) {
    ++quiet.untold;
    return {};
  }
  quiet.told_at = now;
  return {std::move(text)};
}

bool HandOffPacing::take_learners_action(bool user_initiated, std::optional<std::uint64_t> input, std::uint64_t view,
                                         PacingClock::time_point now) {
  if (!user_initiated) return false;
  View& held = view_at(view, now);
  if (input) {
    // Inputs are numbered in order: one no later than the latest taken has been taken.
    if (held.last_input && *input <= *held.last_input) return false;
    held.last_input = input;
    return true;
  }
  // Measured from the last action taken, and a refused request does not extend it: after one at 0
  // s, a request at 1.5 s fails and one at 2 s succeeds.
  if (held.last_learners && now - *held.last_learners < kLearnersActionSpan) return false;
  held.last_learners = now;
  return true;
}

HandOffPacing::Verdict HandOffPacing::hand_off(std::string_view address, bool learners_action, std::uint64_t view,
                                               PacingClock::time_point now) {
  View& held = view_at(view, now);
  Verdict verdict{.hand_off = true, .lines = settle(held.kept_back, kKeptBackCount, now)};
  if (!learners_action) {
    // Two separate limits: one unprompted address per span, and no address already handed over
    // within it, even by the learner.
    const bool spent = held.last_unprompted && now - *held.last_unprompted < span_;
    const bool repeated = std::any_of(held.recent.begin(), held.recent.end(),
                                      [address](const auto& handed) { return handed.first == address; });
    if (spent || repeated) {
      verdict.hand_off = false;
      for (std::string& told : tell(held.kept_back, line(kKeptBack, address), now)) {
        verdict.lines.push_back(std::move(told));
      }
      return verdict;
    }
    held.last_unprompted = now;
  }
  // Learner's actions are recorded too, but leave `last_unprompted` alone. If the learner opens A,
  // the page cannot send A again within the span, yet may still send B once.
  held.recent.emplace_back(std::string(address), now);
  return verdict;
}

std::vector<std::string> HandOffPacing::refuse_window(std::string_view address, std::uint64_t view,
                                                      PacingClock::time_point now) {
  // Refusals have their own `Quiet`, so they neither silence nor inflate the lines about addresses
  // kept back.
  View& held = view_at(view, now);
  std::vector<std::string> lines = settle(held.refused, kRefusedCount, now);
  for (std::string& told : tell(held.refused, line(kRefused, address), now)) lines.push_back(std::move(told));
  return lines;
}

}  // namespace qv::shell
