// The turn start's alliance-change notices: the control as built and set
// up, and the notices one by one, each with its influence's lands lit on
// the map and its message, until the owner is told.

#include "game/realm/screens/dominy_change_alliance_info.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/core/pad_state_block.h"
#include "game/data/state/influence_record.h"
#include "game/ui/free_win.h"
#include "game/ui/shared_ui_records.h"
#include "game/ui/sprite_text.h"
#include "tests/game/realm/screens/residence_panel_world.h"

namespace change_alliance_test {

// Influence 5 holds lands 2 and 9 (officers 50 and 51), influence 6 land 0
// (officer 60); influence 7 holds none.
class ChangeAllianceTest : public residence_panels::ResidencePanelWorld {
 protected:
  void SetUp() override {
    ResidencePanelWorld::SetUp();
    Start();
    Serve(50, 5, 1);
    Serve(51, 5, 4);
    Serve(60, 6, 1);
    Serve(70, 7, 1);
    SetLandHolder(2, 50);
    SetLandHolder(9, 51);
    SetLandHolder(0, 60);
    listenerCalls_ = 0;
    control_.acceptListener = WindowHandler{nullptr, [](void*) { ++listenerCalls_; }};
  }
  const CFreeWin& Message() { return screen_.CurrentMessageWindow(); }

  static inline int32_t listenerCalls_ = 0;
  CDominyChangeAllianceInfo control_;
};

TEST_F(ChangeAllianceTest, AFreshControlHasNothingToShow) {
  EXPECT_EQ(control_.count, 0);
  EXPECT_EQ(control_.next, 0);
  for (int32_t influence : control_.influences) EXPECT_EQ(influence, -1);
  EXPECT_FALSE(control_.ShowNextNotice());
  EXPECT_FALSE(control_.landMap.IsShown());
  EXPECT_EQ(Message().callback, nullptr) << "no message opened";
}

TEST_F(ChangeAllianceTest, SetUpPutsTheMapFirstAtItsPlace) {
  control_.landMap.x = 10.0f;
  control_.landMap.showPart.pivotY = 10.0f;
  control_.SetUp();
  control_.SetUp();
  EXPECT_EQ(control_.children[0], &control_.landMap);
  EXPECT_EQ(control_.childKind[0], kCtrlChildDominy);
  EXPECT_EQ(control_.children[1], nullptr) << "one entry however often it is set up";
  EXPECT_FLOAT_EQ(control_.landMap.x, kAllianceMapX);
  EXPECT_FLOAT_EQ(control_.landMap.y, kAllianceMapY);
  for (const CWindowAnim* part : {&control_.landMap.freezePart, &control_.landMap.showPart}) {
    EXPECT_FLOAT_EQ(part->pivotX, kAllianceMapX);
    EXPECT_FLOAT_EQ(part->pivotY, kAllianceMapY);
  }
}

TEST_F(ChangeAllianceTest, EachNoticeLightsItsInfluencesLandsUntilTheOwnerIsTold) {
  control_.SetUp();
  // 41 is no influence and is passed over; 7 holds no land.
  const int32_t ids[] = {5, 41, 7, 6};
  control_.SetList(ids, 4);
  EXPECT_EQ(control_.count, 4);

  ASSERT_TRUE(control_.ShowNextNotice());
  EXPECT_TRUE(control_.landMap.IsShown());
  EXPECT_EQ(control_.landMap.view.glowLands, (1u << 2) | (1u << 9));
  control_.landMap.OnUpdate();
  EXPECT_EQ(control_.landMap.view.glowLands, (1u << 2) | (1u << 9)) << "the map keeps what it was given";
  EXPECT_EQ(std::string(control_.noticeText), "S2254");
  EXPECT_EQ(Message().text, control_.noticeText);
  EXPECT_EQ(Message().callback, &CDominyChangeAllianceInfo::OnNoticeAnswered);
  EXPECT_EQ(Message().callbackObject, &control_);
  // Low on the screen, centred across it.
  TextPoint size{};
  CalcMessageBoxLayout(control_.noticeText, false, nullptr, &size);
  EXPECT_FLOAT_EQ(Message().frame.y, 720.0f - size.y - 100.0f);
  EXPECT_FLOAT_EQ(Message().frame.x, (1280.0f - size.x) * 0.5f);

  // Answered: the map closes and opens again for the next influence.
  CDominyChangeAllianceInfo::OnNoticeAnswered(&control_);
  EXPECT_EQ(control_.next, 3);
  EXPECT_EQ(control_.landMap.view.glowLands, 0u);
  EXPECT_EQ(listenerCalls_, 0);
  CDominyChangeAllianceInfo::OnNoticeAnswered(&control_);
  EXPECT_EQ(control_.landMap.view.glowLands, 1u << 0);
  EXPECT_EQ(listenerCalls_, 0);

  // The last answered: the map closes and the owner goes on.
  CDominyChangeAllianceInfo::OnNoticeAnswered(&control_);
  EXPECT_EQ(listenerCalls_, 1);
  EXPECT_EQ(control_.landMap.showPart.kind, kTransitionFadeOut);
  EXPECT_FALSE(control_.ShowNextNotice());

  // A new list starts from its first entry; more than 40 are cut.
  int32_t many[50];
  for (int32_t& id : many) id = 6;
  control_.SetList(many, 50);
  EXPECT_EQ(control_.count, kAllianceNoticeCapacity);
  EXPECT_EQ(control_.next, 0);
  control_.SetList(nullptr, 3);
  EXPECT_EQ(control_.count, 0);
}

// The player answers each notice in the screen's message window with a
// press; only then does the next one come, and after the last the owner.
TEST_F(ChangeAllianceTest, ThePlayerAnswersEachNoticeInTheMessageWindow) {
  control_.SetUp();
  const int32_t ids[] = {5, 6};
  control_.SetList(ids, 2);
  PadStateBlock* pads = GetPadStateBlock();
  const auto answer = [&] {
    for (int32_t i = 0; i < kFreeWinOpenTicks + 1; ++i) screen_.UpdateStep();
    ASSERT_EQ(Message().state, kUiShown);
    for (int32_t i = 0; i < 30; ++i) screen_.UpdateStep();
    EXPECT_EQ(Message().state, kUiShown) << "the notice waits for the player";
    pads->pads[0].pressed = GetButtonMaskA(pads);
    screen_.UpdateStep();
    pads->pads[0].pressed = 0;
    for (int32_t i = 0; i < kFreeWinCloseTicks + 2; ++i) screen_.UpdateStep();
  };
  ASSERT_TRUE(control_.ShowNextNotice());
  answer();
  EXPECT_EQ(control_.next, 2) << "the answer brought the second notice";
  EXPECT_EQ(control_.landMap.view.glowLands, 1u << 0);
  EXPECT_EQ(listenerCalls_, 0);
  // Low on the screen: the box's bottom edge 100 above the screen's.
  EXPECT_FLOAT_EQ(Message().frame.y + Message().frame.height, 720.0f - 100.0f);
  answer();
  EXPECT_EQ(listenerCalls_, 1);
  EXPECT_EQ(control_.landMap.showPart.kind, kTransitionFadeOut);
}

}  // namespace change_alliance_test
