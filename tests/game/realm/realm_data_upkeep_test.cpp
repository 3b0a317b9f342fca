// An officer's level and the values that follow it (position repair, the
// position values asked for, stat bounds, refusals that leave the record as
// it was), the realm stored into the edit-scenario block, and the realm
// tables made and freed.

#include "game/realm/realm_data_upkeep.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>

#include "game/data/state/character_record.h"
#include "game/data/state/edit_scenario_block.h"
#include "game/data/state/battle_setup.h"
#include "game/data/state/game_singletons.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/land_record.h"
#include "game/data/state/position_value_hook.h"
#include "game/data/state/realm_calendar_block.h"
#include "game/data/state/realm_officer_slots.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/scenario_source_tables.h"
#include "game/realm/realm_accessors.h"
#include "tests/game/realm/realm_world.h"

namespace {

PositionValueInfo g_info{};
// Position and level of the latest question to the hook; -1 means that nothing was asked since
// Prepare.
int32_t g_asked[2] = {-1, -1};

bool FakePositionValues(int32_t position, int32_t level, PositionValueInfo* out) {
  g_asked[0] = position;
  g_asked[1] = level;
  *out = g_info;
  return true;
}

// Fixture for the level rule: one officer linked to one character row, with the position values
// supplied by the hook above. The starting values differ from the expected results, so a field
// that was not written can be told from one that was.
class RealmDataUpkeep : public realm_world::RealmWorld {
 protected:
  // Officer and row numbers differ, so using one as the index for the other would read the wrong
  // record.
  static constexpr int32_t kOfficer = 40;
  static constexpr int32_t kRow = 41;

  void SetUp() override {
    RealmWorld::SetUp();
    services_->positionValue = FakePositionValues;
    // A fatal failure in SetUp keeps the test body from running, so the tests can use the table
    // without checking it again.
    ASSERT_NE(GetCharacterTable(), nullptr);
    Prepare();
  }
  // The officer's starting record and row, and nothing asked yet.
  static void Prepare() {
    // Static and repeatable, because the case loop calls it before each round to undo what the
    // previous level change wrote.
    g_asked[0] = g_asked[1] = -1;
    // Character stats 1..3 (B, C, A of the level rule) are 200, 300, 100.
    CharacterRecord* row = GetCharacterRecord(GetCharacterTable(), kRow);
    if (row == nullptr) return;
    // The order is shifted between row and officer: stats[2] feeds statW1, stats[0] feeds statW2
    // and stats[1] feeds statW3. Three different values make a mix-up visible.
    row->stats[0] = 200;
    row->stats[1] = 300;
    row->stats[2] = 100;
    SetRootOfficerCharacter(kOfficer, kRow);
    OfficerRecord* record = GetRealmOfficer(kOfficer);
    record->master.wordB = 400;
    // Two values within 0 to 100 and two above it, so both plain copying and the cap show up in
    // the percentages.
    const uint8_t values[4] = {50, 101, 0, 255};
    std::memcpy(record->master.valueGroup, values, 4);
    OfficerStateBlock* b = &record->live;
    std::memset(b->percentages, 0, 4);
    b->level = 3;
    b->officerClass = 2;
    b->total = 5;
    b->statW1 = b->statW2 = b->statW3 = b->statW4 = 77;
  }
  static OfficerStateBlock* Live() { return &GetRealmOfficer(kOfficer)->live; }
};

TEST_F(RealmDataUpkeep, LevelSetsStatsFromRowAndPositionValues) {
  // -1 can serve as the marker because no case expects a negative total.
  constexpr int32_t kKept = -1;
  struct Case {
    const char* what;
    bool hasRow;
    PositionValueInfo info;
    int32_t total, w1, w2, w3;  // expected; kKept: as before
  };
  // The sums take 100, 200 and 300 from the row, so 901, 801 and 701 each reach 1001, one past the
  // cap. At the low end 100 - 150 stops at 0, but 200 - 250 and 300 - 301 stop at 1. A total is
  // stored from 0 to 999999; outside that the old 5 stays while the stats are still updated.
  const Case cases[] = {
      {"sums", true, {1234, {10, 20, 30}}, 1234, 110, 220, 330},
      {"caps at 1000", true, {999999, {901, 801, 701}}, 999999, 1000, 1000, 1000},
      {"value too large is kept", true, {1000000, {0, 0, 0}}, kKept, 100, 200, 300},
      {"negative value is kept", true, {-1, {0, 0, 0}}, kKept, 100, 200, 300},
      // Without a row the stats count as 0: stat 1 stays 0, stats 2 and 3 become 1.
      {"no row, zero increments", false, {7, {0, 0, 0}}, 7, 0, 1, 1},
      {"no row, increments", false, {7, {5, 6, 7}}, 7, 5, 6, 7},
      // Increments that would take a stat below its floor stop there.
      {"negative sums", true, {7, {-150, -250, -301}}, 7, 0, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Prepare();
    // Row -1 unlinks the officer from any character, which makes the three base stats 0.
    SetRootOfficerCharacter(kOfficer, c.hasRow ? kRow : -1);
    g_info = c.info;
    ASSERT_TRUE(ApplyOfficerLevel(kOfficer, 60));
    // The hook is asked with the officer's position and the new level, not the level 3 he had
    // before.
    EXPECT_EQ(g_asked[0], 2);
    EXPECT_EQ(g_asked[1], 60);
    const OfficerStateBlock* b = Live();
    EXPECT_EQ(b->level, 60);
    EXPECT_EQ(b->officerClass, 2);
    EXPECT_EQ(b->total, uint32_t(c.total == kKept ? 5 : c.total));
    EXPECT_EQ(b->statW1, c.w1);
    EXPECT_EQ(b->statW2, c.w2);
    EXPECT_EQ(b->statW3, c.w3);
    EXPECT_EQ(b->statW4, 400);
    // 101 and 255 both come down to 100; 50 and 0 pass unchanged.
    const uint8_t capped[4] = {50, 100, 0, 100};
    EXPECT_EQ(std::memcmp(b->percentages, capped, 4), 0);
  }
}

TEST_F(RealmDataUpkeep, PositionOutsideNineBecomesFiveAndIsAskedAsFive) {
  g_info = {10, {0, 0, 0}};
  // 10 and -1 are the nearest values outside the range, 127 and -128 the extremes of the signed
  // byte.
  const int8_t positions[] = {10, -1, 127, -128};
  for (int8_t position : positions) {
    SCOPED_TRACE(int{position});
    Live()->officerClass = position;
    ASSERT_TRUE(ApplyOfficerLevel(kOfficer, 0));
    EXPECT_EQ(Live()->officerClass, kRealmDefaultPosition);
    // The hook must see the repaired position, so the repair is worked out before the question,
    // not after the answer.
    EXPECT_EQ(g_asked[0], kRealmDefaultPosition);
  }
  // Position 9 and the highest level are both still valid, so neither is changed or refused.
  Live()->officerClass = 9;
  ASSERT_TRUE(ApplyOfficerLevel(kOfficer, kRealmLevelMax));
  EXPECT_EQ(Live()->officerClass, 9);
  EXPECT_EQ(Live()->level, kRealmLevelMax);
}

TEST_F(RealmDataUpkeep, BattleStatIsTheMasterWordCapped) {
  g_info = {10, {0, 0, 0}};
  // The word is unsigned: 65535 has to count as large and become 1000, not be taken for a negative
  // number.
  const uint16_t words[][2] = {{0, 0}, {999, 999}, {1000, 1000}, {1001, 1000}, {65535, 1000}};
  for (const auto& w : words) {
    GetRealmOfficer(kOfficer)->master.wordB = w[0];
    ASSERT_TRUE(ApplyOfficerLevel(kOfficer, 1));
    EXPECT_EQ(Live()->statW4, w[1]) << w[0];
  }
}

TEST_F(RealmDataUpkeep, RefusalsLeaveTheOfficerAsItWas) {
  g_info = {1234, {10, 20, 30}};
  struct Case {
    const char* what;
    int32_t officer, level;
  };
  // 99 and -1 are the first levels outside 0 to 98, and 2103 and -1 the first ids outside the
  // officers.
  const Case cases[] = {
      {"level above 98", kOfficer, 99},
      {"negative level", kOfficer, -1},
      {"officer 2103", 2103, 10},
      {"officer -1", -1, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(ApplyOfficerLevel(c.officer, c.level));
  }
  // Both arguments are checked before the hook is called, so a bad request has no side effect
  // there either.
  EXPECT_EQ(g_asked[0], -1);  // nothing was asked

  // An invalid position makes a half-finished update visible: repairing it before the hook has
  // agreed would leave the default here instead of 12.
  Live()->officerClass = 12;
  services_->positionValue = [](int32_t, int32_t, PositionValueInfo*) { return false; };
  EXPECT_FALSE(ApplyOfficerLevel(kOfficer, 10));
  // No hook at all counts as a refusal, just like a hook that returns false.
  services_->positionValue = nullptr;
  EXPECT_FALSE(ApplyOfficerLevel(kOfficer, 10));
  const OfficerStateBlock* b = Live();
  EXPECT_EQ(b->level, 3);
  EXPECT_EQ(b->officerClass, 12);  // not repaired either
  EXPECT_EQ(b->total, 5u);
  EXPECT_EQ(b->statW1, 77);
  EXPECT_EQ(b->statW4, 77);
  // The master value is 101, so a copy would have left 100 here.
  EXPECT_EQ(b->percentages[1], 0);
}

}  // namespace

// ------------------------------------------------- the realm into the scenario

namespace {

// Fixture for storing the running realm into the edit-scenario block. Both ends are checked in
// SetUp because the tests write through them directly.
class RealmIntoScenario : public realm_world::RealmWorld {
 protected:
  void SetUp() override {
    RealmWorld::SetUp();
    ASSERT_NE(Scenario(), nullptr);
    ASSERT_NE(GetRealmOfficerSlotTable(), nullptr);
  }
  static EditScenarioBlock* Scenario() { return GetEditScenarioBlock(); }
  static RealmOfficerSlot* Slot(int32_t i) { return GetRealmOfficerSlot(GetRealmOfficerSlotTable(), i); }
};

TEST_F(RealmIntoScenario, BaseYearBelow9999GoesIntoTheLeadWordsLowHalf) {
  struct Case {
    uint16_t year;
    uint32_t leadAfter;
  };
  // Only the low 16 bits change: 184 is 0x00B8 and 9998 is 0x270E, with 0xABCD kept above them.
  // From 9999 on the whole word stays, including the old 0x1234.
  const Case cases[] = {
      {0, 0xABCD0000u}, {184, 0xABCD00B8u}, {9998, 0xABCD270Eu},
      {9999, 0xABCD1234u}, {65535, 0xABCD1234u},  // kept
  };
  for (const Case& c : cases) {
    // Set again for each case, otherwise a kept word would show the year stored in the round
    // before.
    Scenario()->head.leadWord = 0xABCD1234u;
    Calendar()->baseYear = c.year;
    ASSERT_TRUE(StoreRealmInScenario());
    EXPECT_EQ(Scenario()->head.leadWord, c.leadAfter) << c.year;
  }
}

TEST_F(RealmIntoScenario, OfficerSlotsOutsideTheirRangeKeepTheScenariosWord) {
  struct Case {
    int16_t realm, after;
  };
  // -1 is a valid entry and is stored, along with ids up to 2102. The other values leave the 77
  // already in the scenario.
  const Case cases[] = {{5, 5}, {-1, -1}, {2102, 2102}, {2103, 77}, {-2, 77}, {32767, 77}};
  // Each case has a slot of its own, so a single store covers them all and also shows that a bad
  // slot does not stop those after it.
  for (int32_t i = 0; i < static_cast<int32_t>(std::size(cases)); ++i) {
    SetScenarioSlotOfficer(&Scenario()->head.officerSlots, i, 77);
    Slot(i)->officer = cases[i].realm;  // raw: the slot setter would refuse the bad ones
  }
  ASSERT_TRUE(StoreRealmInScenario());
  for (int32_t i = 0; i < static_cast<int32_t>(std::size(cases)); ++i) {
    EXPECT_EQ(Scenario()->head.officerSlots.officers[i], cases[i].after) << cases[i].realm;
  }
}

TEST_F(RealmIntoScenario, InfluencesLandsAndBothOfficerAreasAreStored) {
  realm_world::InfluenceAt(4)->leader = 12;
  GetLandRecord(9)->rulingOfficer = 13;
  // The ids lie at or near the ends of two blocks. Officers up to 849 keep their index in the
  // first area; from 851 to 1699 the index in the second is the id less 850, so 851 goes to 1 and
  // 1699 to 849.
  realm_world::OfficerAt(3)->live.level = 44;
  realm_world::OfficerAt(849)->live.level = 45;
  realm_world::OfficerAt(851)->live.level = 46;
  realm_world::OfficerAt(1699)->live.level = 47;
  ASSERT_TRUE(StoreRealmInScenario());
  EXPECT_EQ(GetScenarioLeader(&Scenario()->head.influences, 4), 12);
  EXPECT_EQ(GetScenarioLandRuler(&Scenario()->head.lands, 9), 13);
  EXPECT_EQ(Scenario()->areas.first[3].level, 44);
  EXPECT_EQ(Scenario()->areas.first[849].level, 45);
  EXPECT_EQ(Scenario()->areas.second[1].level, 46);
  EXPECT_EQ(Scenario()->areas.second[849].level, 47);
}

// Storing is a copy: the running realm's purses and influence state parts
// carry on after the save and must come out of it untouched.
TEST_F(RealmIntoScenario, TheRunningInfluencesAreLeftAsTheyWere) {
  InfluenceRecord* record = realm_world::InfluenceAt(4);
  record->leader = 12;
  GetInfluenceResources(record)->counter0 = 5000;
  SetInfluenceCount(GetInfluenceState(record), 0, 7);
  SetInfluenceOfficer(GetInfluenceState(record), 0, 30);
  InfluenceTable before{};
  // The whole table is compared byte for byte, so a change in any influence is noticed, not only
  // in number 4.
  std::memcpy(&before, GetInfluenceTable(), sizeof before);
  ASSERT_TRUE(StoreRealmInScenario());
  EXPECT_EQ(std::memcmp(&before, GetInfluenceTable(), sizeof before), 0);
  // Shows that the store really ran; an unchanged table alone would also fit a store that did
  // nothing.
  EXPECT_EQ(GetScenarioLeader(&Scenario()->head.influences, 4), 12);
}

TEST_F(RealmIntoScenario, NothingIsWrittenWhenARealmTableIsMissing) {
  // Year 200 would turn this word into 0x00C8, so the old value proves that the tables are checked
  // before the first write.
  Scenario()->head.leadWord = 0x1234u;
  Calendar()->baseYear = 200;
  realm_world::OfficerAt(3)->live.level = 44;
  Scenario()->areas.first[3].level = 9;
  // Only the officer table is taken away. The calendar and the scenario block are still there, so
  // a store that went step by step could have begun writing.
  ReleaseOfficerTable();
  EXPECT_FALSE(StoreRealmInScenario());
  EXPECT_EQ(Scenario()->head.leadWord, 0x1234u);
  EXPECT_EQ(Scenario()->areas.first[3].level, 9);
}

}  // namespace

// ------------------------------------------------ the realm tables' life

namespace {

using RealmTablesLife = realm_world::RealmWorld;

TEST_F(RealmTablesLife, ReleaseFreesTheSixRealmBlocksOnly) {
  ReleaseRealmBlocks();
  const int32_t freed[] = {GAME_SINGLETON_EDIT_SCENARIO, GAME_SINGLETON_REALM_CALENDAR,
                           GAME_SINGLETON_INFLUENCE_TABLE, GAME_SINGLETON_REALM_OFFICER_SLOTS,
                           GAME_SINGLETON_LAND_TABLE, GAME_SINGLETON_INFLUENCE_NAMES};
  // Looked up by id, since that covers all six blocks in one way, including those without a getter
  // call below.
  for (int32_t id : freed) EXPECT_EQ(GetGameSingleton(id), nullptr) << id;
  EXPECT_EQ(GetInfluenceTable(), nullptr);
  EXPECT_EQ(GetLandTable(), nullptr);
  // The work tables and the record tables stay.
  EXPECT_NE(GetRealmPlayerRecord(), nullptr);
  EXPECT_NE(GetBattleSetup(), nullptr);
  EXPECT_NE(GetOfficerTable(), nullptr);
  ReleaseRealmBlocks();  // nothing left to free: no harm
  // With its blocks gone the store reports failure and does not try to use them.
  EXPECT_FALSE(StoreRealmInScenario());
}

TEST_F(RealmTablesLife, AllocateMakesMissingWorkTablesAndKeepsTheOthers) {
  // A mark in the player record: a table made anew or cleared by the allocation would lose it.
  Player()->valueSpare[0] = 0x5A;
  // Two work tables are freed and the rest left in place, so one call has to deal with both
  // situations.
  ReleaseGameSingleton(GAME_SINGLETON_BATTLE_SETUP);
  ReleaseGameSingleton(GAME_SINGLETON_EVENT_RUN_TABLE);
  ASSERT_EQ(GetBattleSetup(), nullptr);
  ASSERT_TRUE(AllocateRealmWorkTables());
  EXPECT_NE(GetBattleSetup(), nullptr);
  EXPECT_NE(GetGameSingleton(GAME_SINGLETON_EVENT_RUN_TABLE), nullptr);
  EXPECT_EQ(Player()->valueSpare[0], 0x5A);  // an existing table is not made again
  // The realm blocks are not among them.
  ReleaseRealmBlocks();
  // Succeeds although the realm blocks are gone, so a true result says nothing about whether the
  // calendar or the influence table exists.
  ASSERT_TRUE(AllocateRealmWorkTables());
  EXPECT_EQ(GetRealmCalendarBlock(), nullptr);
}

}  // namespace
