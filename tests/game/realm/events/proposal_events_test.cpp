// The proposal, partnership and matchmaking events: the proposal's turn,
// candidates, refusals and pairs with the event the two posts give, the
// partnership's room and its removal of those still to be proposed to,
// and the matchmaking's search through the two groups of friends with its
// closing chance.

#include "game/realm/events/proposal_events.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

#include "tests/game/realm/events/event_handler_world.h"

namespace {

// Drives the handlers of events 20, 19 and 17 with a player in influence 0 and a handful of
// officers who each fail or meet one condition. The candidates' gender, friendship, influence,
// land and pair words are set through one helper, and the tests read the chosen officers back from
// the slots. Many checks also count draws, which separates a refusal made before any chance from
// one made by the chance itself. State carries over inside a test, so the order of its steps
// matters.
constexpr int32_t kProposer = 200;

class ProposalEvents : public event_world::EventHandlerWorld {
 protected:
  // Turn 12 is a multiple of the 4 turns in parameter 175, so a proposal is due by default. -1
  // marks an empty word or list entry; a leftover officer number would count as a partner or a
  // refusal.
  void SetUp() override {
    EventHandlerWorld::SetUp();
    // Parameters 8 (the partner pool's friendship below), 9 (a matched
    // friend's friendship), 175 (the proposal's turns) and 214 (a
    // partner's friendship).
    Begin({{8, 3000}, {9, 6000}, {175, 4000}, {214, 7000}});
    PlacePlayer(kProposer, 0, 6, 2);
    Officer(kProposer)->master.byteD = 0;
    Officer(kProposer)->master.wordA = -1;
    Player()->secondOfficer = -1;
    for (int16_t& partner : Player()->officerPair) partner = -1;
    for (int16_t& refused : Player()->officerList) refused = -1;
    Turn(12);
  }
  // Makes an unpaired officer; live.rank carries the friendship that the events compare with their
  // parameters.
  static void Person(int32_t officer, int32_t influence, int32_t position, int32_t land, int32_t gender,
                     int32_t friendship) {
    Place(officer, influence, position, land);
    Officer(officer)->master.byteD = static_cast<int8_t>(gender);
    Officer(officer)->master.wordA = -1;
    Officer(officer)->live.rank = static_cast<uint8_t>(friendship);
  }
  // Counts from the seed in force and does not set one, so a test whose outcome depends on chance
  // must install its seed first.
  std::pair<int32_t, int32_t> Counted(StrategyEventHandler handler) {
    const uint32_t seed = GetRandomSeed();
    const int32_t pending = Run(handler);
    return {pending, StepsSince(seed)};
  }
};

TEST_F(ProposalEvents, TheTwoPostsGiveTheProposalEvent) {
  struct Case {
    int32_t player;
    int32_t officer;
    bool same;
    int32_t id;
  };
  // The influence matters for posts 8 and 3, where no event becomes event 20 inside one influence,
  // but not for 9 and 3, which give 108 either way. Posts -1 and 10 give no event.
  const Case cases[] = {
      {0, 0, false, 112}, {1, 5, false, 113}, {4, 1, false, 113}, {3, 7, false, 110}, {5, 9, false, 109},
      {7, 1, false, 111}, {7, 6, false, 111}, {7, 8, false, 110}, {8, 3, false, -1},  {8, 3, true, 20},
      {9, 3, false, 108}, {9, 3, true, 108},  {9, 9, false, 107}, {9, 7, false, 107}, {6, 6, true, 20},
      {6, 10, false, -1}, {6, -1, true, -1},  {10, 3, true, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetProposalEvent(c.player, c.officer, c.same), c.id) << c.player << " to " << c.officer;
  }
}

TEST_F(ProposalEvents, AProposalGoesToTheFirstUnpairedFriendNotRefused) {
  Person(29, 0, 6, 2, 1, 9);   // below friendship 10
  Person(30, 0, 6, 2, 1, 10);
  Person(31, 1, 3, 4, 1, 10);
  Person(32, 0, 6, 2, 0, 10);  // the player's own gender
  EXPECT_EQ(Counted(HandleStrategyEvent20), std::make_pair(20, 0)) << "the same influence";
  EXPECT_EQ(Slot(0), 30);
  EXPECT_EQ(Slot(1), kProposer);

  Player()->officerList[3] = 30;
  EXPECT_EQ(Run(HandleStrategyEvent20), 113) << "refused; a ruler's post to another influence";
  EXPECT_EQ(Slot(0), 31);

  // The two words name each other, which makes a pair. Officer 30 is still in the refused list, so
  // nobody is left; clearing the word of 31 alone brings the offer back.
  Officer(kProposer)->master.wordA = 31;
  Officer(31)->master.wordA = kProposer;
  EXPECT_EQ(Run(HandleStrategyEvent20), kNoPendingEvent) << "the only one left is the player's pair";
  Officer(31)->master.wordA = -1;
  EXPECT_EQ(Run(HandleStrategyEvent20), 113) << "a pair needs both words";

  Turn(10);
  EXPECT_EQ(Run(HandleStrategyEvent20), kNoPendingEvent) << "not a proposal turn";
  Turn(12);
  Player()->secondOfficer = 32;
  EXPECT_EQ(Run(HandleStrategyEvent20), kNoPendingEvent) << "a companion";
}

TEST_F(ProposalEvents, APlayerOfTheOtherGenderIsPairedByTheOfficersWord) {
  Officer(kProposer)->master.byteD = 1;
  Person(30, 0, 6, 2, 0, 10);
  // The officer's word names the player while the player's own holds 5, not 30, and the proposal
  // is still refused. Only when the player's word is -1 is it offered.
  Officer(30)->master.wordA = kProposer;
  Officer(kProposer)->master.wordA = 5;
  EXPECT_EQ(Run(HandleStrategyEvent20), kNoPendingEvent);
  Officer(kProposer)->master.wordA = -1;
  EXPECT_EQ(Run(HandleStrategyEvent20), 20);
}

TEST_F(ProposalEvents, AProposalTurnDivisorOfZeroGivesNoProposal) {
  // A divisor of 0 has to be caught before the turn is divided by it. Officer 30 would qualify, so
  // the refusal comes from the parameter.
  Begin({{175, 0}});
  PlacePlayer(kProposer, 0, 6, 2);
  Officer(kProposer)->master.byteD = 0;
  Player()->secondOfficer = -1;
  for (int16_t& refused : Player()->officerList) refused = -1;
  Person(30, 0, 6, 2, 1, 10);
  Turn(12);
  EXPECT_EQ(Run(HandleStrategyEvent20), kNoPendingEvent);
}

TEST_F(ProposalEvents, APartnershipGoesToAFriendWhoIsNoLongerToBeProposedTo) {
  Person(40, 0, 6, 2, 0, 7);
  Person(41, 0, 6, 2, 0, 9);
  Person(42, 0, 6, 2, 1, 9);   // could still be proposed to
  Person(43, 1, 6, 2, 0, 9);   // another influence
  Person(44, 0, 6, 2, 0, 6);   // below parameter 214
  const uint32_t seed = GetRandomSeed();
  EXPECT_EQ(Counted(HandleStrategyEvent19), std::make_pair(19, 1));
  // Going back to the seed replays the draw the handler made: 40 and 41 remain in ascending order,
  // so an even draw means 40.
  SetRandomSeed(seed);
  EXPECT_EQ(Slot(0), NextRandom() % 2 == 0 ? 40 : 41);

  Player()->secondOfficer = 43;
  SetRandomSeed(seed);
  EXPECT_EQ(Run(HandleStrategyEvent19), 19);
  SetRandomSeed(seed);
  const int32_t all[] = {40, 41, 42};
  EXPECT_EQ(Slot(0), all[NextRandom() % 3]) << "with a companion nobody is removed";

  Player()->officerPair[1] = 43;
  EXPECT_EQ(Run(HandleStrategyEvent19), 19) << "one partner";
  Player()->officerPair[0] = 41;
  EXPECT_EQ(Counted(HandleStrategyEvent19), std::make_pair(kNoPendingEvent, 0)) << "two partners";
  Player()->officerPair[0] = -1;

  // 8 is a multiple of the proposal's 4 turns and is refused all the same, so the partnership does
  // not share that rhythm.
  for (const uint16_t turn : {8, 14}) {
    Turn(turn);
    EXPECT_EQ(Counted(HandleStrategyEvent19), std::make_pair(kNoPendingEvent, 0)) << "turn " << turn;
  }
  Turn(12);
  Officer(kProposer)->live.officerClass = 9;
  EXPECT_EQ(Run(HandleStrategyEvent19), kNoPendingEvent) << "a player without a post";
}

TEST_F(ProposalEvents, AMatchSearchesTheFriendsOfThePlayersGenderThenTheHigherOfficers) {
  // Friend 50 is alone in land 5, so the search moves on to the second group. 51 shares land 6
  // with 60 and would match first if the other gender were not left out of the first group.
  Person(50, 0, 6, 5, 0, 7);
  Person(51, 0, 6, 6, 1, 9);    // 0..99 but not the player's gender
  Person(150, 0, 6, 7, 1, 8);
  Person(151, 0, 6, 8, 0, 10);
  Person(60, 0, 6, 6, 1, 2);    // the partner pool
  Person(61, 0, 6, 7, 1, 1);
  Person(62, 0, 6, 8, 1, 2);
  const uint32_t even = SeedWhere([](uint32_t first, uint32_t) { return first % 5 == 0; });
  SetRandomSeed(even);
  EXPECT_EQ(Counted(HandleStrategyEvent17), std::make_pair(17, 1)) << "single partners: only the chance draws";
  EXPECT_EQ(Slot(0), 151) << "the fondest of the second group";
  EXPECT_EQ(Slot(1), 62);

  // Officer 63 gives friend 50 company in land 5. He now wins with friendship 7 against the 10 of
  // 151, because the group counts before the fondness.
  Person(63, 0, 6, 5, 1, 1);
  SetRandomSeed(even);
  EXPECT_EQ(Run(HandleStrategyEvent17), 17);
  EXPECT_EQ(Slot(0), 50) << "the first group first";
  EXPECT_EQ(Slot(1), 63);

  SetRandomSeed(SeedWhere([](uint32_t first, uint32_t) { return first % 5 != 0; }));
  EXPECT_EQ(Counted(HandleStrategyEvent17), std::make_pair(kNoPendingEvent, 1)) << "the chance fails";

  Player()->secondOfficer = 50;
  EXPECT_EQ(Counted(HandleStrategyEvent17), std::make_pair(kNoPendingEvent, 0)) << "a companion";
  Player()->secondOfficer = -1;
  // The pool takes friendships strictly below 3, so a friendship of 3 empties it and the chance is
  // not drawn.
  for (const int32_t officer : {60, 61, 62, 63}) Officer(officer)->live.rank = 3;
  EXPECT_EQ(Counted(HandleStrategyEvent17), std::make_pair(kNoPendingEvent, 0)) << "an empty pool";
}

TEST_F(ProposalEvents, AFriendWithoutALandHasNobodyBesideHim) {
  // A match needs both in the same land. Here both hold -1, and these equal values must not pass
  // for a shared land.
  Person(50, 0, 6, -1, 0, 7);
  Person(60, 0, 6, -1, 1, 2);  // the partner pool, no land either
  const uint32_t even = SeedWhere([](uint32_t first, uint32_t) { return first % 5 == 0; });
  SetRandomSeed(even);
  EXPECT_EQ(Counted(HandleStrategyEvent17), std::make_pair(kNoPendingEvent, 0)) << "no land is no meeting place";

  SetOfficerLand(50, 5);
  SetOfficerLand(60, 5);
  SetRandomSeed(even);
  EXPECT_EQ(Run(HandleStrategyEvent17), 17);
  EXPECT_EQ(Slot(1), 60);
}

}  // namespace
