// The soldier designer's menu: opening on a new or a used slot, finishing
// and cancelling with and without changes, the save's answers, page ends,
// the reset body and the delayed redraw, against a recording owner.

#include "game/modes/edit/edit_soldier_create.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/app/edit_table.h"
#include "game/app/edit_table_access.h"
#include "game/modes/edit/edit_flag_create.h"
#include "game/modes/edit/model_viewer_context.h"
#include "tests/game/app/edit_work_fixture.h"
#include "tests/support/call_log.h"

namespace edit_soldier_create_test {

class SoldierRecordingOwner : public IEditSoldierCreateOwner, public CallLog {
 public:
  void SetSoldierGuide(int32_t value) override { guide = value; }
  void SetSoldierMessageOwner(int32_t value) override { help = value; }
  void AskSoldierQuestion(int32_t row) override { Log("ask " + std::to_string(row)); }
  bool OpenSoldierPage(int32_t page) override {
    Log("open page " + std::to_string(page));
    return pagesOpen;
  }
  void ShowSoldierMenu() override { Log("menu"); }
  void SetSoldierMenuCursor(int32_t item) override { Log("cursor " + std::to_string(item)); }
  bool StartSoldierSave() override {
    Log("save");
    return saveStarts;
  }
  int32_t StepSoldierSave() override { return saveStep; }
  bool RedrawSoldier() override {
    if (loading) return false;
    ++redraws;
    return true;
  }
  void CloseSoldierDesigner(int32_t slot) override { Log("closed " + std::to_string(slot)); }

  int32_t guide = -1;
  int32_t help = -1;
  bool pagesOpen = true;
  bool saveStarts = true;
  int32_t saveStep = EDIT_FLAG_SAVE_RUNNING;
  bool loading = false;
  int32_t redraws = 0;
};

constexpr int32_t kSlot = 4;

class EditSoldierCreateTest : public EditWorkFixture {
 protected:
  void SetUp() override {
    EditWorkFixture::SetUp();
    LoadEditTexts();
    *GetModelViewerContext() = ModelViewerContext{};
    SetEditCurrent(EDIT_CURRENT_SOLDIER, kSlot);
  }
  void TearDown() override {
    *GetModelViewerContext() = ModelViewerContext{};
    EditWorkFixture::TearDown();
  }
  EditSoldierRecord* Soldier() { return GetEditTableSoldier(kSlot); }
  void OpenUsedSoldier() {
    SetEditSoldierInUse(Soldier(), true);
    Soldier()->bytes[5] = 7;  // armour
    ASSERT_TRUE(OpenEditSoldierCreate(&soldier_, &owner_));
  }

  EditSoldierCreate soldier_;
  SoldierRecordingOwner owner_;
};

// A slot not in use is made after the entry copy, so finishing at once
// saves it; the save's success leaves with the saved flag.
TEST_F(EditSoldierCreateTest, NewSlotIsMadeAndFinishingAtOnceSaves) {
  std::memset(Soldier(), 0, sizeof(EditSoldierRecord));
  ASSERT_TRUE(OpenEditSoldierCreate(&soldier_, &owner_));
  EXPECT_TRUE(IsEditSoldierInUse(Soldier()));
  EXPECT_EQ(Soldier()->bytes[8], 192) << "tint colour";
  EXPECT_EQ(Soldier()->bytes[7], 2) << "body shape";
  EXPECT_EQ(Soldier()->tail[0], 1) << "symbol emblem";
  EXPECT_EQ(Soldier()->tail[2], 48) << "emblem colour";
  EXPECT_FALSE(IsEditSoldierInUse(GetEditWorkSoldier(0)));
  EXPECT_EQ(std::memcmp(GetEditWorkSoldier(1), Soldier(), sizeof(EditSoldierRecord)), 0);
  EXPECT_EQ(owner_.guide, 140);
  EXPECT_EQ(owner_.help, 234);

  OnEditSoldierMenuEvent(&soldier_, &owner_, kEditSoldierEventDecide, kEditSoldierMenuFinish);
  EXPECT_TRUE(owner_.Called("save"));
  EXPECT_EQ(soldier_.focus, EDIT_SOLDIER_FOCUS_SAVING);
  UpdateEditSoldierCreate(&soldier_, &owner_, 1);
  EXPECT_FALSE(owner_.Called("closed 4")) << "still saving";
  owner_.saveStep = EDIT_FLAG_SAVE_DONE;
  UpdateEditSoldierCreate(&soldier_, &owner_, 1);
  EXPECT_TRUE(soldier_.saved);
  EXPECT_TRUE(owner_.Called("closed 4"));
  EXPECT_EQ(soldier_.page, EDIT_SOLDIER_PAGE_CLOSED);
}

// Without a change finish and cancel leave at once, with no save and no
// question; a bad slot or no owner opens nothing.
TEST_F(EditSoldierCreateTest, UnchangedRecordLeavesAtOnceAndBadSlotsAreRefused) {
  for (int32_t event : {kEditSoldierEventDecide, kEditSoldierEventCancel}) {
    SCOPED_TRACE(event);
    owner_.calls.clear();
    OpenUsedSoldier();
    OnEditSoldierMenuEvent(&soldier_, &owner_, event, kEditSoldierMenuFinish);
    EXPECT_TRUE(owner_.Called("closed 4"));
    EXPECT_FALSE(owner_.Called("save"));
    EXPECT_FALSE(owner_.Called("ask 28"));
  }
  EXPECT_FALSE(OpenEditSoldierCreate(&soldier_, nullptr));
  for (int32_t bad : {-1, kEditSoldierSlots}) {
    SetEditCurrent(EDIT_CURRENT_SOLDIER, bad);
    EXPECT_FALSE(OpenEditSoldierCreate(&soldier_, &owner_)) << bad;
  }
}

// Cancel with a change asks row 28; declining keeps the edit, confirming
// restores the entry copy and leaves.
TEST_F(EditSoldierCreateTest, CancelWithChangeAsksAndRestoresOnConfirm) {
  OpenUsedSoldier();
  const EditSoldierRecord entry = *GetEditWorkSoldier(0);
  Soldier()->bytes[5] = 9;
  OnEditSoldierMenuEvent(&soldier_, &owner_, kEditSoldierEventCancel, 0);
  EXPECT_TRUE(owner_.Called("ask 28"));
  OnEditSoldierAnswer(&soldier_, &owner_, 3);
  EXPECT_EQ(Soldier()->bytes[5], 9);
  EXPECT_EQ(soldier_.focus, EDIT_SOLDIER_FOCUS_MENU);
  EXPECT_FALSE(owner_.Called("closed 4"));

  OnEditSoldierMenuEvent(&soldier_, &owner_, kEditSoldierEventCancel, 0);
  OnEditSoldierAnswer(&soldier_, &owner_, 2);
  EXPECT_EQ(std::memcmp(Soldier(), &entry, sizeof entry), 0);
  EXPECT_TRUE(owner_.Called("closed 4"));
}

// A failed save asks row 24: 3 gives the menu back (owner 17), 2 leaves
// with the record as edited; a save that cannot start yet is retried.
TEST_F(EditSoldierCreateTest, SaveFailureAsksAndAnswersAsTabled) {
  OpenUsedSoldier();
  Soldier()->bytes[6] = 3;
  owner_.saveStarts = false;
  OnEditSoldierMenuEvent(&soldier_, &owner_, kEditSoldierEventDecide, kEditSoldierMenuFinish);
  EXPECT_TRUE(soldier_.saveStartPending);
  owner_.saveStarts = true;
  UpdateEditSoldierCreate(&soldier_, &owner_, 1);
  EXPECT_FALSE(soldier_.saveStartPending);
  owner_.saveStep = EDIT_FLAG_SAVE_FAILED;
  UpdateEditSoldierCreate(&soldier_, &owner_, 1);
  EXPECT_TRUE(owner_.Called("ask 24"));
  EXPECT_EQ(soldier_.focus, EDIT_SOLDIER_FOCUS_SAVE_FAILED);
  OnEditSoldierMenuEvent(&soldier_, &owner_, kEditSoldierEventCancel, 0);
  EXPECT_FALSE(owner_.Called("ask 28")) << "the menu is not heard while asking";
  OnEditSoldierAnswer(&soldier_, &owner_, 3);
  EXPECT_TRUE(owner_.Called("menu"));
  EXPECT_EQ(owner_.guide, 140);
  EXPECT_EQ(owner_.help, 17);
  EXPECT_EQ(soldier_.focus, EDIT_SOLDIER_FOCUS_MENU);

  OnEditSoldierMenuEvent(&soldier_, &owner_, kEditSoldierEventDecide, kEditSoldierMenuFinish);
  UpdateEditSoldierCreate(&soldier_, &owner_, 1);
  OnEditSoldierAnswer(&soldier_, &owner_, 2);
  EXPECT_TRUE(owner_.Called("closed 4"));
  EXPECT_FALSE(soldier_.saved);
  EXPECT_EQ(Soldier()->bytes[6], 3);
}

// A failed save's question closed with cancel (answer 4) gives the menu
// back with the edit kept, as declining does: the designer never stays
// waiting on a question that has gone.
TEST_F(EditSoldierCreateTest, SaveFailureClosedWithCancelGivesTheMenuBack) {
  OpenUsedSoldier();
  Soldier()->bytes[6] = 3;
  OnEditSoldierMenuEvent(&soldier_, &owner_, kEditSoldierEventDecide, kEditSoldierMenuFinish);
  owner_.saveStep = EDIT_FLAG_SAVE_FAILED;
  UpdateEditSoldierCreate(&soldier_, &owner_, 1);
  ASSERT_EQ(soldier_.focus, EDIT_SOLDIER_FOCUS_SAVE_FAILED);
  OnEditSoldierAnswer(&soldier_, &owner_, 4);
  EXPECT_EQ(soldier_.focus, EDIT_SOLDIER_FOCUS_MENU);
  EXPECT_TRUE(owner_.Called("menu"));
  EXPECT_EQ(owner_.help, 17);
  EXPECT_FALSE(owner_.Called("closed 4"));
  EXPECT_EQ(Soldier()->bytes[6], 3);
  OnEditSoldierMenuEvent(&soldier_, &owner_, kEditSoldierEventCancel, 0);
  EXPECT_TRUE(owner_.Called("ask 28")) << "the menu is heard again";
}

// The pages open with their guide and owner; completion keeps the page's
// changes in copy 2, cancel brings copy 2 back. A page that cannot open
// keeps the menu. Start puts the cursor on finish.
TEST_F(EditSoldierCreateTest, PagesOpenAndEndThroughThePageCopy) {
  OpenUsedSoldier();
  struct Case {
    int32_t item, page, guide, help;
  };
  const Case cases[] = {{kEditSoldierMenuProtector, EDIT_SOLDIER_PAGE_PROTECTOR, 111, 356},
                        {kEditSoldierMenuBody, EDIT_SOLDIER_PAGE_BODY, 138, 349}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    OnEditSoldierMenuEvent(&soldier_, &owner_, kEditSoldierEventDecide, c.item);
    EXPECT_EQ(soldier_.page, c.page);
    EXPECT_EQ(owner_.guide, c.guide);
    EXPECT_EQ(owner_.help, c.help);
    Soldier()->bytes[5] = 20;
    OnEditSoldierPageEnded(&soldier_, &owner_, true);
    EXPECT_EQ(GetEditWorkSoldier(1)->bytes[5], 20);
    EXPECT_EQ(soldier_.page, EDIT_SOLDIER_PAGE_MENU);
    EXPECT_EQ(owner_.guide, 140);
    EXPECT_EQ(owner_.help, 234);

    OnEditSoldierMenuEvent(&soldier_, &owner_, kEditSoldierEventDecide, c.item);
    Soldier()->bytes[5] = 30;
    OnEditSoldierPageEnded(&soldier_, &owner_, false);
    EXPECT_EQ(Soldier()->bytes[5], 20);
  }
  OnEditSoldierPageEnded(&soldier_, &owner_, true);
  EXPECT_EQ(soldier_.page, EDIT_SOLDIER_PAGE_MENU) << "no page open: nothing ends";

  owner_.pagesOpen = false;
  OnEditSoldierMenuEvent(&soldier_, &owner_, kEditSoldierEventDecide, kEditSoldierMenuBody);
  EXPECT_EQ(soldier_.page, EDIT_SOLDIER_PAGE_MENU);
  OnEditSoldierMenuEvent(&soldier_, &owner_, kEditSoldierEventStart, 0);
  EXPECT_TRUE(owner_.Called("cursor 2"));
}

TEST_F(EditSoldierCreateTest, ResetBodyGivesShapeTwoAndTheDefaultProportions) {
  std::memset(Soldier(), 0xff, sizeof(EditSoldierRecord));
  ASSERT_TRUE(ResetEditSoldierBody(Soldier()));
  const uint8_t body[5] = {1, 10, 10, 1, 4};
  for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(Soldier()->bytes[i], body[i]) << i;
  EXPECT_EQ(Soldier()->bytes[7], 2);
  EXPECT_EQ(Soldier()->bytes[5], 0xff) << "the armour is kept";
  EXPECT_FALSE(ResetEditSoldierBody(nullptr));
}

// The redraw waits 15 frames after the last request and then until the
// viewer has loaded; a new request starts the wait again.
TEST_F(EditSoldierCreateTest, RefreshWaitsTheDelayAndTheViewer) {
  OpenUsedSoldier();
  RequestEditSoldierRefresh(&soldier_);
  UpdateEditSoldierCreate(&soldier_, &owner_, 10);
  RequestEditSoldierRefresh(&soldier_);
  UpdateEditSoldierCreate(&soldier_, &owner_, 10);
  EXPECT_EQ(owner_.redraws, 0);
  owner_.loading = true;
  UpdateEditSoldierCreate(&soldier_, &owner_, 10);
  EXPECT_EQ(owner_.redraws, 0);
  EXPECT_TRUE(soldier_.refreshPending);
  owner_.loading = false;
  UpdateEditSoldierCreate(&soldier_, &owner_, 1);
  EXPECT_EQ(owner_.redraws, 1);
  EXPECT_FALSE(soldier_.refreshPending);
  UpdateEditSoldierCreate(&soldier_, &owner_, 20);
  EXPECT_EQ(owner_.redraws, 1);
}

}  // namespace edit_soldier_create_test
