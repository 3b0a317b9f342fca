// The companion events: the bond test at its edges, the special pairs in
// either order, the follow-up while officer 1700 is absent, the choice
// between 34 and 35 once he is present, and that none of them draws.

#include "game/realm/events/companion_events.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "tests/game/realm/events/event_handler_world.h"

namespace {

// The bars the handlers compare against. The three turn counts are measured from the stamp, so
// with stamp 20 they are reached in turns 32, 44 and 50.
constexpr int32_t kFriendship = 7;  // parameter 10
constexpr int32_t kBondTurns = 12;  // parameter 43
constexpr int32_t kFollowUpTurns = 24;
constexpr int32_t kPresentTurns = 30;
constexpr uint16_t kStamp = 20;

class CompanionEvents : public event_world::EventHandlerWorld {
 protected:
  void SetUp() override {
    EventHandlerWorld::SetUp();
    // Parameters are given in thousandths, so the friendship bar of 7 is passed as 7000.
    Begin({{10, kFriendship * 1000}, {43, kBondTurns * 1000}, {44, kFollowUpTurns * 1000}, {45, kPresentTurns * 1000}});
    Bond(100, 101);
    Officer(kRealmOfficer1700)->live.state = -1;  // absent
  }
  // The player `player` with companion `companion` (friendship at the
  // bar), bonded at kStamp, in the turn the bond test first holds.
  static void Bond(int32_t player, int32_t companion) {
    PlacePlayer(player, 0, 6, 3);
    Place(companion, 0, 6, 3);
    Officer(companion)->live.rank = kFriendship;
    Player()->secondOfficer = static_cast<int16_t>(companion);
    Player()->player.valueA = kStamp;
    // 20 + 12 = 32 is the first turn that passes. Tests of the later events move the turn on after
    // this.
    Turn(kStamp + kBondTurns);
  }
};

// Every refused row differs from the first in what it tests. The row without a stamp uses turn
// 500, far past the 12 turns, so the zero stamp alone must refuse it.
TEST_F(CompanionEvents, TheBondEventNeedsFriendshipAndTurnsFromAStamp) {
  struct Case {
    const char* name;
    uint8_t friendship;
    uint16_t stamp;
    uint16_t turn;
    int8_t companionState;
    bool happened;
    bool offered;
  } cases[] = {
      {"at both bars", kFriendship, kStamp, kStamp + kBondTurns, 1, false, true},
      {"friendship one short", kFriendship - 1, kStamp, kStamp + kBondTurns, 1, false, false},
      {"one turn early", kFriendship, kStamp, kStamp + kBondTurns - 1, 1, false, false},
      {"no stamp", kFriendship, 0, 500, 1, false, false},
      {"companion out of play", kFriendship, kStamp, kStamp + kBondTurns, 2, false, false},
      {"happened already", kFriendship, kStamp, kStamp + kBondTurns, 1, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Officer(101)->live.rank = c.friendship;
    Officer(101)->live.state = c.companionState;
    Player()->player.valueA = c.stamp;
    Turn(c.turn);
    // Nothing in the loop takes this back, so the row that has the event happened must stay last
    // in the table.
    if (c.happened) Happened(22);
    // Read just before the handler runs, so the comparison covers the handler's own draws and not
    // the set-up's.
    const uint32_t seed = GetRandomSeed();
    EXPECT_EQ(Run(HandleStrategyEvent22), c.offered ? 22 : kNoPendingEvent);
    EXPECT_EQ(GetRandomSeed(), seed);
    if (c.offered) {
      EXPECT_EQ(Slot(0), 100);
      EXPECT_EQ(Slot(1), 101);
    }
  }
}

// The event belongs to the two officers whichever of them is the player, but the slots follow the
// roles: the player in slot 0, the companion in slot 1.
TEST_F(CompanionEvents, ASpecialPairHasItsOwnEventInEitherOrder) {
  for (const auto& [player, companion] : {std::pair{41, 59}, std::pair{59, 41}}) {
    SCOPED_TRACE(player);
    Bond(player, companion);
    EXPECT_EQ(Run(HandleStrategyEvent31), 31);
    EXPECT_EQ(Slot(0), player);
    EXPECT_EQ(Slot(1), companion);
    // Friendship and turns both reach their bars here, so it is the pair itself that makes event
    // 22 refuse.
    EXPECT_EQ(Run(HandleStrategyEvent22), kNoPendingEvent) << "the plain bond event is not theirs";
    EXPECT_EQ(Run(HandleStrategyEvent30), kNoPendingEvent) << "nor another pair's";
  }
  Bond(22, 38);
  EXPECT_EQ(Run(HandleStrategyEvent23), 23);
  Happened(23);
  EXPECT_EQ(Run(HandleStrategyEvent23), kNoPendingEvent);
  // An ordinary pair has only the plain bond event.
  Bond(100, 101);
  EXPECT_EQ(Run(HandleStrategyEvent27), kNoPendingEvent);
  EXPECT_EQ(Run(HandleStrategyEvent22), 22);
}

TEST_F(CompanionEvents, TheFollowUpComesAfterABondEventWhileOfficer1700IsAbsent) {
  Turn(kStamp + kFollowUpTurns);
  EXPECT_EQ(Run(HandleStrategyEvent21), kNoPendingEvent) << "no bond event has happened";
  // Event 28 counts as a bond event although this ordinary pair's own would be 22: the follow-up
  // does not ask which one happened.
  Happened(28);
  EXPECT_EQ(Run(HandleStrategyEvent21), 21);
  EXPECT_EQ(Slot(0), 100);
  EXPECT_EQ(Slot(1), -1);
  Turn(kStamp + kFollowUpTurns - 1);
  EXPECT_EQ(Run(HandleStrategyEvent21), kNoPendingEvent);
  // Back to turn 44, so that the presence of officer 1700 is the one reason left to refuse.
  Turn(kStamp + kFollowUpTurns);
  Officer(kRealmOfficer1700)->live.state = 1;
  EXPECT_EQ(Run(HandleStrategyEvent21), kNoPendingEvent) << "officer 1700 is present";
}

// One handler returns either number: 34 with the companion in play, 35 with him out of it. No bond
// event is marked beforehand, unlike for the follow-up.
TEST_F(CompanionEvents, OnceOfficer1700IsPresentTheCompanionsPlayChoosesBetween34And35) {
  Officer(kRealmOfficer1700)->live.state = 1;
  Turn(kStamp + kPresentTurns);
  EXPECT_EQ(Run(HandleStrategyEvent34), 34);
  EXPECT_EQ(Slot(0), 100);
  EXPECT_EQ(Slot(1), 101);
  EXPECT_EQ(Slot(2), kRealmOfficer1700);
  Officer(101)->live.state = 2;
  EXPECT_EQ(Run(HandleStrategyEvent34), 35) << "the companion is out of play";
  EXPECT_EQ(Slot(1), 101);

  Turn(kStamp + kPresentTurns - 1);
  EXPECT_EQ(Run(HandleStrategyEvent34), kNoPendingEvent);
  Turn(kStamp + kPresentTurns);
  Officer(kRealmOfficer1700)->live.state = -1;
  EXPECT_EQ(Run(HandleStrategyEvent34), kNoPendingEvent) << "officer 1700 is absent";
  Officer(kRealmOfficer1700)->live.state = 1;
  Happened(34);
  // The companion is still out of play from above, so the choice is 35 and only 35 having happened
  // blocks it.
  EXPECT_EQ(Run(HandleStrategyEvent34), 35) << "34 having happened does not stop it";
  Happened(35);
  EXPECT_EQ(Run(HandleStrategyEvent34), kNoPendingEvent);
}

}  // namespace
