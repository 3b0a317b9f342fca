// The officer discontent events: the opposite-virtue scan (the ruler's
// follower ending it, the lord's shared followers, the ties), the smallest
// other influence as the target, the leaving officer with and without the
// influence's third resource, the low-virtue rules with a large circle,
// the least friendly officers and the order of the speaker's slots.

#include "game/realm/events/officer_discontent_events.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "game/data/state/counter_block.h"
#include "game/realm/player_purse.h"
#include "tests/game/realm/events/event_handler_world.h"

namespace {

// Fixture officers. Tests add their own from 110 upwards, and some tests hand the player's part to
// the ruler, so kDiscontentPlayer is not the player everywhere.
constexpr int32_t kDiscontentRuler = 100;
constexpr int32_t kDiscontentPlayer = 101;
constexpr int32_t kLord = 120;
constexpr int32_t kDiscontentLand = 3;

// Influence 0 has its ruler (virtue 50), the player and a lord of virtue 0 in one land. Two rival
// influences of different size stand beside it, so a search for the smallest has a single answer
// until a test changes it.
class OfficerDiscontentEvents : public event_world::EventHandlerWorld {
 protected:
  void SetUp() override {
    EventHandlerWorld::SetUp();
    // Parameters are written in thousandths: -100000 is a virtue limit of -100 and 5000 a
    // friendship limit of 5. The tests probe both right at the limit.
    Begin({{32, -100000}, {187, 5000}});
    Rule(0, kDiscontentRuler, kDiscontentLand);
    Officer(kDiscontentRuler)->live.score = 50;
    PlacePlayer(kDiscontentPlayer, 0, 6, kDiscontentLand);
    // A virtue of 0 has no sign opposite to the ruler's 50, so the lord serves as a leader for
    // others without being a discontented officer himself.
    Member(kLord, 4, 0, -1);
    Rule(2, 300, 10);  // the smallest other influence: one officer
    Rule(1, 310, 11);
    Place(311, 1, 6, 11);
    // Turn 6 suits event 267, which fires on 6 and 12 but not on 9. Events 270, 271 and 272 are
    // tried on turn 9 instead, so those tests must move the turn first.
    Turn(6);
  }
  // A member of the influence in the player's land with a position, a
  // virtue and a leader.
  static void Member(int32_t officer, int32_t position, int32_t virtue, int32_t leader) {
    Place(officer, 0, position, kDiscontentLand);
    Officer(officer)->live.score = static_cast<int16_t>(virtue);
    Officer(officer)->live.link = static_cast<int16_t>(leader);
  }
};

TEST_F(OfficerDiscontentEvents, TheScanTakesTheStrongestOppositeVirtueAndStopsAtTheRulersFollower) {
  // The weakest score of the three, so finding him in slot 1 shows that following the ruler counts
  // for more than strength.
  Member(110, 6, -30, kDiscontentRuler);
  Member(111, 6, -90, kLord);
  Member(112, 5, -90, kLord);
  EXPECT_EQ(Run(HandleStrategyEvent267), 267);
  EXPECT_EQ(Slot(0), kDiscontentPlayer);
  EXPECT_EQ(Slot(1), 110) << "the ruler's follower ends the scan before the stronger ones";

  // State 2 takes 110 out of play, which lets the scan reach the lord's two followers.
  Officer(110)->live.state = 2;
  // The seed is saved before the run and put back after it, so that NextRandom repeats the
  // handler's own draw: even gives 111, odd gives 112.
  const uint32_t seed = GetRandomSeed();
  EXPECT_EQ(Run(HandleStrategyEvent267), 267);
  SetRandomSeed(seed);
  EXPECT_EQ(Slot(1), NextRandom() % 2 == 0 ? 111 : 112) << "a tie of the lord's two followers";

  // A lord counts only when at least two listed officers share him. 113 is discontented too but
  // has no leader, so he does not make up the pair.
  Officer(112)->live.state = 2;
  Member(113, 6, -10, -1);
  EXPECT_EQ(Run(HandleStrategyEvent267), kNoPendingEvent) << "a lord whose follower is alone in the list";

  Officer(112)->live.state = 1;
  Officer(111)->live.score = 90;
  Officer(112)->live.score = 90;
  EXPECT_EQ(Run(HandleStrategyEvent267), kNoPendingEvent) << "the same sign as the ruler";
  Officer(111)->live.score = -90;
  Officer(112)->live.score = -90;
  Officer(kDiscontentRuler)->live.score = 0;
  EXPECT_EQ(Run(HandleStrategyEvent267), kNoPendingEvent) << "a ruler of virtue 0";
  Officer(kDiscontentRuler)->live.score = 50;
  // The ruler's virtue is back at 50, so the turn is the only thing that differs between the two
  // runs that follow.
  Turn(12);
  EXPECT_EQ(Run(HandleStrategyEvent267), 267);
  Turn(9);
  EXPECT_EQ(Run(HandleStrategyEvent267), kNoPendingEvent);
}

TEST_F(OfficerDiscontentEvents, TurningAwayNamesTheSmallestOtherInfluence) {
  Member(110, 6, -30, kDiscontentRuler);
  Member(111, 6, 0, -1);
  Player()->secondOfficer = 110;  // the companion: left out by 267 only
  EXPECT_EQ(Run(HandleStrategyEvent267), kNoPendingEvent);
  Turn(9);
  Player()->secondOfficer = -1;
  const uint32_t seed = GetRandomSeed();
  EXPECT_EQ(Run(HandleStrategyEvent270), 270);
  EXPECT_EQ(Slot(1), 110);
  // Influence 2 has only its ruler 300, while influence 1 has 310 and 311, so 1 against 2 leaves
  // no tie to draw for.
  EXPECT_EQ(context.targetInfluence, 2);
  EXPECT_EQ(StepsSince(seed), 0) << "one smallest influence: no draw";
  Turn(12);
  EXPECT_EQ(Run(HandleStrategyEvent270), kNoPendingEvent) << "a multiple of 6";

  Turn(9);
  // The loops bring both rivals to one size: influence 2 has 1 + 60 officers and influence 1 has 2
  // + 59. Neither has room left to be a target.
  for (int32_t officer = 1000; officer < 1060; ++officer) Place(officer, 2, 6, 10);
  for (int32_t officer = 1060; officer < 1119; ++officer) Place(officer, 1, 6, 11);
  EXPECT_EQ(Run(HandleStrategyEvent270), kNoPendingEvent) << "every other influence has 60 officers";
  // The 2 comes from the earlier run, since the context is shared by all runs of a test. A reader
  // of this word must look at the event result first.
  EXPECT_EQ(context.targetInfluence, 2) << "the target word keeps its value";
}

TEST_F(OfficerDiscontentEvents, AnOfficerOfThePlayersLandLeavesOnAnyTurnWhileTheThirdResourceIsSpent) {
  // With the lord out of play and 111 kept by his post, 110 is the only one who can leave, and so
  // the pick makes no draw.
  Officer(kLord)->live.state = 2;
  Member(110, 6, 0, -1);
  // The events read live.rank as friendship. At 9 he is over the limit of 5 and would normally
  // stay.
  Officer(110)->live.rank = 9;  // above parameter 187
  Member(111, 2, 0, -1);        // a post holder stays
  // With the third resource at 0, neither friendship 9 nor turn 7 holds him back, and no chance is
  // drawn.
  SetCounterBlock(GetInfluencePurse(0), 0, 0, 0);
  Turn(7);
  const uint32_t seed = GetRandomSeed();
  EXPECT_EQ(Run(HandleStrategyEvent268), 268);
  EXPECT_EQ(Slot(1), 110);
  EXPECT_EQ(StepsSince(seed), 0);

  SetCounterBlock(GetInfluencePurse(0), 0, 0, 10);
  EXPECT_EQ(Run(HandleStrategyEvent268), kNoPendingEvent) << "a friendly officer stays while there is money";
  // Friendship 5 equals the limit and still counts as unfriendly. With money in the purse the
  // event also wants a suitable turn, a player in a high position and a 1 in 3 draw, so all of
  // them are set up here.
  Officer(110)->live.rank = 5;
  Turn(12);
  SetOfficerPosition(kDiscontentPlayer, 3);
  SetRandomSeed(SeedWhere([](uint32_t a, uint32_t) { return a % 3 == 0; }));
  EXPECT_EQ(Run(HandleStrategyEvent268), 268);
  SetOfficerPosition(kDiscontentPlayer, 6);
  EXPECT_EQ(Run(HandleStrategyEvent268), kNoPendingEvent) << "the player must hold position 1, 2 or 3";
}

TEST_F(OfficerDiscontentEvents, ALowVirtueRulerHearsComplaintsEvenWithALargeCircle) {
  // The ruler becomes the player here, so kDiscontentPlayer is an ordinary subordinate for the
  // rest of the test and appears as the second speaker.
  PlacePlayer(kDiscontentRuler, 0, 1, kDiscontentLand);
  Officer(kDiscontentRuler)->live.score = -100;
  // Without a person the lord no longer counts, which leaves the ruler and 101 as the two officers
  // of the influence.
  SetRootOfficerPerson(kLord, -1);
  Officer(kDiscontentPlayer)->live.rank = 10;
  Place(400, 1, 6, 11);
  Place(401, 1, 6, 11);
  Place(402, 1, 6, 11);
  Place(kRealmOfficer1700, 1, 6, 11);
  // The circle is this companion, the two pair entries and kRealmOfficer1700. They all serve
  // influence 1, so they add nothing to influence 0's count: 2 - 4 = -2. An unsigned difference
  // would turn that into a huge number.
  Player()->secondOfficer = 400;
  SetOfficerPairEntry(401, 0, Player());
  SetOfficerPairEntry(402, 1, Player());
  // Two officers of the influence, four of the circle: the difference is
  // negative and passes.
  EXPECT_EQ(Run(HandleStrategyEvent269), 269);
  EXPECT_EQ(Slot(0), kDiscontentRuler);
  EXPECT_EQ(Slot(1), kDiscontentPlayer);
  // The limit itself passes: -100 fires and -99 does not.
  Officer(kDiscontentRuler)->live.score = -99;
  EXPECT_EQ(Run(HandleStrategyEvent269), kNoPendingEvent) << "virtue above parameter 32";

  Officer(kDiscontentRuler)->live.score = -100;
  Member(110, 6, 0, -1);
  Officer(110)->live.rank = 10;
  Turn(9);
  EXPECT_EQ(Run(HandleStrategyEvent272), 272);
  EXPECT_EQ(context.targetInfluence, 2);
  // The first run only proves that the event fires. The second starts from a known seed so that
  // the tie between 101 and 110, both at friendship 10, can be replayed.
  const uint32_t seed = GetRandomSeed();
  Run(HandleStrategyEvent272);
  SetRandomSeed(seed);
  EXPECT_EQ(Slot(1), NextRandom() % 2 == 0 ? kDiscontentPlayer : 110) << "friendship 10 is kept";
  Officer(110)->live.rank = 4;
  EXPECT_EQ(Run(HandleStrategyEvent272), 272);
  EXPECT_EQ(Slot(1), 110) << "the least friendly only";
}

TEST_F(OfficerDiscontentEvents, UnfriendlySubordinatesTurnAwayOrSpeakOut) {
  // As the ruler is the player, both 101 and 110 are his direct followers, and both are at
  // friendship 1.
  PlacePlayer(kDiscontentRuler, 0, 1, kDiscontentLand);
  Officer(kDiscontentPlayer)->live.rank = 1;
  Officer(kDiscontentPlayer)->live.link = kDiscontentRuler;
  Member(110, 5, 0, kDiscontentRuler);
  Officer(110)->live.rank = 1;
  Member(111, 6, 0, kLord);  // follows another
  Officer(111)->live.rank = 1;
  uint32_t seed = SeedWhere([](uint32_t a, uint32_t) { return a % 5 == 0; });
  SetRandomSeed(seed);
  EXPECT_EQ(Run(HandleStrategyEvent273), 273);
  EXPECT_EQ(Slot(1), kDiscontentRuler) << "the player second";
  // Either follower may be the speaker, so the test only rules out the player.
  EXPECT_NE(Slot(0), kDiscontentRuler);

  Turn(9);
  seed = SeedWhere([](uint32_t a, uint32_t) { return a % 3 == 0; });
  SetRandomSeed(seed);
  EXPECT_EQ(Run(HandleStrategyEvent271), 271);
  EXPECT_EQ(context.targetInfluence, 2);
  SetRandomSeed(seed);
  // Skips the 1 in 3 chance, which the handler draws before it picks the subordinate.
  NextRandom();
  // The fifth position first, then the sixth; 111 follows another.
  const int32_t subordinates[] = {110, kDiscontentPlayer};
  EXPECT_EQ(Slot(1), subordinates[NextRandom() % 2]);
  // The slots are the other way round from event 273: here the player comes first and the
  // subordinate second.
  EXPECT_EQ(Slot(0), kDiscontentRuler);
  Officer(110)->live.rank = 2;
  Officer(kDiscontentPlayer)->live.rank = 2;
  EXPECT_EQ(Run(HandleStrategyEvent271), kNoPendingEvent) << "nobody unfriendly enough";
}

}  // namespace
