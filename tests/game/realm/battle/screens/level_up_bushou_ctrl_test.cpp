// The level-up control: what its open shows, its sound, the decide that
// closes it and calls the owner, and its set-up and tear-down.

#include "game/realm/battle/screens/level_up_bushou_ctrl.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/data/state/realm_player_record.h"
#include "game/realm/realm_accessors.h"
#include "game/ui/ui_services.h"
#include "tests/game/realm/realm_world.h"
#include "tests/support/scoped_services.h"

namespace {

// Checks the control that opens a level-up window for the player's officer and closes it on a
// decide. The sound and message-owner hooks write into two logs that live as long as the program
// and are emptied before each test. Open passes the officer to the window and shows it;
// LevelUpInput, called directly here, takes the window's event codes, and code 1 closes the window
// and calls the accept listener. The control must be set up first, as that makes the window its
// child.
std::vector<int32_t>& Sounds() {
  static std::vector<int32_t> sounds;
  return sounds;
}
std::vector<int32_t>& Owners() {
  static std::vector<int32_t> owners;
  return owners;
}

class LevelUpCtrlTest : public realm_world::RealmWorld {
 protected:
  void SetUp() override {
    RealmWorld::SetUp();
    Sounds().clear();
    Owners().clear();
    ui_->playSystemSe = [](int32_t id, float) { Sounds().push_back(id); };
    ui_->setCurrentMessageOwner = [](int32_t id, bool) { Owners().push_back(id); };
    Serve(30, 2);
    // Open takes its officer from the player record, so the record must name officer 30 before a
    // test opens the control.
    SetPlayerOfficer(30);
    control.SetUp();
    control.acceptListener = WindowHandler{&calls, [](void* n) { ++*static_cast<int32_t*>(n); }};
  }

  ScopedServices<&GetUiServices, &InstallUiServices> ui_;
  CDominyLevelUpBushouCtrl control;
  int32_t calls = 0;
};

TEST_F(LevelUpCtrlTest, OpeningShowsThePlayersOfficerInTheLevelUpView) {
  control.Open(1, 0, 0);
  const CDominyLevelUpBushouWindow& w = control.window;
  EXPECT_TRUE(w.IsShown());
  EXPECT_EQ(w.officer, 30);
  EXPECT_EQ(w.mode, 2);
  EXPECT_EQ(w.pad, 0);
  EXPECT_EQ(w.levelUpView, 1);
  EXPECT_EQ(control.shownOfficer, 30);
  EXPECT_EQ(Owners(), std::vector<int32_t>{kLevelUpMessageOwner});
  EXPECT_EQ(w.x, kLevelUpWindowX);
  EXPECT_EQ(w.y, kLevelUpWindowY);
}

TEST_F(LevelUpCtrlTest, WithoutAPlayerRecordTheShownOfficerStays) {
  // Officer 44 stands for what an earlier opening left in the window. With no valid player
  // officer, Open skips the change, so 44 stays and the control's own shownOfficer remains -1.
  control.window.SetOfficer(44, 2, 0);
  for (int32_t officer : {-1, 2103}) {
    SCOPED_TRACE(officer);
    GetRealmPlayerRecord()->playerOfficer = static_cast<int16_t>(officer);
    control.Open(1, 0, 0);
    EXPECT_EQ(control.window.officer, 44);
    EXPECT_EQ(control.shownOfficer, -1);
    EXPECT_TRUE(control.window.IsShown()) << "the window opens on what it showed";
  }
}

TEST_F(LevelUpCtrlTest, TheSoundPlaysOnEveryActivation) {
  control.Open(1, 0, 0);
  control.Open(0, 0, 0);
  control.Open(1, 0, 0);
  // Two openings with a close between them give two sounds: the close is silent, and having played
  // once does not mute the next opening.
  EXPECT_EQ(Sounds(), (std::vector<int32_t>{kLevelUpSound, kLevelUpSound}));
  EXPECT_EQ(control.window.soundPlayed, 1);
}

TEST_F(LevelUpCtrlTest, TheDecideClosesTheWindowAndCallsTheOwnerOtherCodesDoNothing) {
  control.Open(1, 0, 0);
  for (int32_t code : {0, 2, 3, 13, 16}) CDominyLevelUpBushouCtrl::LevelUpInput(&control, code);
  EXPECT_EQ(calls, 0);
  // The opening fade still runs, so the ignored codes have not touched the window either.
  EXPECT_EQ(control.window.showPart.kind, kTransitionFadeIn);
  CDominyLevelUpBushouCtrl::LevelUpInput(&control, 1);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(control.window.showPart.kind, kTransitionFadeOut);
  // A decide on a window that is no longer shown still reaches the owner.
  control.window.Deactivate(kTransitionCloseAtOnce);
  ASSERT_FALSE(control.window.IsShown());
  CDominyLevelUpBushouCtrl::LevelUpInput(&control, 1);
  EXPECT_EQ(calls, 2);
  // The owner is called, but no fade-out is started on a window that is already hidden, so the
  // transition kind stays as it was.
  EXPECT_EQ(control.window.showPart.kind, kTransitionCloseAtOnce);
  CDominyLevelUpBushouCtrl::LevelUpInput(nullptr, 1);
  EXPECT_EQ(calls, 2);
}

TEST_F(LevelUpCtrlTest, TearDownTakesTheWindowOut) {
  EXPECT_TRUE(control.IsChild(&control.window));
  // The fixture has already set the control up once, so this is the second call; the child list
  // must still hold the window a single time.
  control.SetUp();
  int32_t entries = 0;
  for (CWindow* child : control.children) entries += child == &control.window ? 1 : 0;
  EXPECT_EQ(entries, 1) << "a second set-up adds no second entry";
  control.TearDown();
  EXPECT_FALSE(control.IsChild(&control.window));
  EXPECT_EQ(control.inputChild, nullptr);
  // With its handler cleared, the window can no longer call into the control after the tear-down.
  EXPECT_EQ(control.window.eventHandler, nullptr);
}

}  // namespace
