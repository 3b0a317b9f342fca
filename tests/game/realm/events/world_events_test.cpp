// The world events: who each handler takes, the slots it writes, and the
// draws it makes before an offer or a refusal.
//
// The realm: influences 1, 2 and 3 ruled by officers 10 (virtue band 3),
// 20 (band 4) and 30 (band 1) from lands 5, 8 and 13; the player's officer
// 50 serves no influence. Every chance parameter is 100 percent; a land
// of value 5 or more yields 40, a land of value -5 or less is poor, and an
// invitation needs friendship 3.

#include "game/realm/events/world_events.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "engine/core/shared_random.h"
#include "game/data/state/counter_block.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/land_record.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_calendar_block.h"
#include "game/data/state/strategy_event_record.h"
#include "game/data/state/work_record220.h"
#include "game/realm/events/strategy_event_table.h"
#include "game/realm/realm_accessors.h"
#include "tests/game/realm/realm_param_world.h"

namespace {

using realm_world::InfluenceAt;
using realm_world::JoinAs;
using realm_world::OfficerAt;
using realm_world::RuleFrom;

// Runs ten strategy-event handlers against one small, fully controlled realm and checks what each
// leaves in the shared event context. SetUp builds the realm and the handler table and seeds the
// generator last; a test then changes a few records, calls a handler directly and reads the
// pending event, the slots, the priority or the gold. Many tests also compare the generator state
// with a replay from the same seed, which pins how many numbers were drawn and so where a handler
// stopped. The context keeps its result between calls, so InitStrategyEventState must run before a
// handler is tried again, and a seed that is not set again makes the draw counts add up.
constexpr uint32_t kSeed = 4242;

class WorldEvents : public realm_world::RealmParamWorld {
 protected:
  // The order matters: leaders and pairs are emptied before RuleFrom installs the three rulers, so
  // only influences 1, 2 and 3 stand, and the seed comes last so that draws are counted from the
  // end of the setup.
  void SetUp() override {
    RealmParamWorld::SetUp();
    // Values are thousandths, so 100000 is 100 and -5000 is -5. BandGapEntry is virtual and is
    // called from SetUp, not from a constructor, so a derived fixture's override is already in
    // force here.
    Start({{9, 3000}, {17, 40000}, {123, -5000}, {124, 100000}, {229, 5000}, {230, 100000}, {50, 100000}, {52, 100000}, {60, 100000}, {110, 100000}, {114, -5000}, {115, 100000},
           {118, BandGapEntry()}, {119, 100000}, {120, BandGapEntry()}, {121, 100000}});
    realm_world::SetVirtueBands();
    for (int32_t i = 0; i < kRealmInfluenceCount; ++i) InfluenceAt(i)->leader = -1;
    for (int32_t way = 0; way < kRealmWayOfLifeRows; ++way) Pairs(way, {});
    RuleFrom(1, 10, 5);
    RuleFrom(2, 20, 8);
    RuleFrom(3, 30, 13);
    Virtue(10, 250);
    Virtue(20, 350);
    Virtue(30, 50);
    JoinAs(50, -1, 9, 3, -1);
    SetPlayerOfficer(50);
    // Every event gets the same definition, which gives an offer without a bonus priority 100. The
    // array is filled before the table is built from it.
    for (StrategyEventDefinition& d : definitions_) d = {100, 0, 0};
    tables_.definitions = definitions_;
    BuildStrategyEventTable(&context_, tables_);
    SetRandomSeed(kSeed);
  }
  // Parameters 118 and 120, the virtue-band gap of a break, in thousandths.
  virtual int32_t BandGapEntry() const { return 2000; }
  // Replaces the whole row: all links are emptied first, then the pairs are written from the front
  // in the given order. The length is not checked, so a caller must pass no more pairs than the
  // row has links.
  static void Pairs(int32_t way, const std::vector<std::pair<int16_t, int16_t>>& pairs) {
    StrategyEventRecord& row = GetRealmTable0()->records[way];
    for (StrategyEventLink& link : row.links) link = {kStrategyEventNone, 0};
    int32_t i = 0;
    for (const auto& [event, bonus] : pairs) row.links[i++] = {event, bonus};
  }
  // Bands are 100 points wide in the scores used here: -50 falls in band 0, 50 in band 1, 150 in
  // band 2, 250 in band 3 and 350 in band 4.
  static void Virtue(int32_t officer, int16_t score) { OfficerAt(officer)->live.score = score; }
  static void Way(int32_t officer, int8_t way) { OfficerAt(officer)->master.byteG = way; }
  // Costs of the first and third resource of command definition k.
  static void Costs(int32_t k, int32_t first, int32_t third) {
    // The costs are written at byte offsets 8 and 16 of the raw record; memcpy avoids any
    // alignment or aliasing question. The four bytes between them, at offset 12, keep their value.
    auto* row = reinterpret_cast<uint8_t*>(GetWorkRecord220(GetWorkRecord220Table(), k));
    std::memcpy(row + 8, &first, sizeof(first));
    std::memcpy(row + 16, &third, sizeof(third));
  }
  // The generator state after `draws` steps from the fixture's seed.
  static uint32_t SeedAfter(int32_t draws) {
    // The current state is saved and put back around the replay, so a check does not disturb later
    // draws, and it does not matter which argument of EXPECT_EQ is evaluated first.
    const uint32_t now = GetRandomSeed();
    SetRandomSeed(kSeed);
    for (int32_t i = 0; i < draws; ++i) NextRandom();
    const uint32_t expected = GetRandomSeed();
    SetRandomSeed(now);
    return expected;
  }
  int32_t Pending() const { return context_.state.pendingEvent; }
  // Slots 0 and 1 hold officers in these tests, while slot 10 holds a land.
  int32_t Slot(int32_t i) const { return context_.state.officerSlots[i]; }

  StrategyEventDefinition definitions_[kStrategyEventIds];
  StrategyEventTables tables_;
  StrategyEventContext context_{};
};

// Id 325 lies between two registered ids and must stay null, which shows that the table is filled
// by single ids and not by a range.
TEST_F(WorldEvents, TheTableHoldsTheTenHandlers) {
  EXPECT_EQ(context_.handlers[322], &HandleVirtuousRulerEvent);
  EXPECT_EQ(context_.handlers[324], &HandleHarshRulerEvent);
  EXPECT_EQ(context_.handlers[326], &HandleHighPostBreakEvent);
  EXPECT_EQ(context_.handlers[327], &HandleLandCommanderBreakEvent);
  EXPECT_EQ(context_.handlers[328], &HandleUnaffiliatedRisingEvent);
  EXPECT_EQ(context_.handlers[329], &HandleVagabondMoveEvent);
  EXPECT_EQ(context_.handlers[330], &HandleInfluenceWarEvent);
  EXPECT_EQ(context_.handlers[32], &HandleLandYieldEvent);
  EXPECT_EQ(context_.handlers[53], &HandleVagabondBandEvent);
  EXPECT_EQ(context_.handlers[87], &HandleCampaignInvitationEvent);
  EXPECT_EQ(context_.handlers[325], nullptr);
}

TEST_F(WorldEvents, AVirtuousRulerNeedsBothCostsAndWithoutAFavouringOneTheFirstIsTakenWithoutADraw) {
  // Influence 1 owns exactly both costs, so equality is enough. Influence 2 has a fitting ruler
  // but is one short of the third resource, and influence 3 can pay but its ruler's virtue is too
  // low.
  Costs(14, 100, 50);
  InfluenceAt(1)->resources = CounterBlock{100, 0, 50};
  InfluenceAt(2)->resources = CounterBlock{500, 0, 49};
  InfluenceAt(3)->resources = CounterBlock{500, 0, 500};  // band 1
  Virtue(20, 350);
  HandleVirtuousRulerEvent(&context_);
  EXPECT_EQ(Pending(), 322);
  EXPECT_EQ(Slot(0), 10);
  EXPECT_EQ(GetRandomSeed(), SeedAfter(1));
  // The ruler of the player's influence is left out.
  InitStrategyEventState(&context_.state);
  // With the player in influence 1 its ruler drops out and no candidate is left. The seed was not
  // set again, so two draws in total mean that the refused call still drew its chance.
  OfficerAt(50)->live.influence = 1;
  HandleVirtuousRulerEvent(&context_);
  EXPECT_EQ(Pending(), kStrategyEventNone);
  EXPECT_EQ(GetRandomSeed(), SeedAfter(2));
}

TEST_F(WorldEvents, AHarshRulerDrawsOneOfHisPoorLandsOnlyWhenHeHoldsMoreThanOne) {
  Costs(24, 0, 10);
  InfluenceAt(3)->resources = CounterBlock{0, 0, 10};
  // Officer 30 now holds two poor lands, 6 and 7, besides his own land 13. The two draws expected
  // below are the chance and the choice between the two.
  for (int32_t land : {6, 7}) {
    SetLandHolder(land, 30);
    SetLandAdjustment(GetLandRecord(land), -10);
  }
  SetLandAdjustment(GetLandRecord(5), -10);  // held by 10, band 3
  HandleHarshRulerEvent(&context_);
  EXPECT_EQ(Pending(), 324);
  EXPECT_EQ(Slot(0), 30);
  EXPECT_TRUE(Slot(10) == 6 || Slot(10) == 7) << Slot(10);
  EXPECT_EQ(GetRandomSeed(), SeedAfter(2));

  SetRandomSeed(kSeed);
  InitStrategyEventState(&context_.state);
  // A value of 0 is no longer poor, so land 6 is the only choice and the second draw falls away.
  SetLandAdjustment(GetLandRecord(7), 0);
  HandleHarshRulerEvent(&context_);
  EXPECT_EQ(Pending(), 324);
  EXPECT_EQ(Slot(10), 6);
  EXPECT_EQ(GetRandomSeed(), SeedAfter(1));
}

TEST_F(WorldEvents, AMarshalBreaksOnlyWithARulerOfDistantVirtueAndARollOfThree) {
  JoinAs(21, 2, 2, 8, -1);
  Virtue(21, -50);  // band 0 against the ruler's 4: gap 16, parameter 118 squared is 4
  HandleHighPostBreakEvent(&context_);
  EXPECT_EQ(Pending(), kStrategyEventNone);  // influence 2 has two officers in play
  // The third officer, after ruler 20 and marshal 21, completes the required number. He holds
  // position 6 and so is no candidate himself.
  JoinAs(22, 2, 6, 8, -1);
  HandleHighPostBreakEvent(&context_);
  EXPECT_EQ(Pending(), 326);
  EXPECT_EQ(Slot(0), 21);
  EXPECT_EQ(Slot(1), 20);
  InitStrategyEventState(&context_.state);
  Virtue(21, 150);  // band 2: gap 4 still reaches 4
  HandleHighPostBreakEvent(&context_);
  EXPECT_EQ(Pending(), 326);
  InitStrategyEventState(&context_.state);
  // Bands 3 and 4 differ by 1, and 1 squared stays below the 4 that parameter 118 demands.
  Virtue(21, 250);  // band 3: gap 1
  HandleHighPostBreakEvent(&context_);
  EXPECT_EQ(Pending(), kStrategyEventNone);
}

// Both marshals are in band 0 against the ruler's band 4, so both qualify and only the favouring
// pair can change who is taken.
TEST_F(WorldEvents, AMarshalFavouringTheBreakGoesFirstElseTheFirstCandidateBreaksWithoutADraw) {
  JoinAs(21, 2, 2, 8, -1);
  JoinAs(22, 2, 3, 8, -1);
  Virtue(21, -50);
  Virtue(22, -50);
  HandleHighPostBreakEvent(&context_);
  EXPECT_EQ(Pending(), 326);
  EXPECT_EQ(Slot(0), 21);
  EXPECT_EQ(GetRandomSeed(), SeedAfter(1));  // the chance only

  SetRandomSeed(kSeed);
  InitStrategyEventState(&context_.state);
  Way(22, 7);
  // A bonus of 0 still counts as favouring: the pair's presence decides, not its size.
  Pairs(7, {{326, 0}});
  HandleHighPostBreakEvent(&context_);
  EXPECT_EQ(Pending(), 326);
  EXPECT_EQ(Slot(0), 22);
  EXPECT_EQ(Slot(1), 20);
  EXPECT_EQ(GetRandomSeed(), SeedAfter(1));  // a lone favouring marshal is taken without a draw
}

TEST_F(WorldEvents, ALandCommanderBreaksWithTwoGarrisonsAndNeverWhenEveryInfluenceRecordIsUsed) {
  // Officers 11 and 12 stand in land 4, which 11 holds, while 23 stands in land 8 with the ruler.
  // Influence 2 thus has two garrisoned lands.
  JoinAs(11, 2, 4, 4, -1);
  JoinAs(12, 2, 6, 4, -1);
  JoinAs(23, 2, 6, 8, -1);
  SetLandHolder(4, 11);
  Virtue(11, -50);
  HandleLandCommanderBreakEvent(&context_);
  EXPECT_EQ(Pending(), 327);
  EXPECT_EQ(Slot(0), 11);
  EXPECT_EQ(Slot(1), 20);
  EXPECT_EQ(GetRandomSeed(), SeedAfter(1));

  InitStrategyEventState(&context_.state);
  // A break needs an unused influence record, and one counts as unused while its leader is
  // negative. Giving each such record a leader makes the handler refuse before it rolls, so the
  // draw total stays at one.
  for (int32_t i = 0; i < kRealmInfluenceCount; ++i) {
    if (InfluenceAt(i)->leader < 0) InfluenceAt(i)->leader = 200;
  }
  HandleLandCommanderBreakEvent(&context_);
  EXPECT_EQ(Pending(), kStrategyEventNone);
  EXPECT_EQ(GetRandomSeed(), SeedAfter(1));  // not even the chance is drawn
}

// A gap whose square passes 32 bits: no band difference reaches it.
class WorldEventsWithAWideGap : public WorldEvents {
 protected:
  // The entry stands for 50,000, whose square 2,500,000,000 exceeds the largest signed 32-bit
  // value, 2,147,483,647. Wrapped to 32 bits it would turn negative, and then every band gap would
  // seem to reach it.
  int32_t BandGapEntry() const override { return 50000000; }
};

TEST_F(WorldEventsWithAWideGap, NoOfficerBreaksWithHisRuler) {
  JoinAs(21, 2, 2, 8, -1);
  JoinAs(22, 2, 6, 8, -1);
  JoinAs(11, 2, 4, 4, -1);
  JoinAs(12, 2, 6, 4, -1);
  SetLandHolder(4, 11);
  // Officers 21 and 11 get the largest band gap, 4, so with the ordinary parameter both handlers
  // would have a candidate; only the wide gap holds them back.
  Virtue(21, -50);
  Virtue(11, -50);
  for (auto* handler : {&HandleHighPostBreakEvent, &HandleLandCommanderBreakEvent}) {
    InitStrategyEventState(&context_.state);
    handler(&context_);
    EXPECT_EQ(Pending(), kStrategyEventNone);
  }
}

TEST_F(WorldEvents, OfficersWithoutAnInfluenceRiseOnlyThreeOfOneMind) {
  for (int32_t officer : {60, 61, 62}) JoinAs(static_cast<int32_t>(officer), -1, 9, 9, -1);
  // A score of -1 falls one band below 0, so only two of the three agree. The handler gives up
  // after its shuffle, whose 23 draws are one fewer than the 24 lands.
  Virtue(62, -1);
  HandleUnaffiliatedRisingEvent(&context_);
  EXPECT_EQ(Pending(), kStrategyEventNone);
  EXPECT_EQ(GetRandomSeed(), SeedAfter(23));  // the shuffle only

  SetRandomSeed(kSeed);
  Virtue(62, 0);
  // He stands in the same land without an influence, but following officer 10 rules him out, so
  // the slots may only name 60 to 62.
  JoinAs(63, -1, 9, 9, 10);  // follows an officer
  HandleUnaffiliatedRisingEvent(&context_);
  EXPECT_EQ(Pending(), 328);
  EXPECT_EQ(Slot(10), 9);
  EXPECT_NE(Slot(0), Slot(1));
  for (int32_t slot : {0, 1}) EXPECT_TRUE(Slot(slot) >= 60 && Slot(slot) <= 62) << Slot(slot);
  EXPECT_EQ(GetRandomSeed(), SeedAfter(23 + 3));  // shuffle, chance, two picks
}

// What counts is where the holder stands, not whether the land is held: 70 qualifies while holder
// 20 is away in land 8, and no longer once 20 is moved into land 12.
TEST_F(WorldEvents, AVagabondLeaderInALandWhoseHolderStandsThereIsNoCandidate) {
  JoinAs(70, 5, 7, 12, -1);
  InfluenceAt(5)->leader = 70;
  JoinAs(71, 6, 7, 13, -1);  // land 13: its holder 30 stands there
  InfluenceAt(6)->leader = 71;
  SetLandHolder(12, 20);  // 20 stands in land 8
  HandleVagabondMoveEvent(&context_);
  EXPECT_EQ(Pending(), 329);
  EXPECT_EQ(Slot(0), 70);
  EXPECT_EQ(Slot(10), 12);
  InitStrategyEventState(&context_.state);
  SetOfficerLand(20, 12);
  HandleVagabondMoveEvent(&context_);
  EXPECT_EQ(Pending(), kStrategyEventNone);
}

TEST_F(WorldEvents, AVagabondLeaderNeverMovesOnALandOfThePlayersInfluence) {
  JoinAs(70, 5, 7, 12, -1);
  InfluenceAt(5)->leader = 70;
  SetLandHolder(12, 10);  // 10 rules influence 1 from land 5
  HandleVagabondMoveEvent(&context_);
  EXPECT_EQ(Pending(), 329);
  InitStrategyEventState(&context_.state);
  OfficerAt(50)->live.influence = 1;
  HandleVagabondMoveEvent(&context_);
  EXPECT_EQ(Pending(), kStrategyEventNone);
}

TEST_F(WorldEvents, AVagabondLeaderInAnUnheldLandIsACandidateAlsoForAPlayerWithoutInfluence) {
  JoinAs(70, 5, 7, 12, -1);
  InfluenceAt(5)->leader = 70;
  // Land holder and player influence are both -1 here. The handler must not take these two equal
  // markers for a land of the player's influence, and the assertions make sure the case really
  // arises.
  ASSERT_EQ(GetLandHolder(12), -1);
  ASSERT_EQ(GetOfficerInfluence(50), -1);
  HandleVagabondMoveEvent(&context_);
  EXPECT_EQ(Pending(), 329);
  EXPECT_EQ(Slot(0), 70);
  EXPECT_EQ(Slot(10), 12);
}

TEST_F(WorldEvents, WarNeedsAnInfluenceWithoutAPactAndTheBonusScanStopsAtAnInvalidId) {
  struct Case {
    const char* name;
    std::vector<std::pair<int16_t, int16_t>> pairs;
    int32_t priority;
  } cases[] = {
      {"the first pair", {{330, 500}}, 600},
      {"after an invalid id", {{-5, 0}, {330, 500}}, 100},
      {"after another event", {{12, 7}, {330, 500}}, 600},
  };
  Way(10, 7);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pairs(7, c.pairs);
    InitStrategyEventState(&context_.state);
    HandleInfluenceWarEvent(&context_);
    ASSERT_EQ(Pending(), 330);
    EXPECT_EQ(context_.state.bestPriority, c.priority);
    EXPECT_EQ(Slot(0), 10);
    EXPECT_TRUE(Slot(1) == 20 || Slot(1) == 30) << Slot(1);
  }
  // Every influence bound by pacts: nothing.
  for (int32_t a : {1, 2, 3}) {
    for (int32_t b : {1, 2, 3}) InfluenceAt(a)->relations[b].byte2 = 1;
  }
  InitStrategyEventState(&context_.state);
  HandleInfluenceWarEvent(&context_);
  EXPECT_EQ(Pending(), kStrategyEventNone);
}

TEST_F(WorldEvents, TheLandValueFilterReadsAtMostTwentyFourLandsAndMayFilterInPlace) {
  int32_t lands[30];
  for (int32_t land = 0; land < kLandCount; ++land) {
    SetLandAdjustment(GetLandRecord(land), static_cast<int32_t>(land - 10));
    lands[land] = land;
  }
  // Entries 24 to 29 repeat land 23, whose value 13 passes the filter. Reading them would give 15
  // lands instead of the 9 from land 15 to land 23.
  for (int32_t i = kLandCount; i < 30; ++i) lands[i] = 23;
  int32_t count = -1;
  // Input and output are the same array, so the filter may only write at or before the entry it is
  // reading.
  FilterLandsByValueAtLeast(lands, &count, 5, lands, 30);
  ASSERT_EQ(count, 9);
  EXPECT_EQ(lands[0], 15);
  EXPECT_EQ(lands[8], 23);
  FilterLandsByValueAtLeast(lands, &count, 5, lands, -3);
  EXPECT_EQ(count, 0);
}

TEST_F(WorldEvents, HighValueLandsYieldTheirCountTimesTheParameterToAPostedPlayer) {
  JoinAs(50, 1, 2, 5, -1);
  SetLandHolder(6, 10);
  // Only land 5 counts: land 6 is one below the limit of 5, and land 9 is not held by influence 1.
  // One land times 40 gives 40.
  SetLandAdjustment(GetLandRecord(5), 10);
  SetLandAdjustment(GetLandRecord(6), 4);
  SetLandAdjustment(GetLandRecord(9), 20);  // held by nobody of influence 1
  HandleLandYieldEvent(&context_);
  EXPECT_EQ(Pending(), 32);
  EXPECT_EQ(Slot(0), 50);
  EXPECT_EQ(context_.state.goldAmount, 40);
  EXPECT_EQ(context_.state.bestPriority, 100);
  // An ordinary officer gets nothing.
  InitStrategyEventState(&context_.state);
  SetOfficerPosition(50, 6);
  HandleLandYieldEvent(&context_);
  EXPECT_EQ(Pending(), kStrategyEventNone);
}

TEST_F(WorldEvents, AVagabondBandInAPoorLandNeedsMoneyAndNoGoodwillForThePlayer) {
  JoinAs(50, 1, 6, 5, -1);
  JoinAs(11, 1, 6, 6, -1);
  SetLandHolder(6, 11);
  SetLandAdjustment(GetLandRecord(6), -10);
  JoinAs(70, 5, 7, 6, -1);
  InfluenceAt(5)->leader = 70;
  // Exactly 2000 is enough money; the refused case below has 1999.
  InfluenceAt(5)->resources = CounterBlock{0, 2000, 0};
  HandleVagabondBandEvent(&context_);
  EXPECT_EQ(Pending(), 53);
  EXPECT_EQ(Slot(0), 70);
  EXPECT_EQ(Slot(1), 50);
  struct Case {
    const char* name;
    int8_t goodwill;
    int32_t money;
    int32_t landValue;
  } refused[] = {
      {"goodwill +1", 1, 2000, -10},
      {"too little money", 0, 1999, -10},
      {"a land not poor", 0, 2000, -4},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    // All three conditions are written anew for each case, so each row fails by one of them alone
    // and nothing carries over from the row before.
    InfluenceAt(1)->relations[5].byte3 = static_cast<uint8_t>(c.goodwill);
    InfluenceAt(5)->resources.counter1 = c.money;
    SetLandAdjustment(GetLandRecord(6), c.landValue);
    InitStrategyEventState(&context_.state);
    HandleVagabondBandEvent(&context_);
    EXPECT_EQ(Pending(), kStrategyEventNone);
  }
}

TEST_F(WorldEvents, AFreePlayerIsInvitedIntoAPlannedCampaignWhileThreeInfluencesStand) {
  InfluenceState& campaign = InfluenceAt(2)->state;
  campaign.counts[0] = 0;
  campaign.counts[1] = 1;
  campaign.stateOfficer = -1;
  for (int16_t& member : campaign.officers) member = -1;
  campaign.officers[4] = 22;
  campaign.landBytes[1] = 5;  // held by 10 of influence 1
  JoinAs(22, 2, 6, 8, -1);
  OfficerAt(20)->live.rank = 3;
  GetRealmCalendarBlock()->monthCount = 12;
  // A seed whose first draw is a multiple of ten.
  uint32_t seed = 0;
  // The test draw uses up the number it looks at, so run sets the found seed again and the handler
  // receives that same number first.
  do {
    SetRandomSeed(++seed);
  } while (NextRandom() % 10 != 0);
  // State and seed are reset on each run, so a refusal comes from the changed record and never
  // from an unlucky roll. Each condition is restored before the next one is broken.
  auto run = [&] {
    InitStrategyEventState(&context_.state);
    SetRandomSeed(seed);
    HandleCampaignInvitationEvent(&context_);
    return Pending();
  };
  ASSERT_EQ(run(), 87);
  EXPECT_EQ(Slot(0), 20);
  EXPECT_EQ(Slot(1), 10);
  campaign.counts[0] = 2;  // the campaign is under way
  EXPECT_EQ(run(), kStrategyEventNone);
  campaign.counts[0] = 0;
  OfficerAt(20)->live.rank = 2;
  EXPECT_EQ(run(), kStrategyEventNone);
  OfficerAt(20)->live.rank = 3;
  InfluenceAt(3)->leader = -1;  // two influences left
  EXPECT_EQ(run(), kStrategyEventNone);
}

}  // namespace
