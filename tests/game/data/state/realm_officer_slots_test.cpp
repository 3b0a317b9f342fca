// Realm officer slots: officer bounds, the fill from a scenario and the
// release of the slots that name officers.

#include "game/data/state/realm_officer_slots.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Officer ids run from 0 to 2102 and -1 marks an empty slot. A constructed slot therefore names
// officer 0 and is not empty until it is cleared.
TEST(RealmOfficerSlotsTest, SlotsTakeOfficersOrNone) {
  RealmOfficerSlots slots;
  // The fill shows which bytes each call writes: construction zeroes the slot's bytes, clearing
  // leaves them.
  std::memset(&slots, 0x5A, sizeof slots);
  ConstructRealmOfficerSlot(GetRealmOfficerSlot(&slots, 0));
  EXPECT_EQ(GetSlotOfficer(GetRealmOfficerSlot(&slots, 0)), 0);
  EXPECT_EQ(slots.slots[0].bytes[1], 0);
  ClearRealmOfficerSlots(&slots);
  RealmOfficerSlot* slot = GetRealmOfficerSlot(&slots, 19);
  EXPECT_EQ(GetSlotOfficer(slot), -1);
  EXPECT_EQ(slot->bytes[0], 0x5A);  // only the officer is cleared
  SetSlotOfficer(slot, 2102);
  SetSlotOfficer(slot, 2103);
  SetSlotOfficer(slot, -2);
  // Both 2103 and -2 were refused, and a refused value keeps the officer stored before.
  EXPECT_EQ(GetSlotOfficer(slot), 2102);
  ResetSlotOfficer(slot);
  EXPECT_EQ(GetSlotOfficer(slot), -1);
  EXPECT_EQ(GetRealmOfficerSlot(&slots, 20), nullptr);
  EXPECT_EQ(GetSlotOfficer(nullptr), -1);
}

TEST(RealmOfficerSlotsTest, ReleaseEmptiesOnlyTheSlotsNamingOfficers) {
  RealmOfficerSlots slots{};
  // Both ends of the id range, 0 and 2102, are released, while words that name no officer stay as
  // they are, even the odd -7.
  const int16_t words[] = {0, 2102, 2103, -1, -7};
  for (int32_t i = 0; i < 5; ++i) slots.slots[i].officer = words[i];
  slots.slots[0].bytes[0] = 9;
  ReleaseSlotOfficers(&slots);
  const int16_t expected[] = {-1, -1, 2103, -1, -7};
  for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(slots.slots[i].officer, expected[i]) << i;
  EXPECT_EQ(slots.slots[0].bytes[0], 9) << "only the officer word";
  ReleaseSlotOfficers(nullptr);
}

TEST(RealmOfficerSlotsTest, ScenarioWordsOutsideTheIdsKeepTheSlot) {
  RealmOfficerSlots slots{};
  ClearRealmOfficerSlots(&slots);
  // Slot 2 starts with an officer, so the refused 2103 can be told apart from a cleared slot.
  SetSlotOfficer(&slots.slots[2], 44);
  int16_t words[kRealmOfficerSlotCount];
  for (int32_t i = 0; i < kRealmOfficerSlotCount; ++i) words[i] = static_cast<int16_t>(100 + i);
  words[1] = -1;
  words[2] = 2103;
  SetRealmOfficerSlots(&slots, words);
  EXPECT_EQ(GetSlotOfficer(&slots.slots[0]), 100);
  EXPECT_EQ(GetSlotOfficer(&slots.slots[1]), -1);
  EXPECT_EQ(GetSlotOfficer(&slots.slots[2]), 44);
  EXPECT_EQ(GetSlotOfficer(&slots.slots[19]), 119);
}

}  // namespace
