// The save and load lists' least form: which items each list shows, the
// slot a choice writes, leaving without a choice, the header order, and
// the pad's cursor.

#include "game/ui/save_load/save_load_ctrl_window.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/core/pad_state_block.h"
#include "game/ui/ui_services.h"
#include "tests/engine/core/program_heap_arena.h"
#include "tests/support/scoped_services.h"

namespace {

class SaveLoadListTest : public ProgramHeapArenaTest {
 protected:
  void SetUp() override {
    ProgramHeapArenaTest::SetUp();
    pads_ = CreatePadStateBlock();
    ASSERT_NE(pads_, nullptr);
    services_->playSystemSe = [](int32_t id, float) { lastSe_ = id; };
    lastSe_ = -1;
    SetWindowCallback(&list_, this, [](void* self) { ++static_cast<SaveLoadListTest*>(self)->closes_; });
  }
  void TearDown() override { DestroyPadStateBlock(); }

  // Slot `slot` present, saved at `time`.
  void Present(int32_t slot, uint32_t time) {
    SaveSlotInfo& info = table_.slots[slot];
    info.present = 1;
    info.timeLow = time;
    info.slotIndex = slot;
  }

  void OpenAs(int32_t mode) {
    list_.SetUpSaveLoadCtrl(false);
    list_.mode = mode;
    list_.Open(1, 0, 0);
  }

  void Press(uint32_t repeat, uint32_t pressed) {
    pads_->pads[0].repeat = repeat;
    pads_->pads[0].pressed = pressed;
    list_.Run();
    pads_->pads[0].repeat = 0;
    pads_->pads[0].pressed = 0;
  }

  PadStateBlock* pads_ = nullptr;
  int32_t slot_ = -1;
  SaveSlotTable table_{};
  CSaveLoadCtrlWindow list_{&slot_, &table_};
  int32_t closes_ = 0;
  static inline int32_t lastSe_ = -1;
  ScopedServices<&GetUiServices, &InstallUiServices> services_;
};

// The save manager holds the list over its own table and relies on the
// list's construction to empty it: whatever the table held before, no
// record is present, every name is the empty text and no slot is named.
TEST_F(SaveLoadListTest, ConstructionEmptiesWhatTheTableHeld) {
  SaveSlotTable dirty;
  std::memset(&dirty, 0xA5, sizeof(dirty));
  for (SaveSlotInfo& info : dirty.slots) info.name = "old";
  CSaveLoadCtrlWindow list(&slot_, &dirty);
  for (const SaveSlotInfo& info : dirty.slots) {
    EXPECT_EQ(info.present, 0);
    EXPECT_STREQ(info.name, "");
    EXPECT_EQ(info.timeLow | info.timeHigh, 0u);
    EXPECT_EQ(info.slotIndex, -1);
  }
  EXPECT_EQ(list.mode, kSaveLoadModeNone);
  EXPECT_FALSE(list.IsItemShown(0));
}

// Files 0..5 without 3, file 5 the newest: the save list offers a new save
// (the lowest free number, 3) and the present files by age; the load list
// only the present files.
TEST_F(SaveLoadListTest, AChoiceWritesTheItemsSlotAndClosesTheList) {
  struct Case {
    int32_t mode;
    int32_t item;
    int32_t slot;  // -1: nothing chosen (a hidden item)
  };
  const Case cases[] = {
      {kSaveLoadModeSave, 0, 3},   {kSaveLoadModeSave, 1, 5},  {kSaveLoadModeSave, 5, 0},
      {kSaveLoadModeSave, 6, -1},  {kSaveLoadModeLoad, 0, 5},  {kSaveLoadModeLoad, 4, 0},
      {kSaveLoadModeLoad, 5, -1},  {kSaveLoadModeLoad, 29, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " item " << c.item);
    table_ = SaveSlotTable{};
    ResetSaveSlotHeaders(&table_);
    for (int32_t slot : {0, 1, 2, 4, 5}) Present(slot, 100 + static_cast<uint32_t>(slot));
    OpenAs(c.mode);
    slot_ = -1;
    closes_ = 0;
    if (c.mode == kSaveLoadModeSave) {
      list_.OnSaveListEvent(kListEventDecide, c.item);
    } else {
      list_.OnLoadListEvent(kListEventDecide, c.item);
    }
    EXPECT_EQ(slot_, c.slot);
    EXPECT_EQ(closes_, c.slot >= 0 ? 1 : 0);
    EXPECT_EQ(lastSe_, c.slot >= 0 ? 3 : -1);
    lastSe_ = -1;
  }
}

TEST_F(SaveLoadListTest, LeavingKeepsTheSlotWordAndClosesTheList) {
  Present(2, 7);
  for (int32_t mode : {kSaveLoadModeSave, kSaveLoadModeLoad}) {
    SCOPED_TRACE(mode);
    OpenAs(mode);
    slot_ = -1;
    closes_ = 0;
    if (mode == kSaveLoadModeSave) {
      list_.OnSaveListEvent(kListEventCancel, 0);
    } else {
      list_.OnLoadListEvent(kListEventCancel, 0);
    }
    EXPECT_EQ(slot_, -1);
    EXPECT_EQ(closes_, 1);
    EXPECT_EQ(lastSe_, 5);
  }
}

TEST_F(SaveLoadListTest, ALoadListWithNothingToLoadLeavesAtOnce) {
  OpenAs(kSaveLoadModeLoad);
  EXPECT_EQ(closes_, 1);
  EXPECT_EQ(slot_, -1);
  // A file whose stored time is 0 sorts in among the empty records; it is
  // still something to load.
  closes_ = 0;
  Present(5, 0);
  OpenAs(kSaveLoadModeLoad);
  EXPECT_EQ(closes_, 0);
  EXPECT_EQ(list_.GetCursor(), 5);
  list_.OnLoadListEvent(kListEventDecide, list_.GetCursor());
  EXPECT_EQ(slot_, 5);
  table_.slots[5] = SaveSlotInfo{};
  slot_ = -1;
  // The save list offers the new save.
  closes_ = 0;
  OpenAs(kSaveLoadModeSave);
  EXPECT_EQ(closes_, 0);
  EXPECT_EQ(list_.GetCursor(), 0);
}

TEST_F(SaveLoadListTest, AFullTableHasNoNewSaveLine) {
  for (int32_t slot = 0; slot < kSaveSlotCount; ++slot) Present(slot, 1);
  EXPECT_FALSE(IsMatchSave(table_, 0));
  EXPECT_EQ(FindFreeSaveSlot(table_), -1);
  OpenAs(kSaveLoadModeSave);
  EXPECT_EQ(list_.GetCursor(), 1);
  list_.OnSaveListEvent(kListEventDecide, 0);
  EXPECT_EQ(closes_, 0);
}

TEST_F(SaveLoadListTest, OpeningSortsNewestFirstKeepingTiesAndEmptySlotsLast) {
  Present(4, 10);
  Present(9, 30);
  Present(1, 10);
  table_.slots[12] = SaveSlotInfo{1, "", 0, 1, 0, 0, 0, 0, 0, 0, 12};  // high half only
  OpenAs(kSaveLoadModeLoad);
  const int32_t order[] = {12, 9, 1, 4};
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(table_.slots[i].slotIndex, order[i]) << i;
  for (int32_t i = 4; i < kSaveSlotCount; ++i) EXPECT_EQ(table_.slots[i].present, 0) << i;
}

// The first pad: up and down over the shown items only, decide chooses
// the item under the cursor, cancel leaves; nothing reaches a closed list.
TEST_F(SaveLoadListTest, ThePadMovesOverShownItemsAndChooses) {
  Present(3, 50);
  Present(8, 40);
  OpenAs(kSaveLoadModeLoad);  // items: 0 (slot 3), 1 (slot 8)
  ASSERT_EQ(list_.GetCursor(), 0);
  Press(kPadUp, 0);
  EXPECT_EQ(list_.GetCursor(), 0);
  EXPECT_EQ(lastSe_, -1);
  Press(kPadDown, 0);
  EXPECT_EQ(list_.GetCursor(), 1);
  EXPECT_EQ(lastSe_, 1);
  Press(kPadDown, 0);
  EXPECT_EQ(list_.GetCursor(), 1);
  Press(0, kDefaultButtonMaskA);
  EXPECT_EQ(slot_, 8);
  EXPECT_EQ(closes_, 1);

  slot_ = -1;
  closes_ = 0;
  OpenAs(kSaveLoadModeSave);  // items: 0 (new), 1 (slot 3), 2 (slot 8)
  Press(0, kDefaultButtonMaskB);
  EXPECT_EQ(slot_, -1);
  EXPECT_EQ(closes_, 1);

  list_.Open(0, 0, 0);
  Press(0, kDefaultButtonMaskA);
  EXPECT_EQ(closes_, 1);
  EXPECT_FALSE(list_.IsOpen());
}

// A request reset while its list is open tears the list down without the
// close first: the torn-down list takes no more input and chooses nothing.
TEST_F(SaveLoadListTest, ATornDownListTakesNoMoreInput) {
  Present(3, 50);
  list_.SetUpSaveLoadCtrl(true);
  list_.mode = kSaveLoadModeLoad;
  list_.Open(1, 0, 0);
  ASSERT_EQ(list_.GetCursor(), 0);
  list_.TearDown();
  EXPECT_EQ(list_.showInfo, 0);
  EXPECT_FALSE(list_.IsOpen());
  EXPECT_EQ(list_.GetCursor(), -1);
  Press(kPadDown, 0);
  Press(0, kDefaultButtonMaskA);
  EXPECT_EQ(slot_, -1);
  EXPECT_EQ(closes_, 0);
  EXPECT_EQ(lastSe_, -1);
}

}  // namespace
