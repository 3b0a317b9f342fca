// The battle data block's one-bit tests by index and the base flag
// setters, with indexes at and past their tables' ends and no battle.

#include "game/battle/mode/battle_record_tests.h"

#include <gtest/gtest.h>

#include "tests/support/scoped_battle_data.h"

namespace {

TEST(BattleRecordTestsTest, ArmyFlagsAndTheArmyBound) {
  // Publishes a battle data block for the length of the test. The functions under test take only
  // indexes and find this block themselves.
  ScopedBattleData data;
  // The second argument of the tests is a bit number, not a mask: 0x2 is bit 1, and 0x8 | 0x2 sets
  // bits 3 and 1.
  data->armies[249].flags = 0x2u;
  data->armies[249].flagsB = 0x8u | 0x2u;
  EXPECT_TRUE(TestArmyFlagBit(249, 1));
  EXPECT_FALSE(TestArmyFlagBit(249, 0));
  EXPECT_TRUE(TestArmyFlagBBit(249, 1));
  EXPECT_TRUE(TestArmyFlagBBit(249, 3));
  // Bit 32 lies past a 32-bit word, where a C++ shift would be undefined, so the answer has to be
  // a plain false.
  EXPECT_FALSE(TestArmyFlagBBit(249, 32));
  // An army of 250 or more, or a negative one, has no flags.
  for (const int32_t army : {250, 251, 1000, -1}) {
    EXPECT_FALSE(TestArmyFlagBit(army, 1)) << army;
    EXPECT_FALSE(TestArmyFlagBBit(army, 1)) << army;
  }
}

TEST(BattleRecordTestsTest, GroupInPlayAndUnitFlags) {
  ScopedBattleData data;
  struct Case {
    uint8_t flags;
    bool inPlay;
  };
  // A group without a leader is still in play. Being out or being empty is each enough to remove
  // it.
  const Case cases[] = {{0x0, true}, {kGroupLeaderless, true}, {kGroupOut, false}, {kGroupEmpty, false}};
  for (const Case& c : cases) {
    data->groups[599].flags = c.flags;
    EXPECT_EQ(IsGroupRecordInPlay(599), c.inPlay) << int{c.flags};
  }
  EXPECT_FALSE(IsGroupRecordInPlay(600));
  data->units[149].flags = kUnitFlagDefeated;
  // This test takes a flag mask, unlike the army tests, which take a bit number.
  EXPECT_TRUE(TestUnitRecordFlags(149, kUnitFlagDefeated));
  EXPECT_FALSE(TestUnitRecordFlags(149, kUnitFlagHeld));
  EXPECT_FALSE(TestUnitRecordFlags(150, kUnitFlagDefeated));
}

TEST(BattleRecordTestsTest, BaseFlagTestsAndSetters) {
  ScopedBattleData data;
  data->bases[19].baseFlags = 0;
  SetBaseFlagBit0(19);
  SetBaseFlagBit2(19);
  EXPECT_EQ(data->bases[19].baseFlags, 0x5u);
  // False sets bit 11 (0x800) and true sets bit 12 (0x1000). Each setter adds to what is there:
  // 0x5, then 0x805, then 0x1805.
  SetBaseFlagBit11Or12(19, false);
  EXPECT_EQ(data->bases[19].baseFlags, 0x805u);
  SetBaseFlagBit11Or12(19, true);
  EXPECT_EQ(data->bases[19].baseFlags, 0x1805u);
  EXPECT_TRUE(TestBaseFlagBit(19, 2));
  EXPECT_FALSE(TestBaseFlagBit(19, 9));
  // Base 20 is none: the setters write nothing anywhere.
  SetBaseFlagBit0(20);
  SetBaseFlagBit11Or12(-1, true);
  EXPECT_FALSE(TestBaseFlagBit(20, 0));
  EXPECT_EQ(data->bases[19].baseFlags, 0x1805u);
}

TEST(BattleRecordTestsTest, NodeBalanceLeaning) {
  ScopedBattleData data;
  struct Case {
    int8_t front;
    bool side0;
    bool side1;
  };
  // A node leans to side 0 from 20 upwards and to side 1 from -20 downwards. Values from -19 to 19
  // lean to neither, and 127 and -128 are the limits of int8_t.
  const Case cases[] = {{127, true, false}, {20, true, false},   {19, false, false},  {0, false, false},
                        {-19, false, false}, {-20, false, true}, {-128, false, true}};
  for (const Case& c : cases) {
    data->routeNodes[127].front = c.front;
    EXPECT_EQ(IsNodeLeaningToSide0(127), c.side0) << int{c.front};
    EXPECT_EQ(IsNodeLeaningToSide1(127), c.side1) << int{c.front};
  }
  EXPECT_FALSE(IsNodeLeaningToSide0(128));
  EXPECT_FALSE(IsNodeLeaningToSide1(128));
}

TEST(BattleRecordTestsTest, NoBattle) {
  // Saved so that the previous block can be published again once the checks without a battle are
  // done.
  BattleDataBlock* before = GetBattleDataBlock();
  SetBattleDataBlock(nullptr);
  EXPECT_FALSE(TestArmyFlagBit(0, 0));
  EXPECT_FALSE(IsGroupRecordInPlay(0));
  EXPECT_FALSE(TestUnitRecordFlags(0, 0xFF));
  EXPECT_FALSE(TestBaseFlagBit(0, 0));
  SetBaseFlagBit2(0);
  EXPECT_FALSE(IsNodeLeaningToSide0(0));
  SetBattleDataBlock(before);
}

}  // namespace
