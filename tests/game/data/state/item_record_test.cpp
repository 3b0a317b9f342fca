// Item setters and the battle set-up's placing and clearing of items.

#include "game/data/state/item_record.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Fixture with a constructed and reset item table in which each record carries its own position as
// index.
class ItemTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ConstructItemTable(table_.get());
    ResetItemTable(table_.get());
    // The reset leaves the index alone, so the fixture numbers the records itself.
    for (int32_t i = 0; i < kItemCount; ++i) table_->records[i].index = i;
  }
  ItemRecord* Item(int32_t i) { return GetItemRecord(table_.get(), i); }
  std::unique_ptr<ItemTable> table_ = std::make_unique<ItemTable>();
};

TEST_F(ItemTableTest, SettersIgnoreValuesOutsideTheirSets) {
  ItemRecord* item = Item(20);
  // Effect kinds end at 23. The refused 24 leaves the -1 of the reset, whereas 23 below is taken.
  SetItemEffectKind(item, 24);
  EXPECT_EQ(item->effectKind, -1);
  SetItemEffectKind(item, 23);
  SetItemSecondKind(item, -2);
  SetItemWeapon(item, 4944);
  // The amount must stay -1. Cut to 16 bits, 40000 would read as -25536, so the check tells
  // ignoring from truncating.
  SetItemAmount(item, 40000);
  EXPECT_EQ(GetItemEffectKind(item), 23);
  EXPECT_EQ(GetItemSecondKind(item), -1);
  EXPECT_EQ(GetItemWeapon(item), -1);
  EXPECT_EQ(GetItemAmount(item), -1);
  EXPECT_TRUE(IsItemValid(item));
  EXPECT_EQ(GetItemRecord(table_.get(), 83), nullptr);
  EXPECT_FALSE(IsItemValid(nullptr));
}

// Items 0..10 are fixed and 82 is the last record, so placing fails on either side. Weapons end at
// 4943 and effect kinds at 23, and a bad value refuses the whole placement.
TEST_F(ItemTableTest, PlacingIsLimitedToItems11To82) {
  EXPECT_FALSE(PlaceWeaponItem(table_.get(), 10, 100));
  EXPECT_FALSE(PlaceWeaponItem(table_.get(), 83, 100));
  EXPECT_FALSE(PlaceWeaponItem(table_.get(), 11, 4944));
  EXPECT_FALSE(PlaceItem(table_.get(), 12, 24, 0, 5));
  ASSERT_TRUE(PlaceWeaponItem(table_.get(), 11, 4943));
  ASSERT_TRUE(PlaceItem(table_.get(), 12, 3, 4, 50));
  EXPECT_TRUE(IsWeaponItem(Item(11)));
  EXPECT_EQ(GetItemSecondKind(Item(11)), kWeaponItemSecondKind);
  EXPECT_EQ(GetItemWeapon(Item(11)), 4943);
  EXPECT_EQ(GetItemAmount(Item(12)), 50);
  // The refused call for item 10 must not have written anything.
  EXPECT_EQ(GetItemEffectKind(Item(10)), -1);
}

TEST_F(ItemTableTest, ClearingDropsPlacedItemsAndTheWeaponOfWeaponItems) {
  table_->records[5].effectKind = 2;  // fixed item: never cleared
  ASSERT_TRUE(PlaceWeaponItem(table_.get(), 30, 77));
  ASSERT_TRUE(PlaceItem(table_.get(), 31, 4, 1, 9));
  // Gives an ordinary placed item a weapon word by hand, to show that clearing removes the weapon
  // only from items marked as weapon items.
  table_->records[31].weapon = 55;  // not a weapon item: its weapon stays
  ClearPlacedItems(table_.get());
  EXPECT_EQ(GetItemEffectKind(Item(5)), 2);
  EXPECT_EQ(GetItemEffectKind(Item(30)), -1);
  EXPECT_EQ(GetItemWeapon(Item(30)), -1);
  EXPECT_EQ(GetItemAmount(Item(31)), -1);
  EXPECT_EQ(GetItemWeapon(Item(31)), 55);
  // A null table is accepted and nothing happens.
  ClearPlacedItems(nullptr);
}

TEST_F(ItemTableTest, StageItemSlotsStoreOutOfRangeKindsAsNone) {
  struct Case {
    int32_t item, kind, parameter, value;
    bool stored;
    int32_t wantKind, wantParameter, wantValue;
  };
  // Unlike PlaceItem, this setter does not refuse a bad kind: it stores -1 and still reports
  // success. Only the item number or a null table makes it fail. 70000 keeps its low 16 bits,
  // 70000 - 65536 = 4464.
  const Case cases[] = {
      {53, 9, 12, 40, true, 9, 12, 40},       // a weapon kind is stored as given
      {82, 24, -5, 70000, true, -1, -1, 4464}, // out of range: none; the value's low 16 bits
      {11, -1, 23, -3, true, -1, 23, -3},
      {10, 3, 3, 3, false, -1, -1, -1},        // fixed items are not set
      {83, 3, 3, 3, false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    EXPECT_EQ(SetStageItemSlot(table_.get(), c.item, c.kind, c.parameter, c.value), c.stored);
    // Item 83 has no record to look at, so its row checks the return value alone.
    if (c.item >= kItemCount) continue;
    EXPECT_EQ(Item(c.item)->effectKind, c.wantKind);
    EXPECT_EQ(Item(c.item)->secondKind, c.wantParameter);
    if (c.stored) {
      EXPECT_EQ(Item(c.item)->amount, c.wantValue);
    }
  }
  EXPECT_FALSE(SetStageItemSlot(nullptr, 53, 1, 1, 1));
}

TEST_F(ItemTableTest, ResetKeepsTheIndex) {
  // A value other than the default, so the reset of this word can be seen.
  table_->records[40].word9 = 3;
  ResetItemTable(table_.get());
  EXPECT_EQ(GetItemIndex(Item(40)), 40);
  EXPECT_EQ(GetItemWord9(Item(40)), -1);
  EXPECT_EQ(GetItemEffectKind(Item(40)), -1);
}

}  // namespace
