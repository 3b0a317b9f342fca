// The realm prepared for a scenario (calendar, influences' fronts and
// relations, the lands' order, the edit officers' bands, the officers'
// positions and drawn lands) and the player's start on top of it (player
// record, choice bytes, owned weapons).

#include "game/realm/new_realm_start.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <utility>
#include <vector>

#include "engine/core/shared_random.h"
#include "game/data/state/character_record.h"
#include "game/data/state/edit_data_block.h"
#include "game/data/state/edit_officer_record.h"
#include "game/data/state/edit_officer_table.h"
#include "game/data/state/equip_item_record.h"
#include "game/data/state/game_progress_data.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/land_record.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/officer_stat_scaling.h"
#include "game/data/state/officer_start_values.h"
#include "game/data/state/position_value_hook.h"
#include "game/data/state/realm_calendar_block.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/stratagem_record.h"
#include "game/data/state/strategy_event_record.h"
#include "game/data/state/work_value_record.h"
#include "game/data/tables/serial_stream.h"
#include "game/data/tables/tables_services.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_services.h"
#include "tests/game/realm/edit_army_fixture.h"
#include "tests/game/realm/realm_world.h"
#include "tests/support/scoped_services.h"

namespace {
namespace new_realm_start {

class NewRealmStartTest : public realm_world::RealmWorld {
 protected:
  static OfficerStateBlock& Live(int32_t officer) { return GetRealmOfficer(officer)->live; }
  static InfluenceRecord* Influence(int32_t n) { return GetInfluenceRecord(GetInfluenceTable(), n); }
  // Start-funds row `sizeClass`: the influence's amounts and the officers'
  // amounts, each in the row's own order (amount 0, amount 2, amount 1),
  // and the rank value.
  static WorkValueRecord* StartFunds(int32_t sizeClass) {
    WorkValueRecord* row = GetWorkValueRecord(GetWorkValueTable(), sizeClass);
    EXPECT_NE(row, nullptr);
    return row;
  }
};

TEST_F(NewRealmStartTest, AScenarioRealmIsPreparedForItsFirstMonth) {
  RealmCalendarBlock* calendar = Calendar();
  calendar->monthCount = 30;
  calendar->happenedSet[3] = 0xFF;
  calendar->progressWords[10] = 7;
  calendar->word3868 = 9;
  Influence(2)->leader = 5;
  Influence(2)->relations[4].relation = 40;
  SetInfluenceStateOfficer(&Influence(2)->state, 7);
  SetInfluenceLandByte(&Influence(2)->state, 1, 6);
  GetLandRecord(5)->adjustment = -20;
  // The band value (score) goes; the affinity byte beside the bands stays.
  Live(850).score = 9;
  Live(849).score = 9;
  Live(850).band = 9;
  // Officer 20 is in play with a position out of range and a land; 21 and
  // 22 are in play without a land; 23 is out of play without one.
  for (int32_t officer : {20, 21, 22}) Serve(officer, -1);
  Serve(23, -1, 0);
  Live(20).officerClass = 12;
  SetOfficerLand(20, 4);
  realm_world::MakeRealmArmy(3, {1});
  // Edit data: slots 7 (marked with flag bit 2) and 8 in use, slot 9 not.
  EditDataBlock* data = GetEditDataBlock();
  ASSERT_NE(data, nullptr);
  data->officers[7].data.flags = 0x5;
  data->officers[8].data.flags = 0x1;
  data->officers[9].data.flags = 0x4;
  for (int32_t officer : {857, 858, 859}) Live(officer).link = 3;

  ScopedServices<&GetRealmServices, &InstallRealmServices> realm;
  static int32_t builds;
  static int32_t storedFlagsSeen;
  builds = 0;
  // The work table is built once the edit data's officers are stored.
  realm->buildRealmEditWorkTable = [] {
    ++builds;
    storedFlagsSeen = GetEditOfficerEntry(GetEditOfficerTable(), 7)->flags;
    return true;
  };
  SetRandomSeed(31);
  PrepareScenarioRealm(3, 4, 1, EDIT_OFFICERS_MARKED);
  EXPECT_EQ(builds, 1);
  EXPECT_EQ(storedFlagsSeen, 0x5);
  EXPECT_EQ(calendar->word3868, 3);
  EXPECT_EQ(calendar->setting, 4);
  EXPECT_EQ(calendar->monthCount, 0);
  EXPECT_EQ(calendar->flagWord & 1u, 1u);
  EXPECT_EQ(calendar->happenedSet[3], 0u);
  EXPECT_EQ(calendar->progressWords[10], 0);
  EXPECT_EQ(Influence(2)->leader, 5) << "the influence itself stays";
  EXPECT_EQ(Influence(2)->relations[4].relation, 0);
  EXPECT_EQ(GetInfluenceStateOfficer(&Influence(2)->state), -1);
  EXPECT_EQ(GetInfluenceLandByte(&Influence(2)->state, 1), -1);
  EXPECT_EQ(GetLandAdjustment(GetLandRecord(5)), 0);
  EXPECT_EQ(Live(850).score, 0);
  EXPECT_EQ(Live(849).score, 9);
  EXPECT_EQ(Live(850).band, 9);
  EXPECT_EQ(GetOfficerPosition(20), 9);
  EXPECT_EQ(GetOfficerLand(20), 4);
  // One draw for each officer in play without a land, in index order (the
  // edit army's officer 851 among them).
  uint32_t seed = 31;
  for (int32_t officer : {21, 22, 851}) {
    seed = seed * 1103515245u + 12345u;
    EXPECT_EQ(GetOfficerLand(officer), static_cast<int32_t>((seed >> 16) % 24)) << officer;
  }
  EXPECT_EQ(GetRandomSeed(), seed);
  EXPECT_EQ(GetOfficerLand(23), -1) << "out of play";
  EXPECT_EQ(GetRealmArmy(GetEditOfficerTable(), 3)->flags, 0) << "the edit officers' table is reset";
  EXPECT_EQ(GetEditOfficerEntry(GetEditOfficerTable(), 7)->flags, 0x5) << "and takes the edit data's officers";
  EXPECT_EQ(Live(857).state, 1) << "a marked edit officer enters";
  EXPECT_EQ(Live(857).link, -1);
  EXPECT_EQ(Live(858).state, 0) << "only the marked ones";
  EXPECT_EQ(Live(858).link, 3);
  EXPECT_EQ(Live(859).state, 0) << "a slot not in use";
  // With every used edit officer let in, 858 enters too.
  PrepareScenarioRealm(3, 4, 1, EDIT_OFFICERS_ALL);
  EXPECT_EQ(Live(858).state, 1);
  EXPECT_EQ(Live(859).state, 0);

  // An edit scenario keeps its edit officers; ids and classes out of range
  // leave the calendar's.
  realm_world::MakeRealmArmy(3, {1});
  PrepareScenarioRealm(30, 6, 0);
  EXPECT_EQ(GetRealmArmy(GetEditOfficerTable(), 3)->flags, 1);
  EXPECT_EQ(calendar->word3868, 30);
  EXPECT_EQ(calendar->setting, 4);
  EXPECT_EQ(calendar->flagWord & 1u, 0u);
  PrepareScenarioRealm(128, 2, 0);
  EXPECT_EQ(calendar->word3868, 30);
}

TEST_F(NewRealmStartTest, ThePlayersStartTakesHisChoicesAndWeapons) {
  // Officer 30 serves influence 4 ruled by 31 and follows officer 32.
  Serve(30, 4);
  Serve(31, 4);
  Serve(32, 4);
  Influence(4)->leader = 31;
  Live(30).link = 32;
  const int8_t own[3] = {10, 11, 12};
  const int8_t ruler[3] = {20, 21, 22};
  const int8_t leader[3] = {40, 41, 42};
  for (int32_t n = 0; n < 3; ++n) {
    Live(30).weaponSlots[n] = own[n];
    Live(31).weaponSlots[n] = ruler[n];
    Live(32).weaponSlots[n] = leader[n];
  }
  Live(30).weapons[0] = 33;
  Live(30).weapons[1] = 4943;
  Player()->ownedWeapons[5] = 0xFFFFFFFFu;
  Player()->officerPair[0] = 9;
  Player()->secondOfficer = 9;

  EXPECT_FALSE(SetupPlayerStart(2103, 0, 0));
  EXPECT_EQ(Player()->officerPair[0], 9) << "nothing changed";
  ASSERT_TRUE(StartNewRealm(30, 1, 2));
  EXPECT_EQ(GetPlayerOfficerIndex(), 30);
  EXPECT_EQ(Player()->officerPair[0], -1);
  EXPECT_EQ(Player()->officerPair[1], -1);
  EXPECT_EQ(std::count(realm_world::PostedEvents().begin(), realm_world::PostedEvents().end(), kAchievementOfficerPair), 2)
      << "each partner slot emptied counts";
  EXPECT_EQ(Player()->secondOfficer, -1);
  const uint8_t* choices = Calendar()->weaponSlots;
  EXPECT_EQ(choices[0], 10) << "his own";
  EXPECT_EQ(choices[1], 41) << "his leader's";
  EXPECT_EQ(choices[2], 22) << "his ruler's";
  EXPECT_EQ(Player()->ownedWeapons[5], 0u);
  EXPECT_EQ(Player()->ownedWeapons[1], 1u << 1) << "weapon 33";
  EXPECT_EQ(Player()->ownedWeapons[154], 1u << 15) << "weapon 4943";

  // Without an influence all three are his own; a byte beyond 80 is kept.
  SetOfficerInfluence(30, -1);
  Live(30).weaponSlots[1] = 90;
  ASSERT_TRUE(SetupPlayerStart(30, 0, 0));
  EXPECT_EQ(choices[0], 10);
  EXPECT_EQ(choices[1], 41);
  EXPECT_EQ(choices[2], 12);
}

TEST_F(NewRealmStartTest, StartBonusesCostTheirPointsAndGrantTheirGoods) {
  // Officer 30 without influence (position 9): the purse is his own.
  Serve(30, -1);
  Live(30).officerClass = 9;
  Live(30).level = 60;
  Live(30).counters = {100, 200, 300};
  GameProgressCopy& progress = GetGameProgressData()->copies[0];
  progress.weaponFlags[7] = 0x10;
  progress.equipItemSet[2] = 0x3;

  // Without an influence his purse starts from the officer amounts of
  // size class 1.
  WorkValueRecord* funds = StartFunds(1);
  funds->valueD = 100;
  funds->valueE = 300;
  funds->valueF = 200;

  progress.count999999 = 700;
  ASSERT_TRUE(SetupPlayerStart(30, 0, 0));
  EXPECT_EQ(progress.count999999, 700u) << "no bonus, no points";
  EXPECT_EQ(Live(30).counters.counter0, 100);
  EXPECT_EQ(Live(30).level, 60);
  EXPECT_EQ(Player()->ownedWeapons[7], 0u);
  EXPECT_EQ(Calendar()->flagWord & 2u, 0u);

  StartBonuses bonuses;
  bonuses.purseLevel = 2;
  ASSERT_TRUE(SetupPlayerStart(30, 0, 0, bonuses));
  EXPECT_EQ(progress.count999999, 0u) << "1,000 points from 700 leave none";
  EXPECT_EQ(Live(30).counters.counter0, 30100);
  EXPECT_EQ(Live(30).counters.counter1, 30200);
  EXPECT_EQ(Live(30).counters.counter2, 30300);

  progress.count999999 = 20000;
  bonuses = StartBonuses{true, true, true, 0, 3};
  ASSERT_TRUE(SetupPlayerStart(30, 0, 0, bonuses));
  EXPECT_EQ(progress.count999999, 20000u - 4000 - 2000 - 4000 - 1500);
  EXPECT_EQ(Player()->ownedWeapons[7], 0x10u);
  EXPECT_EQ(Player()->ownedEquipItems[2], 0x3u);
  EXPECT_EQ(Calendar()->flagWord & 2u, 2u);
  EXPECT_EQ(Live(30).level, 98) << "60 + 50 stops at 98";
  EXPECT_EQ(Live(30).counters.counter0, 100) << "no purse bonus this time: his start amount again";
}

TEST_F(NewRealmStartTest, EachInfluenceStartsWithTheFundsOfItsSizeClass) {
  WorkValueRecord* funds = StartFunds(2);
  funds->valueA = 5000;  // amount 0
  funds->valueB = 7000;  // amount 2
  funds->valueC = 6000;  // amount 1
  // An amount beyond the purse's range leaves the purse's own.
  WorkValueRecord* wide = StartFunds(3);
  wide->valueA = 1000000;
  wide->valueB = -1000000;
  wide->valueC = -999999;
  struct Case {
    int16_t sizeClass;
    CounterBlock expected;
  } const cases[] = {
      {2, {5000, 6000, 7000}},
      {3, {1, -999999, 3}},
      {4, {1, 2, 3}},   // no such class: untouched
      {-1, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sizeClass);
    InfluenceRecord* record = Influence(6);
    record->scenarioValue = c.sizeClass;
    record->resources = {1, 2, 3};
    PrepareScenarioRealm(3, 0, 0);
    EXPECT_EQ(record->resources.counter0, c.expected.counter0);
    EXPECT_EQ(record->resources.counter1, c.expected.counter1);
    EXPECT_EQ(record->resources.counter2, c.expected.counter2);
  }
  ApplyInfluenceStartFunds(nullptr);
}

TEST_F(NewRealmStartTest, AnInfluenceWithoutColourOrStyleTakesItsRulers) {
  // The rulers' colour (master byte E) and style (master byte F) bytes.
  OfficerRecord* painted = GetRealmOfficer(5);
  painted->master.byteE = 7;
  painted->master.byteF = 3;
  OfficerRecord* plain = GetRealmOfficer(6);
  plain->master.byteE = -1;
  plain->master.byteF = -5;
  struct Case {
    int16_t ruler;
    int16_t colourIndex, style;        // as the scenario left them
    int16_t wantColourIndex, wantStyle;
  } const cases[] = {
      {5, 30, 20, 7, 3},    // both undefined: the ruler's
      {5, -1, -2, 7, 3},
      {5, 23, -1, 23, -1},  // defined (a style of -1 too): kept
      {5, 0, 12, 0, 12},
      {6, 24, 13, -1, -1},  // the ruler's bytes are none
      {-1, 30, 20, 30, 20}, // no ruler: nothing to take
      {2103, 30, 20, 30, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ruler << " " << c.colourIndex << " " << c.style);
    InfluenceRecord* record = Influence(9);
    record->leader = c.ruler;
    record->homeLand = c.colourIndex;
    record->colour = c.style;
    PrepareScenarioRealm(3, 0, 0);
    EXPECT_EQ(record->homeLand, c.wantColourIndex);
    EXPECT_EQ(record->colour, c.wantStyle);
  }
}

// The campaign setting of the free-realm test: even officers match.
bool EvenOfficers(int32_t officer) { return officer % 2 == 0; }

TEST_F(NewRealmStartTest, TheFreeRealmTakesPartByTheCampaignSetting) {
  for (int32_t officer : {81, 82, 83, 99, 100, 101, 837, 839, 850, 851, 1699, 1701}) Serve(officer, -1);
  Live(850).link = 7;
  Live(851).link = 7;
  Live(852).state = 0;  // out of play: the setting lets it in

  PrepareScenarioRealm(kFreeRealmScenario, 0, 0, EDIT_OFFICERS_NONE, &EvenOfficers);
  struct Case {
    int32_t officer;
    int8_t state;
  } const cases[] = {
      {82, 1}, {81, -1},            // story officers 0..82
      {83, 1}, {99, 1},             // 83..99: not the setting's
      {100, 1}, {101, -1}, {837, -1},
      {839, 1},                     // beyond 837
      {850, 1}, {851, -1}, {852, 1}, {1699, -1},  // edit officers: in or out by it
      {1701, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(Live(c.officer).state, c.state) << c.officer;
  EXPECT_EQ(Live(850).link, -1);
  EXPECT_EQ(Live(851).link, -1);

  // Another scenario, or no setting, leaves them.
  Serve(101, -1);
  PrepareScenarioRealm(3, 0, 0, EDIT_OFFICERS_NONE, &EvenOfficers);
  PrepareScenarioRealm(kFreeRealmScenario, 0, 0);
  EXPECT_EQ(Live(101).state, 1);
}

TEST_F(NewRealmStartTest, OfficersTakeTheRankAndPurseOfTheirInfluencesSizeClass) {
  realm_world::SetVirtueBands();
  Influence(4)->leader = 40;
  Influence(4)->scenarioValue = 0;
  Serve(40, 4);
  Serve(41, 4);
  Serve(42, -1);
  WorkValueRecord* small = StartFunds(0);
  small->byte = 12;
  small->valueD = 400;
  small->valueE = 600;
  small->valueF = 500;
  WorkValueRecord* unaligned = StartFunds(1);
  unaligned->byte = 99;  // beyond 98: no rank from it
  unaligned->valueD = 1000000;  // beyond the range: the purse's own stays
  unaligned->valueE = 20;
  unaligned->valueF = 10;
  Live(40).level = 0;
  Live(41).level = 33;
  Live(42).level = 0;
  for (int32_t officer : {40, 41, 42}) Live(officer).counters = {7, 8, 9};
  Live(40).score = 150;
  Live(41).score = -20;
  Live(42).score = 350;

  PrepareRealmOfficers(-1, 0, false);
  EXPECT_EQ(Live(40).level, 12) << "a rank of 0 takes the row's";
  EXPECT_EQ(Live(41).level, 33) << "a rank of its own stays";
  EXPECT_EQ(Live(42).level, 0) << "the row's 99 is beyond 98";
  for (int32_t officer : {40, 41}) {
    EXPECT_EQ(Live(officer).counters.counter0, 400) << officer;
    EXPECT_EQ(Live(officer).counters.counter1, 500) << officer;
    EXPECT_EQ(Live(officer).counters.counter2, 600) << officer;
  }
  EXPECT_EQ(Live(42).counters.counter0, 7) << "class 1 without an influence; its amount is out of range";
  EXPECT_EQ(Live(42).counters.counter1, 10);
  EXPECT_EQ(Live(42).counters.counter2, 20);
  EXPECT_EQ(Live(40).byte25, 2) << "the stored band of its band value";
  EXPECT_EQ(Live(41).byte25, 0);
  EXPECT_EQ(Live(42).byte25, 4);
}

// Position p at rank r is worth 1,000 p + r, and adds p, r - 20 and 5 to
// the three stats.
bool PositionTimesThousandPlusRank(int32_t position, int32_t level, PositionValueInfo* out) {
  *out = PositionValueInfo{1000 * position + level, {position, level - 20, 5}};
  return true;
}

TEST_F(NewRealmStartTest, OfficersTakeTheValuesOfTheirPositionForTheirRank) {
  services_->positionValue = PositionTimesThousandPlusRank;
  // Officer 40 (no character: base stats 0) of position 4 at rank 30;
  // officer 41 at rank 10, whose second stat would be 0 and so is kept.
  Serve(40, -1);
  Serve(41, -1);
  Live(40).officerClass = 4;
  Live(40).level = 30;
  Live(41).officerClass = 6;
  Live(41).level = 10;
  OfficerRecord* record = GetRealmOfficer(40);
  record->master.wordB = 250;
  const uint8_t group[4] = {50, 120, 0, 100};
  for (int32_t i = 0; i < 4; ++i) record->master.valueGroup[i] = group[i];
  GetRealmOfficer(41)->master.wordB = 1001;  // beyond 1,000: the need value stays
  Live(41).statW2 = 77;
  Live(41).statW4 = 66;

  PrepareRealmOfficers(-1, 0, false);
  EXPECT_EQ(Live(40).total, 4030u);
  EXPECT_EQ(Live(40).statW1, 4);
  EXPECT_EQ(Live(40).statW2, 10);
  EXPECT_EQ(Live(40).statW3, 5);
  EXPECT_EQ(Live(40).statW4, 250) << "the need value from master word B";
  const uint8_t capped[4] = {50, 100, 0, 100};
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(Live(40).percentages[i], capped[i]) << i;
  EXPECT_EQ(Live(41).total, 6010u);
  EXPECT_EQ(Live(41).statW2, 77) << "a stat out of its range keeps its own";
  EXPECT_EQ(Live(41).statW4, 66);

  // The player's rank bonus comes first: his values are those of the
  // raised rank.
  GameProgressData* progress = GetGameProgressData();
  ASSERT_NE(progress, nullptr);
  progress->copies[0].count999999 = 5000;
  Live(40).level = 30;
  PrepareRealmOfficers(40, 0, true, 2);
  EXPECT_EQ(Live(40).level, 60);
  EXPECT_EQ(Live(40).total, 4060u);
  EXPECT_EQ(progress->copies[0].count999999, 4000u);
  EXPECT_EQ(Live(41).level, 10) << "only the player takes the bonus";
}

// Weapon 40 type + 4 grade + variant; type 50 has none.
int32_t NumberedWeapons(int32_t type, int32_t grade, int32_t variant) {
  return type == 50 ? -1 : 40 * type + 4 * grade + variant;
}

TEST_F(NewRealmStartTest, OfficersTakeTheWeaponsOfTheirCharacterAndRank) {
  services_->weaponIdLookup = NumberedWeapons;
  const auto carries = [](int32_t officer, int16_t weaponType) {
    SetRootOfficerCharacter(officer, officer);
    GetCharacterRecord(GetCharacterTable(), officer)->weaponType = weaponType;
  };
  SetRootOfficerCharacter(40, -1);  // no character: the stand-by type 83
  carries(41, 12);
  carries(42, 50);
  carries(43, 12);                  // the player: grade 0
  carries(44, 83);
  for (int32_t officer = 40; officer <= 44; ++officer) Live(officer).level = 60;

  PrepareRealmOfficers(43, 0, false);
  const int32_t step = GetOfficerRankStep(40);
  ASSERT_GT(step, 0) << "a rank of 60 earns a grade, so the player's grade 0 stands apart";
  const int32_t standBy = 40 * 83 + 1;
  const int32_t spare = 40 * 30 + 1;
  struct Case {
    int32_t officer, first, second;
  } const cases[] = {
      {40, 40 * 83 + 4 * step, spare},
      {41, 40 * 12 + 4 * step, standBy},
      {42, standBy, standBy},  // its type has no weapon
      {43, 40 * 12, standBy},
      {44, 40 * 83 + 4 * step, spare},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Live(c.officer).weapons[0], c.first) << c.officer;
    EXPECT_EQ(Live(c.officer).weapons[1], c.second) << c.officer;
  }

  // A lookup that knows no weapon leaves the slots.
  services_->weaponIdLookup = [](int32_t, int32_t, int32_t) { return -1; };
  PrepareRealmOfficers(-1, 0, false);
  EXPECT_EQ(Live(41).weapons[0], 40 * 12 + 4 * step);
  EXPECT_EQ(Live(41).weapons[1], standBy);
}

TEST_F(NewRealmStartTest, ThePlayersStartSetsTheStartBitsAndClearsTakenWaysOfLife) {
  Serve(30, -1);
  RealmPlayerRecord* record = Player();
  record->bits81[1] = 0x5;
  record->valueBits[0] = 0x81;
  record->valueBits[3] = 0xF;
  ASSERT_TRUE(SetupPlayerStart(30, 0, 0));
  EXPECT_EQ(record->bits81[0], 0xFFFFFFFFu);
  EXPECT_EQ(record->bits81[1], 0xFFFFFFFFu);
  EXPECT_EQ(record->bits81[2], 0x1FFFFu) << "bits 64..80, nothing beyond bit 80";
  for (const uint32_t word : record->valueBits) EXPECT_EQ(word, 0u);
}

// Officers 30 and 31 are the created persons 1500 and 1501; the second's
// name has 13 characters, one too many for the record.
const char* CreatedPersonName(int32_t person) {
  if (person == 1500) return "Hero";
  return person == 1501 ? "Thirteenchars" : nullptr;
}

TEST_F(NewRealmStartTest, ThePlayersStartIsTheFirstRecordOfHisHistory) {
  ScopedServices<&GetTablesServices, &InstallTablesServices> tables;
  tables->officerPerson = [](int32_t officer) { return officer == 30 || officer == 31 ? 1470 + officer : -1; };
  tables->editOfficerName = CreatedPersonName;
  Serve(30, -1);
  Serve(31, -1);
  PlayerBlock& history = Player()->player;
  Calendar()->baseYear = 184;
  ASSERT_TRUE(SetupPlayerStart(30, 0, 0));
  EXPECT_EQ(history.officerD, 30);
  EXPECT_STREQ(history.nameD, "Hero");
  EXPECT_EQ(history.valueD, 184);
  EXPECT_EQ(history.valueE, -1) << "the word after it stays";

  // A year of 1000 or more does not fit the record and leaves its year; a
  // name of 13 characters leaves its name.
  Calendar()->baseYear = 1000;
  ASSERT_TRUE(SetupPlayerStart(31, 0, 0));
  EXPECT_EQ(history.officerD, 31);
  EXPECT_STREQ(history.nameD, "Hero");
  EXPECT_EQ(history.valueD, 184);
}

TEST_F(NewRealmStartTest, GroupExclusionsTakeOnlyTheirOfficersInPlay) {
  struct Case {
    void (*exclude)();
    int32_t inside;
    int32_t outside;
  } const cases[] = {
      {&ExcludeEditOfficersInPlay, 2049, 849},
      {&ExcludeOfficers0To99InPlay, 99, 100},
      {&ExcludePlayableOfficersInPlay, 837, 838},
  };
  for (const Case& c : cases) {
    Serve(c.inside, -1);
    Serve(c.outside, -1);
    Serve(c.inside - 1, -1, 0);  // out of play: kept
    c.exclude();
    EXPECT_EQ(Live(c.inside).state, -1) << c.inside;
    EXPECT_EQ(Live(c.outside).state, 1) << c.outside;
    EXPECT_EQ(Live(c.inside - 1).state, 0) << c.inside - 1;
  }
}

// Stratagems by kind (byte 1 of the four): rows 3 (kind 1), 5 and 9
// (kind 2); only rows 10..12 are loaded, the rows an edit officer draws
// from.
void PrepareStartStratagems() {
  StratagemTable* table = GetStratagemTable();
  ASSERT_NE(table, nullptr);
  for (StratagemRecord& row : table->records) {
    row.bytes[1] = 0;
    row.index = -1;
  }
  table->records[3].bytes[1] = 1;
  table->records[5].bytes[1] = 2;
  table->records[9].bytes[1] = 2;
  for (int32_t n = 10; n <= 12; ++n) table->records[n].index = n;
}

std::vector<int32_t> KnownStratagems(const OfficerStateBlock& live) {
  std::vector<int32_t> known;
  for (int32_t n = 0; n < kStratagemRecordCount; ++n) {
    if (TestOfficerFlag128(&live, n)) known.push_back(n);
  }
  return known;
}

std::vector<int32_t> ShownStratagems(const OfficerStateBlock& live) {
  return std::vector<int32_t>(live.byteGroup, live.byteGroup + 6);
}

TEST_F(NewRealmStartTest, OfficersStartWithTheStratagemsOfTheirKind) {
  PrepareStartStratagems();
  auto own = [](int32_t officer, std::initializer_list<int8_t> two, std::initializer_list<int8_t> four) {
    OfficerMasterPart& master = GetRealmOfficer(officer)->master;
    std::copy(two.begin(), two.end(), master.byteGroup2);
    std::copy(four.begin(), four.end(), master.byteGroup1);
  };
  // A story officer, the player, an edit officer keeping his own (slot
  // flags 0 and 6), an edit officer that draws and a late officer that
  // draws.
  own(40, {20, -1}, {21, 22, -1, 23});
  own(41, {30, 5}, {31, 32, 33, 34});
  own(850, {40, 41}, {42, -1, -1, -1});
  own(851, {44, -1}, {45, 46, 47, 48});
  own(1800, {-1, -1}, {50, 51, 52, 53});
  EditOfficerTable* edit = GetEditOfficerTable();
  ASSERT_NE(edit, nullptr);
  edit->officers[0].flags = 0x41;
  edit->officers[1].flags = 0x01;
  SetOfficerFlag128(&Live(40), 100, true);  // forgotten: the set starts afresh

  PrepareRealmOfficers(41, 0, false);
  EXPECT_EQ(KnownStratagems(Live(40)), (std::vector<int32_t>{20, 21, 22, 23}));
  EXPECT_EQ(ShownStratagems(Live(40)), (std::vector<int32_t>{20, 21, 22, 23, -1, -1}));
  EXPECT_EQ(KnownStratagems(Live(41)), (std::vector<int32_t>{3, 5, 9, 30})) << "kinds 1 and 2 and his two own";
  EXPECT_EQ(ShownStratagems(Live(41)), (std::vector<int32_t>{30, 5, 9, -1, -1, -1}))
      << "his own, then kind 2 in order, each once";
  EXPECT_EQ(KnownStratagems(Live(850)), (std::vector<int32_t>{40, 41, 42}));
  for (int32_t officer : {851, 1800}) {
    const std::vector<int32_t> known = KnownStratagems(Live(officer));
    const int32_t drawn = static_cast<int32_t>(std::count_if(known.begin(), known.end(),
                                                             [](int32_t n) { return n >= 10 && n <= 12; }));
    EXPECT_EQ(drawn, 2) << officer << ": two of the loaded rows";
    EXPECT_EQ(known.size(), officer == 851 ? 3u : 2u) << officer << ": his two own, never the four further";
    EXPECT_EQ(ShownStratagems(Live(officer))[0], known[0]) << officer;
  }

  // The carry-over adds what the progress data keeps, for 4,000 points.
  GameProgressCopy& progress = GetGameProgressData()->copies[0];
  progress.stratagemSet[1] = 0x1;  // stratagem 32
  progress.count999999 = 5000;
  PrepareRealmOfficers(41, 0, false, 0, true);
  EXPECT_EQ(KnownStratagems(Live(41)), (std::vector<int32_t>{3, 5, 9, 30, 32}));
  EXPECT_EQ(progress.count999999, 1000u);
  EXPECT_EQ(KnownStratagems(Live(40)), (std::vector<int32_t>{20, 21, 22, 23})) << "only the player's";
}

TEST_F(NewRealmStartTest, AnAdjustedStartRaisesRanksByTheWayOfLifesGrade) {
  // Ways of life 7 (grade 23) and 8 (grade 10, not above 10).
  GetRealmTable0()->records[7].head = 23;
  GetRealmTable0()->records[8].head = 10;
  struct Case {
    int32_t officer;
    int8_t way;
    uint8_t rank;
    uint8_t adjusted;
  } const cases[] = {
      {40, 7, 30, 34},  // 23 / 5 = 4
      {41, 7, 96, 98},  // never above 98
      {42, 8, 30, 30},
      {43, -1, 30, 30},  // no way of life
      {44, 7, 30, 30},  // the player
  };
  auto reset = [&] {
    for (const Case& c : cases) {
      GetRealmOfficer(c.officer)->master.byteG = c.way;
      Live(c.officer).level = c.rank;
    }
  };
  reset();
  PrepareRealmOfficers(44, 2, true);
  for (const Case& c : cases) EXPECT_EQ(Live(c.officer).level, c.adjusted) << c.officer;

  // Without adjustment, or with a turn length class beyond 0..5, nothing
  // is added.
  for (const auto& [adjust, turnLengthClass] : {std::pair{false, 2}, std::pair{true, 6}}) {
    reset();
    PrepareRealmOfficers(44, turnLengthClass, adjust);
    for (const Case& c : cases) EXPECT_EQ(Live(c.officer).level, c.rank) << c.officer;
  }
}

TEST_F(NewRealmStartTest, ThePlayerStartsWithTheStartItemsAndHisFirstWayOfLife) {
  Serve(30, -1);
  Live(30).officerClass = 9;
  EquipItemTable* items = GetEquipItemTable();
  ASSERT_NE(items, nullptr);
  SetEquipItemFlag(GetTable128Entry(items, 3), 2, true);
  SetEquipItemFlag(GetTable128Entry(items, 40), 2, true);
  SetEquipItemFlag(GetTable128Entry(items, 41), 1, true);  // another bit
  Player()->ownedEquipItems[0] = 0x20;                     // item 5, not a start item
  // Way of life 12 is open to a free officer (position 9) of any band
  // without a life title; 13 too, with a lower grade.
  for (int32_t way : {12, 13}) {
    StrategyEventRecord& row = GetRealmTable0()->records[way];
    row.flagsB = 1u << 9;
    row.flagsA = 0x1F;
    std::fill(std::begin(row.values), std::end(row.values), int16_t{-1});
    row.head = way == 12 ? 30 : 20;
  }
  // The late officers start again from the rank of their start funds.
  StartFunds(1)->byte = 7;
  Live(1800).level = 50;
  Live(900).level = 50;
  Live(100).percentages[0] = 40;
  Live(2060).percentages[0] = 40;

  ASSERT_TRUE(SetupPlayerStart(30, 0, 0));
  EXPECT_EQ(Player()->ownedEquipItems[0], 0x8u);
  EXPECT_EQ(Player()->ownedEquipItems[1], 0x100u);
  EXPECT_EQ(std::count(realm_world::PostedEvents().begin(), realm_world::PostedEvents().end(), 11), 2)
      << "one achievement event for each start item";
  EXPECT_EQ(Live(1800).level, 7);
  EXPECT_EQ(Live(900).level, 50);
  EXPECT_EQ(Live(100).percentages[0], 0) << "no position values give them back here";
  EXPECT_EQ(Live(2060).percentages[0], 40) << "beyond 2049";
  EXPECT_EQ(GetOfficerPersonalValue(30), 12);
  EXPECT_EQ(Player()->valueBits[0], 1u << 12);
}

TEST_F(NewRealmStartTest, ThePlayersStartGivesTheScenariosRanksAgain) {
  Serve(30, -1);
  static ScenarioOfficerEntry officers[kScenarioOfficerEntryCount];
  static ScenarioOfficerEntry editOfficers[kScenarioOfficerEntryCount];
  for (ScenarioOfficerEntry& entry : officers) entry.level = 99;  // beyond 98: the rank stays
  for (ScenarioOfficerEntry& entry : editOfficers) entry.level = 99;
  officers[10].level = 12;
  editOfficers[5].level = 33;
  StartFunds(1)->byte = 7;
  for (int32_t officer : {10, 11, 855, 856, 1750}) Live(officer).level = 50;
  const ScenarioStartRanks ranks{officers, editOfficers};
  ASSERT_TRUE(SetupPlayerStart(30, 0, 0, {}, &ranks));
  EXPECT_EQ(Live(10).level, 12);
  EXPECT_EQ(Live(11).level, 50);
  EXPECT_EQ(Live(855).level, 33) << "edit officer 855 takes its edit slot's entry";
  EXPECT_EQ(Live(856).level, 50);
  EXPECT_EQ(Live(1750).level, 7) << "rank 0, then the start funds'";

  // Areas too short to be the scenario's give no ranks, not even to the
  // officers they would cover; the late officers start from 0 all the
  // same, and everybody loses his percentages.
  Live(10).level = 50;
  Live(855).level = 50;
  Live(1750).level = 50;
  Live(10).percentages[1] = 40;
  Live(855).percentages[1] = 40;
  const ScenarioStartRanks shortRanks{std::span(officers, 20), std::span(editOfficers, 20)};
  ASSERT_TRUE(SetupPlayerStart(30, 0, 0, {}, &shortRanks));
  EXPECT_EQ(Live(10).level, 50);
  EXPECT_EQ(Live(855).level, 50);
  EXPECT_EQ(Live(1750).level, 7);
  EXPECT_EQ(Live(10).percentages[1], 0);
  EXPECT_EQ(Live(855).percentages[1], 0);
}

// An extra officer of an additional-content scenario in its 208-byte
// preset form.
std::vector<uint8_t> ExtraOfficerPreset(const char* name) {
  EditOfficerRecord record;
  EditOfficer::InitWithParts(&record);
  SetEditOfficerInUse(&record.data, true);
  SetEditOfficerName(&record.data, name);
  std::vector<uint8_t> bytes(kEditOfficerPresetBytes);
  CArchive archive;
  EXPECT_TRUE(archive.Open(bytes.data(), static_cast<uint32_t>(bytes.size()), ARCHIVE_MODE_WRITE));
  EXPECT_TRUE(SerializeEditOfficerPreset(archive, &record));
  return bytes;
}

TEST_F(NewRealmStartTest, AnAdditionalScenarioBringsItsExtraOfficers) {
  // Two whole records, one that is no officer between them, and a
  // truncated fourth.
  std::vector<uint8_t> file = ExtraOfficerPreset("First");
  EditOfficerRecord none;
  EditOfficer::InitWithParts(&none);
  std::vector<uint8_t> empty(kEditOfficerPresetBytes);
  CArchive archive;
  ASSERT_TRUE(archive.Open(empty.data(), static_cast<uint32_t>(empty.size()), ARCHIVE_MODE_WRITE));
  ASSERT_TRUE(SerializeEditOfficerPreset(archive, &none));
  file.insert(file.end(), empty.begin(), empty.end());
  const std::vector<uint8_t> third = ExtraOfficerPreset("Third");
  file.insert(file.end(), third.begin(), third.end());
  const std::vector<uint8_t> fourth = ExtraOfficerPreset("Fourth");
  file.insert(file.end(), fourth.begin(), fourth.end() - 1);

  const EditOfficerTable* edit = GetEditOfficerTable();
  ASSERT_NE(edit, nullptr);
  PrepareScenarioRealm(80, 2, 0, EDIT_OFFICERS_NONE, nullptr, file);
  EXPECT_STREQ(GetEditOfficerEntry(edit, 852)->name, "First");
  EXPECT_FALSE(IsEditOfficerInUse(GetEditOfficerEntry(edit, 853))) << "the record that is no officer keeps its slot";
  EXPECT_STREQ(GetEditOfficerEntry(edit, 854)->name, "Third");
  EXPECT_FALSE(IsEditOfficerInUse(GetEditOfficerEntry(edit, 855))) << "a truncated record is none";

  // Another scenario brings none, whatever it is given.
  PrepareScenarioRealm(3, 2, 0, EDIT_OFFICERS_NONE, nullptr, file);
  EXPECT_FALSE(IsEditOfficerInUse(GetEditOfficerEntry(edit, 852)));
}

}  // namespace new_realm_start
}  // namespace
