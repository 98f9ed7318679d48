/*
 * Checks that a popup's page is reloaded once after its process ends and then left to the engine,
 * which keeps a page that keeps failing from reloading forever. The count belongs to the
 * PopupPageGone object, and either kind of end uses it up.
 */
#include "framework/rules/popup_page.hpp"

#include <gtest/gtest.h>

namespace qv::framework {
namespace {

TEST(PopupPageGone, TheFirstEndIsReloadedAndEveryLaterOneLeftToTheEngine) {
  PopupPageGone popup;
  const WebProcessGone crashed{.reason = WebProcessEnd::crashed, .address = "https://qorvelan.uz/sertifikat"};
  const WebProcessGone busy{.reason = WebProcessEnd::unresponsive, .address = "https://qorvelan.uz/sertifikat"};
  EXPECT_EQ(popup.decide(busy).action, RecoveryPlan::Action::reload);
  EXPECT_EQ(popup.decide(crashed).action, RecoveryPlan::Action::engine_default);
  EXPECT_EQ(popup.decide(crashed).action, RecoveryPlan::Action::engine_default);
  // Each window counts its own page.
  PopupPageGone other;
  EXPECT_EQ(other.decide(crashed).action, RecoveryPlan::Action::reload);
}

}  // namespace
}  // namespace qv::framework
