// The rules the strategy-event handlers share: the way-of-life bonus of an
// offer, the favouring pick and its draws, the officer and land filters,
// and the small accessors.

#include "game/realm/events/strategy_event_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

#include "engine/core/shared_random.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/land_record.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/strategy_event_record.h"
#include "game/realm/events/strategy_event_table.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_services.h"
#include "tests/support/scoped_services.h"
#include "tests/game/realm/realm_world.h"

namespace {

// Each event has a base priority of 100 and no other setting, so whatever an offer adds or takes
// away can be read straight from the best priority: 150 is a bonus of 50.
class StrategyEventRulesTest : public realm_world::RealmWorld {
 protected:
  void SetUp() override {
    RealmWorld::SetUp();
    for (StrategyEventDefinition& d : definitions) d = {100, 0, 0};
    tables.definitions = definitions;
    BuildStrategyEventTable(&context, tables);
    // A fixed seed makes the draws the same on every run.
    SetRandomSeed(12345);
  }
  // The ten (event, bonus) pairs of way of life `way`, the rest empty.
  static void Pairs(int32_t way, const std::vector<std::pair<int16_t, int16_t>>& pairs) {
    StrategyEventRecord& row = GetRealmTable0()->records[way];
    // Empties the whole row first; otherwise pairs left by an earlier case could still name the
    // event. Callers pass no more pairs than the row has links.
    for (StrategyEventLink& link : row.links) link = {kStrategyEventNone, 0};
    int32_t i = 0;
    for (const auto& [event, bonus] : pairs) row.links[i++] = {event, bonus};
  }
  // The way of life is held in `byteG`, and it is the index of the row that Pairs fills.
  static void Way(int32_t officer, int8_t way) { GetRealmOfficer(officer)->master.byteG = way; }
  // Changes only the influence's side. The officer's own influence and position are set apart,
  // with Serve and SetOfficerPosition.
  static void Rule(int32_t influence, int32_t ruler) {
    GetInfluenceTable()->records[influence].leader = static_cast<int16_t>(ruler);
  }
  // Copies the first `count` entries, which must all lie inside the array.
  static std::vector<int32_t> List(const int32_t* list, int32_t count) { return {list, list + count}; }

  StrategyEventDefinition definitions[kStrategyEventIds];
  StrategyEventTables tables;
  StrategyEventContext context{};
};

// The search stops at the first match: named twice with 50 and 400, the event gets 100 + 50 = 150,
// not 550. Pairs with the ids -5 and 700 are passed over, and a bonus may be negative, so the last
// row ends at 100 - 30 = 70.
TEST_F(StrategyEventRulesTest, TheWayOfLifeBonusIsTheFirstPairNamingTheEvent) {
  struct Case {
    const char* name;
    std::vector<std::pair<int16_t, int16_t>> pairs;
    int32_t priority;
  } cases[] = {
      {"no pair", {{12, 50}}, 100},
      {"one pair", {{11, 50}}, 150},
      {"named twice", {{11, 50}, {11, 400}}, 150},
      {"an invalid id first", {{-5, 900}, {700, 900}, {11, -30}}, 70},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pairs(4, c.pairs);
    // Forgets the best offer of the previous row. Otherwise the 70 of the last row would have to
    // compete with the 150 before it.
    InitStrategyEventState(&context.state);
    ASSERT_TRUE(OfferStrategyEvent(4, &context, 11, false));
    EXPECT_EQ(context.state.bestPriority, c.priority);
  }
  // A way of life outside 0..99 gives no bonus.
  InitStrategyEventState(&context.state);
  ASSERT_TRUE(OfferStrategyEvent(100, &context, 11, false));
  EXPECT_EQ(context.state.bestPriority, 100);
}

TEST_F(StrategyEventRulesTest, AnOfferClearsTheSharedMessageStateAndTheCandidateFlagEvenWhenRefused) {
  static int32_t cleared;
  // The counter is static because the stub captures nothing, so it keeps its value when the test
  // is repeated in one process.
  cleared = 0;
  ScopedServices<&GetRealmServices, &InstallRealmServices> realm;
  realm->clearSharedMessageState = [] { ++cleared; };
  // Far above the 100 that this offer can reach without a bonus, so the offer is refused. The flag
  // starts at 1 to make its clearing visible.
  context.state.bestPriority = 5000;
  context.genericMode = 1;
  EXPECT_FALSE(OfferStrategyEvent(-1, &context, 11, false));
  EXPECT_EQ(cleared, 1);
  EXPECT_EQ(context.genericMode, 0);
  EXPECT_EQ(context.state.pendingEvent, kNoPendingEvent);
}

TEST_F(StrategyEventRulesTest, TheFavouringPickDrawsOnlyAmongSeveral) {
  for (int32_t officer : {3, 4, 5}) Serve(officer, 1);
  Pairs(7, {{20, 0}});
  Way(3, 7);
  Way(5, 7);
  Way(4, 8);
  const int32_t list[] = {4, 3, 5, 3000};
  int32_t favouring[4];
  // The function fills `favouring` while the arguments are evaluated, before List reads it.
  // Officer 4 has another way of life and 3000 is no officer, so 3 and 5 remain.
  EXPECT_EQ(List(favouring, ListOfficersFavouringEvent(favouring, 20, list, 4)), (std::vector<int32_t>{3, 5}));

  // A draw changes the seed, so comparing seeds shows whether one took place.
  const uint32_t seed = GetRandomSeed();
  // The first two entries are 4 and 3, and only 3 favours event 20.
  EXPECT_EQ(PickOfficerFavouringEvent(20, list, 2), 3) << "one favouring member";
  EXPECT_EQ(GetRandomSeed(), seed) << "and no draw";
  EXPECT_EQ(PickOfficerFavouringEvent(21, list, 3), -1);
  EXPECT_EQ(PickOfficerFavouringEvent(600, list, 3), -1);
  EXPECT_EQ(GetRandomSeed(), seed);
  // Three entries bring in officer 5, so there are two candidates and a draw is needed.
  const int32_t picked = PickOfficerFavouringEvent(20, list, 3);
  EXPECT_NE(GetRandomSeed(), seed);
  // Winding the seed back and repeating the draw shows how the pick is made: one RandomInt over
  // the number of candidates, used as an index into the favouring list in its order.
  SetRandomSeed(seed);
  EXPECT_EQ(picked, favouring[RandomInt(2)]);
}

TEST_F(StrategyEventRulesTest, OfficerFiltersKeepOrderAndWorkInPlace) {
  realm_world::SetVirtueBands();
  // officer, virtue, friendship, gender
  const int32_t rows[][4] = {{10, -50, 3, 0}, {11, 150, 9, 1}, {12, 350, 1, 1}, {13, 0, 5, 0}};
  for (const auto& r : rows) {
    Serve(r[0], 2);
    OfficerRecord* o = GetRealmOfficer(r[0]);
    // Virtue is read from `score`, friendship from `rank` and gender from `byteD`.
    o->live.score = static_cast<int16_t>(r[1]);
    o->live.rank = static_cast<uint8_t>(r[2]);
    o->master.byteD = static_cast<int8_t>(r[3]);
  }
  // Not in the order of ids, so a filter that sorted would be noticed; the -1 in the middle must
  // be dropped by each filter.
  const int32_t input[] = {12, 10, -1, 13, 11};
  using Filter = void (*)(int32_t*, int32_t*, int32_t, const int32_t*, int32_t);
  // This filter takes no value, so a wrapper that ignores the value lets it share the table with
  // the others.
  const Filter negative = [](int32_t* out, int32_t* n, int32_t, const int32_t* in, int32_t count) {
    FilterOfficersWithNegativeVirtue(out, n, in, count);
  };
  struct Case {
    const char* name;
    Filter filter;
    // Some filters use only the low part of it. 0x10000 + 150 counts as 150 and keeps virtues 350
    // and 150; 0x104 counts as 4 and keeps friendships 1 and 3, where 260 would have kept all
    // four. Gender 2 is treated like 1: its opposite is 0.
    int32_t value;
    std::vector<int32_t> kept;
  } cases[] = {
      {"band at most 1", FilterOfficersByVirtueBandAtMost, 1, {10, 13}},
      {"band at least 2", FilterOfficersByVirtueBandAtLeast, 2, {12, 11}},
      {"negative virtue", negative, 0, {10}},
      {"virtue at least 0", FilterOfficersByVirtueAtLeast, 0, {12, 13, 11}},
      {"virtue at least the low 16 bits", FilterOfficersByVirtueAtLeast, 0x10000 + 150, {12, 11}},
      {"friendship below 5", FilterOfficersByFriendshipBelow, 5, {12, 10}},
      {"friendship below the low byte", FilterOfficersByFriendshipBelow, 0x104, {12, 10}},
      {"opposite of gender 0", FilterOfficersOfOppositeGender, 0, {12, 11}},
      {"opposite of gender 2", FilterOfficersOfOppositeGender, 2, {10, 13}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int32_t list[5];
    // The filter writes over its own input, so each row needs a fresh copy.
    std::copy(std::begin(input), std::end(input), list);
    int32_t count = -1;
    c.filter(list, &count, c.value, list, 5);
    EXPECT_EQ(List(list, count), c.kept);
    c.filter(list, &count, c.value, list, -4);
    EXPECT_EQ(count, 0) << "a negative count reads as empty";
  }
  // A band of 5 or more writes nothing at all.
  int32_t out[5] = {77, 77, 77, 77, 77};
  // Values no filter would produce here. After such a band the count is still the caller's own, so
  // callers must set it beforehand.
  int32_t count = 99;
  FilterOfficersByVirtueBandAtMost(out, &count, 5, input, 5);
  FilterOfficersByVirtueBandAtLeast(out, &count, 9, input, 5);
  EXPECT_EQ(count, 99);
  EXPECT_EQ(out[0], 77);
}

// Officer 21 leads influence 1 but holds position 7 and is left out; 23 leads nothing. Officer 22
// leads influence 2 but is out of play, which the filter ignores and the list of active rulers
// does not.
TEST_F(StrategyEventRulesTest, RulersOfVagabondBandsAreNotRulers) {
  for (int32_t officer : {20, 21, 22, 23}) Serve(officer, officer - 20);
  Rule(0, 20);
  Rule(1, 21);
  Rule(2, 22);
  SetOfficerPosition(20, 1);
  SetOfficerPosition(21, 7);
  SetOfficerPosition(22, 1);
  SetOfficerPosition(23, 6);
  Serve(22, 2, 0);  // out of play: not an active officer
  const int32_t input[] = {23, 22, 21, 20};
  int32_t out[4];
  int32_t count = 0;
  FilterNonVagavondRulers(out, &count, input, 4);
  EXPECT_EQ(List(out, count), (std::vector<int32_t>{22, 20}));
  int32_t active[kOfficerCount];
  ListActiveRulers(active, &count);
  EXPECT_EQ(List(active, count), std::vector<int32_t>{20});

  EXPECT_EQ(GetRuledInfluence(20), 0);
  EXPECT_EQ(GetRuledInfluence(23), -1) << "not its influence's ruler";
  // The influence still names 20 as its leader; the missing person alone is enough for -1.
  SetRootOfficerPerson(20, -1);
  EXPECT_EQ(GetRuledInfluence(20), -1) << "without a person";
  EXPECT_EQ(GetRuledInfluence(-1), -1);
}

// Officers 40 and 41 make up the 2, so the holder counts too. 42 serves another influence, 43 is
// out of play and 44 stands in land 4.
TEST_F(StrategyEventRulesTest, TheGarrisonCountsTheHolderInfluencesOfficersInTheLand) {
  Serve(40, 5);
  Serve(41, 5);
  Serve(42, 6);
  Serve(43, 5, 0);  // not in play
  Serve(44, 5);
  for (int32_t officer : {40, 41, 42, 43}) SetOfficerLand(officer, 3);
  SetOfficerLand(44, 4);
  SetLandHolder(3, 40);
  EXPECT_EQ(CountLandGarrison(3), 2);
  SetLandHolder(4, 50);  // a holder without an influence
  // Officer 44 is in land 4, but a holder without an influence has nobody to count.
  Serve(50, -1);
  EXPECT_EQ(CountLandGarrison(4), 0);
  EXPECT_EQ(CountLandGarrison(24), 0);
  EXPECT_EQ(CountLandGarrison(-1), 0);
}

TEST_F(StrategyEventRulesTest, LandListsByHolderAndByValue) {
  SetLandHolder(2, 60);
  SetLandHolder(5, 60);
  SetLandHolder(7, 61);
  const int32_t lands[] = {5, 7, 2, 5, 30, -1};
  int32_t out[24];
  int32_t count = 0;
  // Holder 60 has lands 2 and 5. The result follows the input order, so 5 comes first; 7 belongs
  // to 61, and 30 and -1 are no lands.
  FilterLandsHeldBy(out, &count, 60, lands, 6);
  EXPECT_EQ(List(out, count), (std::vector<int32_t>{5, 2})) << "a land named twice appears once";
  FilterLandsHeldBy(out, &count, 2103, lands, 6);
  EXPECT_EQ(count, 0);
  // A longer list (the lands of many officers, say) is read to its end;
  // the output still names each land once.
  std::vector<int32_t> many(40, 7);
  // Both hits lie beyond index 24, so a reader that stopped at the size of the output would find
  // neither.
  many[30] = 2;
  many[35] = 5;
  FilterLandsHeldBy(out, &count, 60, many.data(), static_cast<int32_t>(many.size()));
  EXPECT_EQ(List(out, count), (std::vector<int32_t>{2, 5}));

  // All lands start above the limit, so only the three changed below can qualify. Land 23 with
  // exactly 5 shows that the limit is included.
  for (int32_t land = 0; land < kLandCount; ++land) SetLandAdjustment(GetLandRecord(land), 10);
  SetLandAdjustment(GetLandRecord(1), -30);
  SetLandAdjustment(GetLandRecord(9), 4);
  SetLandAdjustment(GetLandRecord(23), 5);
  ListLandsWithValueAtMost(out, &count, 5);
  EXPECT_EQ(List(out, count), (std::vector<int32_t>{1, 9, 23}));
  // The entry after the last land is set to -1.
  EXPECT_EQ(out[3], -1);
}

TEST_F(StrategyEventRulesTest, SmallAccessors) {
  Serve(70, 1);
  GetRealmOfficer(70)->live.counterB = 4321;
  // More than 16 bits can hold, so a narrowed total would not come back unchanged.
  GetRealmOfficer(70)->live.total = 98765;
  EXPECT_EQ(GetOfficerCounterB(70), 4321);
  EXPECT_EQ(GetOfficerCounterTotal(70), 98765);
  EXPECT_EQ(GetOfficerCounterB(2103), 0);
  EXPECT_EQ(GetOfficerCounterTotal(-1), 0);
  // Months wrap in both directions: 13 and 25 become 1, 0 becomes 12 and -1 becomes 11. A plain
  // remainder would turn 12 into 0.
  const int32_t months[][2] = {{1, 1}, {12, 12}, {13, 1}, {0, 12}, {25, 1}, {-1, 11}};
  for (const auto& m : months) EXPECT_EQ(NormalizeMonth(m[0]), m[1]) << m[0];
}

}  // namespace
