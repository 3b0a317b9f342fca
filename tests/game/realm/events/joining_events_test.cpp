// The joining and appointment approaches: the free officer's chance drawn
// before any pick, the room left in the player's influence (alone and with
// a joining band), the lords' slots and held lands, the strategist post,
// the order by virtue and by friendship, and the leader's slot.

#include "game/realm/events/joining_events.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "game/data/state/land_record.h"
#include "tests/game/realm/events/event_handler_world.h"

namespace {

// Checks who approaches the player to join him or ask for a post, and in what order the handlers
// test their conditions. Each test places officers whose friendship, virtue, post and leader
// differ in one respect, so that the chosen slot shows which rule decided. Counted returns the
// pending event with the number of draws, which tells whether a handler stopped before or after
// its pick.
constexpr int32_t kJoinPlayer = 200;
constexpr int32_t kJoinRuler = 201;

class JoiningEvents : public event_world::EventHandlerWorld {
 protected:
  void SetUp() override {
    EventHandlerWorld::SetUp();
    // Parameters 8 (a leader's friendship at most), 10 (friendship), 11
    // (virtue) and 29 (a free officer's friendship).
    Begin({{8, 3000}, {10, 6000}, {11, 20000}, {29, 7000}});
    // Empties all lord slots and strategist posts, so a post counts as filled only where a test
    // fills it.
    for (int32_t i = 0; i < kInfluenceCount; ++i) {
      for (int16_t& lord : Influence(i)->members) lord = -1;
      Influence(i)->third = -1;
    }
    Turn(12);
  }
  // An officer in play with a friendship and a virtue.
  static void Person(int32_t officer, int32_t influence, int32_t position, int32_t land, int32_t friendship,
                     int32_t virtue) {
    Place(officer, influence, position, land);
    Officer(officer)->live.rank = static_cast<uint8_t>(friendship);
    Officer(officer)->live.score = static_cast<int16_t>(virtue);
  }
  // Officers from `first` in play in `influence` until it holds `total`.
  static void Fill(int32_t influence, int32_t first, int32_t total) {
    // The count is asked again at each step, so officers already present are included: with the
    // player there, a total of 30 adds 29. A second call with the same `first` places the earlier
    // officers again without raising the count and goes on to new numbers. The ranges used for two
    // influences must not overlap, or officers would move from one to the other.
    for (int32_t officer = first; CountInfluenceOfficers(influence) < total; ++officer) Place(officer, influence, 6, 20);
  }
  // The run's pending event and the generator's steps during it.
  std::pair<int32_t, int32_t> Counted(StrategyEventHandler handler) {
    // The seed must be read before the run, since the steps are measured from it.
    const uint32_t seed = GetRandomSeed();
    const int32_t pending = Run(handler);
    return {pending, StepsSince(seed)};
  }
};

TEST_F(JoiningEvents, AFreeOfficerDrawsHisChanceFirstThenPicksAmongTheFreeFriends) {
  PlacePlayer(kJoinPlayer, -1, 9, 2);
  Officer(kJoinPlayer)->live.rank = 10;
  Person(10, -1, 9, 3, 7, 0);
  Person(11, -1, 9, 4, 9, 0);
  Person(12, -1, 9, 4, 6, 0);  // below parameter 29
  Person(13, 0, 6, 4, 10, 0);  // not free

  // SeedWhere supplies a seed whose first draws satisfy the test given, so the outcome of the
  // chance is fixed in advance.
  SetRandomSeed(SeedWhere([](uint32_t first, uint32_t) { return first % 2 == 1; }));
  EXPECT_EQ(Counted(HandleStrategyEvent11), std::make_pair(kNoPendingEvent, 1)) << "an odd draw: no pick";

  const uint32_t seed = SeedWhere([](uint32_t first, uint32_t) { return first % 2 == 0; });
  SetRandomSeed(seed);
  EXPECT_EQ(Counted(HandleStrategyEvent11), std::make_pair(11, 2)) << "the chance and the pick";
  // Replays both draws: the first number is the chance and is thrown away, the second is the pick,
  // where an even number means officer 10.
  SetRandomSeed(seed);
  NextRandom();
  EXPECT_EQ(Slot(0), NextRandom() % 2 == 0 ? 10 : 11) << "the player himself is no candidate";

  Officer(11)->live.state = 2;
  SetRandomSeed(seed);
  EXPECT_EQ(Counted(HandleStrategyEvent11), std::make_pair(11, 1)) << "one candidate: no pick drawn";
  EXPECT_EQ(Slot(0), 10);

  Officer(10)->live.state = 2;
  SetRandomSeed(seed);
  EXPECT_EQ(Counted(HandleStrategyEvent11), std::make_pair(kNoPendingEvent, 1)) << "no candidate";

  // Officers 10 and 11 are still out of play here, but the zero draws show that the turn is tested
  // first: reaching the chance would already have cost one.
  for (const uint16_t turn : {3, 13}) {
    Turn(turn);
    EXPECT_EQ(Counted(HandleStrategyEvent11), std::make_pair(kNoPendingEvent, 0)) << "turn " << turn;
  }
}

TEST_F(JoiningEvents, AVagabondLeaderIsJoinedWhileHisBandHasRoom) {
  PlacePlayer(kJoinPlayer, 0, 7, 2);
  SetInfluenceLeader(Influence(0), kJoinPlayer);
  // Virtue 20 is exactly parameter 11 and friendship 6 exactly parameter 10, so both limits are
  // inclusive.
  Officer(kJoinPlayer)->live.score = 20;
  Person(10, -1, 9, 3, 6, 0);
  EXPECT_EQ(Run(HandleStrategyEvent12), 12);
  EXPECT_EQ(Slot(0), 10);

  Officer(kJoinPlayer)->live.score = 19;
  EXPECT_EQ(Run(HandleStrategyEvent12), kNoPendingEvent) << "virtue below parameter 11";
  Officer(kJoinPlayer)->live.score = 20;

  // A second friend makes the pick cost a draw. That makes the order visible: turn 13 offers
  // nothing, yet one step was taken.
  Person(11, -1, 9, 3, 8, 0);
  Turn(13);
  EXPECT_EQ(Counted(HandleStrategyEvent12), std::make_pair(kNoPendingEvent, 1)) << "the pick comes before the turn";
  Turn(12);

  // Sixty officers, the player among them, leave no room, and this is found before the pick.
  Fill(0, 1000, 60);
  EXPECT_EQ(Counted(HandleStrategyEvent12), std::make_pair(kNoPendingEvent, 0)) << "a full band";
}

TEST_F(JoiningEvents, AVagabondInThePlayersLandsJoinsOnlyWhenBothStayBelowSixty) {
  PlacePlayer(kJoinPlayer, 0, 1, 2);
  SetInfluenceLeader(Influence(0), kJoinPlayer);
  SetLandHolder(2, kJoinPlayer);
  Officer(kJoinPlayer)->live.score = 20;
  Place(300, 1, 7, 2);  // a vagabond leader in the player's land
  SetInfluenceLeader(Influence(1), 300);
  Place(301, 2, 7, 9);  // another in a land not the player's
  SetInfluenceLeader(Influence(2), 301);

  // Both bands are counted with their leaders. 30 + 29 = 59 stays below sixty and is offered; one
  // more officer makes 60 and ends it.
  Fill(0, 1000, 30);
  Fill(1, 1100, 29);
  EXPECT_EQ(Run(HandleStrategyEvent13), 13);
  EXPECT_EQ(Slot(0), 300);

  Fill(1, 1100, 30);
  EXPECT_EQ(Run(HandleStrategyEvent13), kNoPendingEvent) << "30 and 30 are not below 60";
}

// Event 14 looks at officers in position 5 and event 15 at those in position 4. Of 10 and 11 the
// virtue -40 comes before -5, and of 13 and 14 the virtue -60 comes before -30. Officer 12 has
// positive virtue, and officer 15 with -90 is in neither position.
TEST_F(JoiningEvents, ThePostSeekersOfNegativeVirtueComeLowestVirtueFirst) {
  PlacePlayer(kJoinPlayer, 0, 1, 2);
  SetInfluenceLeader(Influence(0), kJoinPlayer);
  Officer(kJoinPlayer)->live.score = -500;  // never his own candidate
  SetLandHolder(2, kJoinPlayer);
  SetLandHolder(3, kJoinPlayer);
  Person(10, 0, 5, 2, 5, -5);
  Person(11, 0, 5, 2, 5, -40);
  Person(12, 0, 5, 2, 5, 10);
  Person(13, 0, 4, 2, 5, -30);
  Person(14, 0, 4, 2, 5, -60);
  Person(15, 0, 6, 2, 5, -90);

  struct Case {
    StrategyEventHandler handler;
    int32_t id;
    int32_t chosen;
  };
  Turn(15);
  // Turn 10 is a fifth turn but too early, 17 is late enough but no fifth turn, and 15 and 20 are
  // both. Each pass sets turn 15 again, which the next handler and the checks after the loop rely
  // on.
  for (const Case& c : {Case{HandleStrategyEvent14, 14, 11}, Case{HandleStrategyEvent15, 15, 14}}) {
    EXPECT_EQ(Counted(c.handler), std::make_pair(c.id, 0)) << c.id << ": the first of the order, no draw";
    EXPECT_EQ(Slot(0), c.chosen);
    Turn(10);
    EXPECT_EQ(Run(c.handler), kNoPendingEvent) << c.id << ": before turn 12";
    Turn(17);
    EXPECT_EQ(Run(c.handler), kNoPendingEvent) << c.id << ": not a fifth turn";
    Turn(20);
    EXPECT_EQ(Run(c.handler), c.id);
    Turn(15);
  }

  // Handing land 3 away leaves the player one land, which is too few for event 14; two are enough.
  SetLandHolder(3, 12);
  EXPECT_EQ(Run(HandleStrategyEvent14), kNoPendingEvent) << "one land held";
  SetLandHolder(3, kJoinPlayer);
  // The same officer in all the slots is enough, because the test is whether a slot is filled and
  // not by whom.
  for (int16_t& lord : Influence(0)->members) lord = 13;
  EXPECT_EQ(Run(HandleStrategyEvent14), kNoPendingEvent) << "every lord slot filled";
  Influence(0)->members[4] = 2103;
  EXPECT_EQ(Run(HandleStrategyEvent14), 14) << "a slot without an officer is free";

  Influence(0)->third = 12;
  EXPECT_EQ(Run(HandleStrategyEvent15), kNoPendingEvent) << "the strategist post is filled";
  Influence(0)->third = -1;
  // With both lords gone, officers 10 and 11 still have negative virtue, but in position 5 they do
  // not count for event 15.
  Officer(14)->live.state = 2;
  Officer(13)->live.state = 2;
  EXPECT_EQ(Run(HandleStrategyEvent15), kNoPendingEvent) << "no lord of negative virtue";
}

// Officer 13 has the highest friendship, but his leader 21 stands at 4, above parameter 8. Officer
// 12 has a fitting leader but too little friendship. That leaves 10 and 11, and 11 wins with 9
// against 7. Slot 0 takes the friend and slot 1 his leader.
TEST_F(JoiningEvents, AFriendWhoseLeaderIsAnUnfriendlyLordBringsHisLeader) {
  Rule(0, kJoinRuler, 2);
  PlacePlayer(kJoinPlayer, 0, 6, 2);
  Officer(kJoinPlayer)->live.link = kJoinRuler;
  Influence(0)->members[0] = 20;
  Person(20, 0, 4, 2, 3, 0);  // a lord on bad terms (friendship at most parameter 8)
  Person(21, 0, 4, 2, 4, 0);  // a friendlier lord
  Person(10, 0, 6, 2, 7, 0);
  Person(11, 0, 6, 2, 9, 0);
  Person(12, 0, 6, 2, 5, 0);  // below parameter 10
  Person(13, 0, 6, 2, 10, 0);
  Officer(10)->live.link = 20;
  Officer(11)->live.link = 20;
  Officer(12)->live.link = 20;
  Officer(13)->live.link = 21;

  struct Case {
    uint16_t turn;
    int32_t pending;
  };
  // The slots read after the loop come from its last row, so that row must be one that offers the
  // event. It also leaves turn 0 in place, an offering turn, for the checks that follow.
  for (const Case& c : {Case{6, kNoPendingEvent}, Case{8, 16}, Case{0, 16}}) {
    Turn(c.turn);
    EXPECT_EQ(Counted(HandleStrategyEvent16), std::make_pair(c.pending, 0)) << "turn " << c.turn;
  }
  EXPECT_EQ(Slot(0), 11) << "the friendliest first";
  EXPECT_EQ(Slot(1), 20);

  Officer(kJoinPlayer)->live.link = 21;
  EXPECT_EQ(Run(HandleStrategyEvent16), kNoPendingEvent) << "the player's leader is no ruler";
  Officer(kJoinPlayer)->live.link = kJoinRuler;
  Influence(0)->members[0] = -1;
  EXPECT_EQ(Run(HandleStrategyEvent16), kNoPendingEvent) << "no lord in the influence";
  Influence(0)->members[0] = 20;
  // Raises the lord from 3 to 4, one above the highest friendship that still counts as bad terms.
  Officer(20)->live.rank = 4;
  EXPECT_EQ(Run(HandleStrategyEvent16), kNoPendingEvent) << "every leader is friendly enough";
}

}  // namespace
