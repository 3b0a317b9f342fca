// The month-end officer rules over small realms: the month counter, weak
// bands dissolved, small influences refilled, free officers joining bands
// and supplied, the monthly merit, the land decay, the player's month
// record and the four record. Draws are counted against the shared
// generator's seed.
//
// Parameters: band-join spread 30 - 10 = 20 (rows 60 and 61), joiners'
// counter B 777 (row 62), free-officer target 5 (row 129), merit base
// q = 10 (row 138).

#include "game/realm/month_end_rules.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <utility>

#include "engine/core/shared_random.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/land_record.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/player_block.h"
#include "game/data/state/realm_calendar_block.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/strategy_event_record.h"
#include "game/realm/history_entries.h"
#include "game/realm/realm_accessors.h"
#include "tests/game/realm/realm_param_world.h"

namespace {

uint32_t SeedAfter(uint32_t seed, int32_t steps) {
  for (int32_t i = 0; i < steps; ++i) seed = seed * 1103515245u + 12345u;
  return seed;
}
uint32_t DrawAt(uint32_t seed, int32_t step, uint32_t n) { return (SeedAfter(seed, step) >> 16) % n; }

class MonthEnd : public realm_world::RealmParamWorld {
 protected:
  void SetUp() override {
    RealmParamWorld::SetUp();
    Start({{kParamBandJoinSpread, 30000},
           {kParamBandJoinSpreadLow, -10000},
           {kParamBandJoinCounterB, 777000},
           {kParamFreeOfficerTarget, 5000},
           {kParamMonthMerit, 10000}});
    // Nobody is in the supply range 100..837 unless a test puts him there.
    for (int32_t officer = 100; officer <= 837; ++officer) Rec(officer)->live.state = -1;
  }
  static OfficerRecord* Rec(int32_t officer) { return GetRealmOfficer(officer); }
  static InfluenceRecord* Influence(int32_t i) { return GetInfluenceRecord(GetInfluenceTable(), i); }
  static void Place(int32_t officer, int32_t influence, int32_t position, int32_t land, int8_t state = 1) {
    Serve(officer, influence, state);
    Rec(officer)->live.officerClass = static_cast<int8_t>(position);
    Rec(officer)->live.extra = static_cast<int8_t>(land);
  }
  static void Rule(int32_t influence, int32_t ruler, int32_t position, int32_t land) {
    Place(ruler, influence, position, land);
    SetInfluenceLeader(Influence(influence), ruler);
    SetLandHolder(land, ruler);
  }
  static void Free(int32_t officer, int32_t land) { Place(officer, -1, 9, land); }
  // The draws `rule` takes from `seed`.
  static int32_t DrawsOf(uint32_t seed, const std::function<void()>& rule) {
    SetRandomSeed(seed);
    rule();
    const uint32_t after = GetRandomSeed();
    for (int32_t steps = 0; steps < 5000; ++steps) {
      if (SeedAfter(seed, steps) == after) return steps;
    }
    return -1;
  }
};

// ------------------------------------------------------------- the calendar

TEST_F(MonthEnd, TheMonthCounterStopsAt998AndThePlanCountdownAt0) {
  const struct {
    uint16_t month, countdown;
    int32_t expectedMonth, expectedCountdown;
  } cases[] = {{0, 3, 1, 2}, {997, 1, 998, 0}, {998, 0, 998, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.month);
    GetRealmCalendarBlock()->monthCount = c.month;
    GetRealmPlayerRecord()->resources.count = c.countdown;
    AdvanceMonthCounter();
    EXPECT_EQ(GetMonthCounter(), c.expectedMonth);
    EXPECT_EQ(GetResourceCount(GetRealmPlayerRecord()), c.expectedCountdown);
  }
}

// --------------------------------------------------------------- influences

TEST_F(MonthEnd, ABandWithFewerThanTwoOfficersInPlayOrItsRulerOutIsDissolved) {
  Rule(1, 10, 7, 0);  // ruler and one member: survives
  Place(11, 1, 8, 0);
  Rule(2, 20, 7, 1);  // the ruler alone: dissolved
  Rule(3, 30, 7, 2);  // ruler out of play, two members: dissolved
  Place(31, 3, 8, 2);
  Place(32, 3, 8, 2);
  Rec(30)->live.state = 2;
  Rule(4, 40, 1, 3);  // an ordinary influence of one: never dissolved here
  DissolveWeakInfluences();
  EXPECT_EQ(GetInfluenceRuler(1), 10);
  EXPECT_EQ(GetOfficerInfluence(11), 1);
  EXPECT_FALSE(IsOfficer(GetInfluenceRuler(2)));
  EXPECT_EQ(GetOfficerInfluence(20), -1);
  EXPECT_EQ(GetOfficerPosition(20), 9);
  EXPECT_FALSE(IsOfficer(GetInfluenceRuler(3)));
  for (int32_t officer : {31, 32}) EXPECT_EQ(GetOfficerPosition(officer), 9) << officer;
  EXPECT_EQ(GetInfluenceRuler(4), 40);
}

TEST_F(MonthEnd, ASmallInfluenceTakesAnUnattachedOfficerOfItsLandsFirstAndNeverThePlayer) {
  Rule(1, 10, 1, 5);
  Free(50, 5);  // the only one in the influence's land
  Free(51, 6);
  Free(52, 5);  // the player
  SetPlayerOfficer(52);
  EXPECT_EQ(DrawsOf(7, [] { RefillSmallInfluence(1); }), 1);
  EXPECT_EQ(GetOfficerInfluence(50), 1);
  EXPECT_EQ(GetOfficerInfluence(51), -1);
  EXPECT_EQ(GetOfficerInfluence(52), -1);

  // Two officers now: the rule leaves it alone and draws nothing.
  EXPECT_EQ(DrawsOf(7, [] { RefillSmallInfluence(1); }), 0);
  EXPECT_EQ(GetOfficerInfluence(51), -1);
  // Nobody unattached in its lands: one from anywhere, drawn among them.
  Rule(2, 20, 1, 8);
  EXPECT_EQ(DrawsOf(9, [] { RefillSmallInfluence(2); }), 1);
  EXPECT_EQ(GetOfficerInfluence(51), 2);
  RefillSmallInfluence(40);
}

TEST_F(MonthEnd, WithoutUnattachedOfficersALeftOfficerIsMadeFreeInTheRulersLandAndJoins) {
  Rule(1, 10, 1, 5);
  Place(120, -1, 9, 3, 2);  // left the realm, in the supply range
  Rec(120)->live.influence = -1;
  // Every other officer 0..2102 keeps a state other than 2.
  EXPECT_EQ(DrawsOf(3, [] { RefillSmallInfluence(1); }), 1);
  EXPECT_TRUE(IsOfficerInPlay(120));
  EXPECT_EQ(GetOfficerInfluence(120), 1);
  EXPECT_EQ(GetOfficerLand(120), 5);

  // A drawn officer the supply rule refuses (officer 60 is outside its
  // ranges) is not counted into the influence out of play.
  Rule(2, 20, 1, 7);
  Place(60, -1, 9, 3, 2);
  Rec(60)->live.influence = -1;
  RefillSmallInfluence(2);
  EXPECT_FALSE(IsOfficerInPlay(60));
  EXPECT_EQ(GetOfficerInfluence(60), -1);
  EXPECT_EQ(CountInfluenceOfficers(2), 1);
}

// ------------------------------------------------------------ free officers

TEST_F(MonthEnd, BandsTakeFreeOfficersByTwoDrawsUnlessFullOrThePlayers) {
  Rule(1, 10, 7, 0);  // the player's band: never
  SetPlayerOfficer(10);
  Rule(2, 20, 7, 1);  // full: eight in play
  for (int32_t officer = 21; officer <= 27; ++officer) Place(officer, 2, 8, 1);
  Rule(3, 30, 7, 2);
  Rule(5, 40, 1, 3);  // not a band
  Free(60, 9);
  Free(61, 9);
  // Bands 2 and 3 draw r1 and r2 each.
  uint32_t seed = 0;
  while (!(DrawAt(seed, 3, 100) < DrawAt(seed, 4, 20))) ++seed;
  EXPECT_EQ(DrawsOf(seed, [] { FreeOfficersJoinInfluences(); }), 4 + 1);
  EXPECT_EQ(CountInfluenceOfficersInPlay(2), 8) << "a full band takes nobody";
  EXPECT_EQ(CountInfluenceOfficersInPlay(3), 2);
  const int32_t joined = GetOfficerInfluence(60) == 3 ? 60 : 61;
  EXPECT_EQ(GetOfficerInfluence(joined), 3);
  EXPECT_EQ(Rec(joined)->live.counterB, 777u);
  EXPECT_EQ(CountInfluenceOfficersInPlay(1), 1);
  EXPECT_EQ(CountInfluenceOfficersInPlay(5), 1);

  // No free officer: no draw at all.
  for (int32_t officer : {60, 61}) Rec(officer)->live.officerClass = 5;
  EXPECT_EQ(DrawsOf(seed, [] { FreeOfficersJoinInfluences(); }), 0);
}

class MonthEndNarrowSpread : public realm_world::RealmParamWorld {
 protected:
  void SetUp() override {
    RealmParamWorld::SetUp();
    Start({{kParamBandJoinSpread, 1000}, {kParamBandJoinSpreadLow, 0}});
  }
};

TEST_F(MonthEndNarrowSpread, ASpreadBelowTwoStillDrawsTheFirstNumberOfEveryBandButAddsNobody) {
  for (int32_t i = 1; i <= 3; ++i) {
    Serve(10 * i, i);
    SetOfficerPosition(10 * i, 7);
    SetInfluenceLeader(GetInfluenceRecord(GetInfluenceTable(), i), 10 * i);
  }
  Serve(50, -1);
  SetOfficerPosition(50, 9);
  SetRandomSeed(11);
  FreeOfficersJoinInfluences();
  EXPECT_EQ(GetRandomSeed(), SeedAfter(11, 3));
  EXPECT_EQ(GetOfficerInfluence(50), -1);
}

TEST_F(MonthEnd, TheSupplyMakesFreeOfficersUpToTheTargetOneDrawnLandEach) {
  Free(10, 0);
  Free(11, 0);
  for (int32_t officer = 100; officer <= 109; ++officer) Rec(officer)->live.state = 0;
  // Ten in list A: nine shuffle steps, then three lands.
  EXPECT_EQ(DrawsOf(5, [] { ReplenishFreeOfficers(); }), 9 + 3);
  int32_t made = 0;
  for (int32_t officer = 100; officer <= 109; ++officer) {
    if (Rec(officer)->live.state == 1) {
      ++made;
      EXPECT_EQ(Rec(officer)->live.officerClass, 9);
    }
  }
  EXPECT_EQ(made, 3);

  // Target reached (five free officers with a person, state 1): nothing drawn.
  for (int32_t officer = 12; officer <= 14; ++officer) Free(officer, 0);
  EXPECT_EQ(DrawsOf(5, [] { ReplenishFreeOfficers(); }), 0);
}

TEST_F(MonthEnd, TheSupplyDrawsALandEvenForTheRepetitionThatFindsTheListsEmpty) {
  Rec(100)->live.state = 2;  // list B only, one officer; five wanted
  EXPECT_EQ(DrawsOf(5, [] { ReplenishFreeOfficers(); }), 2);
  EXPECT_EQ(Rec(100)->live.state, 1);
}

TEST_F(MonthEnd, OnlySupplyRangeOfficersOutOfPlayAreMadeFree) {
  const struct {
    int32_t officer;
    int8_t state;
    int32_t land;
    bool made;
  } cases[] = {
      {50, 0, 3, false},   {100, 0, 3, true},  {837, 2, 3, true},   {838, 0, 3, false},
      {2053, 2, 3, true},  {2102, 0, 3, true}, {200, 1, 3, false},  {300, 0, 24, false},
      {301, 0, -1, false}, {302, -1, 3, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.officer);
    OfficerRecord* record = Rec(c.officer);
    record->live.state = c.state;
    record->live.officerClass = 3;
    record->live.extra = 0;
    record->live.rank = 9;
    MakeFreeOfficer(c.officer, c.land);
    EXPECT_EQ(record->live.state, c.made ? 1 : c.state);
    EXPECT_EQ(record->live.officerClass, c.made ? 9 : 3);
    EXPECT_EQ(record->live.extra, c.made ? c.land : 0);
    EXPECT_EQ(record->live.rank, c.made ? 5 : 9);
    if (c.made) {
      EXPECT_EQ(record->live.influence, -1);
      EXPECT_EQ(record->live.link, -1);
      for (int8_t style : record->live.styles) EXPECT_EQ(style, -1);
    }
  }
}

// -------------------------------------------------------------------- merit

TEST_F(MonthEnd, MeritGoesToCounterAOrBByTheWayOfLifesLean) {
  // g = trunc(3 x 10 x k) = 38 with the calendar's class 2: k = 1 + 0.15 x 2
  // held in single precision lies just below 1.3.
  GetRealmCalendarBlock()->setting = 2;
  const struct {
    uint8_t flags;
    uint32_t threshold;
  } cases[] = {{0x0, 50}, {0x4, 70}, {0x8, 30}, {0xC, 50}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.flags));
    StrategyEventRecord& row = GetRealmTable0()->records[7];
    row.bytes[0] = 2;  // growth bonus 2: +10
    row.bytes[1] = c.flags;
    for (uint32_t lean : {c.threshold - 1, c.threshold}) {
      Place(10, 1, 5, 0);
      Rec(10)->master.byteG = 7;
      Rec(10)->live.total = 0;
      Rec(10)->live.counterA = Rec(10)->live.counterB = Rec(10)->live.sumA = Rec(10)->live.sumB = 0;
      uint32_t seed = 0;
      while (DrawAt(seed, 2, 100) != lean || DrawAt(seed, 1, 100) < 2) ++seed;
      const int32_t amount = 10 + static_cast<int32_t>(DrawAt(seed, 1, 100)) + 38 - 50;
      SetRandomSeed(seed);
      GrowOfficerMerit();
      ASSERT_GE(amount, 0);
      EXPECT_EQ(Rec(10)->live.total, static_cast<uint32_t>(amount));
      const bool toA = lean < c.threshold;
      EXPECT_EQ(Rec(10)->live.counterA, toA ? static_cast<uint32_t>(amount) : 0u);
      EXPECT_EQ(Rec(10)->live.sumA, toA ? static_cast<uint32_t>(amount) : 0u);
      EXPECT_EQ(Rec(10)->live.counterB, toA ? 0u : static_cast<uint32_t>(amount));
    }
  }
}

TEST_F(MonthEnd, ANegativeMeritChangesNothingAndThePlayerNeverGains) {
  GetRealmCalendarBlock()->setting = 2;
  Place(10, 1, 5, 0);
  Place(11, 1, 5, 0);
  SetPlayerOfficer(11);
  Rec(10)->master.byteG = -1;  // no way of life: no bonus, even lean
  // 38 - 50 + r is negative for r below 12.
  uint32_t seed = 0;
  while (DrawAt(seed, 1, 100) >= 11) ++seed;
  EXPECT_EQ(DrawsOf(seed, [] { GrowOfficerMerit(); }), 2) << "two draws for the one officer, none for the player";
  for (int32_t officer : {10, 11}) {
    EXPECT_EQ(Rec(officer)->live.total, 0u);
    EXPECT_EQ(Rec(officer)->live.counterA, 0u);
    EXPECT_EQ(Rec(officer)->live.counterB, 0u);
  }
}

// -------------------------------------------------------------------- lands

TEST_F(MonthEnd, LandDevelopmentFallsByOneDownTo0) {
  SetLandTrailingByte(GetLandRecord(0), 3);
  SetLandTrailingByte(GetLandRecord(1), 0);
  SetLandTrailingByte(GetLandRecord(23), 1);
  DecayLandDevelopment();
  EXPECT_EQ(GetLandTrailingByte(GetLandRecord(0)), 2);
  EXPECT_EQ(GetLandTrailingByte(GetLandRecord(1)), 0);
  EXPECT_EQ(GetLandTrailingByte(GetLandRecord(23)), 0);
}

// ---------------------------------------------------- the player's records

TEST_F(MonthEnd, TheMonthRecordKeepsTheBandValuesTheMonthCountsAndTheLandCount) {
  RealmPlayerRecord* player = GetRealmPlayerRecord();
  Rule(1, 10, 1, 0);
  SetLandHolder(1, 10);
  SetPlayerOfficer(10);
  Rec(10)->live.score = 120;
  int32_t report[kMonthReportWords];
  std::memset(report, 0x5a, sizeof report);

  GetRealmCalendarBlock()->monthCount = 1;
  UpdatePlayerMonthRecord(report);
  for (int32_t word : report) EXPECT_EQ(word, 0);
  EXPECT_EQ(GetStatisticsScore(player, 0), 120) << "band value at start";
  EXPECT_EQ(GetStatisticsScore(player, 1), 120) << "band value at the year's start";
  EXPECT_EQ(GetStatisticsLimited(player, 2), 0) << "the first month counts no month without land loss";
  EXPECT_EQ(GetStatisticsStage(player), 2);

  // Month 13: the year's change; a month without losing land counts.
  GetRealmCalendarBlock()->monthCount = 13;
  Rec(10)->live.score = 150;
  UpdatePlayerMonthRecord(report);
  EXPECT_EQ(report[kMonthReportYearlyBandChange], 30);
  EXPECT_EQ(GetStatisticsScore(player, 1), 150);
  EXPECT_EQ(GetStatisticsScore(player, 0), 120) << "kept while the months in the middle band count";
  EXPECT_EQ(GetStatisticsLimited(player, 0), 2);
  EXPECT_EQ(GetStatisticsLimited(player, 2), 1);

  // A land lost: the count starts again.
  GetRealmCalendarBlock()->monthCount = 14;
  SetLandHolder(1, 40);
  Serve(40, 2);
  UpdatePlayerMonthRecord(report);
  EXPECT_EQ(report[kMonthReportYearlyBandChange], 0);
  EXPECT_EQ(GetStatisticsLimited(player, 2), 0);
  EXPECT_EQ(GetStatisticsStage(player), 1);

  // The counts stop at 600.
  for (int32_t i = 0; i < 700; ++i) UpdatePlayerMonthRecord(report);
  EXPECT_EQ(GetStatisticsLimited(player, 0), 600);
  EXPECT_EQ(GetStatisticsLimited(player, 1), 600);
}

TEST_F(MonthEnd, DepartedCompanionsEnterTheFourRecordOnceAndAFullRecordTakesNoMore) {
  RealmPlayerRecord* player = GetRealmPlayerRecord();
  GetRealmCalendarBlock()->monthCount = 42;
  Place(10, 1, 1, 0);
  SetPlayerOfficer(10);
  Place(20, 1, 5, 0, 2);  // second officer, out of play
  SetSecondOfficer(player, 20);
  Place(21, 1, 5, 0, 1);  // a partner still in play
  Place(22, 1, 5, 0, 2);  // a partner gone
  player->officerPair[0] = 21;
  player->officerPair[1] = 22;
  RecordDepartedCompanions();
  RecordDepartedCompanions();
  const PlayerBlock& block = player->player;
  EXPECT_EQ(block.quadOfficers[0], 20);
  EXPECT_EQ(block.quadValues[0], 42);
  EXPECT_EQ(block.quadOfficers[1], 22);
  EXPECT_FALSE(IsOfficer(block.quadOfficers[2])) << "each is written once";

  AddFourRecordEntry(1000, "late", 30);  // a stamp of 1000 is not stored
  EXPECT_EQ(block.quadOfficers[2], 30);
  EXPECT_EQ(block.quadValues[2], 0);
  EXPECT_STREQ(GetPlayerBlockText(&block, PLAYER_BLOCK_QUAD_NAME, 2), "late");
  AddFourRecordEntry(5, "four", 31);
  AddFourRecordEntry(6, "five", 32);
  EXPECT_EQ(block.quadOfficers[3], 31);
  for (int16_t officer : block.quadOfficers) EXPECT_NE(officer, 32);
}

}  // namespace
