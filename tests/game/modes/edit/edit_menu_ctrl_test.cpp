// The edit menu over its six file lists: the set-up's child table, a
// decided item opening its list over the inactive menu, a list's end
// bringing the menu back (and the officer list's test-battle request
// reaching the owner), cancelling, and a menu without a current item.

#include "game/modes/edit/edit_menu_ctrl.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/modes/edit/edit_work_blocks.h"
#include "game/modes/edit/edit_work_records.h"
#include "game/ui/ui_services.h"
#include "tests/game/app/edit_work_fixture.h"
#include "tests/support/scoped_services.h"

namespace edit_menu_ctrl_test {

std::vector<int32_t>* g_helps = nullptr;

class EditMenuCtrlTest : public EditWorkFixture {
 protected:
  void SetUp() override {
    EditWorkFixture::SetUp();
    ASSERT_TRUE(AllocEditWorkRecords());
    RebuildArmyReferenceLists();
    g_helps = &helps_;
    ui_->setCurrentMessageOwner = [](int32_t id, bool) { g_helps->push_back(id); };
    ctrl_.SetUp();
    SetWindowCallback(&ctrl_, &ownerCalls_, [](void* calls) { ++*static_cast<int32_t*>(calls); });
    ctrl_.Open(1, 0, 0);
  }
  void TearDown() override {
    g_helps = nullptr;
    FreeEditWorkRecords();
    EditWorkFixture::TearDown();
  }
  void Choose(int32_t item) { ctrl_.menu.m_cursor[0] = item; }

  ScopedServices<&GetUiServices, &InstallUiServices> ui_;
  std::vector<int32_t> helps_;
  int32_t ownerCalls_ = 0;
  CEditMenuCtrl ctrl_;
};

TEST_F(EditMenuCtrlTest, SetUpEntersTheMenuThenTheListsInMenuOrderAndPlacesTheMenu) {
  EXPECT_EQ(ctrl_.children[0], &ctrl_.menu);
  EXPECT_EQ(ctrl_.childKind[0], kCtrlChildDominy);
  for (int32_t item = 0; item < kEditMenuItems; ++item) {
    EXPECT_EQ(ctrl_.children[1 + item], ctrl_.FileSelector(item)) << item;
    EXPECT_EQ(ctrl_.childKind[1 + item], kCtrlChildCtrl) << item;
  }
  EXPECT_EQ(ctrl_.FileSelector(kEditMenuItems), nullptr);
  EXPECT_EQ(ctrl_.FileSelector(-1), nullptr);
  EXPECT_EQ(ctrl_.inputChild, &ctrl_.menu);
  EXPECT_EQ(ctrl_.menu.GetCurrentItem(), 0) << "reset onto the first item";
  EXPECT_FLOAT_EQ(ctrl_.menu.x, kEditMenuX);
  EXPECT_FLOAT_EQ(ctrl_.menu.y, kEditMenuY);
  EXPECT_EQ(helps_.back(), kEditMenuHelp);
  // A second set-up enters nothing twice.
  ctrl_.SetUp();
  EXPECT_EQ(ctrl_.children[kEditMenuItems + 1], nullptr);
}

TEST_F(EditMenuCtrlTest, ADecidedItemOpensItsListAndTheListsEndBringsTheMenuBack) {
  Choose(4);
  ctrl_.OnMenuEvent(kEditMenuEventDecide);
  EXPECT_EQ(ctrl_.inputChild, &ctrl_.soldiers);
  EXPECT_EQ(ctrl_.soldiers.list.hidden, 0) << "the soldier list is open";
  EXPECT_EQ(ctrl_.soldiers.inputChild, &ctrl_.soldiers.list);
  EXPECT_EQ(ownerCalls_, 0);

  helps_.clear();
  ctrl_.OnFileSelectEnded();
  EXPECT_EQ(ctrl_.inputChild, &ctrl_.menu);
  EXPECT_EQ(ctrl_.soldiers.inputChild, nullptr) << "the soldier list is closed";
  EXPECT_EQ(helps_.back(), kEditMenuHelp);
  ctrl_.OnMenuEvent(kEditMenuEventDecide);
  EXPECT_EQ(ctrl_.soldiers.inputChild, &ctrl_.soldiers.list) << "and opens again";
  ctrl_.OnFileSelectEnded();
  EXPECT_EQ(ownerCalls_, 0) << "only the officer list's test battle reaches the owner";

  // The officer list asked for a test battle of slot 3: its end ends the
  // menu; a slot outside 0..849 does not.
  struct Case {
    int32_t slot;
    int32_t calls;
  };
  for (const Case c : {Case{3, 1}, Case{-1, 0}, Case{850, 0}}) {
    ownerCalls_ = 0;
    Choose(0);
    ctrl_.officers.sel.testBattleSlot = c.slot;
    ctrl_.OnFileSelectEnded();
    EXPECT_EQ(ownerCalls_, c.calls) << c.slot;
    EXPECT_EQ(ctrl_.GetTestBattleOfficer(), c.calls != 0 ? c.slot : -1);
  }
}

TEST_F(EditMenuCtrlTest, CancelReachesTheOwnerAndNoCurrentItemDoesNothing) {
  ctrl_.OnMenuEvent(kEditMenuEventCancel);
  EXPECT_EQ(ownerCalls_, 1);
  Choose(kEditMenuItems);
  helps_.clear();
  ctrl_.OnMenuEvent(kEditMenuEventDecide);
  ctrl_.OnMenuEvent(kEditMenuEventCancel);
  ctrl_.OnFileSelectEnded();
  EXPECT_EQ(ownerCalls_, 1);
  EXPECT_EQ(ctrl_.inputChild, &ctrl_.menu);
  EXPECT_TRUE(helps_.empty());
}

}  // namespace edit_menu_ctrl_test
