// The residence's own month rules over small realms: the quarterly
// friendship decay, the player's and the other officers' level-ups, the
// record of the turn's battle and of the unification, and the turn start
// that runs them among the realm's month-end steps.
//
// Parameters: decay base 0 and step 50 (rows 188 and 189), so an officer
// of the middle band never loses friendship and one two bands away always
// does; floors 4 for the player's own people and 0 for the others (rows
// 190 and 191); shared merit 10 (row 138). Level n needs 100 x n
// experience; its rank is n.

#include "game/realm/residence/residence_month_rules.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "engine/core/shared_random.h"
#include "game/data/state/game_progress_data.h"
#include "game/data/state/growth_curve_block.h"
#include "game/data/state/player_block.h"
#include "game/data/state/realm_calendar_block.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/strategy_event_record.h"
#include "game/data/state/work_record28.h"
#include "game/realm/events/life_title_conditions.h"
#include "game/realm/month_end_rules.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_command_rules.h"
#include "game/realm/residence/dominy_residence_step.h"
#include "game/realm/residence/residence_month_banner.h"
#include "game/realm/residence/residence_turn_controller.h"
#include "game/realm/weapon_index.h"
#include "game/ui/resource_slots.h"
#include "game/ui/texture_slots.h"
#include "tests/game/realm/realm_param_world.h"
#include "tests/game/realm/residence/ready_residence_scene.h"

namespace {

constexpr int32_t kMonthPlayer = 10;
constexpr int32_t kMonthPlayerInfluence = 3;

uint32_t MonthSeedAfter(uint32_t seed, int32_t steps) {
  for (int32_t i = 0; i < steps; ++i) seed = seed * 1103515245u + 12345u;
  return seed;
}

class MonthRules : public realm_world::RealmParamWorld {
 protected:
  void SetUp() override {
    RealmParamWorld::SetUp();
    Start({{kParamFriendshipDecayBase, 0},
           {kParamFriendshipDecayStep, 50000},
           {kParamFriendshipFloorOwn, 4000},
           {kParamFriendshipFloorOther, 0},
           {138, 10000}});
    GrowthCurveBlock* levels = GetGrowthCurveBlock();
    ASSERT_NE(levels, nullptr);
    for (int32_t level = 0; level < kGrowthCurveLevels; ++level) {
      levels->thresholds[level] = static_cast<uint32_t>(100 * level);
      levels->d[level] = static_cast<uint8_t>(level);
    }
    GetRealmCalendarBlock()->monthCount = 6;
    Place(kMonthPlayer, kMonthPlayerInfluence, 5, 2);
    SetRealmPlayerOfficer(GetRealmPlayerRecord(), kMonthPlayer);
    ClearLifeTitleContext(GetLifeTitleContext());
    ClearTurnBattleResult();
  }
  void TearDown() override {
    ClearLifeTitleContext(GetLifeTitleContext());
    ClearTurnBattleResult();
    RealmParamWorld::TearDown();
  }
  static OfficerRecord* Rec(int32_t officer) { return GetRealmOfficer(officer); }
  static RealmPlayerRecord* Player() { return GetRealmPlayerRecord(); }
  static void Place(int32_t officer, int32_t influence, int32_t position, int32_t land) {
    Serve(officer, influence);
    Rec(officer)->live.officerClass = static_cast<int8_t>(position);
    Rec(officer)->live.extra = static_cast<int8_t>(land);
  }
  // An officer in play with a stored band and a friendship.
  static void Friend(int32_t officer, int32_t influence, int8_t band, uint8_t friendship) {
    Place(officer, influence, 6, 0);
    Rec(officer)->live.byte25 = band;
    Rec(officer)->live.rank = friendship;
  }
  // The draws `rule` took from a fixed seed.
  template <typename Rule>
  static int32_t DrawsOf(Rule rule) {
    constexpr uint32_t kSeed = 12345u;
    SetRandomSeed(kSeed);
    rule();
    for (int32_t steps = 0; steps < 3000; ++steps) {
      if (MonthSeedAfter(kSeed, steps) == GetRandomSeed()) return steps;
    }
    return -1;
  }
  static void SetStats(int32_t officer, uint16_t w1, uint16_t w2, uint16_t w3, uint16_t w4) {
    OfficerStateBlock& live = Rec(officer)->live;
    live.statW1 = w1;
    live.statW2 = w2;
    live.statW3 = w3;
    live.statW4 = w4;
  }
  static void ExpectStats(int32_t officer, int32_t w1, int32_t w2, int32_t w3, int32_t w4) {
    const OfficerStateBlock& live = Rec(officer)->live;
    EXPECT_EQ(live.statW1, w1);
    EXPECT_EQ(live.statW2, w2);
    EXPECT_EQ(live.statW3, w3);
    EXPECT_EQ(live.statW4, w4);
  }
};

// ------------------------------------------------------ the friendship decay

TEST_F(MonthRules, FriendshipFallsByTheBandDistanceAndStopsAtTheFloor) {
  const struct {
    int32_t officer, influence;
    int8_t band;
    uint8_t friendship;
    int32_t leading, others;  // expected with the player leading, and not
  } cases[] = {
      {20, 5, 2, 5, 5, 5},                  // the middle band never loses
      {21, 5, 0, 5, 4, 4},                  // two bands away always does
      {22, 5, 4, 5, 4, 4},
      {23, 5, -1, 5, 4, 4},                 // a band outside 0..4 counts as two away
      {24, kMonthPlayerInfluence, 0, 4, 4, 3},   // the own people's floor while the player leads
      {25, kMonthPlayerInfluence, 0, 9, 8, 8},
      {26, 5, 0, 1, 1, 1},                  // never below 1
  };
  for (int32_t position : {1, 5}) {
    SCOPED_TRACE(position);
    Rec(kMonthPlayer)->live.officerClass = static_cast<int8_t>(position);
    for (const auto& c : cases) Friend(c.officer, c.influence, c.band, c.friendship);
    // The player, the partners and officer 1700 keep theirs and take no draw.
    Friend(kMonthPlayer, kMonthPlayerInfluence, 0, 5);
    Rec(kMonthPlayer)->live.officerClass = static_cast<int8_t>(position);
    Friend(11, kMonthPlayerInfluence, 0, 5);
    Friend(12, 5, 0, 5);
    Friend(kRealmOfficer1700, 5, 0, 5);
    SetOfficerPairEntry(11, 0, Player());
    SetOfficerPairEntry(12, 1, Player());
    Friend(27, 5, 0, 5);
    Rec(27)->live.state = 2;  // out of play

    EXPECT_EQ(DrawsOf(&QuarterlyFriendshipDecay), static_cast<int32_t>(std::size(cases)));
    for (const auto& c : cases) {
      EXPECT_EQ(Rec(c.officer)->live.rank, position == 1 ? c.leading : c.others) << c.officer;
    }
    for (int32_t officer : {kMonthPlayer, 11, 12, kRealmOfficer1700, 27}) EXPECT_EQ(Rec(officer)->live.rank, 5) << officer;
  }
}

// ------------------------------------------------------------ the level-ups

TEST_F(MonthRules, ThePlayerRisesToTheHighestLevelBelowHisExperience) {
  const struct {
    int32_t level;
    uint32_t experience;
    int32_t gained;
  } cases[] = {
      {2, 450, 2},     // 400 lies below 450, 500 does not
      {2, 400, 1},     // a threshold equal to the experience is not below it
      {2, 250, 0},
      {5, 150, 0},     // a level is never lost
      {97, 999999, 1}, // 98 is the top
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.experience);
    OfficerRecord* player = Rec(kMonthPlayer);
    player->live.officerClass = 2;
    player->live.level = static_cast<uint8_t>(c.level);
    player->live.total = c.experience;
    SetStats(kMonthPlayer, 100, 995, 1, 0);
    const uint8_t potentials[4] = {50, 120, 0, 100};
    std::memcpy(player->master.valueGroup, potentials, sizeof potentials);
    const uint8_t abilities[4] = {1, 2, 3, 4};
    std::memcpy(player->live.percentages, abilities, sizeof abilities);
    SetSixRange(Player(), 0);

    EXPECT_EQ(PlayerLevelUp(), c.gained);
    EXPECT_EQ(player->live.level, c.level + c.gained);
    if (c.gained == 0) {
      ExpectStats(kMonthPlayer, 100, 995, 1, 0);
      EXPECT_EQ(player->live.percentages[0], 1);
      EXPECT_EQ(GetSixRange(Player()), 0);
      continue;
    }
    // Position 2 grows 8, 6, 7 and 7 a level; stat 2 stops at 1,000.
    const int32_t n = c.gained;
    ExpectStats(kMonthPlayer, 100 + 8 * n, 1000, 1 + 7 * n, 7 * n);
    const uint8_t expected[4] = {50, 100, 0, 100};
    EXPECT_EQ(std::memcmp(player->live.percentages, expected, sizeof expected), 0);
    // The rank of the new level; one of 7 and above reads as 1.
    const int32_t level = c.level + n;
    EXPECT_EQ(GetSixRange(Player()), level <= 6 ? level : 1);
  }
}

TEST_F(MonthRules, ThePlayerLevelUpNeedsThePlayerAndTheLevelTable) {
  Rec(kMonthPlayer)->live.total = 999999;
  Player()->playerOfficer = -1;
  EXPECT_EQ(PlayerLevelUp(), 0);
  EXPECT_EQ(Rec(kMonthPlayer)->live.level, 0);
  SetRealmPlayerOfficer(Player(), kMonthPlayer);
  ReleaseGrowthCurveBlock();
  EXPECT_EQ(PlayerLevelUp(), 0);
  EXPECT_EQ(Rec(kMonthPlayer)->live.level, 0);
  ASSERT_TRUE(AllocateGrowthCurveBlock());
}

TEST_F(MonthRules, OtherOfficersTakeTheSharedMeritThenRiseLevelByLevel) {
  GetRealmCalendarBlock()->setting = 2;  // merit trunc(1.3 x 10) = 13
  // Officer 30 serves the player's influence: 290 + 13 reaches level 3.
  Place(30, kMonthPlayerInfluence, 5, 0);
  Rec(30)->live.level = 2;
  Rec(30)->live.total = 290;
  const uint8_t potentials[4] = {50, 50, 100, 0};
  std::memcpy(Rec(30)->master.valueGroup, potentials, sizeof potentials);
  const uint8_t abilities[4] = {10, 48, 98, 0};
  std::memcpy(Rec(30)->live.percentages, abilities, sizeof abilities);
  SetStats(30, 10, 10, 10, 998);
  // Officer 31 serves another influence: no merit, no level.
  Place(31, 5, 5, 0);
  Rec(31)->live.level = 2;
  Rec(31)->live.total = 290;
  // Officer 32 of no influence rises ten levels at once.
  Place(32, -1, 9, 0);
  Rec(32)->live.total = 1000;
  SetStats(32, 0, 1, 1, 0);
  // Officer 33 holds no position 0..9 and the player is not one of them.
  Place(33, 5, 12, 0);
  Rec(33)->live.total = 1000;
  Rec(kMonthPlayer)->live.total = 1000;

  OtherOfficerLevelUps();
  EXPECT_EQ(Rec(30)->live.total, 303u);
  EXPECT_EQ(Rec(30)->live.counterA, 13u);
  EXPECT_EQ(Rec(30)->live.sumA, 13u);
  EXPECT_EQ(Rec(30)->live.counterB, 0u);
  EXPECT_EQ(Rec(30)->live.level, 3);
  ExpectStats(30, 17, 16, 17, 1000);  // position 5: 7, 6, 7, 5
  const uint8_t grown[4] = {14, 50, 100, 0};  // + 4, capped by the potential
  EXPECT_EQ(std::memcmp(Rec(30)->live.percentages, grown, sizeof grown), 0);
  EXPECT_EQ(Rec(31)->live.total, 290u);
  EXPECT_EQ(Rec(31)->live.level, 2);
  EXPECT_EQ(Rec(32)->live.level, 10);
  ExpectStats(32, 80, 81, 51, 50);  // position 9: 8, 8, 5, 5 ten times
  EXPECT_EQ(Rec(33)->live.level, 0);
  EXPECT_EQ(Rec(kMonthPlayer)->live.level, 0);
  EXPECT_EQ(Rec(kMonthPlayer)->live.total, 1000u);
}

// A realm whose shared merit row is 100: the share of every turn length is
// a whole number that no rounding of 1.15 or 1.3 may cut short.
class SharedMerit : public realm_world::RealmParamWorld {};

TEST_F(SharedMerit, IsTheWholeShareOfTheTurnLength) {
  Start({{138, 100000}});
  GrowthCurveBlock* levels = GetGrowthCurveBlock();
  ASSERT_NE(levels, nullptr);
  for (uint32_t& threshold : levels->thresholds) threshold = 999999;
  Serve(kMonthPlayer, kMonthPlayerInfluence);
  SetRealmPlayerOfficer(GetRealmPlayerRecord(), kMonthPlayer);
  Serve(30, kMonthPlayerInfluence);
  GetRealmOfficer(30)->live.officerClass = 5;
  const struct {
    uint8_t turnLength;
    uint32_t merit;
  } cases[] = {{0, 100}, {1, 115}, {2, 130}, {3, 145}, {4, 160}, {5, 175}, {6, 130}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int32_t>(c.turnLength));
    GetRealmCalendarBlock()->setting = c.turnLength;
    GetRealmOfficer(30)->live.total = 0;
    OtherOfficerLevelUps();
    EXPECT_EQ(GetRealmOfficer(30)->live.total, c.merit);
  }
}

// ------------------------------------------------------ the turn's battle

TEST_F(MonthRules, TheTurnsBattleIsRecordedOncePerTurn) {
  const struct {
    int32_t outcome;
    uint8_t participation;
    int32_t value, mark;
    int32_t won, lost;      // the two battle counters
    bool marked7;
    uint32_t shortfall;
    int32_t goalCounter;    // the counter of a goal of the kind below, from 3
    int32_t goalKind;
    bool landEntry, topFive;
  } cases[] = {
      {0, 0, 40, 100, 1, 0, false, 60, 2, 6, false, true},
      {1, 0, 100, 40, 0, 1, false, 0, 3, 6, false, false},
      {7, 0, 0, 0, 0, 0, true, 0, 3, 6, false, false},
      {12, 0, 0, 0, 0, 0, false, 0, 2, 7, false, false},
      {4, 0, 0, 0, 0, 0, false, 0, 3, 7, true, false},
      {10, 2, 0, 0, 0, 0, false, 0, 2, 8, false, false},  // support counts in a realm battle
      {0, 1, 40, 100, 0, 0, false, 60, 3, 6, false, false},  // not taking part counts nothing
      {4, 2, 0, 0, 0, 0, false, 0, 3, 7, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.outcome << "/" << static_cast<int32_t>(c.participation));
    InitRealmPlayerRecord(Player());
    SetRealmPlayerOfficer(Player(), kMonthPlayer);
    SetResourceChoice(Player(), 1, c.goalKind);
    SetResourceByteE(Player(), 1, 3);
    *GetTurnBattleResult() = TurnBattleResult{c.outcome, c.participation, c.value, c.mark};

    RecordTurnBattleOutcome();
    const RealmPlayerStatistics& s = Player()->statistics;
    EXPECT_EQ(s.pairCounters[0], c.won);
    EXPECT_EQ(s.pairCounters[1], c.lost);
    const LifeTitleContext* turn = GetLifeTitleContext();
    EXPECT_EQ(turn->words[0] & 0xFFu, 1u);
    EXPECT_EQ((turn->words[0] >> 8) & 0xFFu, c.marked7 ? 1u : 0u);
    EXPECT_EQ(turn->words[1], c.shortfall);
    EXPECT_EQ(GetResourceByteE(Player(), 1), c.goalCounter);
    EXPECT_EQ(Player()->player.listASecond[0], c.landEntry ? 2 : 255);
    EXPECT_EQ(Player()->player.listAFirst[0], c.landEntry ? 6 : 0);
    EXPECT_EQ(GetTopFive(Player(), 0), c.topFive ? 6 : 0);

    // The frame resumes again in the same turn: nothing counts twice.
    RecordTurnBattleOutcome();
    EXPECT_EQ(s.pairCounters[0], c.won);
    EXPECT_EQ(s.pairCounters[1], c.lost);
    EXPECT_EQ(GetResourceByteE(Player(), 1), c.goalCounter);
    ClearTurnBattleResult();
    EXPECT_EQ(GetTurnBattleResult()->outcome, -1);
    EXPECT_EQ(GetLifeTitleContext()->words[0], 0u);
    EXPECT_EQ(GetLifeTitleContext()->words[1], 0u);
  }
}

TEST_F(MonthRules, AResumeWithoutABattleResultRecordsNothing) {
  RecordTurnBattleOutcome();
  EXPECT_EQ(GetLifeTitleContext()->words[0], 0u);
  // The battle that follows in the same turn is still recorded.
  *GetTurnBattleResult() = TurnBattleResult{1, 0, 0, 0};
  RecordTurnBattleOutcome();
  EXPECT_EQ(GetLifeTitleContext()->words[0], 1u);
  EXPECT_EQ(Player()->statistics.pairCounters[1], 1);
}

TEST_F(MonthRules, ClearingTheBattleKeepsTheTurnsOtherTitleFlags) {
  SetLifeTitleContextFlag(GetLifeTitleContext(), true);
  RecordBattleOutcome(7, true);
  ClearTurnBattleResult();
  EXPECT_EQ(GetLifeTitleContext()->words[0], 0x01000000u);
  // A new turn records its battle again.
  RecordBattleOutcome(0, true);
  EXPECT_EQ(Player()->statistics.pairCounters[0], 1);
}

TEST_F(MonthRules, ARealmGameThatEndsMidTurnLeavesNoBattleToTheNext) {
  *GetTurnBattleResult() = TurnBattleResult{7, 0, 40, 100};
  RecordTurnBattleOutcome();
  SetLifeTitleContextFlag(GetLifeTitleContext(), true);
  ASSERT_NE(GetLifeTitleContext()->words[0], 0u);
  // The player leaves for the title before the turn ends.
  ReleaseDominyResidenceWork();
  EXPECT_EQ(GetTurnBattleResult()->outcome, -1);
  for (uint32_t word : GetLifeTitleContext()->words) EXPECT_EQ(word, 0u);
  // The next game is a save that goes on in its player phase (no turn
  // start runs): a resume after a scene records nothing, its first battle
  // is recorded.
  InitRealmPlayerRecord(Player());
  SetRealmPlayerOfficer(Player(), kMonthPlayer);
  RecordTurnBattleOutcome();
  EXPECT_EQ(GetLifeTitleContext()->words[0], 0u);
  *GetTurnBattleResult() = TurnBattleResult{0, 0, 0, 0};
  RecordTurnBattleOutcome();
  EXPECT_EQ(Player()->statistics.pairCounters[0], 1);
}

TEST_F(MonthRules, TheTurnEndGathersTheTitlesSummaryBeforeItTestsTitle86) {
  // Title 86: at least two officers in play with a friendship above 7.
  WorkRecord28& title = GetWorkRecord28Table()->records[kTurnEndLifeTitle];
  title.wordA = 16;
  title.valueA = 2;
  title.flags = 1u << 5;
  Friend(20, 5, 2, 8);
  Friend(21, 5, 2, 7);
  EXPECT_FALSE(BuildLifeTitleConditions());
  EXPECT_EQ(GetLifeTitleContext()->words[2], 1u);
  Rec(21)->live.rank = 8;
  EXPECT_TRUE(BuildLifeTitleConditions()) << "the friendships of the month, not of its start";
  SetStatisticsFlag(Player(), kTurnEndLifeTitle);
  EXPECT_FALSE(BuildLifeTitleConditions()) << "an earned title is not met again";
}

TEST_F(MonthRules, TheUnificationEntersTheChronicleWithTheRulersName) {
  Place(40, 6, 1, 0);
  RecordUnification(120, 40);
  EXPECT_EQ(Player()->player.valueC, 120);
  EXPECT_EQ(Player()->player.officerC, 40);
  RecordUnification(1000, 4000);  // neither a month nor an officer: kept
  EXPECT_EQ(Player()->player.valueC, 120);
  EXPECT_EQ(Player()->player.officerC, 40);
}

TEST_F(MonthRules, OfficersWhoFollowARulingPlayerAreMarkedAsServed) {
  GameProgressCopy* progress = SelectProgressCopy(GetGameProgressData(), false);
  ASSERT_NE(progress, nullptr);
  const auto follow = [](int32_t officer, int32_t leader) {
    Place(officer, kMonthPlayerInfluence, 6, 2);
    Rec(officer)->live.link = static_cast<int16_t>(leader);
  };
  follow(0, kMonthPlayer);
  follow(82, kMonthPlayer);
  follow(83, kMonthPlayer);  // not a named officer
  follow(5, 30);             // follows another
  Rec(7)->live.link = kMonthPlayer;  // without a person
  const struct {
    int32_t position;
    bool marks;
  } cases[] = {{5, false}, {2, false}, {1, true}, {7, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.position);
    std::memset(progress->flagBytes, 0, sizeof progress->flagBytes);
    Rec(kMonthPlayer)->live.officerClass = static_cast<int8_t>(c.position);
    MarkServedOfficers();
    EXPECT_EQ(TestProgressFlagByte(progress, 0, 0), c.marks);
    EXPECT_EQ(TestProgressFlagByte(progress, 82, 0), c.marks);
    for (int32_t n : {5, 7, 83}) EXPECT_FALSE(TestProgressFlagByte(progress, n, 0)) << n;
    EXPECT_FALSE(TestProgressFlagByte(progress, 0, 1));
  }
}

TEST_F(MonthRules, TheMonthEndInstallationPutsTheResidencesRulesIntoTheTurn) {
  InstallMonthEndSteps();
  const ResidenceTurnRules& installed = GetResidenceTurnRules();
  EXPECT_EQ(installed.quarterlyFriendshipDecay, &QuarterlyFriendshipDecay);
  EXPECT_EQ(installed.playerLevelUp, &PlayerLevelUp);
  EXPECT_EQ(installed.otherOfficerLevelUps, &OtherOfficerLevelUps);
  EXPECT_EQ(installed.recordBattleOutcome, &RecordTurnBattleOutcome);
  EXPECT_EQ(installed.recordUnification, &RecordUnification);
  EXPECT_EQ(installed.clearTurnBattleResult, &ClearTurnBattleResult);
  EXPECT_EQ(installed.holdsLifeTitle86, &BuildLifeTitleConditions);
  EXPECT_EQ(installed.markServedOfficers, &MarkServedOfficers);
  EXPECT_EQ(installed.playSeasonEffect, &PlaySeasonEffect);
  EXPECT_EQ(installed.playEffect, &PlayResidenceEffect);
  InstallResidenceTurnRules(nullptr);
}

// The council's plan levels come from the four profile bytes of a way of
// life's record; a way of life outside 0..99 has none.
TEST_F(MonthRules, TheTurnsPersonalValuesAreTheWayOfLifesProfileBytes) {
  InstallMonthEndSteps();
  RealmTable0* ways = GetRealmTable0();
  ASSERT_NE(ways, nullptr);
  StrategyEventRecord* record = GetStrategyEventRecord(ways, 42);
  ASSERT_NE(record, nullptr);
  const uint8_t profile[4] = {0, 3, 6, 10};
  std::memcpy(record->bytes, profile, sizeof profile);
  int32_t values[4] = {-1, -1, -1, -1};
  ASSERT_TRUE(GetResidenceTurnRules().getPersonalValues(42, values));
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(values[i], profile[i]) << i;
  int32_t untouched[4] = {-1, -1, -1, -1};
  EXPECT_FALSE(GetResidenceTurnRules().getPersonalValues(100, untouched));
  EXPECT_FALSE(GetResidenceTurnRules().getPersonalValues(-1, untouched));
  EXPECT_EQ(untouched[0], -1);
  InstallResidenceTurnRules(nullptr);
}

// The council's row for the player's influence is the row the campaign
// rules read as the player's affinity, and their own rebuild of the other
// rows leaves it standing; an influence outside 0..39 stores nothing, and
// without the weapon index there is nowhere to store it.
TEST_F(MonthRules, TheCouncilsAffinitiesAreThePlayerRowTheCampaignsRead) {
  CreateWeaponIndex();
  WeaponIndexBlock* index = GetWeaponIndex();
  ASSERT_NE(index, nullptr);
  InstallMonthEndSteps();
  int32_t row[kRelationTableSide];
  for (int32_t n = 0; n < kRelationTableSide; ++n) row[n] = 7 * n - 100;
  row[kMonthPlayerInfluence] = 120;  // the council's own entry, as the rebuild's diagonal
  GetResidenceTurnRules().councilQueueStep(kMonthPlayerInfluence, row);
  for (int32_t n = 0; n < kRelationTableSide; ++n) {
    EXPECT_EQ(GetPlayerInfluenceRelation(index->influenceAffinity, n), row[n]) << n;
  }
  BuildInfluenceRelationTable(index->influenceAffinity);
  for (int32_t n = 0; n < kRelationTableSide; ++n) {
    EXPECT_EQ(index->influenceAffinity[kMonthPlayerInfluence][n], row[n]) << "kept by the rebuild: " << n;
  }
  EXPECT_EQ(index->influenceAffinity[0][0], 120) << "the other rows are the rebuild's";

  int32_t before[kRelationTableSide][kRelationTableSide];
  std::memcpy(before, index->influenceAffinity, sizeof before);
  int32_t other[kRelationTableSide];
  for (int32_t& v : other) v = 5;
  for (const int32_t influence : {-1, kRelationTableSide, 255}) {
    GetResidenceTurnRules().councilQueueStep(influence, other);
    EXPECT_EQ(std::memcmp(before, index->influenceAffinity, sizeof before), 0) << influence;
  }
  GetResidenceTurnRules().councilQueueStep(kMonthPlayerInfluence, nullptr);
  EXPECT_EQ(std::memcmp(before, index->influenceAffinity, sizeof before), 0) << "no row";
  DestroyWeaponIndex();
  GetResidenceTurnRules().councilQueueStep(kMonthPlayerInfluence, other);  // no table: nothing to do
  InstallResidenceTurnRules(nullptr);
}

// ---------------------------------------------------------- the month banner

TEST(MonthBanner, EachMonthAsksForItsOwnBannerInSlot34) {
  const struct {
    int32_t index, picture;
  } cases[] = {{0, 24163}, {5, 24168}, {11, 24174}, {12, 24163}, {-1, 24163}};
  TextureSlotTable table;
  ClearTextureSlotTable(&table);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(GetMonthBannerPicture(c.index), c.picture);
    RequestMonthBanner(&table, c.index);
    EXPECT_EQ(table.slots[kMonthBannerSlot].resourceId, c.picture);
  }
}

TEST(MonthBanner, TheTurnWaitsOnlyForABannerThatCanCome) {
  EXPECT_TRUE(IsMonthBannerReady(nullptr)) << "no slot table";
  TextureSlotTable table;
  ClearTextureSlotTable(&table);
  RequestMonthBanner(&table, 3);
  EXPECT_TRUE(IsMonthBannerReady(&table)) << "a slot without its texture";
  // The slot's texture is only stored, never used, here.
  int32_t texture = 0;
  TextureSlot& slot = table.slots[kMonthBannerSlot];
  slot.texture = reinterpret_cast<hxgl::CDX9Texture*>(&texture);
  EXPECT_FALSE(IsMonthBannerReady(&table)) << "still loading";
  ResourceLoaderState& loader = GetResourceLoaderState();
  const int32_t failedSlot = loader.failedSlot;
  const int32_t failedId = loader.failedId;
  loader.failedSlot = kMonthBannerSlot;
  loader.failedId = GetMonthBannerPicture(4);
  EXPECT_FALSE(IsMonthBannerReady(&table)) << "another picture failed";
  loader.failedId = GetMonthBannerPicture(3);
  EXPECT_TRUE(IsMonthBannerReady(&table)) << "the banner failed";
  loader.failedSlot = failedSlot;
  loader.failedId = failedId;
  slot.ready = 1;
  EXPECT_TRUE(IsMonthBannerReady(&table));
  slot.texture = nullptr;
}

// ------------------------------------------------------- in the turn start


TEST_F(MonthRules, TheTurnStartRunsTheResidencesMonthRulesAndKeepsThePlayersLevels) {
  InstallMonthEndSteps();
  ASSERT_TRUE(CreateResidenceTurnController());
  ResidenceTurnController* c = GetResidenceTurnController();
  residence_test::ReadyResidenceScene scene;
  c->windows.frame = &scene;
  // The month about to start is the third: the friendship decay runs.
  GetRealmCalendarBlock()->monthCount = 2;
  Rec(kMonthPlayer)->live.total = 450;
  Friend(21, 5, 0, 5);
  c->turnStart.subStep = 2;
  c->turnStart.ticks = 180;
  bool done = false;
  for (int32_t i = 0; i < 20 && !done; ++i) done = TurnStartStep(c);
  EXPECT_TRUE(done);
  EXPECT_EQ(GetMonthCounter(), 3);
  EXPECT_EQ(c->turnStart.levelsGained, 4);
  EXPECT_EQ(Rec(kMonthPlayer)->live.level, 4);
  EXPECT_EQ(Rec(21)->live.rank, 4);
  DeleteResidenceTurnController();
  InstallResidenceTurnRules(nullptr);
}

}  // namespace
