// The confession answer: its event by both positions, the controller's
// steps from the window to the owner, what a confirmed answer and a
// cancel leave behind, the end without a frame (or without a free slot on
// it) and the factory's request for it.

#include "game/realm/commands/dominy_cmd_kokuhaku_response.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/core/pad_state_block.h"
#include "game/app/frame.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/strategy_event_record.h"
#include "game/realm/command_pool.h"
#include "game/realm/commands/command_factory.h"
#include "game/ui/ui_services.h"
#include "tests/game/app/idle_frame.h"
#include "tests/game/realm/commands/command_world.h"
#include "tests/support/scoped_services.h"

namespace command_world::kokuhaku_response_test {

class KokuhakuResponse : public CommandWorld {
 protected:
  void SetUp() override {
    CommandWorld::SetUp();
    SetPlayerOfficer(kPlayer);
    Officer(kPlayer, kHome, 7, 2);
    Officer(21, kOther, 3, 4);
    Officer(30, kHome, 8, 2);
    RealmPlayerRecord* record = GetRealmPlayerRecord();
    record->officerList[0] = 30;
    record->officerList[1] = 21;
  }
  void ShowFrame() { GetGameSystem()->currentFrame.store(&screen_); }
  // Execute, then the controller's steps until the window is open.
  void Start() {
    ShowFrame();
    command_.Execute();
    command_.ctrl.OnUpdate();
  }
  // Steps the controller until the command ends (a bounded number).
  void RunToEnd() {
    for (int32_t i = 0; i < 6 && command_.ended == 0; ++i) command_.ctrl.OnUpdate();
  }

  IdleFrame screen_;
  CDominyCmdKokuhakuResponse command_;
};

TEST_F(KokuhakuResponse, TheAnswersEventFollowsBothPositions) {
  struct Case {
    int32_t player;
    int32_t chosen;
    int32_t event;
  };
  for (const Case& c : {Case{0, 1, 496}, Case{1, 4, 497}, Case{5, 0, 497}, Case{3, 8, 494}, Case{7, 3, 495},
                        Case{7, 9, 493}, Case{9, 8, 491}, Case{9, 9, 491}, Case{9, 6, 492}, Case{2, 9, 493},
                        Case{8, 0, 448}, Case{2, 10, 448}, Case{-1, 0, 448}}) {
    EXPECT_EQ(GetConfessionAnswerEvent(c.player, c.chosen), c.event) << c.player << " to " << c.chosen;
  }
}

TEST_F(KokuhakuResponse, AConfirmedAnswerMakesTheSecondOfficerAndArmsItsEvent) {
  Start();
  ASSERT_TRUE(screen_.FindWindow(&command_.ctrl));
  CDominyKokuhakuResponseCtrlWindow& window = command_.ctrl.listWindow;
  EXPECT_TRUE(window.list.IsShown());
  EXPECT_EQ(window.CurrentOfficer(), 21);
  command_.ctrl.OnUpdate();
  EXPECT_EQ(command_.ended, 0) << "it waits for the window";

  window.OnResponseListCode(1);
  window.AnswerConfirmation(1);
  command_.ctrl.OnUpdate();
  EXPECT_EQ(command_.ended, 0) << "a refused question keeps the window";

  window.AnswerConfirmation(2);
  RunToEnd();
  EXPECT_EQ(command_.ended, 1);
  EXPECT_EQ(command_.cancelled, 0);
  EXPECT_EQ(command_.ctrl.selected, 1);
  EXPECT_EQ(command_.ctrl.chosenOfficer, 21);
  EXPECT_EQ(command_.ctrl.answerState, kAnswerStateReport);
  EXPECT_EQ(GetSecondOfficer(GetRealmPlayerRecord()), 21);
  // A ruler's side (7) answering an officer of another influence at 3.
  EXPECT_EQ(command_.followUp.eventId, 495);
  EXPECT_EQ(command_.followUp.officerA, 21);
  EXPECT_EQ(command_.followUp.officerB, -1);
  EXPECT_EQ(command_.followUp.value, -1);
  EXPECT_EQ(command_.followUp.flag, 0);
  EXPECT_FALSE(screen_.FindWindow(&command_.ctrl)) << "the controller leaves the frame";
  EXPECT_EQ(window.list.showPart.kind, 14) << "and its window is closed";
  command_.ctrl.OnUpdate();
  EXPECT_EQ(command_.ctrl.answerState, kAnswerStateDone);
}

TEST_F(KokuhakuResponse, WithinTheOwnInfluenceTheTableIsNotAsked) {
  struct Case {
    int8_t playerPosition;
    int32_t playerInfluence;
    int32_t event;
  };
  // Officer 30 serves kHome at position 8.
  for (const Case& c : {Case{7, kHome, kConfessionAnswerEventDefault}, Case{9, kHome, 491}, Case{2, kOther, 494}}) {
    Officer(kPlayer, c.playerInfluence, c.playerPosition, 2);
    CDominyCmdKokuhakuResponse command;
    command.ctrl.selected = 1;
    command.ctrl.chosenOfficer = 30;
    FinishConfessionAnswer(&command);
    EXPECT_EQ(command.followUp.eventId, c.event) << int32_t{c.playerPosition} << " " << c.playerInfluence;
    EXPECT_EQ(command.ended, 1);
  }
}

TEST_F(KokuhakuResponse, CancelEndsCancelledWithoutAnEvent) {
  Start();
  CDominyKokuhakuResponseCtrlWindow& window = command_.ctrl.listWindow;
  window.OnResponseListCode(2);
  EXPECT_EQ(window.list.showPart.kind, 14) << "the listener closed the window";
  RunToEnd();
  EXPECT_EQ(command_.ended, 1);
  EXPECT_EQ(command_.cancelled, 1);
  EXPECT_EQ(command_.ctrl.selected, 0);
  EXPECT_EQ(command_.ctrl.chosenOfficer, -1);
  EXPECT_EQ(command_.followUp.eventId, kNoFollowUpEvent);
  EXPECT_EQ(GetSecondOfficer(GetRealmPlayerRecord()), -1);
  EXPECT_FALSE(screen_.FindWindow(&command_.ctrl));
}

TEST_F(KokuhakuResponse, WithoutAFrameOrAFreeSlotItEndsCancelled) {
  command_.Execute();
  EXPECT_EQ(command_.ended, 1);
  EXPECT_EQ(command_.cancelled, 1);

  // A frame whose slots are all taken never steps the controller.
  ShowFrame();
  std::vector<CWindow> others(kCtrlChildSlots);
  for (CWindow& other : others) ASSERT_LT(screen_.AttachWindow(&other), kCtrlChildSlots);
  CDominyCmdKokuhakuResponse full;
  full.Execute();
  EXPECT_EQ(full.ended, 1);
  EXPECT_EQ(full.cancelled, 1);
  EXPECT_FALSE(screen_.FindWindow(&full.ctrl));
  for (CWindow& other : others) screen_.DetachWindow(&other);
}

TEST_F(KokuhakuResponse, TheFactoryBuildsItForRequest10) {
  CreateCommandPool();
  CDominyCmdBase* command = CommandFactory(10, GetCommandPool(), 0);
  ASSERT_NE(command, nullptr);
  EXPECT_EQ(command->kind, kCommandKindKokuhakuResponse);
  EXPECT_EQ(TakeNextCommand(GetCommandPool()), command);
}

// The whole answer as the player gives it: the frame steps the controller
// and hands the pad to the list, and the question is answered in the
// frame's message window, whose cursor starts on the refusing choice.
TEST_F(KokuhakuResponse, ThePlayerAnswersThroughTheFrame) {
  ScopedServices<&GetUiServices, &InstallUiServices> ui;
  ui->currentFocusSlot = &GetCurrentFrameFocusSlot;
  PadStateBlock* pads = CreatePadStateBlock();
  ASSERT_NE(pads, nullptr);
  constexpr uint32_t kFirstChoice = 0x80;
  const auto step = [&](int32_t frames) {
    for (int32_t i = 0; i < frames; ++i) screen_.UpdateStep();
  };
  const auto press = [&](uint32_t bits) {
    pads->pads[0].pressed = bits;
    screen_.UpdateStep();
    pads->pads[0].pressed = 0;
    step(40);
  };
  RealmPlayerRecord* record = GetRealmPlayerRecord();
  ShowFrame();
  command_.Execute();
  step(40);
  EXPECT_EQ(command_.ctrl.answerState, kAnswerStateWaiting);

  // Decide, then refuse: the list is the player's again.
  press(GetButtonMaskA(pads));
  EXPECT_FALSE(screen_.CurrentMessageWindow().IsHidden()) << "the question is up";
  press(GetButtonMaskA(pads));
  EXPECT_EQ(command_.ended, 0);
  EXPECT_EQ(*GetCurrentFrameFocusSlot(), &command_.ctrl.listWindow);
  EXPECT_EQ(GetOfficerListEntry(record, 0), 30);

  // Decide again and confirm.
  press(GetButtonMaskA(pads));
  press(kFirstChoice);
  press(GetButtonMaskA(pads));
  EXPECT_EQ(command_.ended, 1);
  EXPECT_EQ(command_.cancelled, 0);
  EXPECT_EQ(command_.ctrl.chosenOfficer, 21);
  EXPECT_EQ(command_.followUp.eventId, 495);
  EXPECT_EQ(GetSecondOfficer(record), 21);
  // The answer settles every confession: the list is emptied.
  for (int32_t i = 0; i < kRealmOfficerListSize; ++i) EXPECT_EQ(GetOfficerListEntry(record, i), -1) << i;
  EXPECT_FALSE(screen_.FindWindow(&command_.ctrl));
  EXPECT_EQ(*GetCurrentFrameFocusSlot(), nullptr) << "nothing keeps the pad";

  // A second answer cancelled with B ends cancelled and leaves the record.
  SetOfficerListEntry(record, 0, 30);
  CDominyCmdKokuhakuResponse again;
  again.Execute();
  step(40);
  pads->pads[0].pressed = GetButtonMaskB(pads);
  screen_.UpdateStep();
  pads->pads[0].pressed = 0;
  for (int32_t i = 0; i < 40 && again.ended == 0; ++i) screen_.UpdateStep();
  EXPECT_EQ(again.ended, 1);
  EXPECT_EQ(again.cancelled, 1);
  EXPECT_EQ(GetSecondOfficer(record), 21);
  EXPECT_EQ(GetOfficerListEntry(record, 0), 30);
  EXPECT_EQ(*GetCurrentFrameFocusSlot(), nullptr);
  DestroyPadStateBlock();
}

}  // namespace command_world::kokuhaku_response_test
