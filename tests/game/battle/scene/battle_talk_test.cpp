#include "game/battle/scene/battle_talk.h"

#include <gtest/gtest.h>

#include "game/battle/event/battle_event_system.h"
#include "game/battle/hud/talk_line.h"
#include "tests/support/scoped_program_heap.h"

namespace {

class BattleTalkTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kHeapBytes = 4u << 20;
  void SetUp() override {
    ASSERT_TRUE(heap_.ok());
    events_ = AllocBattleEventSystem();
    ASSERT_NE(events_, nullptr);
    ResetBattleEventSystem(events_);
    ResetTalkSystem(&GetTalkSystem());
  }
  void TearDown() override {
    ReleaseBattleEventSystem();
    ResetTalkSystem(&GetTalkSystem());
  }
  void Queue(int32_t side) {
    events_->talkIndex = side;
    BattleTalkEntry& entry = events_->talk[side];
    entry.busy = 1;
    entry.officer = 4;
    entry.voiceId = 9;
    entry.army = 250;
  }
  ScopedProgramHeap heap_{kHeapBytes};
  BattleEventSystem* events_ = nullptr;
};

// With no voice manager a line plays at once and ends when shown; its
// entry is then free and the script goes on.
TEST_F(BattleTalkTest, TheScriptsEntryWaitsForItsLineOnEachSide) {
  for (int32_t side = 0; side < 2; ++side) {
    SCOPED_TRACE(side);
    Queue(side);
    const int32_t states[] = {TALK_LINE_WAITING, TALK_LINE_SHOWING, TALK_LINE_IDLE};
    for (int32_t expected : states) {
      EXPECT_NE(events_->talk[side].busy, 0);
      StepBattleTalk();
      EXPECT_EQ(GetTalkSystem().lines[side].state, expected);
      EXPECT_EQ(GetTalkSystem().lines[side].voiceId, 9);
    }
    EXPECT_EQ(events_->talk[side].busy, 0);
    StepBattleTalk();
    EXPECT_EQ(GetTalkSystem().lines[side].state, TALK_LINE_IDLE) << "a free entry starts nothing";
  }
}

// The entries are cleared and one queued afresh while a line still runs:
// the old line's end leaves the new entry queued, which then plays.
TEST_F(BattleTalkTest, ALineFreesOnlyTheEntryItTook) {
  Queue(0);
  StepBattleTalk();
  ASSERT_EQ(GetTalkSystem().lines[0].state, TALK_LINE_WAITING);
  ResetBattleEventSystem(events_);
  Queue(0);
  events_->talk[0].voiceId = 7;
  StepBattleTalk();
  StepBattleTalk();
  ASSERT_EQ(GetTalkSystem().lines[0].state, TALK_LINE_IDLE);
  EXPECT_NE(events_->talk[0].busy, 0);
  StepBattleTalk();
  EXPECT_EQ(GetTalkSystem().lines[0].voiceId, 7);
  EXPECT_NE(GetTalkSystem().lines[0].state, TALK_LINE_IDLE);
}

TEST_F(BattleTalkTest, ASkippedLineFreesItsEntry) {
  Queue(1);
  StepBattleTalk();
  GetTalkSystem().skip = 1;
  StepBattleTalk();
  EXPECT_EQ(GetTalkSystem().lines[1].state, TALK_LINE_IDLE);
  EXPECT_EQ(events_->talk[1].busy, 0);
}

}  // namespace
