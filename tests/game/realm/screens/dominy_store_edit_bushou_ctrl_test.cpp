// The realm's store of an officer into an edit slot: set-up, the store
// mode begun, the slot handed to the owner on decide, and no preview left
// to load after tear-down.

#include "game/realm/screens/dominy_store_edit_bushou_ctrl.h"

#include <gtest/gtest.h>

#include "game/app/edit_table_access.h"
#include "game/data/state/edit_officer_record.h"
#include "game/modes/edit/edit_bushou_file_sel.h"
#include "game/ui/window.h"
#include "tests/game/app/edit_work_fixture.h"

namespace {

// Drives one store control by hand: events go straight into OnStoreListEvent, and a counting
// callback stands in for the owner. The single test is one long sequence on one control, so each
// step relies on the mode, slot and pending flags the steps before it left.
struct StoreOwner {
  int32_t calls = 0;
  static void Count(void* owner) { ++static_cast<StoreOwner*>(owner)->calls; }
};

class StoreEditBushouCtrlTest : public EditWorkFixture {
 protected:
  // A failed ASSERT here returns only from this helper; the test body carries on.
  static void UseOfficer(int32_t n, const char* name) {
    EditOfficerRecord* officer = GetEditTableOfficer(n);
    ASSERT_NE(officer, nullptr);
    officer->data.flags |= 0x1;
    ASSERT_TRUE(StoreEditText(officer->data.name, kEditNameBytes, name));
  }
};

TEST_F(StoreEditBushouCtrlTest, DecideHandsTheSlotOnlyInTheStoreMode) {
  UseOfficer(0, "Kan");
  CDominyStoreEditBushouCtrl ctrl;
  StoreOwner owner;
  SetWindowCallback(&ctrl, &owner, &StoreOwner::Count);
  ctrl.SetUp();
  EXPECT_EQ(ctrl.sel.mode, EDIT_BUSHOU_FILE_BROWSE);
  EXPECT_EQ(ctrl.list.x, kStoreListX);
  EXPECT_EQ(ctrl.panel.y, kStorePanelY);
  EXPECT_EQ(ctrl.list.eventTarget, &ctrl);

  ctrl.OnStoreListEvent(1);
  EXPECT_EQ(owner.calls, 0) << "not begun: no store";

  ctrl.BeginStoreEditOfficer(77);
  EXPECT_EQ(ctrl.sel.firstPick, 77);
  EXPECT_EQ(ctrl.sel.mode, EDIT_BUSHOU_FILE_COPY_TARGET);
  EXPECT_EQ(ctrl.help.textId, kHelpCopyTarget);
  EXPECT_EQ(ctrl.CurrentSlot(), 0);
  EXPECT_EQ(ctrl.panel.record, GetEditTableOfficer(0));

  // The same event is sent twice with only savePending changed between, so the count going from 0
  // to 1 pins the hold on that flag alone.
  ctrl.sel.savePending = 1;
  ctrl.OnStoreListEvent(1);
  EXPECT_EQ(owner.calls, 0) << "a pending save holds the list";
  ctrl.sel.savePending = 0;
  ctrl.OnStoreListEvent(1);
  EXPECT_EQ(owner.calls, 1);
  EXPECT_EQ(ctrl.storeSlot, 0);

  // A preview must be pending before TearDown, or the zero checked after it would prove nothing.
  ctrl.OnStoreListEvent(14);
  EXPECT_EQ(ctrl.sel.previewPending, 1);
  ctrl.TearDown();
  EXPECT_FALSE(ctrl.IsChild(&ctrl.list));
  EXPECT_EQ(ctrl.sel.previewPending, 0) << "no preview loads after tear-down";
  EXPECT_EQ(StepFilePreview(&ctrl.sel, 30, false), EDIT_FILE_PREVIEW_IDLE);
}

}  // namespace
