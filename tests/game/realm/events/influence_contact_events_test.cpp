// The influence contact and scenario events: the campaign turn, the
// influences that may send an envoy or claim an amount (with the envoy
// each candidate sends), the claimed amount, and the arrangement of the
// scenario events 204 and 205 condition by condition.

#include "game/realm/events/influence_contact_events.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "game/realm/player_purse.h"
#include "tests/game/realm/events/event_handler_world.h"

namespace {

// Checks which influences may approach the player, whom they send, how much they claim, and what
// the two scenario events require. The contact tests list the expected envoys in order of
// influence number and compare the handler's pick with a replayed draw over many seeds. Draw
// counts show how far a handler got before it gave up. The scenario fixture builds on the same
// helpers and sets its whole arrangement anew before each case.
constexpr int32_t kContactPlayer = 50;
constexpr int32_t kClaimPurse = 30;  // parameter 39

class InfluenceContactEvents : public event_world::EventHandlerWorld {
 protected:
  void SetUp() override {
    EventHandlerWorld::SetUp();
    // Both values are in thousandths: the purse bar is 30, and 250 makes the claim a quarter.
    Begin({{39, kClaimPurse * 1000}, {226, 250}});
  }
  static int32_t RulerOf(int32_t influence) { return 300 + influence; }
  // A campaign names a land, not an enemy. The influence marched on is whoever holds that land, so
  // the tests pair this call with SetLandHolder.
  static void Aim(int32_t influence, int32_t land) {
    Influence(influence)->state.landBytes[1] = static_cast<int8_t>(land);
  }
  // Writes the holder's side alone. The direction counts: a pact that influence 1 holds with 0
  // stops the scenario events, one that 0 holds with 1 does not.
  static void Pact(int32_t holder, int32_t other) { Influence(holder)->relations[other].byte2 = 3; }
  // Over forty seeds the handler offers `id` with the envoy its pick's
  // draw names among `envoys`.
  void ExpectEnvoys(StrategyEventHandler handler, int32_t id, const std::vector<int32_t>& envoys) {
    for (uint32_t seed = 1; seed <= 40; ++seed) {
      SetRandomSeed(seed);
      const int32_t expected = envoys[NextRandom() % envoys.size()];
      // The expected value has used up the draw, so the seed is set again to give the handler the
      // same number.
      SetRandomSeed(seed);
      ASSERT_EQ(Run(handler), id);
      EXPECT_EQ(Slot(0), expected) << seed;
    }
  }
};

TEST_F(InfluenceContactEvents, TheCampaignTurnComesToAPlayerBelowTheTop) {
  Rule(2, RulerOf(2), 4);
  PlacePlayer(kContactPlayer, 2, 6, 4);
  // The campaign turn is kept in counts[0]: turn 9 offers the event, turn 10 does not.
  Influence(2)->state.counts[0] = 9;
  Turn(9);
  EXPECT_EQ(Run(HandleStrategyEvent0), 0);
  Turn(10);
  EXPECT_EQ(Run(HandleStrategyEvent0), kNoPendingEvent);
  Turn(9);
  SetOfficerPosition(kContactPlayer, 1);
  EXPECT_EQ(Run(HandleStrategyEvent0), kNoPendingEvent);
}

TEST_F(InfluenceContactEvents, EnvoysComeFromTheInfluencesWithoutAPactOrACampaignOnThePlayer) {
  for (int32_t i = 0; i < 40; ++i) Rule(i, RulerOf(i), i % 24);
  PlacePlayer(kContactPlayer, 0, 3, 0);
  SetLandHolder(10, RulerOf(6));
  Aim(0, 10);  // the player's influence marches on influence 6
  Pact(5, 0);  // influence 5 has a pact with the player's
  SetLandHolder(11, kContactPlayer);
  Aim(7, 11);  // influence 7 marches on the player's influence
  Place(400, 9, 3, 9);
  SetInfluenceThird(Influence(9), 400);  // influence 9 sends its position-3 officer
  Turn(8);
  std::vector<int32_t> envoys;
  // Influences 1 to 39 without 5, 6 and 7 leave 36 envoys. Influence 9 is represented by officer
  // 400 instead of its ruler.
  for (int32_t i = 1; i < 40; ++i) {
    if (i != 5 && i != 6 && i != 7) envoys.push_back(i == 9 ? 400 : RulerOf(i));
  }
  ExpectEnvoys(HandleStrategyEvent96, 96, envoys);

  // The claim ignores pacts but not the campaigns.
  SetCounterBlock(GetPlayerPurse(), 1000, 2000, 1234);
  // The list begins with the rulers of 1, 2, 3 and 4, so index 4 puts the ruler of 5 where the
  // influence order wants him. The amount of 250 below is a quarter of 1000, the smallest of the
  // three counters.
  envoys.insert(envoys.begin() + 4, RulerOf(5));
  ExpectEnvoys(HandleStrategyEvent101, 101, envoys);
  EXPECT_EQ(context.state.goldAmount, 250);

  Turn(10);
  const uint32_t seed = GetRandomSeed();
  EXPECT_EQ(Run(HandleStrategyEvent96), kNoPendingEvent);
  EXPECT_EQ(Run(HandleStrategyEvent101), kNoPendingEvent);
  EXPECT_EQ(StepsSince(seed), 0) << "not a contact turn: no pick";
}

TEST_F(InfluenceContactEvents, AnEnvoylessPickOrATooSmallClaimEndsAfterThePick) {
  Rule(0, RulerOf(0), 0);
  PlacePlayer(kContactPlayer, 0, 1, 0);
  Turn(12);
  // Influence 1..39 are all without a ruler: every pick finds no envoy.
  uint32_t seed = GetRandomSeed();
  EXPECT_EQ(Run(HandleStrategyEvent96), kNoPendingEvent);
  EXPECT_EQ(StepsSince(seed), 1);

  for (int32_t i = 1; i < 40; ++i) Rule(i, RulerOf(i), 1);
  // 39 clears the purse bar of 30, so the pick is made; then 39 / 4 gives 9, which is cut down to
  // tens and leaves nothing to claim.
  SetCounterBlock(GetPlayerPurse(), 5000, 39, 5000);
  seed = GetRandomSeed();
  EXPECT_EQ(Run(HandleStrategyEvent101), kNoPendingEvent) << "a quarter of 39 is 9, cut to 0";
  EXPECT_EQ(StepsSince(seed), 1);
  SetCounterBlock(GetPlayerPurse(), 5000, 139, 5000);
  EXPECT_EQ(Run(HandleStrategyEvent101), 101);
  EXPECT_EQ(context.state.goldAmount, 30) << "a quarter of 139 is 34, cut to 30";
  // 29 is one below the bar, which is tested before the pick.
  SetCounterBlock(GetPlayerPurse(), 5000, kClaimPurse - 1, 5000);
  seed = GetRandomSeed();
  EXPECT_EQ(Run(HandleStrategyEvent101), kNoPendingEvent);
  EXPECT_EQ(StepsSince(seed), 0) << "a purse below the bar draws nothing";
}

class ScenarioEvents : public InfluenceContactEvents {
 protected:
  void SetUp() override {
    InfluenceContactEvents::SetUp();
    Arrange();
  }
  // The arrangement both events need, every field the cases change set.
  static void Arrange() {
    Calendar()->word3868 = 2;
    Player()->resources.count = 3;
    Turn(6);
    Rule(0, 4, 7);
    Rule(1, 36, 1);
    PlacePlayer(kContactPlayer, 0, 6, 7);
    Place(11, 0, 6, 7);
    Place(241, 1, 6, 1);
    Place(258, 1, 6, 1);
    SetLandHolder(7, 4);
    // Land 1 must be held on influence 1's side and land 7 by officer 4; the cases hand each of
    // them to officer 11 to break this.
    SetLandHolder(1, 241);
    Influence(0)->relations[1].byte2 = 0;
    Influence(1)->relations[0].byte2 = 0;
    Happened(204);
  }
};

TEST_F(ScenarioEvents, TheArrangementIsTestedConditionByCondition) {
  EXPECT_EQ(Run(HandleStrategyEvent204), 204);
  EXPECT_EQ(Slot(0), 258);
  EXPECT_EQ(Slot(1), 4);
  EXPECT_EQ(Run(HandleStrategyEvent205), 205);
  EXPECT_EQ(Slot(0), 4);
  EXPECT_EQ(Slot(1), 36);

  // Each row makes one change, and the two flags tell which event survives it. Officer 258 matters
  // to 204 alone, and the earlier happening of 204 matters to 205 alone. Clearing happenedSet[204
  // / 32] wipes word 6, that is events 192 to 223 together, which Arrange then repairs for 204.
  struct Case {
    const char* name;
    std::function<void()> change;
    bool event204;
    bool event205;
  } cases[] = {
      {"scenario 5", [] { Calendar()->word3868 = 5; }, false, false},
      {"no waiting word", [] { Player()->resources.count = 0; }, false, false},
      {"turn 5", [] { Turn(5); }, false, false},
      {"204 not happened", [] { Calendar()->happenedSet[204 / 32] = 0; }, true, false},
      {"officer 258 out of play", [] { Officer(258)->live.state = 2; }, false, true},
      {"the player is 258", [] { PlacePlayer(258, 0, 6, 7); }, false, true},
      {"the player outside A", [] { Officer(kContactPlayer)->live.influence = 2; }, false, false},
      {"land 1 held in A", [] { SetLandHolder(1, 11); }, false, false},
      {"land 7 held by another", [] { SetLandHolder(7, 11); }, false, false},
      {"officer 11 out of play", [] { Officer(11)->live.state = 2; }, false, false},
      {"a pact of B with A", [] { Pact(1, 0); }, false, false},
      {"a pact of A with B only", [] { Pact(0, 1); }, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Arrange();
    c.change();
    EXPECT_EQ(Run(HandleStrategyEvent204), c.event204 ? 204 : kNoPendingEvent);
    EXPECT_EQ(Run(HandleStrategyEvent205), c.event205 ? 205 : kNoPendingEvent);
  }
}

}  // namespace
