// The AI records' synchronisation: army and group records against their
// battle records, units against their actors, the units' counters, the
// stuck test, the attacker lists and the target link.

#include "game/battle/behaviour/record_sync.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/math/math_constants.h"
#include "game/battle/behaviour/simulation_step.h"
#include "game/battle/behaviour/waypoint_steering.h"
#include "tests/support/battle_unit_step_fixture.h"

namespace {

// Holds one block of storage for attacker lists, shared by the tests below and by the lost-unit
// fixture derived from it. Since there is just one block, a test can give a list to one record at
// a time; a second record would write over the same entries.
class RecordSyncTest : public BattleBehaviourTest {
 protected:
  // An attacker list over the test's storage.
  void GiveAttackerList(UnitRuntimeRecord& record, std::initializer_list<int32_t> units) {
    // An entry packs two numbers: the attacking unit's index in the low 16 bits and a count in the
    // high 16. That is why the tests mask elements with 0xFFFF before they compare them with a
    // unit index.
    UseSimListStorage(&record.list, attackers_, 8);
    for (int32_t unit : units) PushSimList(&record.list, unit | (kAttackerEntryCount << 16));
  }
  // Room for eight entries, matching the capacity passed above. It belongs to the fixture, so it
  // outlives the records' use of it within a test.
  int32_t attackers_[8] = {};
};

// ------------------------------------------------------------- army records

TEST_F(RecordSyncTest, DisabledArmiesOnlyLoseTheActiveBit) {
  // Each row makes army 3 unusable in a different way, by side or by flag, and expects the same
  // result: the active bit goes and nothing else changes.
  struct Case {
    const char* name;
    int32_t side;
    uint32_t flags;
  };
  const Case cases[] = {{"no side", 2, 0}, {"bad side", -1, 0}, {"out of play", 0, 0x1}, {"no groups", 1, 0x4}};
  Group(3, 10, 0, 5000.0f, 6000.0f);
  ArmyAiRecord& ai = block_->armies[3];
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    data_->armies[3].side = c.side;
    data_->armies[3].flags = c.flags;
    // Bit 0x4000 is set because tick 72, used below, clears it for an army in play. Its survival
    // shows that a disabled army returns before the periodic counters run.
    ai.flags = kArmyAiActive | 0x4000u;
    // The group stands at x 5,000, so an x still at 0 after the call proves that the place was not
    // copied.
    ai.position = kSimOrigin;
    SyncArmyAiRecord(&ai, 72);
    EXPECT_EQ(ai.flags, 0x4000u);
    EXPECT_EQ(ai.position.x, 0.0f) << "nothing is copied";
  }
  // An army index outside the table reads as no army.
  ai.army = 250;
  // The record keeps its slot 3 but now names army 250. The lookup has to go by that field and be
  // bounds-checked, and the result is the same as for a disabled army.
  ai.flags = kArmyAiActive;
  SyncArmyAiRecord(&ai, 0);
  EXPECT_EQ(ai.flags, 0u);
}

TEST_F(RecordSyncTest, AnArmyPastItsListsEndTakesGroupZerosPlace) {
  Group(3, 10, 0, 5000.0f, 6000.0f, 7);
  // Group 0 gets a place and node unlike those of group 10, so the values read back tell which of
  // the two groups the army was synchronised from.
  data_->groups[0].position[0] = 1500.0f;
  data_->groups[0].position[2] = 2500.0f;
  data_->groups[0].node = 9;
  ArmyAiRecord& ai = block_->armies[3];
  SyncArmyAiRecord(&ai, 1);
  EXPECT_EQ(ai.position.x, 5000.0f);
  EXPECT_EQ(ai.node, 7);
  // The army's list holds only group 10, at position 0. Position 1 is not an error: the army stays
  // active and reads group 0 instead.
  data_->armies[3].groupPosition = 1;  // past a list of one
  SyncArmyAiRecord(&ai, 1);
  EXPECT_EQ(ai.position.x, 1500.0f);
  EXPECT_EQ(ai.position.z, 2500.0f);
  EXPECT_EQ(ai.position.w, 1.0f);
  EXPECT_EQ(ai.node, 9);
  EXPECT_NE(ai.flags & kArmyAiActive, 0u);
}

// Two counters with separate periods. The rows fit a period of 72 ticks for clearing bit 0x4000
// and of 60 for the countdown: 360 is a multiple of both and does both, 61 of neither. 720 is also
// a multiple of both, but mode bit 0x100000 holds both counters back.
TEST_F(RecordSyncTest, ArmyCountersRunOnTheirTicksUnlessSuspended) {
  struct Case {
    uint32_t tick;
    bool suspended;
    bool shortFlag;
    uint8_t countdown;
  };
  const Case cases[] = {
      {72, false, false, 3}, {144, false, false, 3}, {60, false, true, 2}, {360, false, false, 2},
      {61, false, true, 3},  {720, true, true, 3},
  };
  Group(3, 10);
  ArmyAiRecord& ai = block_->armies[3];
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tick);
    SetModeFlags(c.suspended ? 0x100000u : 0u, 0);
    // Both values are set anew for each row, so a bit cleared or a count lowered by one tick
    // cannot carry over into the next.
    ai.flags |= 0x4000u;
    ai.minuteCountdown = 3;
    SyncArmyAiRecord(&ai, c.tick);
    EXPECT_EQ((ai.flags & 0x4000u) != 0, c.shortFlag);
    EXPECT_EQ(ai.minuteCountdown, c.countdown);
  }
  // Tick 60 lowers a running countdown, as the rows above show, so a 0 that stays 0 here comes
  // from the floor and not from an idle tick.
  ai.minuteCountdown = 0;
  SetModeFlags(0, 0);
  SyncArmyAiRecord(&ai, 60);
  EXPECT_EQ(ai.minuteCountdown, 0) << "an empty countdown stays empty";
}

// ------------------------------------------------------------ group records

TEST_F(RecordSyncTest, GroupsFollowTheirBattleGroupWhileInPlay) {
  // Cells are 1,000 wide and stored row by row, 128 to a row, so the place (4,200, 4,300) falls in
  // cell (4, 4). Its area is set to the group's own node 12, which leaves the node nothing to
  // correct.
  data_->grid[4 * 128 + 4].routeNodes[1] = 12;
  GroupAiRecord& ai = Group(3, 10, 0, 4200.0f, 4300.0f, 12);
  // The second argument is the number of ticks to count off: 3 - 2 leaves 1, and the next 2 would
  // pass zero, so the count stops at 0.
  ai.tickCountdown = 3;
  SyncGroupAiRecord(&ai, 2);
  EXPECT_NE(ai.flags & kGroupAiActive, 0u);
  EXPECT_EQ(ai.position.x, 4200.0f);
  EXPECT_EQ(ai.position.z, 4300.0f);
  EXPECT_EQ(ai.node, 12);
  EXPECT_EQ(ai.tickCountdown, 1u);
  SyncGroupAiRecord(&ai, 2);
  EXPECT_EQ(ai.tickCountdown, 0u) << "never below 0";

  struct Case {
    const char* name;
    int32_t army;
    uint8_t flags;
  };
  // A group drops out of play if its army does not exist or if either flag is set. Its record then
  // keeps the last place it had.
  for (const Case& c : {Case{"no army", 250, 0}, Case{"out", 3, kGroupOut}, Case{"empty", 3, kGroupEmpty}}) {
    SCOPED_TRACE(c.name);
    data_->groups[10].army = c.army;
    data_->groups[10].flags = c.flags;
    // Moved away from 4,200 on purpose: if the record were still copied for a group out of play,
    // its x would read 9,999.
    data_->groups[10].position[0] = 9999.0f;
    ai.flags |= kGroupAiActive;
    SyncGroupAiRecord(&ai, 1);
    EXPECT_EQ(ai.flags & kGroupAiActive, 0u);
    EXPECT_EQ(ai.position.x, 4200.0f);
  }
  // A leaderless group stays in play.
  data_->groups[10].army = 3;
  // Clears the out and empty flags of the rows above as well, since the whole byte is replaced.
  // The active bit, lost in the last row, has to come back.
  data_->groups[10].flags = kGroupLeaderless;
  SyncGroupAiRecord(&ai, 1);
  EXPECT_NE(ai.flags & kGroupAiActive, 0u);
}

TEST_F(RecordSyncTest, AGroupOutsideItsAreaTakesItsCellsMainArea) {
  // Cell (4, 4): part area 12 on the side where x' + z' >= 1000, main 13.
  BattleGridCell& cell = data_->grid[4 * 128 + 4];
  cell.routeNodes[0] = 12;
  cell.routeNodes[1] = 13;
  cell.kind = 1;
  // Within the cell this is (800, 700); the sum 1,500 reaches 1,000, so the group is inside part
  // area 12 and keeps its node.
  GroupAiRecord& ai = Group(3, 10, 0, 4800.0f, 4700.0f, 12);
  SyncGroupAiRecord(&ai, 1);
  EXPECT_EQ(ai.node, 12) << "inside the part";
  // Now (100, 100) within the cell: the sum 200 is below 1,000, so the place belongs to main area
  // 13 while the group still claims 12. The correction is written to both records, so that they do
  // not disagree on the next step.
  data_->groups[10].position[0] = 4100.0f;
  data_->groups[10].position[2] = 4100.0f;
  SyncGroupAiRecord(&ai, 1);
  EXPECT_EQ(ai.node, 13);
  EXPECT_EQ(data_->groups[10].node, 13) << "the battle group takes it too";

  // A cell its two areas share counts whole for the part area.
  cell.kind = 5;
  // The previous call wrote 13 into the battle group. It is put back to 12, at the same place, so
  // that only the cell's kind differs from the case before.
  data_->groups[10].node = 12;
  SyncGroupAiRecord(&ai, 1);
  EXPECT_EQ(ai.node, 12);
  EXPECT_EQ(data_->groups[10].node, 12);
}

// Two fallbacks in order: first a search through the nearby cells, then, if that finds nothing,
// the closest usable route node anywhere. State 6 is what makes node 6 unusable here.
TEST_F(RecordSyncTest, AnUnusableNodeMovesThePlaceToTheNearestUsableCellOrArea) {
  data_->routeNodes[6].state = 6;
  // The army's group stands on node 6 in cell (20, 20); cell (19, 20), the
  // third spiral offset, has main area 9.
  data_->grid[20 * 128 + 19].routeNodes[1] = 9;
  data_->grid[20 * 128 + 19].routeNodes[0] = 9;
  Group(3, 10, 0, 20300.0f, 20600.0f, 6);
  ArmyAiRecord& ai = block_->armies[3];
  SyncArmyAiRecord(&ai, 1);
  // The place becomes the centre of cell (19, 20), that is 19 * 1,000 + 500 and 20 * 1,000 + 500,
  // rather than the group's own offset within its cell.
  EXPECT_EQ(ai.position.x, 19500.0f);
  EXPECT_EQ(ai.position.z, 20500.0f);
  EXPECT_EQ(ai.node, 9);
  // With no main area within three cells, the nearest usable area's
  // position.
  data_->grid[20 * 128 + 19].routeNodes[1] = 128;
  // Moves the other nodes far off so that their default positions cannot win the distance
  // comparison. Node 40, about 9,700 away from the group, is then the closest usable one; node 6
  // is closer still but has to be skipped.
  for (int32_t node = 1; node < 128; ++node) {
    data_->routeNodes[node].position[0] = 100000.0f;
    data_->routeNodes[node].position[2] = 100000.0f;
  }
  data_->routeNodes[6].position[0] = 20000.0f;  // nearest, but unusable
  data_->routeNodes[6].position[2] = 20000.0f;
  data_->routeNodes[40].position[0] = 30000.0f;
  data_->routeNodes[40].position[2] = 20000.0f;
  // The node is looked up from the cell under the new place, (30, 20), so that cell must name area
  // 40 too.
  data_->grid[20 * 128 + 30].routeNodes[1] = 40;
  SyncArmyAiRecord(&ai, 1);
  EXPECT_EQ(ai.position.x, 30000.0f);
  EXPECT_EQ(ai.position.z, 20000.0f);
  EXPECT_EQ(ai.node, 40) << "the route node under the new place";
}

// Three conditions have to hold together: an index from 1 to 127, a state below 6 and no barrier.
// Node 0 and node 128 both stand for no area, and a negative index must be refused before it
// reaches the table.
TEST_F(RecordSyncTest, RouteNodesAreUsableInsideTheRangeBelowStateSixAndUnbarred) {
  data_->routeNodes[5].state = 5;
  data_->routeNodes[6].state = 6;
  data_->routeNodes[7].barrier = 3;
  EXPECT_TRUE(IsRouteNodeUsable(5));
  EXPECT_FALSE(IsRouteNodeUsable(6));
  EXPECT_FALSE(IsRouteNodeUsable(7));
  EXPECT_FALSE(IsRouteNodeUsable(0));
  EXPECT_FALSE(IsRouteNodeUsable(128));
  EXPECT_FALSE(IsRouteNodeUsable(-3));
}

// -------------------------------------------------------------- unit records

TEST_F(RecordSyncTest, UnitsTakeTheirActorsClampedPlaceFacingAndNode) {
  data_->grid[127 * 128 + 127].routeNodes[1] = 44;
  data_->grid[0].routeNodes[1] = 8;
  Group(3, 10);
  UnitRuntimeRecord& unit = Unit(6, 10, 0);
  // Each part tests another correction: x is far past the world's edge, y is below the ground, z
  // is exactly one unit too large and w is not 1. The last valid coordinate is 127,999, which
  // still falls in cell 127 and so finds node 44.
  UnitActor(6)->GetPosition()->Position = hxgl::S_VECTOR4{200000.0f, -5.0f, 128000.0f, 0.0f};
  UnitActor(6)->GetPosition()->Rotation.y = 2.5f;
  SyncUnitFromActor(&unit);
  EXPECT_EQ(unit.position.x, 127999.0f);
  EXPECT_EQ(unit.position.y, 0.0f);
  EXPECT_EQ(unit.position.z, 127999.0f);
  EXPECT_EQ(unit.position.w, 1.0f);
  EXPECT_EQ(unit.heading, 2.5f);
  EXPECT_EQ(unit.node, 44);
  // A value that is not a number fails every ordered comparison, so an ordinary clamp may let it
  // through. It has to end as 0 like the negative x, and the node then comes from cell (0, 0).
  UnitActor(6)->GetPosition()->Position = hxgl::S_VECTOR4{-1.0f, 0.0f, std::nanf(""), 1.0f};
  SyncUnitFromActor(&unit);
  EXPECT_EQ(unit.position.x, 0.0f);
  EXPECT_EQ(unit.position.z, 0.0f) << "a coordinate that is not a number reads 0";
  EXPECT_EQ(unit.node, 8);
}

// A unit whose actor is not placed (yet, or any more) keeps its place,
// facing and node, whether refreshed alone or by the records' step, which
// refreshes a unit bound to an actor every frame; the queries' answer for
// a missing actor is the origin, which the unit must not take. A record
// whose unit index is not 0..149 names no actor: not a mount's (150 and
// above), not one past the table.
TEST_F(RecordSyncTest, OnlyItsOwnPlacedActorMovesAUnit) {
  // The record's slot and the unit index stored in it are separate columns, because the actor is
  // found through the stored index. Slot 8 holding index 160 is the telling case: an actor does
  // exist there, yet the unit must not follow it.
  struct Case {
    const char* name;
    int32_t record;
    int32_t unitField;
    bool placeActor;  // at the unit field's index
    bool viaRecordsStep;
    bool moves;
  };
  const Case cases[] = {
      {"placed, alone", 6, 6, true, false, true},
      {"placed, by the records' step", 6, 6, true, true, true},
      {"missing, alone", 7, 7, false, false, false},
      {"missing, by the records' step", 7, 7, false, true, false},
      {"a mount's actor", 8, 160, true, false, false},
      {"a mount's actor, by the records' step", 8, 160, true, true, false},
      {"past every table", 9, 400, false, true, false},
      {"negative", 9, -1, false, false, false},
  };
  // Three places with three different areas: the origin (8), the unit's start in cell (3, 4) (21)
  // and the actor's cell (9, 9) (30). The node at the end therefore shows which place was read; 8
  // would mean that the origin was taken for a missing actor.
  data_->grid[0].routeNodes[1] = 8;
  data_->grid[4 * 128 + 3].routeNodes[1] = 21;
  data_->grid[9 * 128 + 9].routeNodes[1] = 30;
  Group(3, 10);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UnitRuntimeRecord& unit = block_->units[c.record];
    if (c.placeActor) {
      CActDataBase* actor = ActorAtIndex(manager_, c.unitField);
      // Actors stay placed from one row to the next, and indices 6 and 160 each appear twice, so
      // an existing actor is used again instead of being placed a second time.
      if (actor == nullptr) actor = PlaceTestActor(manager_, 0, c.unitField);
      ASSERT_NE(actor, nullptr);
      actor->GetPosition()->Position = hxgl::S_VECTOR4{9500.0f, 0.0f, 9500.0f, 1.0f};
      actor->GetPosition()->Rotation.y = 0.75f;
    } else {
      ASSERT_EQ(ActorAtIndex(manager_, c.unitField), nullptr);
    }
    unit.unit = c.unitField;
    // The bound bit is what makes the records' step refresh the unit on each frame. It is set for
    // units without an actor as well, so the step cannot rely on the bit alone.
    unit.flags |= kUnitRuntimeActive | kUnitRuntimeActorBound;
    unit.group = &block_->groups[10];
    unit.position = hxgl::S_VECTOR4{3500.0f, 0.0f, 4500.0f, 1.0f};
    unit.heading = -1.5f;
    unit.node = 21;
    if (c.viaRecordsStep) {
      block_->tick = 5;  // on no record's 6-tick phase: only the binding refreshes it
      StepSimulationRecords(block_, 1, SimulationStepOps{});
    } else {
      SyncUnitFromActor(&unit);
    }
    EXPECT_EQ(unit.position.x, c.moves ? 9500.0f : 3500.0f);
    EXPECT_EQ(unit.position.z, c.moves ? 9500.0f : 4500.0f);
    EXPECT_EQ(unit.heading, c.moves ? 0.75f : -1.5f);
    EXPECT_EQ(unit.node, c.moves ? 30 : 21);
  }
}

TEST_F(RecordSyncTest, AgeingCountsPeriodsAndEmptiesOrPrunesTheAttackerList) {
  Group(3, 10);
  Group(4, 11, 1);
  UnitRuntimeRecord& unit = Unit(0, 10, 0);
  UnitRuntimeRecord& live = Unit(1, 11, 0);
  // Only an attacker that has a target of its own remains in the list. Unit 1 gets the flag and
  // stays; unit 2 goes without it and is pruned.
  live.flags |= kUnitRuntimeHasTarget;
  UnitRuntimeRecord& idle = Unit(2, 11, 0);  // no target: leaves the list
  (void)idle;
  data_->units[3].group = 600;  // a unit out of its group
  // With 2 periods passed below, 254 + 2 would go beyond 255 and 1 - 2 below 0, so a single call
  // tests both limits.
  unit.age = 254;
  unit.coolDown = 1;
  // Entry 2 has no target, 3 is out of its group and 200 is past the unit table, so those three
  // leave. Unit 1 is listed twice and stays twice: pruning does not merge duplicates.
  GiveAttackerList(unit, {1, 2, 3, 200, 1});
  AgeUnitRecord(&unit, 2);
  EXPECT_EQ(unit.age, 255);
  EXPECT_EQ(unit.coolDown, 0) << "never below 0";
  ASSERT_EQ(unit.list.count, 2);
  EXPECT_EQ(unit.list.elements[0] & 0xFFFF, 1);
  EXPECT_EQ(unit.list.elements[1] & 0xFFFF, 1);
  AgeUnitRecord(&unit, 1);
  EXPECT_EQ(unit.age, 255) << "the age stops at 255";

  // An actor that accepts action event 9 (or 0) drops every attacker.
  Accept(0, 9);
  AgeUnitRecord(&unit, 1);
  EXPECT_EQ(unit.list.count, 0);
  EXPECT_EQ(attackers_[0], kAttackerEmptyEntry);
  // At most five of the eight slots were in use, so the last slot shows that the storage reads as
  // empty over its full capacity and not just up to the old count.
  EXPECT_EQ(attackers_[7], kAttackerEmptyEntry);
}

TEST_F(RecordSyncTest, AgeingWaitsWhileTheSimulationIsSuspended) {
  Group(3, 10);
  UnitRuntimeRecord& unit = Unit(0, 10, 0);
  unit.age = 4;
  unit.coolDown = 9;
  // Ageing is held by mode bit 0x80000, whereas the army counters above are tested with 0x100000.
  // Neither the rising age nor the falling cool-down may move.
  SetModeFlags(0x80000, 0);
  AgeUnitRecord(&unit, 1);
  EXPECT_EQ(unit.age, 4);
  EXPECT_EQ(unit.coolDown, 9);
}

// A unit is stuck if it moved less than its threshold since the last check and its turn limit
// equals the settled one. The threshold is 40 by default, 10 with event 0 and 120 with event 15;
// events 7 and 21 and the waiting pad rule the stuck state out. The comparison is strict, so a
// move of exactly the threshold is enough to be free.
TEST_F(RecordSyncTest, TheStuckTestUsesTheThresholdOfTheActorsState) {
  struct Case {
    const char* name;
    int32_t event;  // -1 none
    float moved;
    uint32_t pad0;
    uint32_t pad1;
    float settled;
    bool stuck;
  };
  const float pi = hxgl::kPi;
  const Case cases[] = {
      {"plain, moved 39", -1, 39.0f, 0, 0, 0.5f, true},
      {"plain, moved 40", -1, 40.0f, 0, 0, 0.5f, false},
      {"event 0: 10", 0, 9.0f, 0, 0, 0.5f, true},
      {"event 0, moved 10", 0, 10.0f, 0, 0, 0.5f, false},
      {"event 7: never", 7, 0.0f, 0, 0, 0.5f, false},
      {"event 15: 120", 15, 119.0f, 0, 0, 0.5f, true},
      {"event 21: never", 21, 0.0f, 0, 0, 0.5f, false},
      {"waiting pad (0, 16)", -1, 0.0f, 0, 16, 0.5f, false},
      {"not settled", -1, 0.0f, 0, 0, 2.0f * pi, false},
      {"settled elsewhere", -1, 0.0f, 0, 0, 0.6f, false},
  };
  Group(3, 10);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UnitRuntimeRecord& unit = Unit(0, 10, 0);
    unit.node = 3;  // standing on its area
    // Accepted events would otherwise add up over the rows, and an earlier event could choose the
    // threshold of a later one.
    Action(0).events = 0;
    if (c.event >= 0) Accept(0, c.event);
    // Set beforehand, so the rows that expect no stuck state require the check to clear the bit
    // actively.
    unit.flags |= kUnitRuntimeStuck;
    unit.lastPosition = hxgl::S_VECTOR4{1000.0f, 0.0f, 1000.0f, 1.0f};
    // The height differs by 50 from the last position. With it, a move of 39 would measure about
    // 63 and pass the threshold of 40; the first row still expects a stuck unit, so only the
    // distance on the ground counts.
    unit.position = hxgl::S_VECTOR4{1000.0f, 50.0f, 1000.0f + c.moved, 1.0f};
    unit.padWords[0] = c.pad0;
    unit.padWords[1] = c.pad1;
    unit.turnLimit = 0.5f;
    unit.settledTurnLimit = c.settled;
    CheckUnitStanding(&unit);
    EXPECT_EQ((unit.flags & kUnitRuntimeStuck) != 0, c.stuck);
    // The last position is renewed whatever the outcome, so each check measures the movement since
    // the one before it.
    EXPECT_EQ(unit.lastPosition.z, unit.position.z);
    // Two pi serves as the value for not settled. Without event 34 the check puts it back, which
    // means the unit needs to settle again before it can count as stuck.
    EXPECT_EQ(unit.settledTurnLimit, 2.0f * pi) << "no event 34: the limit is not settled again";
  }
}

TEST_F(RecordSyncTest, AUnitWhoseActorIsDoneIsReleasedWhenItsArmyAsks) {
  // Static because the service hook below is a lambda without captures and can reach only
  // variables of static storage.
  static int32_t released;
  released = -1;
  simServices_->releaseUnit = [](int32_t unit) { released = unit; };
  Group(3, 10);
  struct Case {
    const char* name;
    uint32_t statusBits;
    uint32_t armyFlags;
    uint32_t unitFlags;
    uint32_t modeA;
    bool releases;
    // The record's unit index; a mount's actor (160) is not the unit's.
    int32_t unitField = 0;
  };
  // Release needs both status bits 4 and 5 (0x30), the army's request bit, a unit not bound to its
  // actor and a simulation that is not suspended. Each later row takes away one of these
  // conditions, the last by naming an actor that is not the unit's own.
  const Case cases[] = {
      {"done and asked", 0x30, 0x2000000, kUnitRuntimeActive, 0, true},
      {"bits 4 and 5 needed", 0x10, 0x2000000, kUnitRuntimeActive, 0, false},
      {"not asked", 0x30, 0, kUnitRuntimeActive, 0, false},
      {"bound to its actor", 0x30, 0x2000000, kUnitRuntimeActive | kUnitRuntimeActorBound, 0, false},
      {"suspended", 0x30, 0x2000000, kUnitRuntimeActive, 0x80000, false},
      {"a mount's actor done", 0x30, 0x2000000, kUnitRuntimeActive, 0, false, 160},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    released = -1;
    UnitRuntimeRecord& unit = Unit(0, 10, 0);
    unit.node = 3;  // standing on its area
    unit.unit = c.unitField;
    unit.flags = c.unitFlags | kUnitRuntimeStuck;
    CActDataBase* actor = ActorAtIndex(manager_, c.unitField);
    if (actor == nullptr) actor = PlaceTestActor(manager_, 0, c.unitField);
    ASSERT_NE(actor, nullptr);
    // The actor is shared by the rows, so the bits of the previous row are removed first;
    // otherwise 0x10 would be added to an earlier 0x30.
    actor->GetStatus()->ClearFlags(0x30, 0);
    actor->GetStatus()->SetFlags(c.statusBits, 0);
    block_->armies[3].flags = kArmyAiActive | c.armyFlags;
    SetModeFlags(c.modeA, 0);
    CheckUnitStanding(&unit);
    EXPECT_EQ(released, c.releases ? 0 : -1);
    // The stuck bit shows how far the check ran: it is set beforehand and cleared by the later
    // steps, so it remains only where the release ended the check.
    EXPECT_EQ((unit.flags & kUnitRuntimeStuck) != 0, c.releases) << "a released unit is checked no further";
  }
}

TEST_F(RecordSyncTest, AnIdleUnitSettlesOnATurnLimitNearItsHeading) {
  Group(3, 10);
  UnitRuntimeRecord& unit = Unit(0, 10, 0);
  unit.node = 3;  // standing on its area
  // Event 34 is what allows a unit to settle. The turn limit is then compared with the heading,
  // and it is taken over only if they are close and no pad is in use.
  Accept(0, 34);
  unit.turnLimit = 1.0f;
  // The difference is 0.9 rad, about 52 degrees, so the limit is accepted. At -0.1 it becomes 1.1
  // rad, about 63 degrees, and the settled value goes back to two pi.
  unit.heading = 0.1f;  // within 60 degrees
  CheckUnitStanding(&unit);
  EXPECT_EQ(unit.settledTurnLimit, 1.0f);
  unit.heading = -0.1f;  // 1.1 rad away
  CheckUnitStanding(&unit);
  EXPECT_EQ(unit.settledTurnLimit, 2.0f * hxgl::kPi);
  unit.heading = 0.1f;
  unit.padWords[1] = 4;  // a pad in use
  CheckUnitStanding(&unit);
  EXPECT_EQ(unit.settledTurnLimit, 2.0f * hxgl::kPi);
}

// The threshold of 120 for event 15 is scaled by the army's speed in percent: 120 * 150 / 100 =
// 180 and 120 * 50 / 100 = 60. A unit without the group flag keeps the plain 120, so a move of 121
// frees it even though its army's speed is 150.
TEST_F(RecordSyncTest, TheStuckThresholdFollowsTheArmysSpeedForAUnitOfABattleGroup) {
  struct Case {
    const char* name;
    uint8_t speed;
    bool inGroup;  // second flag bit 0
    float moved;
    bool stuck;
  };
  const Case cases[] = {
      {"speed 150: 180", 150, true, 179.0f, true},
      {"speed 150, moved 180", 150, true, 180.0f, false},
      {"speed 50: 60", 50, true, 59.0f, true},
      {"speed 50, moved 60", 50, true, 60.0f, false},
      {"no battle group: 120", 150, false, 121.0f, false},
  };
  Group(3, 10);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UnitRuntimeRecord& unit = Unit(0, 10, 0);
    unit.node = 3;
    unit.flags2 = c.inGroup ? kUnitRuntimeHoldsGroupTarget : 0u;
    block_->armies[3].byte100 = c.speed;
    Action(0).events = 0;
    Accept(0, 15);
    unit.lastPosition = hxgl::S_VECTOR4{1000.0f, 0.0f, 1000.0f, 1.0f};
    unit.position = hxgl::S_VECTOR4{1000.0f, 0.0f, 1000.0f + c.moved, 1.0f};
    unit.turnLimit = 0.5f;
    unit.settledTurnLimit = 0.5f;
    CheckUnitStanding(&unit);
    EXPECT_EQ((unit.flags & kUnitRuntimeStuck) != 0, c.stuck);
  }
}

// ------------------------------------------------------------ lost units

class LostUnitTest : public RecordSyncTest {
 protected:
  void SetUp() override {
    RecordSyncTest::SetUp();
    // The recorded unit is static and would keep its value from an earlier test, so it is reset
    // here before the hook is installed.
    removed() = -1;
    simServices_->removeUnitFromBattle = [](int32_t unit) { removed() = unit; };
  }
  // A static inside a function, so that the hook, a lambda without captures, and the tests reach
  // the same variable.
  static int32_t& removed() {
    static int32_t unit = -1;
    return unit;
  }
  // Slot 1 of a cell is its main area, the one the neighbour search reads. The row is z, so the
  // index is z * 128 + x.
  void MainArea(int32_t x, int32_t z, uint8_t area) { data_->grid[z * 128 + x].routeNodes[1] = area; }
  // Unit 0 of group 10 of army 3, standing in cell (10, 10) on `node`.
  UnitRuntimeRecord& LostUnit(uint8_t node, bool inGroup) {
    // Setting the group up again also puts it back at (10,500, 10,500) on node 3, which undoes a
    // move made by the previous row of a table.
    Group(3, 10);
    UnitRuntimeRecord& unit = Unit(0, 10, 0);
    unit.node = node;
    unit.flags2 = inGroup ? kUnitRuntimeHoldsGroupTarget : 0u;
    // Set so that a test can see whether the check ran to its end: a check that stops early leaves
    // the bit in place.
    unit.flags |= kUnitRuntimeStuck;
    return unit;
  }
};

TEST_F(LostUnitTest, AUnitOffEveryAreaIsRelocatedOrRemoved) {
  struct Case {
    const char* name;
    uint8_t node;
    bool inGroup;
    int32_t event;  // -1 none
    uint32_t modeA;
    bool removed;
    bool moved;  // its group went to the cell next to it
  };
  // A unit is lost if its node is 0 or 128 and above. In a battle group, the group is first moved
  // to the neighbouring cell and then the unit is removed; without one it is only removed.
  // Accepted event 29 or a suspended simulation leaves it alone.
  const Case cases[] = {
      {"area 0, in a group", 0, true, -1, 0, true, true},
      {"no area, in a group", 128, true, -1, 0, true, true},
      {"area 200", 200, true, -1, 0, true, true},
      {"no battle group", 128, false, -1, 0, true, false},
      {"event 29 accepted", 128, true, 29, 0, false, false},
      {"suspended", 128, true, -1, 0x100000, false, false},
      {"on its area", 3, true, -1, 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    removed() = -1;
    MainArea(11, 10, 12);
    UnitRuntimeRecord& unit = LostUnit(c.node, c.inGroup);
    Action(0).events = 0;
    if (c.event >= 0) Accept(0, c.event);
    SetModeFlags(c.modeA, 0);
    CheckUnitStanding(&unit);
    SetModeFlags(0, 0);
    EXPECT_EQ(removed(), c.removed ? 0 : -1);
    EXPECT_EQ(data_->groups[10].position[0], c.moved ? 11500.0f : 10500.0f);
    EXPECT_EQ(data_->groups[10].node, c.moved ? 12 : 3);
    EXPECT_EQ((unit.flags & kUnitRuntimeStuck) == 0, !c.removed) << "a removed unit is checked no further";
  }
}

// The cells around (10, 10) are read from row 9 to row 11. Cell (11, 9) comes early but has no
// area, the unit's own cell is skipped, and so (9, 10) wins before (11, 11) is reached. The group
// is sent to its centre, (9,500, 10,500).
TEST_F(LostUnitTest, TheSearchTakesTheFirstNeighbourRowByRowAndSkipsItsOwnCell) {
  LostUnit(128, true);
  MainArea(10, 10, 20);   // its own cell: never taken
  MainArea(11, 11, 21);   // a later row
  MainArea(9, 10, 22);    // the middle row, left
  MainArea(11, 9, 128);   // the first row: no main area
  const hxgl::S_VECTOR4 at{10500.0f, 0.0f, 10500.0f, 1.0f};
  RelocateLostUnit(0, at);
  EXPECT_EQ(data_->groups[10].position[0], 9500.0f);
  EXPECT_EQ(data_->groups[10].position[2], 10500.0f);
  EXPECT_EQ(data_->groups[10].node, 22);
  EXPECT_EQ(block_->groups[10].node, 22);
  EXPECT_EQ(block_->armies[3].node, 22);
  EXPECT_EQ(data_->armies[3].position[0], 9500.0f) << "the army is headed there";
  EXPECT_EQ(block_->armies[3].position.x, 9500.0f);
  EXPECT_EQ(removed(), 0) << "the unit enters again at its group's new place";

  // A cell on the grid's edge looks at no cell past it.
  MainArea(127, 0, 30);
  data_->groups[10].node = 3;
  RelocateLostUnit(0, hxgl::S_VECTOR4{500.0f, 0.0f, 500.0f, 1.0f});
  EXPECT_NE(data_->groups[10].node, 30);
}

TEST_F(LostUnitTest, WithoutANeighbourTheUnitGoesWhereTheFirstPlayersArmyIsHeaded) {
  LostUnit(128, true);
  Group(0, 20, 0, 30000.0f, 40000.0f, 17);
  // Differs from the place of that army's group, (30,000, 40,000), so the result shows that the
  // army's destination is used, while the node comes from its current group.
  data_->armies[0].position[0] = 31000.0f;
  data_->armies[0].position[2] = 41000.0f;
  data_->armies[0].position[3] = 1.0f;
  RelocateLostUnit(0, hxgl::S_VECTOR4{10500.0f, 0.0f, 10500.0f, 1.0f});
  EXPECT_EQ(data_->groups[10].position[0], 31000.0f);
  EXPECT_EQ(data_->groups[10].position[2], 41000.0f);
  EXPECT_EQ(data_->groups[10].node, 17) << "the area of that army's current group";

  // A position outside the battle world searches no cell.
  MainArea(0, 0, 12);
  Group(5, 30, 1, 50000.0f, 50000.0f, 40);
  data_->armies[5].position[0] = 52000.0f;
  // The first player now leads army 5 instead, so the destination has to be found through this
  // service and not by assuming army 0.
  simServices_->playerArmy = [](int32_t player) { return player == 0 ? int32_t{5} : int32_t{250}; };
  // An x of -10 lies just outside the world. Rounded down it would be in cell -1, whose right
  // neighbour is (0, 0) with area 12; the expected node 40 shows that no search was made from
  // there.
  RelocateLostUnit(0, hxgl::S_VECTOR4{-10.0f, 0.0f, 500.0f, 1.0f});
  EXPECT_EQ(data_->groups[10].position[0], 52000.0f);
  EXPECT_EQ(data_->groups[10].node, 40);
}

TEST_F(LostUnitTest, AClosedAreaWithASurfaceGivesTheGroupItsExit) {
  LostUnit(128, true);
  // State 5 marks the area as closed. It is still below 6 and therefore usable, but a group sent
  // there needs the surface recorded as well.
  data_->routeNodes[12].state = 5;
  MainArea(11, 10, 12);
  MainArea(9, 11, 14);
  simServices_->surfaceUnder = [](const hxgl::S_VECTOR4& at) { return at.x > 11000.0f ? int32_t{7} : int32_t{999}; };
  simServices_->surfaceAnchor = [](int32_t surface, hxgl::S_VECTOR4* out) {
    if (surface != 7) return false;
    *out = hxgl::S_VECTOR4{11000.0f, 100.0f, 10000.0f, 1.0f};
    return true;
  };
  GroupAiRecord& ai = block_->groups[10];
  ai.surfaceMissCounter = 9;
  RelocateLostUnit(0, hxgl::S_VECTOR4{10500.0f, 0.0f, 10500.0f, 1.0f});
  EXPECT_EQ(ai.node, 12);
  EXPECT_EQ(ai.surface, 7);
  // The stored point is the new place relative to the surface's anchor: (11,500, 0, 10,500) minus
  // (11,000, 100, 10,000) gives (500, -100, 500), and w, 1 - 1, becomes 0.
  EXPECT_EQ(ai.sixthPoint.x, 500.0f);
  EXPECT_EQ(ai.sixthPoint.y, -100.0f);
  EXPECT_EQ(ai.sixthPoint.z, 500.0f);
  EXPECT_EQ(ai.sixthPoint.w, 0.0f);
  EXPECT_EQ(ai.surfaceMissCounter, 0);

  // With game-mode flag 0x2000 such an area is passed over.
  SetModeFlags(0x2000u, 0);
  // Area 12 is now refused, so the search goes on to the last row and finds area 14 in cell (9,
  // 11). No surface lies there, so the surface and offset left by the first call have to be reset
  // to 999 and to a plain origin with w 1.
  RelocateLostUnit(0, hxgl::S_VECTOR4{10500.0f, 0.0f, 10500.0f, 1.0f});
  EXPECT_EQ(ai.node, 14);
  EXPECT_EQ(ai.surface, 999);
  EXPECT_EQ(ai.sixthPoint.x, 0.0f);
  EXPECT_EQ(ai.sixthPoint.w, 1.0f);
}

TEST_F(LostUnitTest, MovingAGroupKeepsItsBattleRecordsAreaBelow128) {
  LostUnit(3, true);
  // The two records treat area 128 differently: the battle record is limited to 127, while the AI
  // record keeps 128 and so still says that the group is on no area.
  MoveUnitGroupTo(hxgl::S_VECTOR4{2500.0f, 0.0f, 3500.0f, 1.0f}, 128, 0);
  EXPECT_EQ(data_->groups[10].node, 127);
  EXPECT_EQ(block_->groups[10].node, 128);
  EXPECT_EQ(block_->groups[10].position.z, 3500.0f);
  EXPECT_EQ(removed(), 0);
  removed() = -1;
  // Unit 150 is the first index past the unit table, whose last is 149, so the call must not ask
  // for a removal.
  MoveUnitGroupTo(hxgl::S_VECTOR4{2500.0f, 0.0f, 3500.0f, 1.0f}, 12, 150);
  EXPECT_EQ(removed(), -1) << "no such unit";
}

TEST_F(LostUnitTest, AUnitOffTheGroundOfAClosedAreaIsSetDownOnIt) {
  static float height;
  // Answers with the row's height only if the probe starts at y 30,000. Any other starting height
  // gets -2, a failure, so the set-down row also tests where the probe begins.
  actorServices_->deployHeightAt = [](const hxgl::S_VECTOR4* point) { return point->y == 30000.0f ? height : -2.0f; };
  data_->routeNodes[3].state = 5;
  struct Case {
    const char* name;
    float height;  // below 0 or not a number: the probe failed
    bool inGroup;
    bool onSurface;
    bool placed;
    bool removed;
  };
  // Applies to a unit on a closed area that is not on a surface. With a battle group it is set
  // down if the probe succeeds and otherwise left where it is; without one it is removed. The row
  // with no number is needed because a test for below 0 alone would accept it.
  const Case cases[] = {
      {"set down", 800.0f, true, false, true, false},
      {"no deployment surface", -1.0f, true, false, false, false},
      {"a height that is not a number", std::numeric_limits<float>::quiet_NaN(), true, false, false, false},
      {"no battle group", 800.0f, false, false, false, true},
      {"already on a surface", 800.0f, true, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    removed() = -1;
    height = c.height;
    UnitRuntimeRecord& unit = LostUnit(3, c.inGroup);
    if (c.onSurface) unit.flags |= kUnitOnSurface;
    // The rows share one actor, so the height 800 from the first row has to be undone before the
    // next.
    UnitActor(0)->GetPosition()->Position = hxgl::S_VECTOR4{10500.0f, 5.0f, 10500.0f, 1.0f};
    UnitActor(0)->GetPosition()->Rotation.y = 0.75f;
    CheckUnitStanding(&unit);
    const hxgl::S_VECTOR4& at = UnitActor(0)->GetPosition()->Position;
    EXPECT_EQ(at.y, c.placed ? 800.0f : 5.0f);
    EXPECT_EQ(UnitActor(0)->GetPosition()->Rotation.y, 0.75f) << "its facing is kept";
    EXPECT_EQ(removed(), c.removed ? 0 : -1);
    EXPECT_EQ((unit.flags & kUnitRuntimeStuck) == 0, c.onSurface) << "the check ends there";
  }
}

// ------------------------------------------------------- targets and attackers

TEST_F(RecordSyncTest, RemovingAnAttackerComparesOnlyTheUnitHalf) {
  Group(3, 10);
  UnitRuntimeRecord& unit = Unit(0, 10, 0);
  GiveAttackerList(unit, {4, 5, 4});
  // Gives the entry a different count in its high half. A comparison of the whole element with 5,
  // or with an entry built from the usual count, would miss it.
  unit.list.elements[1] = 5 | (9 << 16);
  EXPECT_TRUE(RemoveFromAttackerList(&unit.list, 5));
  ASSERT_EQ(unit.list.count, 2);
  EXPECT_EQ(unit.list.elements[1] & 0xFFFF, 4);
  EXPECT_TRUE(RemoveFromAttackerList(&unit.list, 4));
  EXPECT_EQ(unit.list.count, 1) << "only the first match goes";
  EXPECT_FALSE(RemoveFromAttackerList(&unit.list, 7));
  EXPECT_FALSE(RemoveFromAttackerList(nullptr, 4));
}

TEST_F(RecordSyncTest, ANewTargetLeavesTheOldTargetsListAndClaimsTheNewOne) {
  Group(3, 10);
  Group(4, 11, 1);
  UnitRuntimeRecord& unit = Unit(0, 10, 0);
  UnitRuntimeRecord& old = Unit(1, 11, 0);
  UnitRuntimeRecord& fresh = Unit(2, 11, 0);
  old.flags2 |= kUnitRuntimeKeepsAttackers;
  // The list holds the unit itself (0) and a stranger (9). Changing the target must take out just
  // the unit's own entry.
  GiveAttackerList(old, {0, 9});
  unit.target = &old;
  unit.coolDown = 5;
  unit.targetPoint = 3;
  unit.flags2 |= kUnitRuntimeClaimsTarget;
  // Changing the target resets what belonged to the old one: the target point and the cool-down.
  // It also removes the unit from the old target's list and, because of the claim flag, writes the
  // unit's army into the new target's lock.
  SetUnitTarget(&unit, &fresh);
  EXPECT_EQ(unit.target, &fresh);
  EXPECT_NE(unit.flags & kUnitRuntimeHasTarget, 0u);
  EXPECT_EQ(unit.targetPoint, kUnitNoTargetPoint);
  EXPECT_EQ(unit.coolDown, 0);
  ASSERT_EQ(old.list.count, 1);
  EXPECT_EQ(old.list.elements[0] & 0xFFFF, 9);
  EXPECT_EQ(fresh.armyLock, 3) << "the unit's army claims its new target";

  // The same target again changes neither the cool-down nor a list.
  unit.coolDown = 5;
  fresh.flags |= kUnitRuntimeReevaluate;
  // The lock is reset to no army, so a repeated claim would be seen as a 3 here.
  fresh.armyLock = 250;
  SetUnitTarget(&unit, &fresh);
  EXPECT_EQ(unit.coolDown, 5);
  EXPECT_EQ(fresh.armyLock, 250) << "an active, re-evaluating target is not claimed";
  SetUnitTarget(&unit, nullptr);
  EXPECT_EQ(unit.target, nullptr);
}

// The counters must stay balanced: gaining a target that is a player's unit adds 1 for that
// player, and leaving it takes 1 away. Moving straight from one player's unit to the other's
// therefore changes both counters in one call.
TEST_F(RecordSyncTest, APlayersUnitCountsTheUnitsThatTargetIt) {
  static int32_t counts[2];
  counts[0] = counts[1] = 0;
  simServices_->addPlayerAttackers = [](int32_t player, int32_t delta) { counts[player] += delta; };
  Group(3, 10);
  Group(4, 11, 1);
  UnitRuntimeRecord& unit = Unit(0, 10, 0);
  UnitRuntimeRecord& first = Unit(1, 11, 0);
  UnitRuntimeRecord& second = Unit(2, 11, 0);
  first.flags |= kUnitRuntimeActorBound;
  second.flags |= kUnitRuntimeActorBound;
  // Makes unit 1 the first player's and unit 2 the second player's, which is how the two counters
  // below are told apart.
  SetPlayers(1, 2);
  SetUnitTarget(&unit, &first);
  EXPECT_EQ(counts[0], 1);
  SetUnitTarget(&unit, &first);
  EXPECT_EQ(counts[0], 1) << "the same target is counted once";
  SetUnitTarget(&unit, &second);
  EXPECT_EQ(counts[0], 0);
  EXPECT_EQ(counts[1], 1);
  SetUnitTarget(&unit, nullptr);
  EXPECT_EQ(counts[1], 0);

  // A unit of another role, and a target not bound to its actor, count
  // for nobody.
  unit.role = 1;
  SetUnitTarget(&unit, &first);
  SetUnitTarget(&unit, nullptr);
  EXPECT_EQ(counts[0], 0);
  unit.role = 0;
  // The attacker's role is back to 0, so the missing binding of the target is now the only reason
  // not to count.
  first.flags &= ~kUnitRuntimeActorBound;
  SetUnitTarget(&unit, &first);
  EXPECT_EQ(counts[0], 0);
}

}  // namespace
