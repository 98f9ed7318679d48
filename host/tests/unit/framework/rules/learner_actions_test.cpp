#include "framework/rules/learner_actions.hpp"

#include <gtest/gtest.h>

#include <string>

namespace qv::framework {
namespace {

TEST(LearnerActions, ALoadIsTheLearnersAsItsLatestActionSaid) {
  LearnerActions actions;
  EXPECT_FALSE(actions.started_by_learner("https://tolov.example/pay")) << "never seen: no one's";

  // Clicked: the load stopped before it was sent is the learner's.
  EXPECT_TRUE(actions.hop("https://tolov.example/pay", true));
  EXPECT_TRUE(actions.started_by_learner("https://tolov.example/pay"));
  // The page's timer sends it there again: the latest word counts, not the earlier click's.
  EXPECT_FALSE(actions.hop("https://tolov.example/pay", false));
  EXPECT_FALSE(actions.started_by_learner("https://tolov.example/pay"));
  // Other addresses keep their own word.
  EXPECT_TRUE(actions.hop("https://other.example/", true));
  EXPECT_FALSE(actions.started_by_learner("https://tolov.example/pay"));
  EXPECT_TRUE(actions.started_by_learner("https://other.example/"));
}

TEST(LearnerActions, ARedirectHopIsTheLearnersOnlyWhenItsFirstHopWas) {
  LearnerActions actions;
  // The runtime's loads by number: the first hop says who started it, a redirect keeps that word
  // whatever the runtime says of the hop itself.
  EXPECT_TRUE(actions.hop("1001", true));
  EXPECT_TRUE(actions.hop("1001", true, /*redirect=*/true));
  EXPECT_FALSE(actions.hop("1001", false, /*redirect=*/true)) << "a hop the runtime calls no one's stays so";

  EXPECT_FALSE(actions.hop("1002", false));
  EXPECT_FALSE(actions.hop("1002", true, /*redirect=*/true)) << "the page's own load redirected";
  EXPECT_FALSE(actions.started_by_learner("1002"));

  EXPECT_FALSE(actions.hop("1003", true, /*redirect=*/true)) << "a redirect of a load never seen";

  // Once a hop was no one's, later hops of the load are no one's either.
  EXPECT_TRUE(actions.hop("1004", true));
  EXPECT_FALSE(actions.hop("1004", false, /*redirect=*/true));
  EXPECT_FALSE(actions.hop("1004", true, /*redirect=*/true));
}

TEST(LearnerActions, TheLearnersInputIsRememberedWithTheLoadItStarted) {
  LearnerActions actions;
  EXPECT_TRUE(actions.hop("https://a.example/", true, false, 7));
  EXPECT_EQ(actions.learner_input("https://a.example/"), 7u);
  // No one's load keeps no input, whatever the backend counted.
  EXPECT_FALSE(actions.hop("https://b.example/", false, false, 8));
  EXPECT_EQ(actions.learner_input("https://b.example/"), std::nullopt);
  EXPECT_EQ(actions.learner_input("https://never.example/"), std::nullopt);
  // A redirect hop keeps its first hop's input.
  EXPECT_TRUE(actions.hop("2001", true, false, 9));
  EXPECT_TRUE(actions.hop("2001", true, /*redirect=*/true, 12));
  EXPECT_EQ(actions.learner_input("2001"), 9u);
}

TEST(LearnerActions, OnlyTheLatestLoadsAreRemembered) {
  LearnerActions actions;
  EXPECT_TRUE(actions.hop("first", true));
  for (std::size_t i = 0; i + 1 < LearnerActions::kRemembered; ++i) {
    (void)actions.hop("load " + std::to_string(i), false);
  }
  EXPECT_TRUE(actions.started_by_learner("first")) << "still among the latest";
  (void)actions.hop("one more", false);
  EXPECT_FALSE(actions.started_by_learner("first")) << "forgotten: no one's";

  // A key heard again takes no second place: a page that repeats one address pushes out nothing.
  LearnerActions repeated;
  EXPECT_TRUE(repeated.hop("kept", true));
  for (std::size_t i = 0; i < 2 * LearnerActions::kRemembered; ++i) (void)repeated.hop("again", false);
  EXPECT_TRUE(repeated.started_by_learner("kept"));
}

}  // namespace
}  // namespace qv::framework
