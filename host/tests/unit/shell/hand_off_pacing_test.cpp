#include "shell/hand_off_pacing.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qv::shell {
namespace {

using namespace std::chrono_literals;
using Lines = std::vector<std::string>;

const PacingClock::time_point kStart = PacingClock::time_point{} + 24h;
constexpr std::uint64_t kView = 7;

const std::string kKeptBack = "Not opened in the browser, asked for without the learner's action: ";
const std::string kKeptBackCount = "Not opened in the browser without the learner's action since then: ";

TEST(HandOffPacing, WhatTheLearnerStartsGoesAtOnceEveryTime) {
  HandOffPacing pacing;
  for (int click = 0; click < 3; ++click) {
    const auto verdict = pacing.hand_off("https://qonun.example/modda-12", true, kView, kStart + click * 100ms);
    EXPECT_TRUE(verdict.hand_off) << "click " << click;
    EXPECT_EQ(verdict.lines, Lines{});
  }
}

TEST(HandOffPacing, OneInputOfTheLearnersIsOneAction) {
  HandOffPacing pacing;
  // Three clicks, each its own press, in quick succession: three actions.
  for (std::uint64_t press = 1; press <= 3; ++press) {
    EXPECT_TRUE(pacing.take_learners_action(true, press, kView, kStart + press * 10ms)) << press;
  }
  // The page's timers after the third click, which the engine calls the learner's too: taken already.
  EXPECT_FALSE(pacing.take_learners_action(true, 3, kView, kStart + 500ms));
  EXPECT_FALSE(pacing.take_learners_action(true, 2, kView, kStart + 600ms)) << "an older press is no newer action";
  // What the engine does not call the learner's never is, whatever input came before it.
  EXPECT_FALSE(pacing.take_learners_action(false, 4, kView, kStart + 700ms));
  EXPECT_TRUE(pacing.take_learners_action(true, 4, kView, kStart + 700ms));
  // Each view counts its own inputs.
  EXPECT_TRUE(pacing.take_learners_action(true, 1, kView + 1, kStart + 700ms));
}

TEST(HandOffPacing, WithoutNumberedInputsWhatFollowsAnActionWithinTheSpanBelongsToIt) {
  HandOffPacing pacing;
  EXPECT_TRUE(pacing.take_learners_action(true, std::nullopt, kView, kStart));
  EXPECT_FALSE(pacing.take_learners_action(true, std::nullopt, kView, kStart + kLearnersActionSpan - 1ms));
  EXPECT_TRUE(pacing.take_learners_action(true, std::nullopt, kView, kStart + kLearnersActionSpan));
  EXPECT_TRUE(pacing.take_learners_action(true, std::nullopt, kView + 1, kStart + kLearnersActionSpan))
      << "another view's action";
}

TEST(HandOffPacing, WithoutTheLearnerOneAddressPerSpanAndTheRestKeptBackWithBoundedLines) {
  HandOffPacing pacing;
  // A page that sets its location to 25 outside addresses in 7.5 s.
  std::vector<std::string> handed;
  Lines lines;
  for (int i = 0; i < 25; ++i) {
    const std::string address = "https://reklama.example/" + std::to_string(i);
    const auto verdict = pacing.hand_off(address, false, kView, kStart + i * 300ms);
    if (verdict.hand_off) handed.push_back(address);
    lines.insert(lines.end(), verdict.lines.begin(), verdict.lines.end());
  }
  EXPECT_EQ(handed, std::vector<std::string>{"https://reklama.example/0"});
  EXPECT_EQ(lines, Lines{kKeptBack + "https://reklama.example/1"}) << "one line for the span, not 24";

  // Once the span has run out, the next address goes, and the count of what was kept quiet is told.
  const auto other = pacing.hand_off("https://tolov.example/", false, kView + 1, kStart + 10s);
  EXPECT_TRUE(other.hand_off);
  EXPECT_EQ(other.lines, Lines{}) << "another view owes nothing";
  const auto next = pacing.hand_off("https://tolov.example/", false, kView, kStart + 10300ms);
  EXPECT_TRUE(next.hand_off) << "10 s after the last address went";
  EXPECT_EQ(next.lines, Lines{kKeptBackCount + "23 more"});
  const auto again = pacing.hand_off("https://reklama.example/x", false, kView, kStart + 12s);
  EXPECT_FALSE(again.hand_off);
  EXPECT_EQ(again.lines, Lines{kKeptBack + "https://reklama.example/x"}) << "a new span, a new line";
}

TEST(HandOffPacing, TheSameAddressNeverTwiceInASpanWhoeverSentItFirst) {
  HandOffPacing pacing;
  // The learner clicked it; the page then sends the learner there again by itself.
  EXPECT_TRUE(pacing.hand_off("https://tolov.example/pay", true, kView, kStart).hand_off);
  EXPECT_FALSE(pacing.hand_off("https://tolov.example/pay", false, kView, kStart + 9s).hand_off);
  // Another address without the learner is the span's one.
  EXPECT_TRUE(pacing.hand_off("https://tolov.example/receipt", false, kView, kStart + 9s).hand_off);
  // Past the span of the first, it may go again, but not before the span of the second has run out.
  EXPECT_FALSE(pacing.hand_off("https://tolov.example/pay", false, kView, kStart + 10s).hand_off);
  EXPECT_TRUE(pacing.hand_off("https://tolov.example/pay", false, kView, kStart + 19s).hand_off);
  // The learner's own click is never held back by what the page did.
  EXPECT_TRUE(pacing.hand_off("https://tolov.example/pay", true, kView, kStart + 19s + 1ms).hand_off);
}

TEST(HandOffPacing, EachViewHasItsOwnAllowance) {
  HandOffPacing pacing;
  // Each window the page opened needed the learner's click; one address of its own may go.
  EXPECT_TRUE(pacing.hand_off("https://a.example/", false, 1, kStart).hand_off);
  EXPECT_TRUE(pacing.hand_off("https://b.example/", false, 2, kStart).hand_off);
  EXPECT_FALSE(pacing.hand_off("https://c.example/", false, 1, kStart + 1s).hand_off);
  EXPECT_FALSE(pacing.hand_off("https://c.example/", false, 2, kStart + 1s).hand_off);
}

TEST(HandOffPacing, ALongerOrShorterSpanIsKeptToTheMillisecond) {
  HandOffPacing pacing(2s);
  EXPECT_TRUE(pacing.hand_off("https://a.example/", false, kView, kStart).hand_off);
  EXPECT_FALSE(pacing.hand_off("https://b.example/", false, kView, kStart + 1999ms).hand_off);
  EXPECT_TRUE(pacing.hand_off("https://b.example/", false, kView, kStart + 2s).hand_off);
}

TEST(HandOffPacing, WindowsAskedForWithoutTheLearnerAreRefusedWithBoundedLines) {
  HandOffPacing pacing;
  const std::string refused = "Refused a new window asked for without the learner's action: ";
  EXPECT_EQ(pacing.refuse_window("https://a.example/1", kView, kStart), Lines{refused + "https://a.example/1"});
  for (int i = 2; i <= 25; ++i) {
    EXPECT_EQ(pacing.refuse_window("https://a.example/" + std::to_string(i), kView, kStart + i * 300ms), Lines{});
  }
  EXPECT_EQ(pacing.refuse_window("https://a.example/26", kView, kStart + 10s),
            (Lines{"Refused new windows asked for without the learner's action since then: 24 more",
                   refused + "https://a.example/26"}));
  // Refused windows spend no hand-off: the view's one address still goes.
  EXPECT_TRUE(pacing.hand_off("https://b.example/", false, kView, kStart + 10s).hand_off);
}

}  // namespace
}  // namespace qv::shell
