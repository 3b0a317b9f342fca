// The army editor's controller on its windows: opening puts the menu in
// front on the current army, finish refuses an army without leader, a
// change asks before it is dropped, a save ends the editor only once it
// succeeded, and a failed save goes back to the menu on answer 3.

#include "game/modes/edit/edit_army_menu_ctrl.h"

#include <cstring>

#include <gtest/gtest.h>

#include "game/app/edit_table.h"
#include "game/app/edit_table_access.h"
#include "game/app/frame.h"
#include "game/app/game_system.h"
#include "game/app/save_requests.h"
#include "game/data/save/save_request.h"
#include "game/data/state/edit_army_record.h"
#include "game/modes/edit/edit_record_ops.h"
#include "game/modes/edit/edit_work_blocks.h"
#include "game/modes/gallery/keyboard_text.h"
#include "game/ui/keyboard_win.h"
#include "game/ui/shared_ui_records.h"
#include "game/ui/ui_services.h"
#include "tests/game/app/edit_work_fixture.h"
#include "tests/game/app/frame_world.h"
#include "tests/game/modes/edit/edit_officer_maker.h"
#include "tests/game/modes/edit/frame_question_fake.h"
#include "tests/support/scoped_services.h"

namespace edit_army_menu_ctrl_test {

struct World {
  int32_t notices = 0;
  int32_t help = -2;
  int32_t ended = 0;
};
World* g_world = nullptr;

class EditArmyMenuCtrlTest : public EditWorkFixture {
 protected:
  static constexpr int32_t kArmy = 3;

  void SetUp() override {
    EditWorkFixture::SetUp();
    g_world = &world_;
    services_->setCurrentMessageOwner = [](int32_t id, bool) { g_world->help = id; };
    services_->openFrameNotice = [](const char*, int32_t) {
      ++g_world->notices;
      return true;
    };
    questions_.Install(&*services_);
    for (int32_t n : {1, 2}) MakeUsedEditOfficer(n, "Officer");
    RebuildArmyReferenceLists();
    SelectEditArmySlot(kArmy);
    SetWindowCallback(&ctrl_, &world_, [](void* world) { ++static_cast<World*>(world)->ended; });
    ctrl_.SetUp();
    ctrl_.ShowArmyEditorMenu();
  }
  void TearDown() override {
    for (int32_t step = 0; step < 4 && StepSaveRequest(GetSaveRequest()); ++step) {
    }
    ctrl_.TearDown();
    g_world = nullptr;
    questions_.Uninstall();
    EditWorkFixture::TearDown();
  }
  void Event(int32_t item, int32_t event) {
    ctrl_.menu.m_cursor[0] = item;
    ctrl_.menu.m_cursor[1] = item;
    ctrl_.OnMenuEvent(event);
  }
  void Answer(int32_t answer) { questions_.Answer(answer); }
  static EditArmyRecord* Army() { return GetEditTableArmy(kArmy); }

  World world_;
  edit_tests::FrameQuestions questions_;
  ScopedServices<&GetUiServices, &InstallUiServices> services_;
  CEditArmyMenuCtrl ctrl_;
};

TEST_F(EditArmyMenuCtrlTest, OpeningPutsTheMenuInFrontOnTheCurrentArmy) {
  EXPECT_TRUE(ctrl_.menu.IsShown());
  EXPECT_EQ(ctrl_.inputChild, &ctrl_.menu);
  EXPECT_EQ(ctrl_.info.record, Army());
  EXPECT_FLOAT_EQ(ctrl_.info.x, 890.0f);
  EXPECT_EQ(world_.help, 23);
  for (int32_t frame = 0; frame < 61; ++frame) ctrl_.info.OnUpdate();
  EXPECT_EQ(ctrl_.info.blink, 1);
  ctrl_.CloseArmyEditorMenu();
  EXPECT_EQ(ctrl_.inputChild, nullptr);
  EXPECT_EQ(world_.help, -1);
}

TEST_F(EditArmyMenuCtrlTest, FinishAndCancelGuardTheArmy) {
  Event(ARMY_MENU_FINISH, kArmyEventDecide);
  EXPECT_EQ(world_.notices, 1) << "no leader";
  EXPECT_EQ(world_.ended, 0);

  ASSERT_TRUE(SetArmyOfficer(1, 0));
  Event(ARMY_MENU_NAME, kArmyEventCancel);
  ASSERT_EQ(questions_.asked, 1);
  Answer(3);
  EXPECT_EQ(world_.ended, 0);
  EXPECT_EQ(Army()->officers[0], 1);
  EXPECT_EQ(ctrl_.inputChild, &ctrl_.menu);

  Event(ARMY_MENU_NAME, kArmyEventCancel);
  Answer(2);
  EXPECT_EQ(world_.ended, 1);
  EXPECT_FALSE(IsArmyInReferenceList(1, kArmy, EDIT_KIND_OFFICER));
  EXPECT_NE(Army()->officers[0], 1);
}

TEST_F(EditArmyMenuCtrlTest, ASaveEndsTheEditorOnlyOnceItSucceeded) {
  struct Case {
    uint32_t outcome;
    int32_t answer;
    int32_t ended;
    bool menuBack;
  } const cases[] = {
      {SAVE_OUTCOME_SUCCEEDED, 0, 1, false},
      {SAVE_OUTCOME_FAILED, 3, 0, true},
      {SAVE_OUTCOME_FAILED, 2, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.outcome * 10 + c.answer);
    world_ = World{};
    questions_.asked = 0;
    // The army as it was stored by the case before, opened again.
    (void)ClearArmyOfficer(0);
    (void)ClearArmyOfficer(4);
    SelectEditArmySlot(kArmy);
    ctrl_.SetUp();  // the saved flag is cleared at set-up only
    ctrl_.ShowArmyEditorMenu();
    ASSERT_TRUE(SetArmyOfficer(1, 0));
    ASSERT_TRUE(SetArmyOfficer(2, 4));
    Event(ARMY_MENU_FINISH, kArmyEventDecide);
    ASSERT_EQ(ctrl_.state.saving, 1);
    EXPECT_EQ(ctrl_.inputChild, nullptr);
    ctrl_.state.saveStartPending = 0;
    for (int32_t step = 0; step < 4 && StepSaveRequest(GetSaveRequest()); ++step) {
    }
    GetSaveRequest()->outcome = c.outcome;
    ctrl_.OnUpdate();
    EXPECT_EQ(ctrl_.state.saving, 0);
    if (c.answer != 0) {
      EXPECT_EQ(questions_.asked, 1);
      Answer(c.answer);
    }
    EXPECT_EQ(world_.ended, c.ended);
    EXPECT_EQ(ctrl_.state.saved, c.outcome == SAVE_OUTCOME_SUCCEEDED ? 1 : 0);
    EXPECT_EQ(ctrl_.inputChild == &ctrl_.menu, c.menuBack);
  }
}

// A failed save with no window to ask on comes back as a declined answer
// does: the menu in front with its screen guide, which the save had hidden.
TEST_F(EditArmyMenuCtrlTest, AFailedSaveWithoutAQuestionWindowShowsTheMenuAgain) {
  ScriptedFrame frame;
  GetGameSystem()->currentFrame.store(&frame);
  ASSERT_TRUE(CreateScreenGuide());
  services_->openFrameQuestion = [](const char*, int32_t, int32_t) { return false; };
  ASSERT_TRUE(SetArmyOfficer(1, 0));
  ASSERT_TRUE(SetArmyOfficer(2, 4));
  Event(ARMY_MENU_FINISH, kArmyEventDecide);
  ASSERT_EQ(ctrl_.state.saving, 1);
  ctrl_.state.saveStartPending = 0;
  for (int32_t step = 0; step < 4 && StepSaveRequest(GetSaveRequest()); ++step) {
  }
  GetSaveRequest()->outcome = SAVE_OUTCOME_FAILED;
  SetScreenGuide(0, 0, -1);
  ctrl_.OnUpdate();
  EXPECT_EQ(ctrl_.inputChild, &ctrl_.menu);
  EXPECT_EQ(ctrl_.state.asked, 0);
  EXPECT_EQ(GetScreenGuide()->entry, kArmyMenuScreenGuide);
  EXPECT_EQ(world_.ended, 0);
  ReleaseScreenGuide();
  GetGameSystem()->currentFrame.store(nullptr);
}

TEST_F(EditArmyMenuCtrlTest, TheNameEntryStoresOnDecideAndRestoresOnCancel) {
  struct Case {
    int32_t result;
    const char* typed;
    const char* stored;
  } const cases[] = {
      // The keyboard holds double-byte characters only.
      {kKeyboardConfirmed, "\xA5\x42\xA4\x40", "\xA5\x42\xA4\x40"},
      {kKeyboardCancelled, "\xA4\x40", "\xA5\x42\xA4\x40"},  // back to the page copy
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Event(ARMY_MENU_NAME, kArmyEventDecide);
    ASSERT_EQ(ctrl_.inputChild, &ctrl_.name);
    EXPECT_EQ(world_.help, 339);
    ASSERT_GT(SetKeyboardText(&ctrl_.name.keyboard.keyboard, c.typed), 0);
    std::strcpy(Army()->name, "Scratch");  // what a cancel must undo
    ctrl_.name.keyboard.keyboard.result = c.result;
    ctrl_.name.OnKeyboardEnded();
    EXPECT_STREQ(Army()->name, c.stored);
    EXPECT_STREQ(GetEditWorkArmy(1)->name, "\xA5\x42\xA4\x40");
    EXPECT_EQ(ctrl_.inputChild, &ctrl_.menu);
    EXPECT_EQ(world_.help, 23);
    EXPECT_EQ(world_.ended, 0);
  }
}

}  // namespace edit_army_menu_ctrl_test
