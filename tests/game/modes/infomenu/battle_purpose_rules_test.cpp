// The battle purposes: which definitions fit a battle, the ten candidates
// and the player's four drawn from them, the candidate filter, and the
// purpose texts.

#include "game/modes/infomenu/battle_purpose_rules.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>

#include "engine/core/shared_random.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/battle_purpose_slots.h"
#include "game/data/state/battle_purpose_record.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/realm_player_record.h"
#include "tests/support/scoped_battle_data.h"
#include "tests/support/scoped_program_heap.h"

namespace {

// Checks how purpose definitions turn into a battle's candidates and the player's own purposes.
// Tests write definitions with Define, then either ask IsPurposeEligible directly or run
// GenerateBattlePurposes and read the result through Slots. The fixture brings up the heap, the
// game state and a set of battle facts that match what Define offers, so a definition is eligible
// unless a test changes one side. Tests edit facts_ freely, because gtest builds a new fixture
// object for each of them.
class BattlePurposeRules : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(heap_.ok());
    ASSERT_TRUE(InitGameState());
    // A fixed seed makes the draws repeat from run to run. The checks still avoid naming which
    // kinds a draw picks when several are possible.
    SetRandomSeed(12345);
    facts_.category = 2;
    facts_.officer = 7;
    facts_.evenKind = true;
    facts_.side1OfficerArmies = 5;
  }
  // gtest calls this before the members are destroyed, so the game state is released while heap_
  // still exists.
  void TearDown() override { ReleaseGameState(); }
  // Definition `kind` offered in category 2 of even battle kinds.
  static BattlePurposeRecord* Define(int32_t kind, int32_t value = 1) {
    // The whole record is blanked before the words and flags are set, so nothing from an earlier
    // definition of the same kind remains.
    BattlePurposeRecord* record = GetBattlePurposeRecord(GetBattlePurposeTable(), kind);
    *record = BattlePurposeRecord{};
    SetBattlePurposeWord(record, 2, value);  // base value
    SetBattlePurposeWord(record, 5, 90);     // time
    SetBattlePurposeFlag(record, 2, true);
    SetBattlePurposeFlag(record, 10, true);
    return record;
  }
  static BattlePurposeSlots& Slots() { return *GetBattlePurposeSlots(); }

  ScopedProgramHeap heap_{32u << 20};
  ScopedBattleData data_;
  PurposeBattleFacts facts_;
};

TEST_F(BattlePurposeRules, EligibilityReadsCategoryBattleKindAndTargets) {
  Define(0);
  BattlePurposeRecord* odd = Define(1);
  // Flag 10 admits even battle kinds and flag 11 odd ones. Swapping them leaves the category flag
  // set, so only the battle kind can refuse this record.
  SetBattlePurposeFlag(odd, 10, false);
  SetBattlePurposeFlag(odd, 11, true);
  BattlePurposeRecord* disabled = Define(2);
  SetBattlePurposeWord(disabled, 0, 1);
  Define(21);
  Define(22);
  EXPECT_TRUE(IsPurposeEligible(0, facts_));
  EXPECT_FALSE(IsPurposeEligible(1, facts_)) << "offered in odd battle kinds only";
  EXPECT_FALSE(IsPurposeEligible(2, facts_));
  EXPECT_FALSE(IsPurposeEligible(21, facts_)) << "no target army";
  EXPECT_FALSE(IsPurposeEligible(22, facts_)) << "no target base";
  facts_.targetArmy = 40;
  facts_.targetBase = 3;
  EXPECT_TRUE(IsPurposeEligible(21, facts_));
  EXPECT_TRUE(IsPurposeEligible(22, facts_));
  // Flag 10 is the even-kind flag, which Define sets, so a category of 10 must be refused by range
  // and not looked up as a flag.
  facts_.category = 10;
  EXPECT_FALSE(IsPurposeEligible(0, facts_)) << "a category above 9 admits nothing";
  EXPECT_FALSE(IsPurposeEligible(100, facts_));
}

TEST_F(BattlePurposeRules, FifteenKindsGiveTenDistinctCandidatesAndFourOwn) {
  // Fifteen eligible kinds are more than the ten slots, so every slot must fill and a repeated
  // kind would show up as a smaller set.
  for (int32_t kind = 30; kind < 45; ++kind) Define(kind);
  GenerateBattlePurposes(facts_);
  std::set<int32_t> kinds;
  for (const auto& candidate : Slots().candidates) {
    ASSERT_TRUE(IsBattlePurposeSet(candidate));
    EXPECT_EQ(candidate[kPurposeWordOfficer], 7);
    // The definition holds 90 and the candidate 90 * 60 = 5400, so the time is scaled when the
    // candidate is made.
    EXPECT_EQ(candidate[kPurposeWordTime], 90 * 60);
    kinds.insert(candidate[kPurposeWordKind]);
  }
  EXPECT_EQ(kinds.size(), 10u);
  std::set<int32_t> own;
  for (const auto& purpose : Slots().own) {
    ASSERT_TRUE(IsBattlePurposeSet(purpose));
    EXPECT_EQ(purpose[kPurposeWordState], 0);
    EXPECT_TRUE(kinds.count(purpose[kPurposeWordKind]) == 1);
    own.insert(purpose[kPurposeWordKind]);
  }
  EXPECT_EQ(own.size(), 4u);
}

TEST_F(BattlePurposeRules, CandidatesAskingForTooManyEnemyArmiesGo) {
  Define(3, 6);  // more than the five armies side 1 has
  Define(1, 7);
  // With five armies on side 1, the values 6 and 7 of kinds 3 and 1 are too high, while kind 5
  // with value 5 stays.
  Define(5, 5);
  GenerateBattlePurposes(facts_);
  int32_t left = 0;
  for (const auto& candidate : Slots().candidates) {
    if (!IsBattlePurposeSet(candidate)) continue;
    ++left;
    EXPECT_EQ(candidate[kPurposeWordKind], 5);
  }
  EXPECT_EQ(left, 1);
  EXPECT_EQ(Slots().own[0][kPurposeWordKind], 5);
  EXPECT_FALSE(IsBattlePurposeSet(Slots().own[1])) << "own slots beyond the picks keep their contents";
}

TEST_F(BattlePurposeRules, TheLevelComesFromThePlayersByteAndTheLowerVariantFromTheDraw) {
  BattlePurposeRecord* record = Define(8, 10);
  SetBattlePurposeWord(record, 3, 4);   // value per level
  SetBattlePurposeWord(record, 6, 30);  // alternative time
  SetBattlePurposeWord(record, 7, 100);
  SetBattlePurposeWord(record, 8, 50);
  // The stored byte is not the level itself: 25 gives level 2, which the expected reward of 100 +
  // 50 * 2 = 200 confirms.
  GetRealmPlayerRecord()->byteArea[8] = 25;  // level 2
  // Range 1: the draw is 0, below the level: the lower variant.
  SetBattlePurposeWord(record, 4, 1);
  // The lower variant counts one level less for the value, 10 + 4 * 1 = 14, and takes the
  // alternative time, but the reward still uses the full level 2.
  GenerateBattlePurposes(facts_);
  EXPECT_EQ(Slots().candidates[0][kPurposeWordValue], 10 + 4 * 1);
  EXPECT_EQ(Slots().candidates[0][kPurposeWordTime], 30 * 60);
  EXPECT_EQ(Slots().candidates[0][kPurposeWordReward], 100 + 50 * 2);
  // Without an alternative time there is no lower variant, even though the draw is still 0: the
  // value is 10 + 4 * 2 = 18 with the normal time.
  SetBattlePurposeWord(record, 6, 0);
  GenerateBattlePurposes(facts_);
  EXPECT_EQ(Slots().candidates[0][kPurposeWordValue], 10 + 4 * 2);
  EXPECT_EQ(Slots().candidates[0][kPurposeWordTime], 90 * 60);
}

TEST_F(BattlePurposeRules, AChosenKindLeavesTheCandidateListAndAClearedOneComesBack) {
  Define(30);
  Define(31);
  // With the own draw off, the own slots stay empty, so the filter results below depend only on
  // the explicit choice and clearing.
  facts_.pickOwn = false;
  GenerateBattlePurposes(facts_);
  for (const auto& purpose : Slots().own) EXPECT_FALSE(IsBattlePurposeSet(purpose)) << "no own draw";
  const int32_t first = Slots().candidates[0][kPurposeWordKind];
  EXPECT_TRUE(UiFilteringFunc::BattlePurpose::IsMatchCategory(0, 0));
  ChooseCandidatePurpose(0, 2);
  EXPECT_EQ(Slots().own[2][kPurposeWordKind], first);
  EXPECT_EQ(Slots().own[2][kPurposeWordState], 0);
  EXPECT_FALSE(UiFilteringFunc::BattlePurpose::IsMatchCategory(0, 0));
  EXPECT_TRUE(UiFilteringFunc::BattlePurpose::IsMatchCategory(1, 0));
  ClearOwnPurpose(2);
  EXPECT_EQ(Slots().own[2][kPurposeWordZero], 0);
  EXPECT_EQ(Slots().own[2][kPurposeWordKind], -1);
  EXPECT_TRUE(UiFilteringFunc::BattlePurpose::IsMatchCategory(0, 0));
  EXPECT_FALSE(UiFilteringFunc::BattlePurpose::IsMatchCategory(5, 0)) << "an empty candidate";
  EXPECT_FALSE(UiFilteringFunc::BattlePurpose::IsMatchCategory(10, 0));
}

TEST_F(BattlePurposeRules, ANoneRecordHasNoTexts) {
  int32_t purpose[kSlotSettingValues];
  ClearBattlePurpose(purpose);
  PurposeTexts texts;
  // A leftover character shows that the call writes an empty name and does not merely leave the
  // buffer alone.
  texts.name[0] = 'x';
  ComposePurposeTexts(purpose, &texts);
  EXPECT_STREQ(texts.name, "");
  EXPECT_STREQ(texts.value, "");
  EXPECT_STREQ(texts.description, "");
}

}  // namespace
