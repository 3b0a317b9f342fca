// The plots and defection events: the band rule with and without the
// ruler flag, the gathered followers in their slots, the prefect's gates
// and neighbouring land, the inviting rulers and the friend at court, with
// the draws each makes.

#include "game/realm/events/plot_events.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>

#include "game/data/state/realm_table2_record.h"
#include "game/realm/realm_officer_filters.h"
#include "tests/game/realm/events/event_handler_world.h"
#include "tests/game/realm/realm_world.h"

namespace {

// The player and the ruler belong to the same influence, with the capital as its court. Other
// officers get their numbers in the tests.
constexpr int32_t kPlotPlayer = 100;
constexpr int32_t kPlotRuler = 90;
constexpr int32_t kCapital = 3;
// Virtue scores of the bands 0..4 (realm_world::SetVirtueBands).
constexpr int16_t kBandScore[5] = {-50, 50, 150, 250, 350};

// Ruler and player share band 3, so the player is not disloyal by the band rule and does not turn
// up among the plotters. The circle starts empty, and turn 12 lets the gathering events run.
class PlotEvents : public event_world::EventHandlerWorld {
 protected:
  void SetUp() override {
    EventHandlerWorld::SetUp();
    Begin({{8, 3 * 1000},
           {9, 4 * 1000},
           {59, 6 * 1000},
           {67, 10 * 1000},
           {118, 2 * 1000},
           {119, 100 * 1000},
           {120, 2 * 1000},
           {121, 100 * 1000},
           {185, 3 * 1000},
           {186, 3 * 1000}});
    realm_world::SetVirtueBands();
    Rule(0, kPlotRuler, kCapital);
    Band(kPlotRuler, 3);
    PlacePlayer(kPlotPlayer, 0, 2, kCapital);
    Band(kPlotPlayer, 3);
    // With -1 in all three places nobody is left out as a companion or leads anyone for the
    // player. Tests fill these fields one at a time.
    Player()->officerPair[0] = -1;
    Player()->officerPair[1] = -1;
    Player()->secondOfficer = -1;
    Turn(12);
  }
  static void Band(int32_t officer, int32_t band) { Officer(officer)->live.score = kBandScore[band]; }
  // Sets place and band but neither friendship nor leader; tests that need those write them
  // afterwards.
  static void Member(int32_t officer, int32_t position, int32_t band, int32_t land = kCapital) {
    Place(officer, 0, position, land);
    Band(officer, band);
  }
  // Replaces the whole neighbour list of a land, with -1 in unused places. There are five places
  // and the copy loop does not count, so pass at most five lands.
  static void Neighbours(int32_t land, std::initializer_list<int8_t> lands) {
    RealmTable2Record* side = GetRealmTable2Record(GetRealmTable2(), land);
    ASSERT_NE(side, nullptr);
    for (int32_t i = 0; i < 5; ++i) side->five[i] = -1;
    int32_t i = 0;
    for (const int8_t l : lands) side->five[i++] = l;
  }
  // Runs `handler` over a state whose slots hold 50 + slot.
  int32_t RunOverMarks(StrategyEventHandler handler) {
    InitStrategyEventState(&context.state);
    for (int32_t slot = 0; slot < 17; ++slot) context.state.officerSlots[slot] = 50 + slot;
    handler(&context);
    return context.state.pendingEvent;
  }
};

TEST_F(PlotEvents, TheBandRuleTakesFriendshipIntoAccountOnlyForARulingPlayer) {
  // The marshal 101 leads 102 and 104 (bands far from the ruler's 3) when
  // he passes the band rule with t1 = 2, t2 = 3.
  Member(102, 6, 1);
  Member(104, 6, 0);
  // Without a ruling player, 3 - 1 = 2 reaches t1 and 3 - 2 = 1 does not. With one, friendship up
  // to t2 = 3 passes even in the ruler's own band, and 4 fails there.
  struct Case {
    const char* name;
    bool playerRules;
    int32_t band;
    uint8_t friendship;
    bool passes;
  } cases[] = {
      {"two bands away", false, 1, 0, true},
      {"one band away", false, 2, 0, false},
      {"the ruler's band", false, 3, 0, false},
      {"the ruling player, friendship 3", true, 3, 3, true},
      {"the ruling player, friendship 4", true, 3, 4, false},
      {"the ruling player, one band away, friendship 3", true, 2, 3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The change of ruler is not undone after a case, so the cases with a ruling player have to
    // stay at the end of the table.
    if (c.playerRules) {
      Rule(0, kPlotPlayer, kCapital);
      SetOfficerPosition(kPlotRuler, 6);
    }
    Member(101, 3, c.band);
    Officer(101)->live.rank = c.friendship;
    EXPECT_EQ(Run(HandleStrategyEvent77), c.passes ? 77 : kNoPendingEvent);
    if (c.passes) {
      EXPECT_EQ(Slot(0), 101);
    }
  }
}

TEST_F(PlotEvents, TheGatheringNamesTheLeaderTheRulerAndTheFollowersInOrder) {
  Member(101, 2, 1);
  Member(102, 6, 1);
  Member(103, 6, 3);  // the ruler's band: stays loyal
  Member(104, 6, 0);
  // The seed is read before the run so that the number of draws can be counted afterwards.
  uint32_t seed = GetRandomSeed();
  EXPECT_EQ(RunOverMarks(HandleStrategyEvent77), 77);
  EXPECT_EQ(StepsSince(seed), 1) << "the chance draws, the one marshal is no pick";
  EXPECT_EQ(Slot(0), 101);
  EXPECT_EQ(Slot(1), kPlotRuler);
  EXPECT_EQ(Slot(10), kCapital);
  // Followers fill the slots from 2 upwards. The loyal 103 leaves no gap, so 104 comes directly
  // after 102.
  EXPECT_EQ(Slot(2), 102);
  EXPECT_EQ(Slot(3), 104);
  // The -1 marks the end of the list. A reader must stop there, because the slots behind it may
  // hold old values.
  EXPECT_EQ(Slot(4), -1) << "the slot after the last follower";
  EXPECT_EQ(Slot(5), 55) << "later slots are left as they were";

  Player()->secondOfficer = static_cast<int16_t>(102);
  Member(102, 6, 1);
  EXPECT_EQ(Run(HandleStrategyEvent77), 77);
  EXPECT_EQ(Slot(2), 104) << "the companion does not join";
  SetOfficerPosition(104, 5);
  // This seed spans the three runs below. The first draws its chance once and the other two stop
  // earlier, which gives the final count of 1.
  seed = GetRandomSeed();
  EXPECT_EQ(Run(HandleStrategyEvent77), 77) << "two members are enough";
  SetOfficerPosition(101, 6);
  EXPECT_EQ(Run(HandleStrategyEvent77), kNoPendingEvent) << "no marshal or strategist among them";
  // The leader gets his post back so that turn 13 is the only obstacle in the next run.
  SetOfficerPosition(101, 2);
  Turn(13);
  EXPECT_EQ(Run(HandleStrategyEvent77), kNoPendingEvent);
  EXPECT_EQ(StepsSince(seed), 1) << "the turn test stops it before the chance";
}

TEST_F(PlotEvents, APrefectGathersWhenLedByNoCircleAndTheCourtIsManned) {
  // Three prefects in three lands. 142 drops out for want of a follower, and 141 because the
  // companion 170 is linked to him.
  Member(140, 4, 1, 5);
  Member(141, 4, 1, 6);
  Member(142, 4, 1, 7);  // nobody follows him
  Member(150, 6, 3, 5);
  Member(151, 6, 3, 6);
  // The ruler needs another officer in the capital. Moving 160 away at the end of the test closes
  // the event.
  Member(160, 6, 3);  // the second officer at court
  Officer(150)->live.link = 140;
  Officer(151)->live.link = 141;
  SetLandHolder(kCapital, kPlotRuler);
  SetLandHolder(5, 140);
  SetLandHolder(9, 141);
  SetLandHolder(4, 99);  // a foreign holder
  // Land 4 is foreign and 9 appears twice, so the list to pick from is 9 and the capital. Counting
  // 9 twice would change the odds and the replay below.
  Neighbours(5, {4, 9, 9, kCapital});
  Player()->secondOfficer = static_cast<int16_t>(170);
  Place(170, -1, 9, 0);
  Officer(170)->live.link = 141;
  // Only 140 is left: one pick without a draw; the chance and the land
  // pick draw.
  uint32_t seed = GetRandomSeed();
  EXPECT_EQ(Run(HandleStrategyEvent75), 75);
  EXPECT_EQ(StepsSince(seed), 2);
  EXPECT_EQ(Slot(0), 140);
  EXPECT_EQ(Slot(1), kPlotRuler);
  EXPECT_EQ(Slot(10), 5);
  SetRandomSeed(seed);
  // Skips the chance, which is drawn before the land.
  NextRandom();
  EXPECT_EQ(Slot(11), NextRandom() % 2 == 0 ? 9 : kCapital) << "neighbours of the influence, once each";

  Officer(171)->live.link = 140;
  // A partner counts like the companion: his link to 140 removes the last prefect.
  Player()->officerPair[0] = static_cast<int16_t>(171);
  Place(171, -1, 9, 0);
  Officer(171)->live.link = 140;
  EXPECT_TRUE(IsLinkedFromPlayerCircle(140));
  EXPECT_EQ(Run(HandleStrategyEvent75), kNoPendingEvent) << "both prefects led by the player's circle";
  // This also makes 140 available again, so the next refusal can only come from the empty court.
  Officer(171)->live.state = 2;
  EXPECT_FALSE(IsLinkedFromPlayerCircle(140)) << "a partner out of play leads nobody";

  SetOfficerPosition(160, 5);
  SetOfficerLand(160, 8);
  seed = GetRandomSeed();
  EXPECT_EQ(Run(HandleStrategyEvent75), kNoPendingEvent) << "the ruler alone at court";
  EXPECT_EQ(StepsSince(seed), 0);
}

TEST_F(PlotEvents, ThePickedLandIsNoneWithoutANeighbourOfTheInfluence) {
  Member(140, 4, 1, 5);
  Member(150, 6, 3, 5);
  Member(160, 6, 3);
  Officer(150)->live.link = 140;
  SetLandHolder(5, 140);
  Neighbours(5, {4});
  const uint32_t seed = GetRandomSeed();
  EXPECT_EQ(RunOverMarks(HandleStrategyEvent75), 75);
  // The slot held the mark 61 before the run, so the handler does write -1 here, and the event
  // fires without a land.
  EXPECT_EQ(Slot(11), -1);
  EXPECT_EQ(StepsSince(seed), 1) << "only the chance draws";
  const int32_t lands[] = {7};
  EXPECT_EQ(PickLandFromList(lands, 1), 7);
  // The count decides, not the array: with 0 the entry 7 is never read.
  EXPECT_EQ(PickLandFromList(lands, 0), -1);
}

TEST_F(PlotEvents, AnotherRulerInvitesAPrefectOnlyFromAnOpenInfluence) {
  SetOfficerPosition(kPlotPlayer, 4);
  // 180 is the player's leader and is expected in slot 1, beside the inviting ruler in slot 0.
  Officer(kPlotPlayer)->live.link = 180;
  Member(160, 6, 3);
  Member(161, 6, 3);
  // Influence 1 would take him; influence 2 is allied; influence 3's
  // ruler is not friendly enough; influence 4 thinks too well of ours.
  for (const int32_t i : {1, 2, 3, 4}) {
    Rule(i, 200 + i, 10 + i);
    Officer(200 + i)->live.rank = 4;
  }
  GetInfluenceRelation(Influence(2), 0)->byte2 = 1;
  Officer(203)->live.rank = 3;
  GetInfluenceRelation(Influence(4), 0)->byte3 = 10;
  // The -20 is stored as 236 in the unsigned byte and has to be read as signed; otherwise it would
  // rank above the 10 that closes influence 4.
  GetInfluenceRelation(Influence(1), 0)->byte3 = static_cast<uint8_t>(-20);
  const uint32_t seed = SeedWhere([](uint32_t a, uint32_t) { return a % 5 == 0; });
  SetRandomSeed(seed);
  EXPECT_EQ(Run(HandleStrategyEvent105), 105);
  EXPECT_EQ(StepsSince(seed), 1) << "one inviter: only the 1 in 5 draws";
  EXPECT_EQ(Slot(0), 201);
  EXPECT_EQ(Slot(1), 180);

  SetRandomSeed(SeedWhere([](uint32_t a, uint32_t) { return a % 5 != 0; }));
  EXPECT_EQ(Run(HandleStrategyEvent105), kNoPendingEvent);
  SetRandomSeed(seed);
  // Here 3 closes the relation just as 1 does for influence 2. With no inviter left the handler
  // stops before its 1 in 5 draw.
  GetInfluenceRelation(Influence(1), 0)->byte2 = 3;
  EXPECT_EQ(Run(HandleStrategyEvent105), kNoPendingEvent) << "every other influence allied or closed";
  EXPECT_EQ(StepsSince(seed), 0);
  GetInfluenceRelation(Influence(1), 0)->byte2 = 0;
  // 59 officers and the ruler 201 make 60, which still leaves room for the player alone.
  for (int32_t o = 300; o < 300 + 59; ++o) Place(o, 1, 6, 11);
  SetRandomSeed(seed);
  EXPECT_EQ(Run(HandleStrategyEvent105), 105) << "60 officers";
  Member(190, 6, 3, 8);
  // A follower would come along with the player, so the group no longer fits.
  Officer(190)->live.link = kPlotPlayer;
  SetRandomSeed(seed);
  EXPECT_EQ(Run(HandleStrategyEvent105), kNoPendingEvent) << "60 and the player's follower: too many";
  Player()->secondOfficer = kPlotRuler;
  SetRandomSeed(seed);
  EXPECT_EQ(Run(HandleStrategyEvent105), kNoPendingEvent) << "his ruler is the companion";
}

TEST_F(PlotEvents, AFriendAtCourtSeeksAMarshalWhoseLeaderCaresLittle) {
  Member(160, 6, 3);
  // Friendship 6 is just enough for a friend at court; 5 fails further down.
  Officer(160)->live.rank = 6;
  Officer(kPlotRuler)->live.rank = 9;  // the ruler is no friend at court
  // The leader 180 stands at court too, but at friendship 3 or 4 he is no friend himself, so 160
  // stays the only candidate.
  Member(180, 6, 3);
  Officer(kPlotPlayer)->live.link = 180;
  struct Case {
    const char* name;
    uint8_t linkedFriendship;
    bool offered;
  } cases[] = {{"the leader's friendship 3", 3, true}, {"the leader's friendship 4", 4, false}};
  const uint32_t seed = SeedWhere([](uint32_t a, uint32_t) { return a % 10 == 0; });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Officer(180)->live.rank = c.linkedFriendship;
    SetRandomSeed(seed);
    EXPECT_EQ(Run(HandleStrategyEvent106), c.offered ? 106 : kNoPendingEvent);
    // The leader's friendship is tested before the 1 in 10 chance, so a refusal costs no draw.
    EXPECT_EQ(StepsSince(seed), c.offered ? 1 : 0);
    if (c.offered) {
      EXPECT_EQ(Slot(0), 160);
      EXPECT_EQ(Slot(1), 180);
    }
  }
  // Without a leader there is no record to read. The event must take the friendship as 0 and pass
  // the -1 on, so users of slot 1 have to expect it.
  Officer(kPlotPlayer)->live.link = -1;
  SetRandomSeed(seed);
  EXPECT_EQ(Run(HandleStrategyEvent106), 106) << "no leader: friendship 0 passes";
  EXPECT_EQ(Slot(1), -1) << "the word as read";
  SetOfficerPosition(kPlotPlayer, 4);
  EXPECT_EQ(Run(HandleStrategyEvent106), kNoPendingEvent) << "a prefect";
  SetOfficerPosition(kPlotPlayer, 3);
  Officer(160)->live.rank = 5;
  SetRandomSeed(seed);
  EXPECT_EQ(Run(HandleStrategyEvent106), kNoPendingEvent) << "no friend left";
  // Friendship 10 would make the player the best friend at court if he were not left out of the
  // search.
  Officer(kPlotPlayer)->live.rank = 10;
  SetRandomSeed(seed);
  EXPECT_EQ(Run(HandleStrategyEvent106), kNoPendingEvent) << "the player is no friend at his own court";
  // With 160 a friend again the event names him, not the player with his higher value.
  Officer(160)->live.rank = 6;
  SetRandomSeed(seed);
  EXPECT_EQ(Run(HandleStrategyEvent106), 106);
  EXPECT_EQ(Slot(0), 160);
}

}  // namespace
