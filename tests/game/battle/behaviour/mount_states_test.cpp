// The mounts' state handlers: the idle table, the entry handlers of the
// idle, blocked-cell, flight and called states, and the movement services
// they share (state storing, requests, steering, reach, free cells, exit
// points and target points).

#include "game/battle/behaviour/mount_states.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/math/math_constants.h"
#include "tests/support/battle_mount_fixture.h"

namespace {

class MountStatesTest : public BattleMountTest {
 protected:
  // Every route cost between areas unknown (0xFFFF), in the tables and
  // their copies.
  void NoRoutes() {
    // Both sets are filled because the cost lookups read the copies while no route build is
    // complete, and the rows themselves elsewhere. The stored -1 reads as 0xFFFF without its sign,
    // and a first link byte of 128 is an empty slot.
    for (BattleRouteNodeRecord& node : data_->routeNodes) {
      for (auto& row : node.rows) std::fill(std::begin(row), std::end(row), int16_t{-1});
      for (auto& row : node.backupRows) std::fill(std::begin(row), std::end(row), int16_t{-1});
      for (auto& link : node.links) link[0] = 128;
    }
  }
  // The player's unit at (x, z).
  void PlayerAt(float x, float z) {
    // Unit 30 serves as the player throughout this suite. It needs its group first, then its
    // record, and only then is it named as the player.
    Group(1, 1);
    Unit(30, 1, 1, x, z);
    SetPlayers(30);
  }
};

// ------------------------------------------------------------ the idle table

TEST_F(MountStatesTest, IdleHandlersGiveTheNextState) {
  struct Case {
    const char* name;
    int32_t state;
    uint32_t flags;
    // The threshold is 24: below it states 0 and 1 give state 7, finished or not, and from 24 on a
    // finished mount alternates between 0 and 1.
    uint8_t counter;  // the counter byte of the area under the mount
    int32_t expected;
    uint32_t clearedFlag;
  };
  const Case cases[] = {
      {"state 1, counter 23, not done", 1, 0, 23, 7, 0},
      {"state 1, counter 23, done", 1, kMountStateDone, 23, 7, 0},
      {"state 1, counter 24, not done", 1, 0, 24, 1, 0},
      {"state 1, counter 24, done", 1, kMountStateDone, 24, 0, 0},
      {"state 0, counter 23", 0, kMountStateDone, 23, 7, 0},
      {"state 0, done", 0, kMountStateDone, 24, 1, 0},
      {"state 0, not done", 0, 0, 24, 0, 0},
      {"state 2, not done", 2, kMountRequestState2, 24, 2, 0},
      {"state 2, done", 2, kMountStateDone | kMountRequestState2, 24, 0, kMountRequestState2},
      {"state 3, done", 3, kMountStateDone | kMountRequestState3, 24, 0, kMountRequestState3},
      {"state 9, not done", 9, 0, 24, 9, 0},
      {"state 13, done", 13, kMountStateDone, 24, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MountRecord& mount = Mount(1);
    mount.state = c.state;
    mount.flags = c.flags;
    // The byte that counts here is stored in the node's field called area, which does not hold an
    // area number.
    data_->routeNodes[kArea].area = c.counter;
    // The table is indexed by the state itself. A handler returns the next state, or its own to go
    // on, and does not store it: that is the work of SetMountState.
    EXPECT_EQ(MountIdleHandlers()[static_cast<size_t>(c.state)](&mount), c.expected);
    if (c.clearedFlag != 0) {
      // A finished state 2 or 3 has to take back its request flag. If it stayed set, the state
      // choice would send the mount straight back into the state it has just left.
      EXPECT_EQ(mount.flags & c.clearedFlag, 0u);
    }
  }
}

TEST_F(MountStatesTest, AnOwnerOutOfReachSendsAnIdleMountToState4) {
  NoRoutes();
  // A counter of 24 keeps the rule for low counters out of the way, which would otherwise answer 7
  // before the owner matters.
  data_->routeNodes[kArea].area = 24;
  MountRecord& mount = Mount(2);
  Group(2, 2);
  UnitRuntimeRecord& owner = Unit(31, 2, 1, 20500.0f, 21000.0f);
  // With no routes and no links, area 50 cannot be reached, so the owner counts as lost although
  // it stands only 500 away.
  owner.destinationArea = 50;
  mount.ownerUnit = 31;
  EXPECT_TRUE(IsOwnerOutOfReach(mount)) << "active but not bound, its area unreachable";
  EXPECT_EQ(MountIdleHandlers()[0](&mount), 4);
  // Being bound is tested before area and distance, so neither the unreachable area nor a long way
  // makes such an owner out of reach.
  owner.flags |= kUnitRuntimeActorBound;
  EXPECT_FALSE(IsOwnerOutOfReach(mount)) << "an owner bound to its actor is never out of reach";
  owner.flags &= ~kUnitRuntimeActorBound;
  owner.destinationArea = kArea;
  EXPECT_FALSE(IsOwnerOutOfReach(mount)) << "same area, 500 away";
  // In the same area the distance decides instead of the routes: 500 is near enough, 7,500 is not.
  owner.position.z = 28000.0f;
  EXPECT_TRUE(IsOwnerOutOfReach(mount)) << "same area, 7,500 away";
  mount.ownerUnit = 150;
  EXPECT_FALSE(IsOwnerOutOfReach(mount));
}

TEST_F(MountStatesTest, AreasReachByOpenLinksOrCheapRoutes) {
  NoRoutes();
  EXPECT_TRUE(IsAreaReachable(4, 4));
  EXPECT_FALSE(IsAreaReachable(4, 9));
  // In a link record byte 0 names the neighbouring area and byte 2 tells whether the link is open.
  // A closed link does not help, and the answer then depends on the route cost alone.
  data_->routeNodes[4].links[0][0] = 9;
  data_->routeNodes[4].links[0][2] = 0;
  EXPECT_FALSE(IsAreaReachable(4, 9)) << "a closed link";
  data_->routeNodes[4].links[0][2] = 1;
  EXPECT_TRUE(IsAreaReachable(4, 9)) << "an open link";
  data_->routeNodes[4].links[0][2] = 0;
  // The cost from 9 to 4: entry 4 of area 9's row of table B.
  data_->routeNodes[9].backupRows[1][4] = 1499;
  EXPECT_TRUE(IsAreaReachable(4, 9)) << "a route below 1,500 (the copy while no build is complete)";
  // The limit is exclusive: 1,499 passes and 1,500 does not.
  data_->routeNodes[9].backupRows[1][4] = 1500;
  EXPECT_FALSE(IsAreaReachable(4, 9));
  // Entry 0 of the row is filled because a start area of 200 is read as area 0, so its cost is
  // found here and not past the end of the row.
  data_->routeNodes[9].backupRows[1][0] = 10;
  EXPECT_TRUE(IsAreaReachable(200, 9)) << "an area of 128 or more reads as area 0";
}

// ------------------------------------------------------------ states, requests

TEST_F(MountStatesTest, SetMountStateRestartsOnlyOnAChangeOrWhenDone) {
  MountRecord& mount = Mount(3);
  mount.state = 4;
  mount.stateEnteredAt = 10;
  mount.flags = kMountStateBit | kMountFineDestination;
  block_->tick = 50;
  // Same state and not finished: the call changes nothing, so repeating it does not restart the
  // state's clock or drop the destination.
  SetMountState(&mount, 4);
  EXPECT_EQ(mount.stateEnteredAt, 10u);
  EXPECT_EQ(mount.flags, kMountStateBit | kMountFineDestination);
  // The done flag makes the same state start over. The restart drops the done flag, the state bit
  // and both destination flags, yet leaves the request flag, which belongs to the state choice and
  // not to the running state.
  mount.flags |= kMountStateDone | kMountCoarseDestination | kMountRequestState2;
  SetMountState(&mount, 4);
  EXPECT_EQ(mount.stateEnteredAt, 50u);
  EXPECT_EQ(mount.flags, kMountRequestState2);
  block_->tick = 70;
  SetMountState(&mount, 5);
  EXPECT_EQ(mount.stateEnteredAt, 70u);
  EXPECT_EQ(mount.state, 5);
}

TEST_F(MountStatesTest, RunRequests) {
  MountRecord& mount = Mount(4);
  // What happens depends on the first pad word. From an empty word the request writes the start
  // word and no turn. With 0x10000000 present the mount already runs and the angle is taken over.
  // With 0x10000001 the word is left alone and the turn target is no longer held.
  RequestMountRun(&mount, 0.7f);
  EXPECT_EQ(mount.padWords[0], 0x10000020u);
  EXPECT_NE(mount.flags & kMountKeepPadBits, 0u);
  EXPECT_FLOAT_EQ(mount.turnTarget, hxgl::kTwoPi);
  mount.padWords[0] = 0x10000000u;
  mount.padWords[1] = 0;
  RequestMountRun(&mount, 0.7f);
  EXPECT_FLOAT_EQ(mount.turnTarget, 0.7f) << "a running mount steers";
  EXPECT_NE(mount.flags & kMountKeepTurnTarget, 0u);
  mount.padWords[0] = 0x10000001u;
  RequestMountRun(&mount, 0.7f);
  EXPECT_EQ(mount.padWords[0], 0x10000001u) << "a run word already set is kept";
  EXPECT_EQ(mount.flags & kMountKeepTurnTarget, 0u);
}

TEST_F(MountStatesTest, LinkTurnsAndTheSelfSteeringTest) {
  MountRecord& mount = Mount(5);
  // Sets up a flag that has to go and one that has to stay: the turn swaps the kept pad bits for a
  // kept turn target and does not touch the pending request.
  mount.flags = kMountKeepPadBits | kMountRequestState2;
  StartLinkTurn(&mount, -1.25f);
  EXPECT_FLOAT_EQ(mount.turnTarget, -1.25f);
  EXPECT_EQ(mount.padWords[0], 0x1000002u);
  EXPECT_EQ(mount.padWords[1], 0u);
  EXPECT_EQ(mount.flags, kMountKeepTurnTarget | kMountRequestState2);

  mount.ownerArmy = 12;
  mount.flags = 0;
  EXPECT_FALSE(IsLinkFlag10OrNoArmy(mount));
  mount.flags = kMountRequestState8;
  EXPECT_TRUE(IsLinkFlag10OrNoArmy(mount));
  mount.flags = 0;
  mount.ownerArmy = 250;
  EXPECT_TRUE(IsLinkFlag10OrNoArmy(mount)) << "no owner army";
}

TEST_F(MountStatesTest, LinkEventsAreOfferedUntilOneIsTaken) {
  const MountRecord& mount = Mount(6);
  EXPECT_FALSE(PostLinkEvents(mount)) << "the actor takes none of 0, 6, 12";
  // The events 0, 6 and 12 are offered in turn and the actor takes only the last, so the offer
  // must not stop at the first refusal. The quiet form gives false for this same actor.
  MountAccepts(6, 12);
  EXPECT_TRUE(PostLinkEvents(mount));
  EXPECT_FALSE(PostLinkEventsQuiet(mount)) << "the quiet form answers false";
}

TEST_F(MountStatesTest, APlayerIsLinkedToTheVehicleItsCharacterRides) {
  CActDataBase* character = PlaceTestActor(manager_, 0, 4);
  ASSERT_NE(character, nullptr);
  CActDataBase* vehicle = PlaceTestActor(manager_, 46, 150 + 22);  // a vehicle kind reports its rider
  ASSERT_NE(vehicle, nullptr);
  static_cast<FakeStatus*>(vehicle->GetStatus())->rider = character;
  SetPlayers(4);
  EXPECT_FALSE(IsPlayerLinkedTo(0, 150 + 22)) << "the character does not take event 14";
  // Riding alone is not enough: the character must also take event 14 for the link to count.
  Accept(4, 14);
  EXPECT_TRUE(IsPlayerLinkedTo(0, 150 + 22));
  EXPECT_FALSE(IsPlayerLinkedTo(1, 150 + 22)) << "past the player count";
  EXPECT_FALSE(IsPlayerLinkedTo(-1, 150 + 22));
  EXPECT_FALSE(IsPlayerLinkedTo(0, 150 + 23)) << "no actor there";
  // Index 150 is where the mounts' actors begin, so it names no character.
  SetPlayers(150);
  EXPECT_FALSE(IsPlayerLinkedTo(0, 150 + 22)) << "no character";
  SetPlayers(5);
  ASSERT_NE(PlaceTestActor(manager_, 0, 5), nullptr);
  // Player 5 now meets every condition except being the rider, who is still character 4, so the
  // comparison with the rider alone decides.
  Accept(5, 14);
  EXPECT_FALSE(IsPlayerLinkedTo(0, 150 + 22)) << "the vehicle carries another unit";
}

// ------------------------------------------------------------ turns, steering

TEST_F(MountStatesTest, OnlyABarredStepFacedWithinAQuarterTurnStartsATurn) {
  struct Case {
    const char* name;
    float y;      // 250 above the ground 200 ahead: the step is barred (a drop)
    float angle;  // facing 0
    int32_t state;
    uint32_t pad;
  };
  // Despite the name this is 45 degrees, pi / 4, to either side of the facing. The limit itself is
  // still inside.
  const float quarter = hxgl::kPi / 4.0f;
  const Case cases[] = {
      {"exactly a quarter turn", 250.0f, quarter, 0, 0x1000002u},
      {"slightly more", 250.0f, std::nextafter(quarter, 1.0f) + 0.001f, 0, 0u},
      {"a free step: the turn target alone", 0.0f, 0.1f, 0, 0u},
      {"state 13 only turns", 250.0f, 0.1f, 13, 0u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MountRecord& mount = Mount(5);
    // The ground lies at 0, so a height of 250 turns the step ahead into a drop.
    mount.position.y = c.y;
    mount.facing = 0.0f;
    mount.state = c.state;
    mount.padWords[0] = 0xFFu;
    mount.flags = kMountKeepPadBits;
    // Picks a seed whose next draw stays below 90, so the one-in-ten turn in place does not
    // happen. The steering uses up the draw, so a seed is needed before each call.
    SeedNextDraw([](uint32_t x) { return x % 100u < 90u; });
    SteerMountToward(&mount, c.angle);
    EXPECT_FLOAT_EQ(mount.turnTarget, c.angle);
    EXPECT_EQ(mount.padWords[0], c.pad);
    EXPECT_EQ(mount.padWords[1], 0u);
    EXPECT_EQ(mount.flags & (kMountKeepTurnTarget | kMountKeepPadBits), kMountKeepTurnTarget);
  }
}

TEST_F(MountStatesTest, OneSteerInTenTurnsInPlace) {
  MountRecord& mount = Mount(6);
  mount.position.y = 250.0f;
  mount.flags = kMountKeepTurnTarget;
  // Draws from 90 to 99 are the ten in a hundred that turn in place. The angle of 2.0 is well
  // outside 45 degrees, as the roll requires.
  SeedNextDraw([](uint32_t x) { return x % 100u >= 90u; });
  SteerMountToward(&mount, 2.0f);
  EXPECT_FLOAT_EQ(mount.turnTarget, 2.0f);
  EXPECT_EQ(mount.padWords[0], 0u);
  EXPECT_EQ(mount.flags & kMountKeepTurnTarget, 0u) << "turned in place";
  // Within a quarter turn the roll changes nothing.
  SeedNextDraw([](uint32_t x) { return x % 100u >= 90u; });
  // 0.5 lies below pi / 4, about 0.785, so the answer is false even with a draw that would turn
  // the mount.
  EXPECT_FALSE(MaybeTurnMountInPlace(&mount, 0.5f));
}

// -------------------------------------------------------------- entry handlers

TEST_F(MountStatesTest, IdleEntryFinishesFarFromThePlayerAfter300Ticks) {
  struct Case {
    const char* name;
    // Both limits are strict: the player must be more than 3,000 away and more than 300 ticks must
    // have passed. The second and third rows each stop exactly on one of them.
    float playerX;  // the mount stands at x 20500
    uint32_t ticks;
    bool done;
  };
  const Case cases[] = {
      {"3,200 away, 301 ticks", 23700.0f, 301, true},
      {"3,200 away, 300 ticks", 23700.0f, 300, false},
      {"exactly 3,000 away", 23500.0f, 400, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlayerAt(c.playerX, 20500.0f);
    MountRecord& mount = Mount(7);
    mount.padWords[0] = 5;
    mount.stateEnteredAt = 1000;
    block_->tick = 1000 + c.ticks;
    MountIdleEntry(&mount, MountStepOps{});
    EXPECT_EQ((mount.flags & kMountStateDone) != 0, c.done);
    EXPECT_EQ(mount.padWords[0], 0u) << "the request is cleared";
  }
  // In a gate area, or while the actor takes event 0, never.
  MountRecord& mount = Mount(7);
  mount.stateEnteredAt = 0;
  block_->tick = 2000;
  MountAccepts(7, 0);
  MountIdleEntry(&mount, MountStepOps{});
  EXPECT_EQ(mount.flags & kMountStateDone, 0u);
}

TEST_F(MountStatesTest, FlightLastsLongerForALongLastingType) {
  PlayerAt(20600.0f, 20500.0f);
  ASSERT_TRUE(AllocateAnimalTable());
  GetAnimalRecord(GetAnimalTable(), 3)->flags = 0x40;
  struct Case {
    int32_t type;
    uint32_t ticks;
    bool done;
  };
  // Flights end at 60 ticks, or at 200 for a type with flag 0x40, and both limits are inclusive,
  // unlike the idle state's 300.
  const Case cases[] = {{kMountNoType, 59, false}, {kMountNoType, 60, true}, {3, 199, false}, {3, 200, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "type " << c.type << ", " << c.ticks << " ticks");
    MountRecord& mount = Mount(8);
    mount.mountType = c.type;
    mount.strain = 4;
    // This bit says that the direction is already chosen. The handler then draws no new heading
    // and the mount keeps running along its facing.
    mount.flags = kMountStateBit;
    mount.stateEnteredAt = 100;
    block_->tick = 100 + c.ticks;
    MountFleeEntry(&mount, MountStepOps{});
    EXPECT_EQ((mount.flags & kMountStateDone) != 0, c.done);
    // The end of the flight resets the strain. A strain left at 4 would make the state choice pick
    // flight again at the next decision.
    EXPECT_EQ(mount.strain, c.done ? 0 : 4);
    if (!c.done) {
      EXPECT_EQ(mount.padWords[0], 0x10000020u) << "runs along its facing";
    }
  }
  ReleaseAnimalTable();
}

TEST_F(MountStatesTest, AFleeingMountTurnsAwayFromThePlayer) {
  PlayerAt(20500.0f, 21500.0f);  // straight ahead (heading 0)
  MountRecord& mount = Mount(9);
  mount.facing = 0.0f;
  // The spread is a draw modulo 90 centred on 45, so a remainder of 45 adds nothing and the
  // heading is exactly opposite the player.
  SeedNextDraw([](uint32_t x) { return x % 90u == 45u; });  // no spread
  MountFleeEntry(&mount, MountStepOps{});
  EXPECT_NE(mount.flags & kMountStateBit, 0u);
  // The absolute value is taken because pi and -pi are the same heading, and rounding may give
  // either.
  EXPECT_NEAR(std::fabs(mount.turnTarget), hxgl::kPi, 1e-5f) << "turns in place to face away";
  EXPECT_EQ(mount.padWords[0], 0u);
}

TEST_F(MountStatesTest, CalledMountsWanderThenFinishAway) {
  MountRecord& mount = Mount(10);
  mount.facing = 0.4f;
  // The request is used up on entry; left set, it would count as alignment and bring the mount
  // back to state 13 after it finishes.
  mount.flags = kMountRequestState13;
  mount.stateEnteredAt = 0;
  block_->tick = 60;
  // A draw below 20 takes the branch that starts a turn along the current facing, which is why the
  // turn target equals 0.4. At tick 60 the time is not yet over; it is at 61.
  SeedNextDraw([](uint32_t x) { return x % 100u < 20u; });
  MountCalledEntry(&mount, MountStepOps{});
  EXPECT_EQ(mount.flags & kMountRequestState13, 0u);
  EXPECT_FLOAT_EQ(mount.turnTarget, 0.4f);
  EXPECT_EQ(mount.padWords[0], 0x1000002u);
  EXPECT_NE(mount.flags & kMountKeepTurnTarget, 0u);
  EXPECT_EQ(mount.flags & kMountStateDone, 0u);

  // After 60 ticks, not in area 0: finished.
  block_->tick = 61;
  MountCalledEntry(&mount, MountStepOps{});
  EXPECT_NE(mount.flags & kMountStateDone, 0u);
  EXPECT_EQ(mount.padWords[0], 0u);
}

TEST_F(MountStatesTest, ABlockedMountSteersToTheNearestExit) {
  MountRecord& mount = Mount(11, 20500.0f, 20500.0f);
  // The mount already faces along x toward the exit cell, so the angle lies within 45 degrees and
  // the steering does not turn it in place.
  mount.facing = hxgl::kHalfPi;
  MountStepOps ops{};
  ops.isCellInState5Area = [](int32_t x, int32_t z) { return x == 20 && z == 20; };
  data_->routeNodes[7].state = 3;
  // Only the second part of cell (22, 20) belongs to area 7, and that is enough for an exit. Its
  // centre (22500, 20500) lies straight along x from the mount, which is the heading pi / 2.
  data_->grid[20 * 128 + 22].routeNodes[1] = 7;
  SeedNextDraw([](uint32_t x) { return x % 100u < 90u; });
  MountBlockedCellEntry(&mount, ops);
  EXPECT_EQ(mount.flags & kMountStateDone, 0u);
  EXPECT_NEAR(mount.turnTarget, hxgl::kHalfPi, 1e-6f) << "toward the centre of cell (22, 20)";

  // No exit: asks for state 13 and finishes.
  data_->grid[20 * 128 + 22].routeNodes[1] = kArea;
  MountBlockedCellEntry(&mount, ops);
  // With nowhere to go the handler finishes and leaves a request, so the next state choice takes
  // the mount to state 13.
  EXPECT_NE(mount.flags & kMountRequestState13, 0u);
  EXPECT_NE(mount.flags & kMountStateDone, 0u);

  // Not in a closed-area cell: finished at once.
  mount.flags = 0;
  MountBlockedCellEntry(&mount, MountStepOps{});
  EXPECT_NE(mount.flags & kMountStateDone, 0u);
  EXPECT_EQ(mount.flags & kMountRequestState13, 0u);
}

// ---------------------------------------------------------------- free cells

TEST_F(MountStatesTest, FreeCellsFollowTheSpiralInsideTheGrid) {
  data_->routeNodes[7].state = 4;
  data_->grid[1 * 128 + 0].routeNodes[0] = 7;  // (0, 1): second in the spiral
  data_->grid[0 * 128 + 1].routeNodes[1] = 7;  // (1, 0): fifth
  // (0, 1) is hidden in the second cell plane: bit z * 128 + x.
  block_->cellSets[1][128 / 8] |= 1u;
  int32_t x = -1;
  int32_t z = -1;
  ASSERT_TRUE(FindFreeCellNear(*block_, 0, 0, &x, &z, MountStepOps{}));
  EXPECT_EQ(x, 1);
  EXPECT_EQ(z, 0);
  // The first cell plane hides a cell as well: bit 1 is cell (1, 0), the last candidate left. A
  // cell must be clear in both planes to be free.
  block_->cellSets[0][1 / 8] |= 1u << 1;
  EXPECT_FALSE(FindFreeCellNear(*block_, 0, 0, &x, &z, MountStepOps{}));
  // The outputs are written on failure too, so a caller has to look at the return value and not at
  // the cell.
  EXPECT_EQ(x, 0) << "none: the start cell";
  EXPECT_EQ(z, 0);
  // At the far corner only offsets inside the grid are tried.
  data_->grid[127 * 128 + 124].routeNodes[1] = 7;  // (124, 127): offset (-3, 0)
  ASSERT_TRUE(FindFreeCellNear(*block_, 127, 127, &x, &z, MountStepOps{}));
  EXPECT_EQ(x, 124);
  EXPECT_EQ(z, 127);
}

TEST_F(MountStatesTest, ExitPointsStayPutInAnUnseenGateCell) {
  // State 3 makes the mount's own area a way out. As long as its cell is clear in the planes the
  // point comes back as given, not moved to the cell's centre.
  data_->routeNodes[kArea].state = 3;
  const hxgl::S_VECTOR4 from{20400.0f, 0.0f, 20600.0f, 1.0f};
  hxgl::S_VECTOR4 point{};
  int32_t area = 0;
  ASSERT_TRUE(FindExitPoint(*block_, from, kArea, &point, &area, MountStepOps{}));
  EXPECT_FLOAT_EQ(point.x, 20400.0f);
  EXPECT_EQ(area, kArea);
  // Seen from the stage: the spiral's first free cell, its centre.
  block_->cellSets[0][(20 * 128 + 20) / 8] |= 1u << ((20 * 128 + 20) % 8);
  // The start cell is now hidden, so the spiral goes on to its next offset, (0, 1). That is cell
  // (20, 21), with its centre at (20500, 21500).
  ASSERT_TRUE(FindExitPoint(*block_, from, kArea, &point, &area, MountStepOps{}));
  EXPECT_FLOAT_EQ(point.x, 20500.0f);
  EXPECT_FLOAT_EQ(point.z, 21500.0f);
  EXPECT_EQ(area, kArea);
}

TEST_F(MountStatesTest, TargetPointsKeepAwayFromThePlayer) {
  PlayerAt(20500.0f, 20500.0f);
  MountRecord& mount = Mount(12, 22500.0f, 20500.0f);  // 2,000 from the player
  const hxgl::S_VECTOR4 point{30000.0f, 5.0f, 20500.0f, 1.0f};
  // The distance measured is from the mount to the player, and being exactly at the limit is still
  // allowed: 2,000 passes and 2,001 fails, although the target point itself is 9,500 away.
  EXPECT_TRUE(SetMountTargetPoint(&mount, point, 2000.0f));
  EXPECT_NE(mount.flags & kMountMovePending, 0u);
  EXPECT_FLOAT_EQ(mount.targetPoint.x, 30000.0f);
  EXPECT_FLOAT_EQ(mount.targetPoint.y, 0.0f) << "on the ground";
  mount.flags = 0;
  EXPECT_FALSE(SetMountTargetPoint(&mount, point, 2001.0f)) << "the mount is nearer than the limit";
  // This is the cell the mount stands in, from 22500 / 1000 = 22. A limit of 0 rules out the
  // distance as the reason for the refusal.
  data_->grid[20 * 128 + 22].kind = 2;
  EXPECT_FALSE(SetMountTargetPoint(&mount, point, 0.0f)) << "a cut cell";
  EXPECT_EQ(mount.flags & kMountMovePending, 0u);
}

TEST_F(MountStatesTest, ACalledMountIsBroughtNearItsOwner) {
  // Puts the whole grid in area 0. Elsewhere the state would finish after 60 ticks, and this test
  // runs at tick 100 to see the mount brought to its owner.
  for (BattleGridCell& cell : data_->grid) cell.routeNodes[0] = cell.routeNodes[1] = 0;
  Group(2, 2);
  UnitRuntimeRecord& owner = Unit(32, 2, 1, 50000.0f, 50000.0f);
  owner.flags |= kUnitRuntimeActorBound;
  owner.destinationArea = 9;
  MountRecord& mount = Mount(13, 50000.0f, 45000.0f);
  mount.ownerUnit = 32;
  mount.stateEnteredAt = 0;
  block_->tick = 100;
  MountStepOps ops{};
  // Returns the point it is asked about, so the target point shows what the handler worked out:
  // from the owner at z 50000, 1,000 back toward the mount at 45000 gives 49000.
  ops.findFreePointFrom = [](const uint8_t*, const hxgl::S_VECTOR4& point, int32_t area, hxgl::S_VECTOR4* out,
                             int32_t* outArea) {
    *out = point;
    *outArea = area;
    return true;
  };
  MountCalledEntry(&mount, ops);
  EXPECT_EQ(mount.flags & kMountStateDone, 0u) << "the state goes on";
  EXPECT_NE(mount.flags & kMountMovePending, 0u);
  EXPECT_NEAR(mount.targetPoint.x, 50000.0f, 0.5f) << "1,000 from the owner toward the mount";
  EXPECT_NEAR(mount.targetPoint.z, 49000.0f, 0.5f);
  // Without the free-point search nothing is found: the state ends.
  mount.flags = 0;
  MountCalledEntry(&mount, MountStepOps{});
  EXPECT_NE(mount.flags & kMountStateDone, 0u);
}

// --------------------------------------------------------------- area choices

TEST_F(MountStatesTest, CrowdedAndOpenAreasNearestByRoute) {
  NoRoutes();
  auto& nodes = data_->routeNodes;
  for (BattleRouteNodeRecord& node : nodes) node.area = 0;
  nodes[5].area = 24;
  nodes[6].area = 30;
  nodes[7].area = 24;
  // Area 7 is the cheapest at 100 and has a high enough counter, so only its state keeps it from
  // being chosen.
  nodes[7].state = 6;  // never stood on
  nodes[5].position[0] = 5000.0f;
  nodes[6].position[0] = 6000.0f;
  // Table-A costs from each area toward area 3 (the copies: no build ran).
  nodes[5].backupRows[0][3] = 400;
  nodes[6].backupRows[0][3] = 300;
  nodes[7].backupRows[0][3] = 100;
  int32_t area = -1;
  hxgl::S_VECTOR4 point{};
  ASSERT_TRUE(FindCrowdedAreaNearest(3, &area, &point));
  EXPECT_EQ(area, 6);
  EXPECT_FLOAT_EQ(point.x, 6000.0f);
  // With equal costs a later area does not replace an earlier one, so the comparison has to be
  // strictly less.
  nodes[5].backupRows[0][3] = 300;
  ASSERT_TRUE(FindCrowdedAreaNearest(3, &area, &point));
  EXPECT_EQ(area, 5) << "ties keep the lower index";
  nodes[5].area = nodes[6].area = 23;
  EXPECT_FALSE(FindCrowdedAreaNearest(3, &area, &point));

  // Open areas: state below 3, least table-B cost toward area 3.
  nodes[8].backupRows[1][3] = 50;
  // Cheaper than area 8, but its state of 4 is not below 3. The state filter must come before the
  // costs are compared.
  nodes[9].backupRows[1][3] = 10;
  nodes[9].state = 4;
  ASSERT_TRUE(FindOpenAreaNearest(3, &area, &point));
  EXPECT_EQ(area, 8);
  for (BattleRouteNodeRecord& node : nodes) node.state = 5;
  EXPECT_FALSE(FindOpenAreaNearest(3, &area, &point));
}

TEST_F(MountStatesTest, TheNearestBaseStandsOnTheAreaOrIsCheapestToReach) {
  NoRoutes();
  // 20 is the answer for no base, so callers have to test for it before using the result as an
  // index.
  EXPECT_EQ(NearestBaseToArea(3), 20) << "no base inside the battle world";
  for (int32_t b : {2, 4}) {
    data_->bases[b].position[0] = 1000.0f;
    data_->bases[b].position[2] = 1000.0f;
  }
  data_->bases[2].routeNode = 9;
  data_->bases[4].routeNode = 11;
  // Base 6 stands on the very area asked about and would win at once, but its negative x puts it
  // outside the world.
  data_->bases[6].routeNode = 3;  // outside the world: passed over
  data_->bases[6].position[0] = -5.0f;
  EXPECT_EQ(NearestBaseToArea(11), 4);
  data_->routeNodes[3].backupRows[0][9] = 700;
  // The costs are read from the row of the area asked about, with the base's area as the entry,
  // the reverse of the crowded and open area searches. 500 to area 11 beats 700 to area 9.
  data_->routeNodes[3].backupRows[0][11] = 500;
  EXPECT_EQ(NearestBaseToArea(3), 4);
}

TEST_F(MountStatesTest, ExitAreasByLeastCost) {
  NoRoutes();
  // The code 0x80 marks an entry that names no area. With all of them unused, the area asked about
  // and the fallback point are returned.
  for (BattleAreaEntry& entry : data_->areas) entry.code = 0x80;
  const hxgl::S_VECTOR4 fallback{1.0f, 2.0f, 3.0f, 1.0f};
  hxgl::S_VECTOR4 point{};
  int32_t area = -1;
  ChooseExitArea(3, fallback, &point, &area);
  EXPECT_EQ(area, 3) << "no exit area: the default";
  EXPECT_FLOAT_EQ(point.x, 1.0f);
  data_->areas[0].code = 9;
  data_->areas[1].code = 11;
  data_->areas[2].code = 12;
  data_->routeNodes[11].position[0] = 11000.0f;
  // Costs between area 3 and each exit area, read from the tables (the
  // column of area 3 made ready; without a build state it stands as is).
  data_->routeNodes[9].rows[1][3] = 900;
  // These go into the rows and not the copies, unlike the costs in the tests above. Areas 11 and
  // 12 tie at 800, and the one listed first is kept.
  data_->routeNodes[11].rows[1][3] = 800;
  data_->routeNodes[12].rows[1][3] = 800;
  ChooseExitArea(3, fallback, &point, &area);
  EXPECT_EQ(area, 11) << "the least cost, the earlier entry on ties";
  EXPECT_FLOAT_EQ(point.x, 11000.0f);
}

TEST_F(MountStatesTest, AnUncrowdedCellIsTheMountsOwnArea) {
  MountRecord& mount = Mount(14, 20500.0f, 20500.0f);
  BattleGridCell& cell = data_->grid[20 * 128 + 20];
  cell.value = 23;
  // The same limit as in the idle table: 23 is still uncrowded, 24 is not.
  EXPECT_TRUE(IsMountCellUncrowded(mount));
  cell.value = 24;
  EXPECT_FALSE(IsMountCellUncrowded(mount));
  cell.value = 0;
  cell.kind = 1;  // split along a diagonal: the mount (500, 500 in the cell) stands in byte 0's part
  // Although the value of 0 would pass, the test fails because the cell's main area, byte 0, is 8
  // and not the mount's own. The area is compared as well as the value.
  cell.routeNodes[0] = 8;
  cell.routeNodes[1] = kArea;
  EXPECT_FALSE(IsMountCellUncrowded(mount)) << "its main area is another";
}

}  // namespace
