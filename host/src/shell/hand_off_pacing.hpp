#pragma once
// What the learner did not start reaches the desktop only sparingly. A page may send the learner to the
// browser on its own now and then (the payment page, once the service has answered the learner's click),
// but a page that loops, an ad's frame or a broken timer must not fill the screen with browser windows,
// and no window the page asks for opens without the learner's action. Pure, over a clock the caller
// reads; one per window (its web views each have their own allowance), loop thread.

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::shell {

using PacingClock = std::chrono::steady_clock;

// Without the learner's action a web view hands at most one address to the system in this span, and
// never one handed over in it already.
inline constexpr PacingClock::duration kUnpromptedSpan = std::chrono::seconds(10);

// One action of the learner's opens one window or one address: the engines also call "the learner's"
// what a page's timers do shortly after a click (WebKitGTK up to a second later, the Windows runtime up
// to five). Where the backend numbers the learner's inputs, each input is one action; where it cannot,
// what follows the last action within this span belongs to it.
inline constexpr PacingClock::duration kLearnersActionSpan = std::chrono::seconds(2);

class HandOffPacing {
 public:
  explicit HandOffPacing(PacingClock::duration span = kUnpromptedSpan) : span_(span) {}

  struct Verdict {
    bool hand_off = false;
    // Failure lines to write (without the "[Qorvelan] " prefix): one for the first address kept back in a
    // span, none for the others in it, and once the span has ended, one line that counts them.
    std::vector<std::string> lines;
  };

  // Whether a request of web view `view` the engine calls the learner's (`user_initiated`) is one: the
  // first to come of that action of the learner's (`input`, the number of the learner's input to the
  // view that started it, where the backend counts them). If so, the action is taken by this request.
  [[nodiscard]] bool take_learners_action(bool user_initiated, std::optional<std::uint64_t> input,
                                          std::uint64_t view, PacingClock::time_point now);

  // Web view `view` asks to hand `address` to the system: at once when it is the learner's action
  // (take_learners_action); otherwise only when the view has handed nothing over without it in the span
  // and has not handed over `address` in it.
  [[nodiscard]] Verdict hand_off(std::string_view address, bool learners_action, std::uint64_t view,
                                 PacingClock::time_point now);

  // Web view `view` asked for a new window without the learner's action: it is refused. The lines to
  // write, bounded as above.
  [[nodiscard]] std::vector<std::string> refuse_window(std::string_view address, std::uint64_t view,
                                                       PacingClock::time_point now);

 private:
  // Lines of one kind: the first in a span is written, the rest only counted.
  struct Quiet {
    std::optional<PacingClock::time_point> told_at;
    unsigned untold = 0;
  };
  struct View {
    std::optional<std::uint64_t> last_input;               // the latest of the learner's inputs taken
    std::optional<PacingClock::time_point> last_learners;  // when an action without an input number was taken
    std::optional<PacingClock::time_point> last_unprompted;
    std::deque<std::pair<std::string, PacingClock::time_point>> recent;  // handed over in the span, oldest first
    Quiet kept_back;
    Quiet refused;
    PacingClock::time_point last_seen{};
  };

  // The line that counts what a span that has ended kept quiet, if anything was.
  std::vector<std::string> settle(Quiet& quiet, std::string_view counted, PacingClock::time_point now) const;
  // `line` when it is the first of its kind in a span; otherwise it is only counted.
  std::vector<std::string> tell(Quiet& quiet, std::string line, PacingClock::time_point now) const;
  View& view_at(std::uint64_t view, PacingClock::time_point now);

  PacingClock::duration span_;
  std::map<std::uint64_t, View> views_;
};

}  // namespace qv::shell
