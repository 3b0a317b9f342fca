#include "game/data/state/battle_state_block.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// Sections: side record, the block's reset, the first call.

// ------------------------------------------------------------- side record

TEST(BattleStateSideRecordTest, InitialiserGivesEachFieldItsStartValue) {
  BattleStateSideRecord record;
  std::memset(&record, 0xA5, sizeof record);
  InitBattleSideRecord(&record);
  struct Case {
    const char* field;
    int32_t actual;
    int32_t expected;
  };
  const Case cases[] = {
      {"id 0", record.ids[0], -1},
      {"id 2", record.ids[2], -1},
      {"value 0", record.values[0], 2},
      {"value 1", record.values[1], 250},
      {"value 2", record.values[2], 600},
      {"value 3", record.values[3], 150},
      {"part word 0", record.part.words[0], 0},
      {"part word 1", record.part.words[1], -1},
      {"part word 11", record.part.words[11], 0},
      {"32-bit value", record.value, -1},
      {"copy word 1", record.partCopy.words[1], -1},
      {"copy word 2", record.partCopy.words[2], 0},
      {"growth index", record.growth.index, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected) << c.field;

  // The embedded growth record is in its own initial state, saved block
  // included, and the copy matches the part.
  GrowthRecord growth;
  std::memset(&growth, 0x5A, sizeof growth);
  InitGrowthRecord(&growth);
  EXPECT_EQ(std::memcmp(&record.growth, &growth, sizeof growth), 0);
  EXPECT_EQ(std::memcmp(&record.part, &record.partCopy, sizeof record.part), 0);

  InitBattleSideRecord(nullptr);  // nothing
}

TEST(BattleStateSideRecordTest, InitialiserLeavesNoByteFromBefore) {
  // Whatever the record held, the result is the same bytes.
  const uint8_t kFills[] = {0x00, 0x5A, 0xFF};
  BattleStateSideRecord first;
  std::memset(&first, 0xA5, sizeof first);
  InitBattleSideRecord(&first);
  for (uint8_t fill : kFills) {
    BattleStateSideRecord record;
    std::memset(&record, fill, sizeof record);
    InitBattleSideRecord(&record);
    EXPECT_EQ(std::memcmp(&record, &first, sizeof record), 0) << static_cast<int32_t>(fill);
  }
}

// ----------------------------------------------------------- the block's reset

// True when the block is byte for byte what a reset makes of it.
bool IsInitialBlock(const BattleStateBlock& block) {
  BattleParamRecord params;
  std::memset(&params, 0xA5, sizeof params);
  InitBattleParamRecord(&params);
  BattleStateSideRecord side;
  InitBattleSideRecord(&side);
  bool initial = block.firstWord == 0 && block.flags == 0 && block.spare == 0 &&
                 std::memcmp(&block.params, &params, sizeof params) == 0;
  for (const BattleStateSideRecord& s : block.sides) {
    initial = initial && std::memcmp(&s, &side, sizeof side) == 0;
  }
  return initial;
}

TEST(BattleStateBlockTest, ResetRestoresEveryPartOfADirtyBlock) {
  BattleStateBlock* block = GetBattleStateBlock();
  ASSERT_NE(block, nullptr);
  std::memset(block, 0xA5, sizeof *block);
  InitBattleStateBlock();
  EXPECT_TRUE(IsInitialBlock(*block));
  // The parameter record is usable as one: its slot is "none" and the
  // writers at the slot store nothing until a slot is chosen.
  EXPECT_EQ(GetBattleParamSlot(&block->params), -1);
  SetBattleParamGroup1AtSlot(&block->params, 77);
  EXPECT_EQ(GetBattleParamGroup1(&block->params, 0), -1);
}

TEST(BattleStateBlockTest, LaterCallsReturnTheSameBlockWithoutResetting) {
  BattleStateBlock* block = GetBattleStateBlock();
  block->firstWord = 7;
  block->flags = 0x2;
  SetBattleParamSlot(&block->params, 3);
  EXPECT_EQ(GetBattleStateBlock(), block);
  EXPECT_EQ(block->firstWord, 7);
  EXPECT_EQ(block->flags, 0x2);
  EXPECT_EQ(GetBattleParamSlot(&block->params), 3);
  InitBattleStateBlock();
  EXPECT_TRUE(IsInitialBlock(*block));
}

// ---------------------------------------------------------- the first call

// Only a fresh process shows the first call, so these run in a child that
// runs nothing else; they exit 0 when the check holds.
class BattleStateBlockDeathTest : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(BattleStateBlockDeathTest, FirstCallFindsTheBlockReset) {
  EXPECT_EXIT(std::_Exit(IsInitialBlock(*GetBattleStateBlock()) ? 0 : 1),
              ::testing::ExitedWithCode(0), "");
}

TEST_F(BattleStateBlockDeathTest, RacingFirstCallsShareOneReset) {
  // Threads that meet the block first together all get it reset, and
  // none of them resets it again under another's writes.
  auto race = [] {
    constexpr int32_t kThreads = 8;
    std::vector<BattleStateBlock*> seen(kThreads, nullptr);
    std::vector<std::thread> threads;
    for (int32_t i = 0; i < kThreads; ++i) {
      threads.emplace_back([&seen, i] {
        BattleStateBlock* block = GetBattleStateBlock();
        seen[static_cast<size_t>(i)] = block;
      });
    }
    for (std::thread& t : threads) t.join();
    for (BattleStateBlock* block : seen) {
      if (block != seen[0]) return false;
    }
    if (!IsInitialBlock(*seen[0])) return false;
    // Once any call has returned, no later first-call reset may undo a write.
    seen[0]->firstWord = 9;
    return GetBattleStateBlock()->firstWord == 9;
  };
  // Each run needs a fresh process; a few of them give the race its chances.
  for (int32_t run = 0; run < 3; ++run) {
    EXPECT_EXIT(std::_Exit(race() ? 0 : 1), ::testing::ExitedWithCode(0), "") << run;
  }
}

}  // namespace
