// The political target events: no offer without the emphasis, the
// growth chances and their draws, the officers each event names, the
// planned land and specialty, the friendly and the other contacts, the
// poorest land and the resources, and the influence's room and income.

#include "game/realm/events/political_target_events.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "game/data/state/land_record.h"
#include "game/data/state/realm_table2_record.h"
#include "tests/game/realm/events/event_handler_world.h"

namespace {

// Runs the political target event handlers on a small realm and checks the returned event, the
// slots it fills and the number of random draws it spends. The fixture gives influence 0 a ruler
// and one member and leaves one free officer outside, so a change to a single field can turn an
// offer into a refusal. Where chance matters, a test searches for a seed with known first draws
// and installs it right before the run, because a draw in between would shift what the handler
// sees. Later checks in a test build on the state left by earlier ones.
constexpr int32_t kRuler = 100;
constexpr int32_t kMember = 101;
constexpr int32_t kPoliticalLand = 3;

class PoliticalTargetEvents : public event_world::EventHandlerWorld {
 protected:
  // S(n) = 5 n + 10; the join chance trunc(15 n x 0.5); wealth over
  // 10 per officer + 50 with an allowance of 100.
  void SetUp() override {
    EventHandlerWorld::SetUp();
    // Parameters are in thousandths: 700000 in entry 231 comes out as the gold amount 700 of event
    // 278. Entries 60 and 61 are the constant and the factor of S, so emphasis 3 gives 10 + 5 x 3
    // = 25.
    Begin({{60, 10000},
           {61, 5000},
           {211, 500},
           {33, 100000},
           {176, 10000},
           {177, 40000},
           {167, 100000},
           {68, 20000},
           {231, 700000},
           {232, 800000}});
    Rule(0, kRuler, kPoliticalLand);
    SetPlayerOfficer(kRuler);
    SetLandHolder(kPoliticalLand, kRuler);
    Place(kMember, 0, 6, kPoliticalLand);
    Place(200, -1, 9, 5);
    Emphasis(1, 3);
    Emphasis(2, 3);
    Emphasis(3, 3);
    Turn(6);
  }
  static void Emphasis(int32_t n, uint8_t value) { SetResourceByte(Player(), n - 1, value); }
  // A seed whose double draw on S = 25 (emphasis 3) passes or fails.
  static uint32_t DoubleDrawSeed(bool passes) {
    // The first draw gives 0..99 and the second 0..24, and the first must be strictly smaller: 10
    // against 11 passes, 10 against 10 fails, and 24 or more cannot pass. The 25 is S(3), so
    // another emphasis needs other seeds.
    return passes ? SeedWhere([](uint32_t a, uint32_t b) { return a % 100 < b % 25; })
                  : SeedWhere([](uint32_t a, uint32_t b) { return a % 100 >= b % 25; });
  }
};

// Each seed is run with emphasis 0 and again with 3, so nothing else differs. Event 276 must pass
// a chance of 10 in 100 and then a double draw of about 12 in 100, some 6 offers in 500 seeds; far
// fewer seeds could bring none.
TEST_F(PoliticalTargetEvents, WithoutTheirEmphasisTheEventsAreNeverOffered) {
  const struct {
    int32_t emphasis;
    StrategyEventHandler handler;
  } cases[] = {
      {1, HandleStrategyEvent257}, {2, HandleStrategyEvent261}, {3, HandleStrategyEvent276},
      {2, HandleStrategyEvent277}, {2, HandleStrategyEvent278},
  };
  GetRealmTable2Record(GetRealmTable2(), kPoliticalLand)->byte12 = 2;
  GetLandRecord(kPoliticalLand)->stateBytes[0] = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.emphasis);
    int32_t offered = 0;
    for (uint32_t seed = 1; seed <= 500; ++seed) {
      Emphasis(c.emphasis, 0);
      SetRandomSeed(seed);
      EXPECT_EQ(Run(c.handler), kNoPendingEvent) << seed;
      Emphasis(c.emphasis, 3);
      SetRandomSeed(seed);
      offered += Run(c.handler) != kNoPendingEvent ? 1 : 0;
    }
    EXPECT_GT(offered, 0) << "with the emphasis the same seeds bring the event";
  }
}

TEST_F(PoliticalTargetEvents, AFreeOfficerJoinsByTheSignedChanceDrawnFirst) {
  // Emphasis 3: chance trunc(45 x 0.5) = 22.
  for (const bool passes : {true, false}) {
    SCOPED_TRACE(passes);
    // Draws 0..21 pass a chance of 22, so the failing seed draws exactly 22, the first value that
    // must be refused.
    const uint32_t seed = passes ? SeedWhere([](uint32_t a, uint32_t) { return a % 100 < 22; })
                                 : SeedWhere([](uint32_t a, uint32_t) { return a % 100 == 22; });
    SetRandomSeed(seed);
    EXPECT_EQ(Run(HandleStrategyEvent257), passes ? 257 : kNoPendingEvent);
    if (passes) {
      EXPECT_EQ(Slot(0), kMember);
      EXPECT_EQ(Slot(1), 200);
      EXPECT_EQ(StepsSince(seed), 1) << "one member and one free officer: only the chance draws";
    }
  }
  const uint32_t seed = SeedWhere([](uint32_t a, uint32_t) { return a % 100 < 22; });
  Officer(kMember)->live.state = 2;
  SetRandomSeed(seed);
  EXPECT_EQ(Run(HandleStrategyEvent257), 257);
  EXPECT_EQ(Slot(0), -1) << "the player is the only active officer";

  // Officers 300..358 add 59 to the ruler while kMember is still in state 2. The passing seed is
  // set again, so the chance is not what refuses event 257.
  for (int32_t officer = 300; officer < 359; ++officer) Place(officer, 0, 6, kPoliticalLand);
  SetRandomSeed(seed);
  EXPECT_EQ(Run(HandleStrategyEvent257), kNoPendingEvent) << "60 officers";
  EXPECT_EQ(Run(HandleStrategyEvent264), kNoPendingEvent);
}

TEST_F(PoliticalTargetEvents, AWealthyInfluenceTakesAFreeOfficerForItsRuler) {
  PlacePlayer(kMember, 0, 5, kPoliticalLand);
  EXPECT_EQ(Run(HandleStrategyEvent264), 264) << "income 100 over 10 x 2 + 50";
  EXPECT_EQ(Slot(0), kRuler);
  EXPECT_EQ(Slot(1), 200);
  Turn(7);
  EXPECT_EQ(Run(HandleStrategyEvent264), kNoPendingEvent) << "not a multiple of 3";
  // Turn 9 is a multiple of 3 again, so the turn no longer explains a refusal. Position 7 raises
  // the rate from 10 to 40 per officer, a bound of 130 for two.
  Turn(9);
  SetOfficerPosition(kRuler, 7);
  EXPECT_EQ(Run(HandleStrategyEvent264), kNoPendingEvent) << "a vagabond band: 100 is not over 40 x 2 + 50";
  SetOfficerPosition(kRuler, 1);
  // Five officers make the bound exactly 100, which an income of 100 does not exceed: the
  // comparison is strict.
  for (int32_t officer = 300; officer < 303; ++officer) Place(officer, 0, 6, kPoliticalLand);
  EXPECT_EQ(Run(HandleStrategyEvent264), kNoPendingEvent) << "100 is not over 10 x 5 + 50";
  PlacePlayer(kRuler, 0, 1, kPoliticalLand);
  Officer(300)->live.officerClass = 9;
  EXPECT_EQ(Run(HandleStrategyEvent264), kNoPendingEvent) << "a ruler";
}

TEST_F(PoliticalTargetEvents, ASpecialtyIsPlannedInThePlannersOwnLandWhenItIsACandidate) {
  RealmTable2Record* side = GetRealmTable2Record(GetRealmTable2(), kPoliticalLand);
  // Land 3 has its first slot taken and its second empty, and land 8 has one empty slot. Both are
  // candidates, so getting land 3 without a pick shows that the planner's own land goes first.
  side->byte12 = 2;
  GetLandRecord(kPoliticalLand)->stateBytes[0] = 5;
  GetLandRecord(kPoliticalLand)->stateBytes[1] = 0;  // free
  SetLandHolder(8, kMember);
  GetRealmTable2Record(GetRealmTable2(), 8)->byte12 = 1;
  GetLandRecord(8)->stateBytes[0] = 0;
  SetOfficerPosition(kMember, 3);  // the one planner
  const uint32_t seed = DoubleDrawSeed(true);
  SetRandomSeed(seed);
  EXPECT_EQ(Run(HandleStrategyEvent261), 261);
  EXPECT_EQ(Slot(0), kMember);
  EXPECT_EQ(Slot(10), kPoliticalLand);
  EXPECT_GE(Slot(12), 4);
  EXPECT_LE(Slot(12), 6);
  EXPECT_EQ(StepsSince(seed), 3) << "the double draw and the specialty; the land is his own";

  // The planner now stands in neither candidate, so the steps are two for the double draw, one for
  // the land and one for the specialty.
  SetOfficerLand(kMember, 9);
  SetRandomSeed(seed);
  Run(HandleStrategyEvent261);
  EXPECT_EQ(StepsSince(seed), 4) << "two candidate lands, neither his: one pick";
  SetRandomSeed(DoubleDrawSeed(false));
  EXPECT_EQ(Run(HandleStrategyEvent261), kNoPendingEvent);

  GetLandRecord(kPoliticalLand)->stateBytes[1] = 6;
  GetLandRecord(8)->stateBytes[0] = 1;
  EXPECT_EQ(Run(HandleStrategyEvent261), kNoPendingEvent) << "no free specialty slot";
}

TEST_F(PoliticalTargetEvents, ALandHasNoSpecialtySlotsBeyondItsTwo) {
  // A side record may count more slots than the land has; the bytes after
  // the two slots (the land value and the rest, all 0 here) are no slots.
  GetRealmTable2Record(GetRealmTable2(), kPoliticalLand)->byte12 = 6;
  GetLandRecord(kPoliticalLand)->stateBytes[0] = 5;
  GetLandRecord(kPoliticalLand)->stateBytes[1] = 6;
  SetOfficerPosition(kMember, 3);
  // This seed would pass the double draw, so the refusal comes from the full slots. Zero steps
  // mean that candidate lands are gathered before any draw.
  const uint32_t seed = DoubleDrawSeed(true);
  SetRandomSeed(seed);
  EXPECT_EQ(Run(HandleStrategyEvent261), kNoPendingEvent);
  EXPECT_EQ(StepsSince(seed), 0) << "no candidate land, so no draw";

  GetLandRecord(kPoliticalLand)->stateBytes[1] = 0;
  SetRandomSeed(seed);
  EXPECT_EQ(Run(HandleStrategyEvent261), 261) << "the second slot is free";
  EXPECT_EQ(Slot(10), kPoliticalLand);
}

TEST_F(PoliticalTargetEvents, AFriendlyRulerIsContactedOnlyAfterTheFirstDraw) {
  const uint32_t first = SeedWhere([](uint32_t a, uint32_t) { return a % 10 == 0; });
  SetRandomSeed(first);
  EXPECT_EQ(Run(HandleStrategyEvent275), kNoPendingEvent);
  EXPECT_EQ(StepsSince(first), 1) << "the draw is made also for a ruler";

  PlacePlayer(kMember, 0, 5, kPoliticalLand);
  Rule(1, 310, 10);
  Rule(2, 320, 11);
  Rule(3, 330, 12);
  // 20 is just friendly enough, as 19 is refused. Influence 3 is well above that and drops out for
  // its pact alone, which leaves ruler 310 as the one contact.
  Influence(0)->relations[1].byte3 = 20;
  Influence(0)->relations[2].byte3 = 19;  // not friendly enough
  Influence(0)->relations[3].byte3 = 40;
  Influence(0)->relations[3].byte2 = 1;  // a pact
  SetRandomSeed(first);
  EXPECT_EQ(Run(HandleStrategyEvent275), 275);
  EXPECT_EQ(Slot(1), 310);
  EXPECT_EQ(Slot(0), kRuler) << "no position-3 officer: the ruler";

  SetResourceChoice(Player(), 1, 17);
  SetRandomSeed(first);
  EXPECT_EQ(Run(HandleStrategyEvent275), kNoPendingEvent) << "a political target 15..20";
  // 21 lies just past the refusing range, so the next refusal has another cause: influence 1 aims
  // at land 13, held by an officer of the player's influence.
  SetResourceChoice(Player(), 1, 21);
  SetLandHolder(13, kMember);
  Influence(1)->state.landBytes[1] = 13;
  SetRandomSeed(first);
  EXPECT_EQ(Run(HandleStrategyEvent275), kNoPendingEvent) << "influence 1 marches on the player's";
}

TEST_F(PoliticalTargetEvents, TheOtherInfluenceAndThePoorestLandAndTheResources) {
  Rule(1, 310, 10);
  SetLandHolder(10, 310);
  SetLandHolder(12, kMember);
  SetLandAdjustment(GetLandRecord(kPoliticalLand), 4);
  SetLandAdjustment(GetLandRecord(12), 4);
  // The contact: a chance of 10, then the double draw.
  uint32_t seed = 0;
  // DoubleDrawSeed tests the first two draws, but here the contact chance is drawn before them, so
  // three draws are searched in the handler's order. About 1 seed in 83 passes.
  for (uint32_t s = 1;; ++s) {
    SetRandomSeed(s);
    const uint32_t chance = NextRandom() % 100;
    const uint32_t d1 = NextRandom() % 100;
    const uint32_t d2 = NextRandom() % 25;
    if (chance < 10 && d1 < d2) {
      seed = s;
      break;
    }
  }
  SetRandomSeed(seed);
  EXPECT_EQ(Run(HandleStrategyEvent276), 276);
  EXPECT_EQ(Slot(0), kMember);
  EXPECT_TRUE(Slot(1) == kRuler || Slot(1) == 310) << Slot(1);

  seed = DoubleDrawSeed(true);
  SetRandomSeed(seed);
  EXPECT_EQ(Run(HandleStrategyEvent277), 277);
  EXPECT_EQ(Slot(10), kPoliticalLand) << "the lowest index of the poorest";

  seed = SeedWhere([](uint32_t a, uint32_t) { return a % 100 < 25; });
  SetRandomSeed(seed);
  EXPECT_EQ(Run(HandleStrategyEvent278), 278);
  EXPECT_EQ(Slot(0), kMember);
  EXPECT_EQ(context.state.goldAmount, 700);
  EXPECT_EQ(context.state.counterAmount, 800);
  Officer(kMember)->live.state = 2;
  SetRandomSeed(seed);
  EXPECT_EQ(Run(HandleStrategyEvent278), kNoPendingEvent) << "no other active officer";
}

TEST_F(PoliticalTargetEvents, AGrowthSumBelow2EndsAfterTheFirstDraw) {
  // S(3) is 10 x 3 - 29. A second draw modulo 1 is 0, and no first draw lies below 0, so the
  // handlers can stop after d1.
  Begin({{60, -29000}, {61, 10000}});  // S(3) = 1
  Rule(0, kRuler, kPoliticalLand);
  SetPlayerOfficer(kRuler);
  SetLandHolder(kPoliticalLand, kRuler);
  Place(kMember, 0, 6, kPoliticalLand);
  Rule(1, 310, 10);
  SetLandHolder(10, 310);
  Emphasis(2, 3);
  Emphasis(3, 3);
  uint32_t seed = GetRandomSeed();
  EXPECT_EQ(Run(HandleStrategyEvent277), kNoPendingEvent);
  EXPECT_EQ(StepsSince(seed), 1);
  // The contact chance has to pass here, or event 276 would end after one step and never reach d1.
  seed = SeedWhere([](uint32_t a, uint32_t) { return a % 100 < 10; });
  SetRandomSeed(seed);
  EXPECT_EQ(Run(HandleStrategyEvent276), kNoPendingEvent);
  EXPECT_EQ(StepsSince(seed), 2) << "the contact chance and d1";
}

}  // namespace
