// The soldier designer's menu controller: the menu put in front on
// opening, page decides that open the pages and page ends that give the
// menu back, leaving through the owner callback, a failed save
// giving the menu back, and the redraw held while the viewer loads.

#include "game/modes/edit/edit_soldier_create_ctrl.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/pad_state_block.h"
#include "game/app/edit_table.h"
#include "game/app/edit_table_access.h"
#include "game/modes/edit/edit_page_support.h"
#include "game/modes/edit/model_viewer_context.h"
#include "game/ui/ui_services.h"
#include "tests/game/app/edit_work_fixture.h"
#include "tests/support/scoped_services.h"

namespace edit_soldier_create_ctrl_test {

// Runs the real controller with its menu and pages and checks which child receives input, which
// page is open and whether the model viewer is visible. The fixture opens it on a soldier slot in
// use, with a callback that counts how often control is handed back. Menu events and page ends are
// mostly passed straight to the handlers, with the controller as both state holder and owner,
// while the start key test goes through the pad block.
constexpr int32_t kSlot = 6;

class SoldierScreenTest : public EditWorkFixture {
 protected:
  void SetUp() override {
    EditWorkFixture::SetUp();
    LoadEditTexts();
    *GetModelViewerContext() = ModelViewerContext{};
    EditSoldierRecord* soldier = GetEditTableSoldier(kSlot);
    ASSERT_NE(soldier, nullptr);
    // The slot is filled and made current before Open, because opening without a current soldier
    // closes again at once.
    ResetEditSoldier(soldier);
    SetEditSoldierInUse(soldier, true);
    SetEditCurrent(EDIT_CURRENT_SOLDIER, kSlot);
    ctrl_.SetUp();
    // The lambda captures nothing and gets the fixture through the pointer registered with it, so
    // it can serve as a plain callback.
    SetWindowCallback(&ctrl_, this, [](void* self) { ++static_cast<SoldierScreenTest*>(self)->ended_; });
    ctrl_.Open(1, 0, 0);
    // Every test starts from the open menu; if it did not open, the assertion ends the set-up
    // here.
    ASSERT_EQ(ctrl_.state.page, EDIT_SOLDIER_PAGE_MENU);
  }
  void TearDown() override {
    ctrl_.TearDown();
    *GetModelViewerContext() = ModelViewerContext{};
    EditWorkFixture::TearDown();
  }
  static EditSoldierRecord* Soldier() { return GetEditTableSoldier(kSlot); }

  ScopedServices<&GetUiServices, &InstallUiServices> services_;
  CEditSoldierMenuCtrl ctrl_;
  int32_t ended_ = 0;
};

TEST_F(SoldierScreenTest, MenuStandsInFrontAndPageDecidesOpenThePages) {
  EXPECT_EQ(ctrl_.inputChild, &ctrl_.menu);
  EXPECT_TRUE(ctrl_.IsChild(&ctrl_.menu));
  EXPECT_FLOAT_EQ(ctrl_.menu.x, kEditSoldierMenuX);
  EXPECT_FLOAT_EQ(ctrl_.menu.y, kEditSoldierMenuY);
  EXPECT_EQ(GetModelViewerContext()->visible, 1);
  EXPECT_EQ(ctrl_.menu.GetCurrentItem(), kEditSoldierMenuProtector);
  struct Case {
    int32_t item;
    int32_t page;
    CCtrlWindow* ctrl;
  };
  for (const Case& c : {Case{kEditSoldierMenuProtector, EDIT_SOLDIER_PAGE_PROTECTOR, &ctrl_.protector},
                        Case{kEditSoldierMenuBody, EDIT_SOLDIER_PAGE_BODY, &ctrl_.body}}) {
    // The second pass relies on the first having returned to the menu.
    OnEditSoldierMenuEvent(&ctrl_.state, &ctrl_, kEditSoldierEventDecide, c.item);
    EXPECT_EQ(ctrl_.state.page, c.page) << c.item;
    EXPECT_EQ(ctrl_.inputChild, c.ctrl) << c.item;
    // Unchanged, the page's cancel gives the menu back.
    OnEditSoldierPageEnded(&ctrl_.state, &ctrl_, false);
    EXPECT_EQ(ctrl_.state.page, EDIT_SOLDIER_PAGE_MENU) << c.item;
    EXPECT_EQ(ctrl_.inputChild, &ctrl_.menu) << c.item;
  }
  // Start moves the menu's cursor to the finish item but does not choose it, so no callback has
  // run by the end.
  ctrl_.OnMenuEvent(kEditSoldierEventStart);
  EXPECT_EQ(ctrl_.menu.GetCurrentItem(), kEditSoldierMenuFinish);
  EXPECT_EQ(ended_, 0);
}

std::vector<int32_t> g_soldierSounds;

// The start key on either page moves the focus to the completion item with
// the decide sound; on the completion item itself it does nothing.
TEST_F(SoldierScreenTest, StartKeyJumpsToCompletionWithTheDecideSound) {
  PadStateBlock* pads = CreatePadStateBlock();
  ASSERT_NE(pads, nullptr);
  // The hook captures nothing, so the sounds are collected in a global list.
  services_->playSystemSe = [](int32_t id, float) { g_soldierSounds.push_back(id); };
  CEditSoldierBodyWin& body = ctrl_.body.window;
  CEditSoldierArmorWin& armour = ctrl_.protector.window;
  // From another button the key reports a start event and plays sound 3; from the completion
  // button it reports none and is silent. The focus ends on completion in both cases.
  const struct {
    const char* what;
    int32_t menuItem;
    CEditPageWin* page;
    CButton* from;
    int32_t completion, event;
    std::vector<int32_t> sounds;
  } kCases[] = {
      {"body page, on the shape", kEditSoldierMenuBody, &body, &body.shapeButton, kEditSoldierBodyCompletion,
       EDIT_PAGE_START, {3}},
      {"body page, on the completion", kEditSoldierMenuBody, &body, &body.completionButton,
       kEditSoldierBodyCompletion, EDIT_PAGE_NONE, {}},
      {"armour page, on the emblem", kEditSoldierMenuProtector, &armour, &armour.emblemButton,
       EDIT_SOLDIER_ITEM_COMPLETION, EDIT_PAGE_START, {3}},
      {"armour page, on the completion", kEditSoldierMenuProtector, &armour, &armour.completionButton,
       EDIT_SOLDIER_ITEM_COMPLETION, EDIT_PAGE_NONE, {}},
  };
  for (const auto& c : kCases) {
    OnEditSoldierMenuEvent(&ctrl_.state, &ctrl_, kEditSoldierEventDecide, c.menuItem);
    RunPageButtons(&c.page->buttons, true);
    c.page->buttons.SetFocus(c.from, true);
    // Cleared after the page is opened and focused, so that only sounds from the key itself are
    // compared.
    g_soldierSounds.clear();
    // The key is set as pressed, repeated and held together, and cleared again below so that it
    // does not carry over into the next case.
    pads->pads[0].pressed = pads->pads[0].repeat = pads->pads[0].held = kEditPadJump;
    EXPECT_EQ(c.page->ReadPageInput(), c.event) << c.what;
    EXPECT_EQ(g_soldierSounds, c.sounds) << c.what;
    EXPECT_EQ(c.page->FocusedId(), c.completion) << c.what;
    pads->pads[0].pressed = pads->pads[0].repeat = pads->pads[0].held = 0;
    // The page is cancelled back to the menu, since the next case opens its page from there.
    OnEditSoldierPageEnded(&ctrl_.state, &ctrl_, false);
    ASSERT_EQ(ctrl_.state.page, EDIT_SOLDIER_PAGE_MENU) << c.what;
  }
  DestroyPadStateBlock();
}

TEST_F(SoldierScreenTest, UnchangedCancelLeavesThroughTheCallback) {
  // The soldier has not been changed since opening, so no question comes up and the designer
  // closes within this call.
  ctrl_.OnMenuEvent(kEditSoldierEventCancel);
  EXPECT_EQ(ended_, 1);
  EXPECT_EQ(ctrl_.state.page, EDIT_SOLDIER_PAGE_CLOSED);
  EXPECT_EQ(ctrl_.inputChild, nullptr);
  EXPECT_EQ(GetModelViewerContext()->visible, 0);
}

// Without a current soldier nothing opens, and the list that opened the
// designer is handed control back at once instead of waiting on it.
TEST_F(SoldierScreenTest, OpeningWithoutASoldierHandsControlBack) {
  // Closing by Open(0) does not run the callback: the single count at the end comes from the
  // failed opening that follows.
  ctrl_.Open(0, 0, 0);
  SetEditCurrent(EDIT_CURRENT_SOLDIER, -1);
  ctrl_.Open(1, 0, 0);
  EXPECT_EQ(ctrl_.state.page, EDIT_SOLDIER_PAGE_CLOSED);
  EXPECT_EQ(ctrl_.inputChild, nullptr);
  EXPECT_EQ(ended_, 1);
}

TEST_F(SoldierScreenTest, FailedSaveGivesTheMenuBack) {
  // The changed byte is what makes finishing start a save; an unchanged soldier would leave at
  // once.
  Soldier()->bytes[5] = 12;
  OnEditSoldierMenuEvent(&ctrl_.state, &ctrl_, kEditSoldierEventDecide, kEditSoldierMenuFinish);
  ASSERT_EQ(ctrl_.state.focus, EDIT_SOLDIER_FOCUS_SAVING);
  // No child receives input while the save runs, so the menu cannot be used until an answer gives
  // it back.
  ASSERT_EQ(ctrl_.inputChild, nullptr);
  // The failure is written into the state by hand, so the test reaches the question without
  // stepping a save.
  ctrl_.state.saveStartPending = false;
  ctrl_.state.focus = EDIT_SOLDIER_FOCUS_SAVE_FAILED;
  // Answer 3 declines to leave: the menu and the viewer return, the callback stays silent and the
  // edited byte is kept.
  ctrl_.OnMessageAnswer(3);
  EXPECT_EQ(ctrl_.state.page, EDIT_SOLDIER_PAGE_MENU);
  EXPECT_EQ(ctrl_.inputChild, &ctrl_.menu);
  EXPECT_EQ(GetModelViewerContext()->visible, 1);
  EXPECT_EQ(ended_, 0);
  EXPECT_EQ(Soldier()->bytes[5], 12);
}

}  // namespace edit_soldier_create_ctrl_test
