// The board's records, the runner's life of a stratagem and the army
// timers with their strength bonus.

#include "game/battle/stratagem/stratagem_board.h"

#include <gtest/gtest.h>

#include "game/battle/sim/army_ai_record.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/stratagem/stratagem_activation.h"
#include "game/battle/stratagem/stratagem_board_save.h"
#include "game/battle/stratagem/stratagem_runner.h"
#include "tests/support/stratagem_fixture.h"

namespace {

class StratagemBoardTest : public StratagemFixture {
 protected:
  // Army 3 of side 0 with stratagem `stratagem` in item slot `slot`.
  void GiveSlot(int32_t army, int32_t slot, int16_t stratagem) {
    data_->sideSetup[army].itemSlots[slot] = stratagem;
  }
};

// A set built over a used one: every instance free (no stratagem, caster,
// target or side), no notice shown, no side's gathering running, no fire
// on any base; so a new battle never steps the last battle's instances.
TEST(StratagemInstanceSetTest, ConstructionFreesEveryInstance) {
  StratagemBoard board{};
  board.noticePosted = 1;
  for (ActiveStratagem& record : board.records) {
    record.state = kStratagemTimed;
    record.stratagem = 12;
    record.caster = 4;
    record.side = 1;
    record.chosen[0] = 7;
    record.point = {5.0f, 6.0f, 7.0f, 0.0f};
  }
  board.remainingSeconds[1] = 30;
  board.fireIds[19] = 8;
  ConstructStratagemInstanceSet(&board);
  EXPECT_EQ(board.noticePosted, 0);
  for (const ActiveStratagem& record : board.records) {
    EXPECT_EQ(record.state, kStratagemEmpty);
    EXPECT_EQ(record.stratagem, -1);
    EXPECT_EQ(record.itemSlot, -1);
    EXPECT_EQ(record.caster, 250);
    EXPECT_EQ(record.targetArmy, 250);
    EXPECT_EQ(record.base, 20);
    EXPECT_EQ(record.side, 2);
    EXPECT_EQ(record.chosen[0], 250);
    EXPECT_EQ(record.point.w, 1.0f);
    EXPECT_EQ(record.point.x, 0.0f);
    EXPECT_EQ(record.lastWord, -1);
  }
  EXPECT_EQ(board.remainingSeconds[0], -1);
  EXPECT_EQ(board.remainingSeconds[1], -1);
  EXPECT_EQ(board.fireIds[19], -1);
  ConstructStratagemInstanceSet(nullptr);
}

TEST_F(StratagemBoardTest, LooksRecordsUpByCasterAndSide) {
  // Stratagem 50 takes its side's own record, 60 gathers, 70 fires at once.
  Effect(50, 2, kSideOwnRecordKind);
  Row(60, 36, kActivateGathering);
  auto put = [this](int32_t i, int32_t state, int32_t stratagem, int32_t caster, int32_t side) {
    ActiveStratagem& record = board_.records[i];
    record.state = state;
    record.stratagem = stratagem;
    record.caster = caster;
    record.side = side;
  };
  put(2, kStratagemNew, 70, 4, 0);
  put(5, kStratagemWaiting, 70, 5, 0);
  put(7, kStratagemTimed, 50, 6, 1);
  put(9, kStratagemWaiting, 60, 7, 1);
  put(11, kStratagemWaiting, -1, 8, 0);  // names no stratagem: never seen
  put(12, kStratagemTimed, 60, 9, 0);     // gathering, but past waiting

  EXPECT_TRUE(HasActiveEntryForKey(&board_, 5));
  EXPECT_TRUE(HasActiveEntryForKey(&board_, 7));
  EXPECT_FALSE(HasActiveEntryForKey(&board_, 4));  // new, not waiting
  EXPECT_FALSE(HasActiveEntryForKey(&board_, 8));
  EXPECT_FALSE(HasActiveEntryForKey(nullptr, 5));

  EXPECT_EQ(FindEntryWithKind31(&board_, 1), 7);  // in any state
  EXPECT_EQ(FindEntryWithKind31(&board_, 0), -1);
  EXPECT_EQ(FindEntryWithKind31(nullptr, 1), -1);

  EXPECT_TRUE(HasFreeEntryForKey(&board_, 1));
  EXPECT_FALSE(HasFreeEntryForKey(&board_, 0));
  put(2, kStratagemNew, 60, 4, 0);  // a new gathering counts too
  EXPECT_TRUE(HasFreeEntryForKey(&board_, 0));
  EXPECT_FALSE(HasFreeEntryForKey(nullptr, 0));
}

TEST_F(StratagemBoardTest, RecordTakesTheCastersSlotAndTheFirstFreeOrReusableRecord) {
  FieldArmy(3, 1, 100.0f, 200.0f);
  GiveSlot(3, 2, 40);
  const hxgl::S_VECTOR4 point{5000.0f, 0.0f, 6000.0f, 1.0f};
  board_.records[0].state = kStratagemTimed;
  board_.records[1].state = kStratagemReusableState;

  const int32_t index = AllocStratagemRecord(3, &board_, 2, &point);
  ASSERT_EQ(index, 1);
  const ActiveStratagem& record = board_.records[1];
  EXPECT_EQ(record.state, kStratagemNew);
  EXPECT_EQ(record.itemSlot, 2);
  EXPECT_EQ(record.stratagem, 40);
  EXPECT_EQ(record.caster, 3);
  EXPECT_EQ(record.side, 1);
  EXPECT_EQ(record.point.x, 5000.0f);
  EXPECT_EQ(record.base, kBattleNoBase);
  EXPECT_EQ(record.chosen[2], 250);

  // No point: the record aims at (0, 0, 0, 1).
  const int32_t second = AllocStratagemRecord(3, &board_, 2, nullptr);
  ASSERT_EQ(second, 2);
  EXPECT_EQ(board_.records[2].point.w, 1.0f);
  EXPECT_EQ(board_.records[2].point.x, 0.0f);
}

TEST_F(StratagemBoardTest, RecordRefusedWithoutRoomSlotOrStratagem) {
  FieldArmy(3, 0, 0.0f, 0.0f);
  GiveSlot(3, 0, 12);
  struct Case {
    int32_t army;
    int32_t slot;
  } cases[] = {{42, 0}, {-1, 0}, {3, 6}, {3, -1}, {3, 1}};  // slot 1 holds no stratagem
  for (const Case& c : cases) EXPECT_EQ(AllocStratagemRecord(c.army, &board_, c.slot, nullptr), -1) << c.army;
  EXPECT_EQ(AllocStratagemRecord(3, nullptr, 0, nullptr), -1);

  for (ActiveStratagem& record : board_.records) record.state = kStratagemWaiting;
  EXPECT_EQ(AllocStratagemRecord(3, &board_, 0, nullptr), -1);
}

TEST_F(StratagemBoardTest, SideOwnStratagemTakesTheRecordOfItsSideOnceItIsFree) {
  Effect(50, 1, kSideOwnRecordKind);
  FieldArmy(4, 1, 0.0f, 0.0f);
  GiveSlot(4, 0, 50);
  EXPECT_EQ(AllocStratagemRecord(4, &board_, 0, nullptr), 1);
  // A stratagem still running there keeps its record: the cast is refused.
  board_.records[1].state = kStratagemTimed;
  EXPECT_EQ(AllocStratagemRecord(4, &board_, 0, nullptr), -1);
  EXPECT_EQ(board_.records[1].state, kStratagemTimed);
  board_.records[1].state = kStratagemReusableState;
  // Without a side there is no own record.
  data_->armies[4].side = 2;
  EXPECT_EQ(AllocStratagemRecord(4, &board_, 0, nullptr), -1);
}

TEST_F(StratagemBoardTest, InstanceByStratagemFindsItsSlotAndKeepsTheUnit) {
  FieldArmy(3, 1, 0.0f, 0.0f);
  GiveSlot(3, 1, 40);
  GiveSlot(3, 4, 40);
  board_.records[0].state = kStratagemTimed;
  const hxgl::S_VECTOR4 point{700.0f, 0.0f, 800.0f, 1.0f};
  ASSERT_EQ(CreateStratagemInstance(3, &board_, 40, 17, &point), 1);
  const ActiveStratagem& record = board_.records[1];
  EXPECT_EQ(record.state, kStratagemNew);
  EXPECT_EQ(record.itemSlot, 1);  // the first slot holding it
  EXPECT_EQ(record.stratagem, 40);
  EXPECT_EQ(record.caster, 3);
  EXPECT_EQ(record.unit, 17);
  EXPECT_EQ(record.side, 1);
  EXPECT_EQ(record.timer, 0);
  EXPECT_EQ(record.targetArmy, 250);
  EXPECT_EQ(record.point.z, 800.0f);
  // A stratagem the entry does not hold, and a caster past the set-up
  // armies, take slot 6; a unit out of range is kept as none.
  FieldArmy(130, 0, 0.0f, 0.0f);
  ASSERT_EQ(CreateStratagemInstance(3, &board_, 41, 150, nullptr), 2);
  EXPECT_EQ(board_.records[2].itemSlot, kNoStratagemItemSlot);
  EXPECT_EQ(board_.records[2].unit, 150);
  EXPECT_EQ(board_.records[2].point.w, 1.0f);
  ASSERT_EQ(CreateStratagemInstance(130, &board_, 40, 999, nullptr), 3);
  EXPECT_EQ(board_.records[3].itemSlot, kNoStratagemItemSlot);
  EXPECT_EQ(board_.records[3].unit, 150);
  EXPECT_EQ(board_.records[3].side, 0);
  // Refused: no board, a stratagem or caster out of range.
  EXPECT_EQ(CreateStratagemInstance(3, nullptr, 40, 0, nullptr), -1);
  EXPECT_EQ(CreateStratagemInstance(3, &board_, 128, 0, nullptr), -1);
  EXPECT_EQ(CreateStratagemInstance(3, &board_, -1, 0, nullptr), -1);
  EXPECT_EQ(CreateStratagemInstance(250, &board_, 40, 0, nullptr), -1);
  EXPECT_EQ(FindStratagemItemSlot(3, 40), 1);
  EXPECT_EQ(FindStratagemItemSlot(42, 40), kNoStratagemItemSlot);
}

TEST_F(StratagemBoardTest, InstanceByUnitIsCastByTheArmyOfItsGroup) {
  Effect(50, 1, kSideOwnRecordKind);
  FieldArmy(4, 1, 0.0f, 0.0f);
  GiveSlot(4, 3, 50);
  data_->groups[9].army = 4;
  data_->units[12].group = 9;
  // A side-wide stratagem takes its side's own record.
  ASSERT_EQ(CreateStratagemInstanceForUnit(&board_, 50, 12, nullptr), 1);
  EXPECT_EQ(board_.records[1].caster, 4);
  EXPECT_EQ(board_.records[1].unit, 12);
  EXPECT_EQ(board_.records[1].itemSlot, 3);
  EXPECT_EQ(CreateStratagemInstanceForUnit(&board_, 50, 12, nullptr), -1);  // still running
  data_->units[13].group = kBattleNoGroup;
  EXPECT_EQ(CreateStratagemInstanceForUnit(&board_, 40, 13, nullptr), -1);
  EXPECT_EQ(CreateStratagemInstanceForUnit(&board_, 40, 150, nullptr), -1);
}

TEST_F(StratagemBoardTest, TheCastingUnitIsKeptInTheBoardsSave) {
  FieldArmy(3, 0, 0.0f, 0.0f);
  GiveSlot(3, 0, 40);
  ASSERT_EQ(CreateStratagemInstance(3, &board_, 40, 17, nullptr), 0);
  EXPECT_EQ(board_.records[1].unit, -1) << "a free record has no unit";
  uint8_t region[kStratagemBoardSaveBytes] = {};
  ASSERT_TRUE(WriteStratagemBoardRegion(region, sizeof(region), board_));
  StratagemBoard restored{};
  ConstructStratagemInstanceSet(&restored);
  ASSERT_TRUE(ReadStratagemBoardRegion(region, sizeof(region), &restored));
  EXPECT_EQ(restored.records[0].unit, 17);
  EXPECT_EQ(restored.records[0].caster, 3);
  EXPECT_EQ(restored.records[1].unit, -1);
}

TEST_F(StratagemBoardTest, TimerIndexAndItsInverse) {
  struct Case {
    int32_t stratagem;
    int32_t timer;
  } cases[] = {{6, 0}, {17, 11}, {25, 12}, {41, 13}, {45, 17}, {48, 18}, {50, 19},
               {52, 20}, {61, 21}, {73, 22}, {75, 24}, {18, 26}, {5, 26}, {-1, 26}};
  for (const Case& c : cases) {
    EXPECT_EQ(StratagemTimerIndex(c.stratagem), c.timer) << c.stratagem;
    if (c.timer < 25) {
      EXPECT_EQ(StratagemOfTimer(c.timer), c.stratagem);
    }
  }
  EXPECT_EQ(StratagemOfTimer(25), -1);
}

TEST_F(StratagemBoardTest, BonusTakesTheBestRunningKindTenEffectAndCapsIt) {
  Effect(6, 0, kStratagemBonusKind, 20);   // timer 0
  Effect(7, 2, kStratagemBonusKind, 35);   // timer 1
  Effect(8, 1, kStratagemBonusKind, 90);   // timer 2, ended
  SetNow(1000);
  BattleArmyRecord& army = data_->armies[5];
  army.stratagemTimers[0] = 2000;
  army.stratagemTimers[1] = 1500;
  army.stratagemTimers[2] = 1000;  // not above now
  RefreshArmyStratagemBonus(5);
  const ArmyAiRecord* ai = GetArmyAiRecord(5);
  ASSERT_NE(ai, nullptr);
  EXPECT_EQ(ai->stratagemStrengthBonus, 135);
  EXPECT_EQ(ai->stratagemBonusEndFrame, 1500u);

  army.stratagemTimers[2] = 3000;
  RefreshArmyStratagemBonus(5);
  EXPECT_EQ(GetArmyAiRecord(5)->stratagemStrengthBonus, kMostStratagemBonus);
  EXPECT_EQ(GetArmyAiRecord(5)->stratagemBonusEndFrame, 3000u);

  for (uint32_t& timer : army.stratagemTimers) timer = 0;
  RefreshArmyStratagemBonus(5);
  EXPECT_EQ(GetArmyAiRecord(5)->stratagemStrengthBonus, 100);
  EXPECT_EQ(GetArmyAiRecord(5)->stratagemBonusEndFrame, 0u);
}

// An at-once stratagem: used, fired with its notice, its caster's timer
// set, concluded and cleared in one frame; emptied the next.
TEST_F(StratagemBoardTest, AtOnceStratagemFiresConcludesAndClears) {
  constexpr int32_t kId = 7;  // army timer 1
  Row(kId, 4, 10);            // 10 seconds
  Row(kId, 32, 30);           // reuse after 30 seconds
  Row(kId, 50, 0);            // target: the caster
  Row(kId, 58, 2);            // general notice
  Row(kId, 64, 104);
  FieldArmy(2, 0, 0.0f, 0.0f);
  GiveSlot(2, 4, kId);
  SetNow(600);
  ASSERT_EQ(AllocStratagemRecord(2, &board_, 4, nullptr), 0);

  StepStratagemInstances(&board_, 1);
  const SideSetupEntry::ItemSlotState& slot = data_->sideSetup[2].itemStates[4];
  EXPECT_EQ(slot.state, 1);
  EXPECT_EQ(slot.useFrame, 600);
  EXPECT_EQ(slot.readyFrame, 600 + 30 * 60);
  EXPECT_EQ(data_->armies[2].stratagemTimers[1], 600u + 600u);
  EXPECT_EQ(QueuedIds(kStratagemNoticeEventId).size(), 1u);
  // Concluded and cleared in the frame it fired: the record is free for
  // the next start at once.
  EXPECT_EQ(board_.records[0].state, kStratagemEmpty);
  EXPECT_EQ(board_.records[0].stratagem, -1);
}

TEST_F(StratagemBoardTest, NeverReusableSlotAndQuietRow) {
  constexpr int32_t kId = 30;
  Row(kId, 32, -1);
  FieldArmy(2, 1, 0.0f, 0.0f);  // notice mode 1 is told only for side 0
  Row(kId, 58, 1);
  GiveSlot(2, 0, kId);
  ASSERT_EQ(AllocStratagemRecord(2, &board_, 0, nullptr), 0);
  StepStratagemInstances(&board_, 1);
  EXPECT_EQ(data_->sideSetup[2].itemStates[0].readyFrame, -1);
  EXPECT_TRUE(QueuedIds(kStratagemNoticeEventId).empty());
}

// A row of an activation mode no step knows (4, 2, -2) cannot run: its
// slot's use is marked once, in the frame it starts, and the record ends
// unfired and is free again, rather than holding one of the 20 records and
// pushing the slot's ready frame on every frame. A record naming no
// stratagem is cleared.
TEST_F(StratagemBoardTest, UnknownModesEndUnfiredAndBadRecordsAreCleared) {
  Row(9, 32, 30);  // reuse after 30 seconds
  Row(9, 4, 10);   // a duration army timer 3 would take, were it fired
  Row(9, 58, 2);   // and a notice it would post
  FieldArmy(2, 0, 0.0f, 0.0f);
  GiveSlot(2, 0, 9);
  for (const int16_t mode : {int16_t{4}, int16_t{2}, int16_t{-2}}) {
    SCOPED_TRACE(mode);
    Row(9, 36, mode);
    data_->armies[2].stratagemTimers[3] = 0;
    SetNow(600);
    ASSERT_EQ(AllocStratagemRecord(2, &board_, 0, nullptr), 0);
    board_.records[1].state = kStratagemNew;  // no stratagem
    StepStratagemInstances(&board_, 2);
    EXPECT_EQ(board_.records[0].state, kStratagemEmpty);
    EXPECT_EQ(board_.records[1].state, kStratagemEmpty);
    EXPECT_EQ(data_->sideSetup[2].itemStates[0].readyFrame, 600 + 30 * 60);
    SetNow(660);
    StepStratagemInstances(&board_, 2);
    EXPECT_EQ(data_->sideSetup[2].itemStates[0].readyFrame, 600 + 30 * 60);
    EXPECT_EQ(data_->armies[2].stratagemTimers[3], 0u);
    EXPECT_TRUE(QueuedIds(kStratagemNoticeEventId).empty());
  }
}

TEST_F(StratagemBoardTest, TimedRecordConcludesWhenItsTimerRunsOut) {
  ActiveStratagem& record = board_.records[3];
  record.state = kStratagemTimed;
  record.stratagem = 11;
  record.timer = 3;
  StepStratagemInstances(&board_, 2);
  EXPECT_EQ(record.state, kStratagemTimed);
  EXPECT_EQ(record.timer, 1);
  StepStratagemInstances(&board_, 2);
  EXPECT_EQ(record.state, kStratagemEmpty);
}

}  // namespace
