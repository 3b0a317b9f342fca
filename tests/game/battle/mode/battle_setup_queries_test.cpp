// The current battle set-up's type questions, its slot search by key and
// the names its sides show.

#include "game/battle/mode/battle_setup_queries.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "engine/core/memory/program_heap.h"
#include "game/data/state/battle_setup.h"
#include "game/data/state/game_singletons.h"
#include "tests/game/data/tables/text_table_fixture.h"

namespace {

// Runs the program heap on an array inside the fixture and creates the battle set-up singleton for
// each test. TearDown undoes this in reverse order: the singleton is released first, then the heap
// is detached from the array.
class BattleSetupQueriesTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kHeapBytes = 64 * 1024;

  void SetUp() override {
    ASSERT_TRUE(GetProgramHeap().heap.Init(arena_, kHeapBytes, true));
    ASSERT_TRUE(CreateGameSingleton(GAME_SINGLETON_BATTLE_SETUP));
    setup_ = GetBattleSetup();
    ASSERT_NE(setup_, nullptr);
    // Gives both sides a known starting state before a test writes its own slots or type.
    for (int32_t side = 0; side < kBattleSides; ++side) InitFreeBattleSetup(side, setup_);
  }
  void TearDown() override {
    ReleaseGameSingleton(GAME_SINGLETON_BATTLE_SETUP);
    // The arena goes with the fixture: no later test may find the heap over it.
    GetProgramHeap().heap.Init(nullptr, 0);
  }

  // Writes the two fields that the key search compares and leaves the rest of the slot alone.
  void PutSlot(int32_t side, int32_t slot, int16_t officer, uint8_t key) {
    BattleSlot* entry = GetBattleSlot(setup_, side, slot);
    entry->officer = officer;
    entry->positionKey = key;
  }

  alignas(16) uint8_t arena_[kHeapBytes] = {};
  BattleSetup* setup_ = nullptr;
};

TEST_F(BattleSetupQueriesTest, TypesAnswerByTheirPairs) {
  struct Case {
    int32_t type;
    bool scene, odd, pair23, pair45, pair67, pair89, ten, eleven;
  };
  // The pair questions take both members of a pair, so 2 and 3 answer alike. Type 11 counts as a
  // scene type and not as odd, despite its number, and 12 and 255 belong to no group.
  const Case cases[] = {
      {0, true, false, false, false, false, false, false, false},
      {1, false, true, false, false, false, false, false, false},
      {2, true, false, true, false, false, false, false, false},
      {3, false, true, true, false, false, false, false, false},
      {5, false, true, false, true, false, false, false, false},
      {6, true, false, false, false, true, false, false, false},
      {9, false, true, false, false, false, true, false, false},
      {10, true, false, false, false, false, false, true, false},
      {11, true, false, false, false, false, false, false, true},
      {12, false, false, false, false, false, false, false, false},
      {255, false, false, false, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    SetBattleType(setup_, static_cast<uint8_t>(c.type));
    EXPECT_EQ(IsBattleSceneType(), c.scene) << c.type;
    EXPECT_EQ(IsSceneRequestTypeOdd(), c.odd) << c.type;
    EXPECT_EQ(IsSceneRequestTypeOddB(), c.odd) << c.type;
    // Must be the exact opposite of the odd question for every type in the table.
    EXPECT_EQ(IsNoSetupOrNotOddType(), !c.odd) << c.type;
    EXPECT_EQ(IsSetupType2Or3(), c.pair23) << c.type;
    EXPECT_EQ(IsSetupType4Or5(), c.pair45) << c.type;
    EXPECT_EQ(IsSetupType6Or7(), c.pair67) << c.type;
    EXPECT_EQ(IsSetupType8Or9(), c.pair89) << c.type;
    EXPECT_EQ(IsSetupType10(), c.ten) << c.type;
    EXPECT_EQ(IsSetupType11(), c.eleven) << c.type;
  }
}

TEST_F(BattleSetupQueriesTest, WithoutASetUpEveryTypeIsFalseButNotOdd) {
  // Type 3 would answer yes to the odd and the 2-or-3 questions, so an answer taken from the
  // released set-up would show up as a failure.
  SetBattleType(setup_, 3);
  ReleaseGameSingleton(GAME_SINGLETON_BATTLE_SETUP);
  ASSERT_EQ(GetBattleSetup(), nullptr);
  EXPECT_FALSE(IsBattleSceneType());
  EXPECT_FALSE(IsSceneRequestTypeOdd());
  EXPECT_FALSE(IsSceneRequestTypeOddB());
  // The exception among these questions: it answers true when there is no set-up.
  EXPECT_TRUE(IsNoSetupOrNotOddType());
  EXPECT_FALSE(FindSideSlot(0));
  EXPECT_FALSE(FindSideSlot(1));
  EXPECT_FALSE(IsSetupType2Or3());
  EXPECT_FALSE(IsSetupType10());
  EXPECT_FALSE(IsSetupType11());
  // The starting value is no valid result, so the check shows that a failed search still writes
  // the output, setting it to kBattleSideSlots, one past the last slot index.
  int32_t slot = -5;
  EXPECT_FALSE(FindSetupSlotByKey(&slot, 0, 0));
  EXPECT_EQ(slot, kBattleSideSlots);
}

TEST_F(BattleSetupQueriesTest, SlotByKeyTakesTheFirstSlotWithAnOfficer) {
  // Key 7 is on four slots of side 0. The search must pass slot 2 (officer -1) and slot 4 (officer
  // 2103) and stop at slot 6, although slot 9 also matches. Officer 2102 on side 1 is the highest
  // id that still counts.
  PutSlot(0, 2, -1, 7);    // the key, but no officer
  PutSlot(0, 4, 2103, 7);  // past the officers
  PutSlot(0, 6, 15, 7);
  PutSlot(0, 9, 16, 7);
  PutSlot(1, 0, 2102, 9);
  struct Case {
    const char* name;
    int32_t key;
    int32_t side;
    bool found;
    int32_t slot;
  };
  const Case cases[] = {
      {"first officer slot with the key", 7, 0, true, 6},
      {"the key on the other side only", 9, 0, false, kBattleSideSlots},
      {"the highest officer id", 9, 1, true, 0},
      {"a key no slot holds", 3, 1, false, kBattleSideSlots},
      {"no such side", 7, 2, false, kBattleSideSlots},
      {"negative side", 7, -1, false, kBattleSideSlots},
  };
  for (const Case& c : cases) {
    // Reset for every case, so that a result left by an earlier search cannot satisfy the check.
    int32_t slot = -5;
    EXPECT_EQ(FindSetupSlotByKey(&slot, c.key, c.side), c.found) << c.name;
    EXPECT_EQ(slot, c.slot) << c.name;
  }
  // The output pointer is optional: a caller can ask only whether the key is held.
  EXPECT_TRUE(FindSetupSlotByKey(nullptr, 7, 0));
}

TEST_F(BattleSetupQueriesTest, SideSlotReadsThePublishedSetUp) {
  // No slot may match by chance, so every kind is first set to a value that neither question looks
  // for.
  for (BattleSide& side : setup_->sides) {
    for (BattleSlot& slot : side.slots) slot.kind = -1;
  }
  EXPECT_FALSE(FindSideSlot(0)) << "no slot of kind 1";
  // The argument selects the slot kind: 0 looks for kind 1 and 1 looks for kind 2, and the slot
  // must also have flag 0x2. Slot 4 meets both conditions; slot 8 has the right kind for 1 but
  // only flag 0x1.
  setup_->sides[0].slots[4].kind = 1;
  setup_->sides[0].slots[4].flags = 0x2;
  setup_->sides[0].slots[8].kind = 2;
  setup_->sides[0].slots[8].flags = 0x1;
  EXPECT_TRUE(FindSideSlot(0));
  EXPECT_FALSE(FindSideSlot(1)) << "the kind-2 slot lacks bit 1";
  EXPECT_FALSE(FindSideSlot(2));
  EXPECT_FALSE(FindSideSlot(-1));
}

}  // namespace

namespace {

// With text tables whose rows read their own numbers ("S23" is system row
// 23, "S747" the first influence name, "M532" main row 512 + person 20),
// each side is named by its influence, else its officer's person, else
// row 23; an officer above 2102 names no one.
class SideNameTest : public TextTableFixture {
 protected:
  // The base fixture has to be set up first, because the lines after it load the text tables and
  // replace one of its services.
  void SetUp() override {
    TextTableFixture::SetUp();
    LoadNumberedTextTables({4, 4, 4, 4, 800, 2800, 4, 4, 4});
    // Officer 7 is person 20; officer 8 has a person out of range.
    tablesServices_->officerPerson = [](int32_t officer) { return officer == 7 ? 20 : officer == 8 ? 2270 : -1; };
  }
  void TearDown() override {
    // The set-up is released before the base fixture is taken down. The test creates the singleton
    // itself, since its first check needs there to be none.
    ReleaseGameSingleton(GAME_SINGLETON_BATTLE_SETUP);
    TextTableFixture::TearDown();
  }
};

TEST_F(SideNameTest, InfluenceThenOfficerWithAPersonThenTheNoOfficerRow) {
  EXPECT_STREQ(GetSideName(0), "") << "no set-up";
  ASSERT_TRUE(CreateGameSingleton(GAME_SINGLETON_BATTLE_SETUP));
  BattleSetup* setup = GetBattleSetup();
  ASSERT_NE(setup, nullptr);
  struct Case {
    const char* name;
    int8_t nameId;
    int16_t officer;
    const char* expected;
  };
  // Name id 0 gives row 747, and person 20 gives main row 512 + 20 = 532. A null expectation means
  // the result is compared with GetInfluenceName for that id. An officer above 2102 gives an empty
  // string, not the row 23 used for a missing officer or person.
  const Case cases[] = {
      {"influence name wins over the officer", 0, 7, "S747"},
      {"last influence name id", 57, 7, nullptr},
      {"officer with a person", -1, 7, "M532"},
      {"officer without a person", -1, 9, "S23"},
      {"person out of range", -1, 8, "S23"},
      {"no officer", -1, -1, "S23"},
      {"first officer", -1, 0, "S23"},
      {"officer above 2102", -1, 2103, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Raw writes: the setters refuse the out-of-range ids a loaded set-up
    // can still hold.
    for (BattleSide& side : setup->sides) {
      // Both sides get the same header, so each case is checked once through side 0 and once
      // through side 1.
      side.header.nameId = c.nameId;
      side.header.sideOfficer = c.officer;
    }
    for (int32_t s = 0; s < kBattleSides; ++s) {
      if (c.expected != nullptr) {
        EXPECT_STREQ(GetSideName(s), c.expected) << s;
      } else {
        EXPECT_STREQ(GetSideName(s), GetInfluenceName(c.nameId)) << s;
      }
    }
  }
  // Each side reads its own header.
  setup->sides[0].header.nameId = 1;
  setup->sides[1].header.nameId = -1;
  setup->sides[1].header.sideOfficer = 7;
  // Name id 1 is one row after the first influence name: 747 + 1 = 748.
  EXPECT_STREQ(GetSideName(0), "S748");
  EXPECT_STREQ(GetSideName(1), "M532");
  // A side outside the set-up gives an empty string, not the text of row 23.
  EXPECT_STREQ(GetSideName(-1), "");
  EXPECT_STREQ(GetSideName(2), "");
}

}  // namespace
