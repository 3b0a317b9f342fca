// The summon pool: which slot a summon takes, as the slots' last summons
// live, run out or leave the field.

#include <gtest/gtest.h>

#include <cstdint>

#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/summon_pool.h"
#include "tests/support/scoped_battle_data.h"

namespace {

class SummonPoolTest : public ::testing::Test {
 protected:
  // Slot `slot` holds a summon of side 1 made at `tick` lasting `lifetime`,
  // whose army is on the field.
  void Summon(int32_t slot, uint32_t tick, int32_t lifetime) {
    BattleSummonRecord record{1, 4, slot, kBattleFirstSummonedArmy + slot, lifetime, 0, {100.0f, 0.0f, 200.0f, 1.0f}};
    ASSERT_TRUE(StoreSummonRecord(data_.get(), record, tick));
    BattleArmyRecord& army = data_->armies[kBattleFirstSummonedArmy + slot];
    army.side = 1;
    army.flags = 0;
  }

  ScopedBattleData data_;
};

TEST_F(SummonPoolTest, AConstructedPoolIsFreeAndTakesSlotsInOrder) {
  EXPECT_EQ(AllocSummonSlot(data_.get(), 0), 0);
  for (int32_t s = 0; s < kBattleSummonSlots; ++s) {
    EXPECT_EQ(data_->summons.records[s].army, kBattleNoArmy);
    EXPECT_EQ(data_->summons.records[s].side, kBattleNoSide);
    Summon(s, 10, 600);
    EXPECT_EQ(AllocSummonSlot(data_.get(), 10), s + 1 < kBattleSummonSlots ? s + 1 : -1) << s;
  }
  EXPECT_EQ(AllocSummonSlot(nullptr, 0), -1);
}

// Slot 0 holds a summon made at tick 1000 lasting 600 ticks (slots 1..7
// are taken by summons without an end); what slot does a summon take?
TEST_F(SummonPoolTest, ASlotComesFreeWhenItsSummonRunsOutOrLeavesTheField) {
  struct Case {
    const char* name;
    uint32_t now;
    int32_t lifetime;
    uint32_t armyFlags;
    int32_t armySide;
    int32_t expected;
  } cases[] = {
      {"still living", 1599, 600, 0, 1, -1},
      {"lifetime over", 1600, 600, 0, 1, 0},
      {"no lifetime: lives on", 900000, 0, 0, 1, -1},
      {"out of play", 1100, 600, 0x1u, 1, 0},
      {"removed", 1100, 0, 0x4u, 1, 0},
      {"no side any more", 1100, 600, 0, kBattleNoSide, 0},
  };
  for (const Case& c : cases) {
    for (int32_t s = 1; s < kBattleSummonSlots; ++s) Summon(s, 0, 0);
    Summon(0, 1000, c.lifetime);
    data_->armies[kBattleFirstSummonedArmy].flags = c.armyFlags;
    data_->armies[kBattleFirstSummonedArmy].side = c.armySide;
    EXPECT_EQ(AllocSummonSlot(data_.get(), c.now), c.expected) << c.name;
  }
}

TEST_F(SummonPoolTest, TheLifetimeCountsAcrossAWrapOfTheBattleClock) {
  for (int32_t s = 1; s < kBattleSummonSlots; ++s) Summon(s, 0, 0);
  Summon(0, 0xFFFFFF00u, 0x200);
  EXPECT_EQ(AllocSummonSlot(data_.get(), 0x000000FFu), -1);
  EXPECT_EQ(AllocSummonSlot(data_.get(), 0x00000100u), 0);
}

// A record naming an army outside 0..249 (never summoned in this run, or
// damaged) holds no summon of its own; the slot's army decides. A resumed
// battle restores armies 242..249 but not the pool: a summon must not take
// the slot of one of them still on the field (that would release its
// units), and takes it once that army has left.
TEST_F(SummonPoolTest, ASlotWithoutARecordIsFreeOnlyWhileItsArmyIsOffTheField) {
  for (int32_t s = 0; s < kBattleSummonSlots; ++s) Summon(s, 0, 0);
  BattleArmyRecord& army = data_->armies[kBattleFirstSummonedArmy + 4];
  for (const int32_t named : {-1, static_cast<int32_t>(kBattleArmies), 0x7FFFFFFF, static_cast<int32_t>(kBattleNoArmy)}) {
    data_->summons.records[4].army = named;
    army.side = 1;
    army.flags = 0;
    EXPECT_EQ(AllocSummonSlot(data_.get(), 100), -1) << named;
    army.flags = 0x4u;
    EXPECT_EQ(AllocSummonSlot(data_.get(), 100), 4) << named;
    army.flags = 0;
    army.side = kBattleNoSide;
    EXPECT_EQ(AllocSummonSlot(data_.get(), 100), 4) << named;
  }
}

TEST_F(SummonPoolTest, StoringKeepsTheRecordWithItsSummonTickAndRefusesOtherSlots) {
  BattleSummonRecord record{0, 3, 5, 247, 1200, 77, {1.0f, 2.0f, 3.0f, 1.0f}};
  ASSERT_TRUE(StoreSummonRecord(data_.get(), record, 4000));
  const BattleSummonRecord& stored = data_->summons.records[5];
  EXPECT_EQ(stored.side, 0);
  EXPECT_EQ(stored.value, 3);
  EXPECT_EQ(stored.army, 247);
  EXPECT_EQ(stored.lifetimeTicks, 1200);
  EXPECT_EQ(stored.summonTick, 4000u);
  EXPECT_EQ(stored.point[2], 3.0f);
  for (const int32_t slot : {-1, kBattleSummonSlots}) {
    record.slot = slot;
    EXPECT_FALSE(StoreSummonRecord(data_.get(), record, 0)) << slot;
  }
  record.slot = 0;
  EXPECT_FALSE(StoreSummonRecord(nullptr, record, 0));
  EXPECT_EQ(data_->summons.records[0].army, kBattleNoArmy);
}

}  // namespace
