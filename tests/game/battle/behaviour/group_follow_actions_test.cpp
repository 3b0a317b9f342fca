// The kinds that move a unit where its group wants it: which point, node
// and stop distance they hand the mover, when they release or finish, and
// the tables' entries, over a grid whose every cell is area 3.

#include "game/battle/behaviour/group_follow_actions.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/math/math_constants.h"
#include "game/battle/behaviour/behaviour_kinds.h"
#include "game/battle/behaviour/target_services.h"
#include "game/battle/behaviour/unit_movers.h"
#include "game/battle/sim/army_ai_record.h"
#include "game/battle/sim/group_ai_record.h"
#include "game/battle/sim/unit_runtime_record.h"
#include "tests/support/battle_mount_fixture.h"

namespace {

using K = BehaviourKind;

// What the fake services were asked, and what they answer.
struct FollowMoverLog {
  // The two movers are counted apart but share point, node and stop, which hold the values of the
  // latest call to either.
  int32_t moves = 0;
  int32_t nearMoves = 0;
  hxgl::S_VECTOR4 point{};
  int32_t node = -1;
  float stop = -1.0f;
  // Written only by moveUnitToward; the near mover has no such argument and leaves it as it was.
  bool direct = false;
  // Returned by both movers: true while the unit is still on its way, false once it has arrived.
  bool answer = true;
  int32_t steers = 0;
  float steerHeading = 0.0f;
  bool busy = false;
  bool hold = false;
  bool wayBlocked = false;
  // 150 names no unit, and 128 below names no node, so by default the handlers find no leader, no
  // rally node and no next node.
  int32_t leader = 150;
  int32_t armyKind = -1;
  bool leaderUnderPlayer = false;
  int32_t rally = 128;
  int32_t next = 128;
  bool wayTest = false;
  bool hasDepot = true;
  DepotStop depot;
  // The army the depot was last looked up for; it stays -1 when the lookup is told there is no
  // depot.
  int32_t depotArmy = -1;
  int32_t handOvers = 0;
  int32_t runs = 0;
};

// The fake services are lambdas without captures, so they can reach their log only through a
// static like this one. It outlives a single test, which is why SetUp and the case loops assign a
// new log before they set any answers.
FollowMoverLog& FollowLog() {
  static FollowMoverLog log;
  return log;
}

// Fills the operations with recorders that answer from the log. No approachRadius is set here, so
// tests using this set see the plain stop distances, such as 500 for a leader.
GroupFollowOps FakeFollowOps() {
  GroupFollowOps ops;
  ops.moveUnitToward = [](UnitRuntimeRecord*, const hxgl::S_VECTOR4& point, int32_t node, float stop, bool direct) {
    ++FollowLog().moves;
    FollowLog().point = point;
    FollowLog().node = node;
    FollowLog().stop = stop;
    FollowLog().direct = direct;
    return FollowLog().answer;
  };
  ops.moveUnitNear = [](UnitRuntimeRecord*, const hxgl::S_VECTOR4& point, int32_t node, float stop) {
    ++FollowLog().nearMoves;
    FollowLog().point = point;
    FollowLog().node = node;
    FollowLog().stop = stop;
    return FollowLog().answer;
  };
  ops.steerUnitAvoiding = [](UnitRuntimeRecord*, float heading) {
    ++FollowLog().steers;
    FollowLog().steerHeading = heading;
  };
  ops.isActorBusy = [](const UnitRuntimeRecord*) { return FollowLog().busy; };
  ops.passesHoldTest = [](const UnitRuntimeRecord*) { return FollowLog().hold; };
  ops.isWayBlockedForSide = [](const UnitRuntimeRecord*, int32_t) { return FollowLog().wayBlocked; };
  ops.groupLeader = [](const GroupAiRecord*) { return FollowLog().leader; };
  ops.leaderArmyUnderPlayer = [](const UnitRuntimeRecord*) { return FollowLog().leaderUnderPlayer; };
  ops.rallyNodeOf = [](int32_t) { return FollowLog().rally; };
  ops.nextNodeToward = [](const UnitRuntimeRecord*, int32_t) { return FollowLog().next; };
  ops.depotOf = [](const UnitRuntimeRecord*, int32_t army, DepotStop* out) {
    if (!FollowLog().hasDepot) return false;
    FollowLog().depotArmy = army;
    *out = FollowLog().depot;
    return true;
  };
  ops.handOverAtDepot = [](UnitRuntimeRecord*, int32_t) { ++FollowLog().handOvers; };
  ops.pressRun = [](UnitRuntimeRecord*) { ++FollowLog().runs; };
  ops.wayTestHolds = [](const UnitRuntimeRecord*, int32_t) { return FollowLog().wayTest; };
  // Always plans the same point and node 11, which no other goal in these tests uses, so a planned
  // destination is easy to tell from the group's own.
  ops.planFallBack = [](const UnitRuntimeRecord*, hxgl::S_VECTOR4* point, int32_t* node) {
    *point = hxgl::S_VECTOR4{80100.0f, 0.0f, 80100.0f, 1.0f};
    *node = 11;
    return true;
  };
  return ops;
}

class GroupFollowTest : public BattleMountTest {
 protected:
  static constexpr int32_t kUnitIndex = 5;
  static constexpr int32_t kGroup = 10;
  static constexpr int32_t kArmy = 3;
  static constexpr int32_t kOtherArea = 4;

  void SetUp() override {
    BattleMountTest::SetUp();
    // Clears what an earlier test recorded or asked the fakes to answer.
    FollowLog() = FollowMoverLog{};
    group_ = &Group(kArmy, kGroup);
    army_ = &block_->armies[kArmy];
    // The record is reset before Unit fills it in; the other way round, the reset would wipe the
    // group and position again.
    ResetUnitRuntimeRecord(&block_->units[kUnitIndex], kUnitIndex);
    unit_ = &Unit(kUnitIndex, kGroup, 1, 10100.0f, 10100.0f);
    unit_->node = kArea;
    // Each goal has coordinates of its own: 20100 for the group, 30100 for its move target, 40100
    // for the formation. A check of point.x alone then shows which goal a handler chose.
    group_->position = hxgl::S_VECTOR4{20100.0f, 0.0f, 20100.0f, 1.0f};
    group_->moveTarget = hxgl::S_VECTOR4{30100.0f, 0.0f, 30100.0f, 1.0f};
    group_->moveTargetNode = kArea;
    group_->formationGoal = hxgl::S_VECTOR4{40100.0f, 0.0f, 40100.0f, 1.0f};
    group_->formationNode = kArea;
    group_->heading = 0.0f;
    data_->units[kUnitIndex].word30 = 30;  // no slot offset
    // Handlers take the address of a record pointer, so the tests pass &range_ and not the unit.
    range_ = unit_;
    ops_ = FakeFollowOps();
  }

  // A handler that has finished its kind sets this bit. One that only releases the unit leaves it
  // clear, so a test can tell the two apart. The bit stays set until the test writes the flags
  // anew.
  bool Done() const { return (unit_->flags & kBehaviourDone) != 0; }
  void Place(float x, float z) { unit_->position = hxgl::S_VECTOR4{x, 0.0f, z, 1.0f}; }

  GroupAiRecord* group_ = nullptr;
  ArmyAiRecord* army_ = nullptr;
  UnitRuntimeRecord* unit_ = nullptr;
  UnitRuntimeRecord* range_ = nullptr;
  GroupFollowOps ops_;
};

TEST_F(GroupFollowTest, TablesTakeTheHandlers) {
  // Each handler also has a form that takes the operations, and the cast picks the form the table
  // stores. Kind and handler names often differ: MoveToFormationSlot runs HoldGuardPoint, and
  // RejoinGroup runs TakeFormationPlace.
  EXPECT_EQ(GetBehaviourAction(ToKind(K::RetreatWithArmy)), static_cast<BehaviourActionHandler>(FollowGroupRoute));
  EXPECT_EQ(GetBehaviourAction(ToKind(K::StepAwayFromUnit)), static_cast<BehaviourActionHandler>(KeepClearOfUnit));
  EXPECT_EQ(GetBehaviourAction(ToKind(K::ArmyBaseTask)), static_cast<BehaviourActionHandler>(ReturnToArmyObjective));
  EXPECT_EQ(GetBehaviourAction(ToKind(K::FollowPlayerRoute)), static_cast<BehaviourActionHandler>(MakeWayForPlayers));
  EXPECT_EQ(GetBehaviourAction(ToKind(K::ArmyRouteTask)), static_cast<BehaviourActionHandler>(GatherAtArmyPoint));
  EXPECT_EQ(GetBehaviourAction(ToKind(K::MoveToFormationSlot)), static_cast<BehaviourActionHandler>(HoldGuardPoint));
  EXPECT_EQ(GetBehaviourAction(ToKind(K::AccompanyUnit)), static_cast<BehaviourActionHandler>(ServeDepotArmy));
  EXPECT_EQ(GetBehaviourAction(ToKind(K::LeaveClosedArea)), static_cast<BehaviourActionHandler>(LeaveRestrictedNode));
  EXPECT_EQ(GetBehaviourAction(ToKind(K::LeaveBlockedCell)), static_cast<BehaviourActionHandler>(LeaveBlockedCell));
  EXPECT_EQ(GetBehaviourAction(ToKind(K::MoveWithGroup)), static_cast<BehaviourActionHandler>(RejoinGroupNode));
  EXPECT_EQ(GetBehaviourAction(ToKind(K::RejoinGroup)), static_cast<BehaviourActionHandler>(TakeFormationPlace));
  EXPECT_EQ(GetBehaviourAction(ToKind(K::MoveToLinkedArea)), static_cast<BehaviourActionHandler>(GoToRallyNode));
  // The tables' handlers move units with the movement operation.
  SetGroupFollowOps(nullptr);
  // Setting null operations brings back the built-in set, not an empty one.
  EXPECT_EQ(GetGroupFollowOps().moveUnitToward, &MoveUnitToward);
  EXPECT_EQ(GetGroupFollowOps().steerUnitAvoiding, &SteerUnitAvoiding);
}

TEST_F(GroupFollowTest, NullRecordAndEmptyServicesAreSafe) {
  UnitRuntimeRecord* none = nullptr;
  using Handler = void (*)(UnitRuntimeRecord* const*, const GroupFollowOps&);
  const Handler handlers[] = {LeaveRestrictedNode, LeaveBlockedCell, RejoinGroupNode, TakeFormationPlace,
                              GoToRallyNode};
  for (Handler handler : handlers) {
    // Both levels may be null: a pointer to an empty record pointer, and no pointer at all.
    handler(&none, ops_);
    handler(nullptr, ops_);
  }
  // Without a mover a unit cannot move: kind 9 counts that as arrived.
  RejoinGroupNode(&range_, GroupFollowOps{});
  EXPECT_TRUE(Done());
}

TEST_F(GroupFollowTest, LeaveRestrictedNodeByNodeState) {
  struct Case {
    const char* name;
    int32_t unitState;
    int32_t targetState;
    uint8_t targetBarrier;
    bool moverAnswer;
    int32_t moves;
    bool done;
    bool noPointFlag;
  };
  // What finishes the kind is the state of the node the unit stands on, not the mover's answer. In
  // state 0 it is done without a move. In states 3 and 4 it is sent to the group's target, and
  // even an arrival only releases it. With no free point at the target there is no move either,
  // and the unit is flagged instead.
  const Case cases[] = {
      {"an ordinary node: nothing to leave", 0, 0, 0, true, 0, true, false},
      {"a gate node: off to the group's target", 3, 0, 0, true, 1, false, false},
      {"arrived: released, not finished", 4, 0, 0, false, 1, false, false},
      {"the target node is a gate without a free point", 3, 4, 3, true, 0, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FollowLog() = FollowMoverLog{};
    FollowLog().answer = c.moverAnswer;
    unit_->flags = kUnitRuntimeActive;
    // The target gets a node other than the unit's own, so that the two states can be set
    // independently.
    group_->moveTargetNode = kOtherArea;
    data_->routeNodes[kArea].state = c.unitState;
    data_->routeNodes[kOtherArea].state = c.targetState;
    data_->routeNodes[kOtherArea].barrier = c.targetBarrier;
    LeaveRestrictedNode(&range_, ops_);
    EXPECT_EQ(FollowLog().moves, c.moves);
    EXPECT_EQ(Done(), c.done);
    EXPECT_EQ((unit_->flags & kUnitNoFreeNodePoint) != 0, c.noPointFlag);
    if (c.moves > 0) {
      EXPECT_FLOAT_EQ(FollowLog().point.x, group_->moveTarget.x);
      EXPECT_EQ(FollowLog().node, kOtherArea);
      EXPECT_FLOAT_EQ(FollowLog().stop, 120.0f);
      EXPECT_FALSE(FollowLog().direct);
    }
  }
}

TEST_F(GroupFollowTest, LeaveBlockedCellSteersToAFreeSpot) {
  // The unit stands in coarse cell (40, 40).
  LeaveBlockedCell(&range_, ops_);
  // The cell is free at first, so there is nothing to leave and the kind finishes without
  // steering.
  EXPECT_TRUE(Done());
  EXPECT_EQ(FollowLog().steers, 0);

  unit_->flags = kUnitRuntimeActive;
  // The work area holds one bit for each coarse cell, 64 bytes to a row. Position 10100 / 250
  // gives cell 40, so the mark is bit 0 of byte 40 * 64 + 5.
  block_->workArea[40 * 64 + 40 / 8] |= static_cast<uint8_t>(1u << (40 % 8));
  LeaveBlockedCell(&range_, ops_);
  EXPECT_FALSE(Done());
  EXPECT_EQ(FollowLog().steers, 1);
  // Only the range is checked here: the heading must come out wrapped to between -pi and pi,
  // whichever free spot was chosen.
  EXPECT_GE(FollowLog().steerHeading, -hxgl::kPi);
  EXPECT_LE(FollowLog().steerHeading, hxgl::kPi);

  // On the first area of a cell both areas share, the mark does not count.
  BattleGridCell& cell = data_->grid[(10100 / 1000) * 128 + 10100 / 1000];
  // Kind 5 marks a shared cell, and the unit's own node is its first area. The coarse mark is
  // still set, yet the kind now finishes, and the steer count stays at 1 from the call before.
  cell.kind = 5;
  cell.routeNodes[0] = kArea;
  cell.routeNodes[1] = kOtherArea;
  LeaveBlockedCell(&range_, ops_);
  EXPECT_TRUE(Done());
  EXPECT_EQ(FollowLog().steers, 1);
}

TEST_F(GroupFollowTest, RejoinGroupNodeModes) {
  struct Case {
    const char* name;
    uint32_t flags2;
    bool leader;
    bool target;
    int32_t armyKind;
    bool underPlayer;
    bool wayBlocked;
    int32_t anchorState;
    float unitX;  // the unit's x and z
    int32_t moves;
    float pointX;
    float stop;
    bool done;
  };
  // The mode bits choose the goal: the group's own position in cell mode, the army's move goal in
  // waypoint mode. With neither, a leader takes the group's move target and a member the formation
  // goal. The stop is 120 in cell mode, 500 for a leader and 1000 for a member. The "already near"
  // unit is 100 off on both axes, about 141 away and well inside 1000, so it finishes without a
  // move.
  const Case cases[] = {
      {"cell mode, on the group's cell", kUnitRejoinCell, false, false, -1, false, false, 0, 20100.0f, 0, 0.0f, 0.0f,
       true},
      {"cell mode, way blocked: released only", kUnitRejoinCell, false, false, -1, false, true, 0, 10100.0f, 0, 0.0f,
       0.0f, false},
      {"cell mode, to the group", kUnitRejoinCell, false, false, -1, false, false, 0, 10100.0f, 1, 20100.0f, 120.0f,
       false},
      {"waypoint mode, not leading: stop 1000", kUnitRejoinWaypoint, false, false, -1, false, false, 0, 10100.0f, 1,
       50100.0f, 1000.0f, false},
      {"waypoint mode, leading: stop 500", kUnitRejoinWaypoint | kUnitLeadsGroup, true, false, -1, false, false, 0,
       10100.0f, 1, 50100.0f, 500.0f, false},
      {"waypoint mode, already near", kUnitRejoinWaypoint, false, false, -1, false, false, 0, 50000.0f, 0, 0.0f, 0.0f,
       true},
      {"a target to keep", 0, false, true, -1, false, false, 0, 10100.0f, 0, 0.0f, 0.0f, true},
      {"leader: the move target", kUnitLeadsGroup, true, false, -1, false, false, 0, 10100.0f, 1, 30100.0f, 500.0f,
       false},
      {"leader behind a player's leader army", kUnitLeadsGroup, true, false, 7, true, false, 0, 10100.0f, 1, 30100.0f,
       700.0f, false},
      {"member: the anchor", 0, false, false, -1, false, false, 0, 10100.0f, 1, 40100.0f, 1000.0f, false},
      {"member, anchor unusable: the move target", 0, false, false, -1, false, false, 6, 10100.0f, 1, 30100.0f,
       1000.0f, false},
  };
  army_->moveGoal = hxgl::S_VECTOR4{50100.0f, 0.0f, 50100.0f, 1.0f};
  army_->moveGoalNode = kArea;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FollowLog() = FollowMoverLog{};
    // A case without an army kind gets order 0. The 700 stop needs order 7 together with a leader
    // army that is under a player.
    army_->order = c.armyKind < 0 ? 0 : c.armyKind;
    FollowLog().leaderUnderPlayer = c.underPlayer;
    FollowLog().wayBlocked = c.wayBlocked;
    unit_->flags = kUnitRuntimeActive;
    unit_->flags2 = c.flags2;
    unit_->target = c.target ? &block_->units[9] : nullptr;
    block_->units[9].flags = kUnitRuntimeActive;
    data_->routeNodes[kArea].state = 0;
    // An unusable anchor is put on the other area, so its state 6 does not also close the move
    // target's node, which stays area 3 with state 0.
    group_->formationNode = c.anchorState == 0 ? kArea : kOtherArea;
    data_->routeNodes[kOtherArea].state = c.anchorState;
    // Off the group's cell the unit stands on another area.
    unit_->node = c.unitX == 20100.0f ? kArea : kOtherArea;
    if (c.unitX != 20100.0f) {
      for (BattleGridCell& cell : data_->grid) cell.routeNodes[0] = cell.routeNodes[1] = kArea;
    }
    Place(c.unitX, c.unitX);
    RejoinGroupNode(&range_, ops_);
    EXPECT_EQ(FollowLog().moves, c.moves);
    EXPECT_EQ(Done(), c.done);
    if (c.moves > 0) {
      EXPECT_FLOAT_EQ(FollowLog().point.x, c.pointX);
      EXPECT_FLOAT_EQ(FollowLog().stop, c.stop);
      // Whatever the mode, this handler asks for the direct way.
      EXPECT_TRUE(FollowLog().direct);
    }
  }
}

TEST_F(GroupFollowTest, TakeFormationPlaceChoosesPointAndStop) {
  struct Case {
    const char* name;
    bool leader;
    bool keepsFormation;
    bool leaderEngaged;
    bool busy;
    float unitX;
    float pointX;
    float stop;
    bool near;
  };
  // The unit has no slot offset here, so its slot and the anchor are the same point and the stop
  // has to tell them apart: 200 for the slot, 1000 for the anchor. The busy unit is 100 off on
  // both axes, close enough for the near mover to be used in place of the normal one.
  const Case cases[] = {
      {"member: its slot around the anchor", false, false, false, false, 10100.0f, 40100.0f, 200.0f, false},
      {"member, leader engaged on a player: the anchor", false, false, true, false, 10100.0f, 40100.0f, 1000.0f,
       false},
      {"leader: the move target", true, false, false, false, 10100.0f, 30100.0f, 500.0f, false},
      {"formation-keeping army member: its slot", false, true, false, false, 10100.0f, 40100.0f, 500.0f, false},
      {"busy actor close to its place: the near mover", false, false, false, true, 40000.0f, 40100.0f, 200.0f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FollowLog() = FollowMoverLog{};
    FollowLog().busy = c.busy;
    unit_->flags = kUnitRuntimeActive;
    unit_->flags2 = c.leader ? kUnitLeadsGroup : 0u;
    army_->flags = kArmyAiActive | (c.keepsFormation ? kArmyAiKeepsFormation : 0u);
    UnitRuntimeRecord& leader = block_->units[7];
    leader.flags = kUnitRuntimeActive;
    // The leader has unit 8 as its target in each case. Only the actor-bound flag makes that a
    // fight with a player's unit, which sends the member to the anchor.
    block_->units[8].flags = kUnitRuntimeActive | (c.leaderEngaged ? kUnitRuntimeActorBound : 0u);
    leader.target = &block_->units[8];
    // Set after the log was replaced, which had put the leader back to none.
    FollowLog().leader = 7;
    Place(c.unitX, c.unitX);
    TakeFormationPlace(&range_, ops_);
    EXPECT_EQ(FollowLog().moves, c.near ? 0 : 1);
    EXPECT_EQ(FollowLog().nearMoves, c.near ? 1 : 0);
    EXPECT_FLOAT_EQ(FollowLog().point.x, c.pointX);
    EXPECT_FLOAT_EQ(FollowLog().stop, c.stop);
    EXPECT_FALSE(Done());
  }
}

TEST_F(GroupFollowTest, PlayersEscortsStopTheirApproachRadiusPastTheLeadersStop) {
  SetGroupFollowOps(nullptr);
  GroupFollowOps ops = GetGroupFollowOps();
  ASSERT_NE(ops.approachRadius, nullptr);
  // The built-in set is used so that approachRadius is the real one; only the mover is swapped, to
  // record the stop.
  ops.moveUnitToward = ops_.moveUnitToward;  // the recording mover
  unit_->flags = kUnitRuntimeActive;
  unit_->flags2 = kUnitLeadsGroup;
  unit_->role = 25;
  army_->army = 140;
  TakeFormationPlace(&range_, ops);
  ASSERT_EQ(FollowLog().moves, 1);
  // The leader's usual stop of 500 is widened by the unit's weapon reach.
  EXPECT_FLOAT_EQ(FollowLog().stop, static_cast<float>(GetUnitWeaponReach(unit_)) + 500.0f);
  // Shows that the reach is above zero; otherwise the check before it would also pass with the
  // plain 500.
  EXPECT_GT(FollowLog().stop, 500.0f);
}

TEST_F(GroupFollowTest, TakeFormationPlaceTurnsThenFinishesAndHolds) {
  FollowLog().answer = false;  // arrived
  // The formation faces a quarter turn away from the unit. Arriving is not enough: the kind
  // finishes only when the unit's heading matches as well.
  group_->heading = hxgl::kHalfPi;
  unit_->heading = 0.0f;
  TakeFormationPlace(&range_, ops_);
  EXPECT_FALSE(Done());  // still turning toward the formation's heading
  unit_->heading = hxgl::kHalfPi;
  TakeFormationPlace(&range_, ops_);
  EXPECT_TRUE(Done());

  // A leader with the hold request that passes the hold test stays put.
  FollowLog() = FollowMoverLog{};
  FollowLog().hold = true;
  // Three things come together here: the hold request, the leader bit and a passed hold test. The
  // unit is then sent nowhere, by either mover, and the kind goes on.
  unit_->flags = kUnitRuntimeActive | kUnitHoldRequest;
  unit_->flags2 = kUnitLeadsGroup;
  TakeFormationPlace(&range_, ops_);
  EXPECT_EQ(FollowLog().moves + FollowLog().nearMoves, 0);
  EXPECT_FALSE(Done());
}

TEST_F(GroupFollowTest, GoToRallyNodeFromABaseArea) {
  // Entries 0 and 2 of a node's position are x and z.
  data_->routeNodes[9].position[0] = 60100.0f;
  data_->routeNodes[9].position[2] = 60100.0f;
  struct Case {
    const char* name;
    uint8_t area;
    int32_t rally;
    bool boundTarget;
    bool moverAnswer;
    int32_t moves;
    bool done;
  };
  // Area code 2 counts as a base area and 24 does not. Each refusal finishes the kind at once
  // without asking the mover; otherwise it finishes only on arrival.
  const Case cases[] = {
      {"a base area: to its rally node", 2, 9, false, true, 1, false},
      {"arrived", 2, 9, false, false, 1, true},
      {"not a base area", 24, 9, false, true, 0, true},
      {"no rally node", 2, 128, false, true, 0, true},
      {"fighting a player's unit", 2, 9, true, true, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FollowLog() = FollowMoverLog{};
    FollowLog().rally = c.rally;
    FollowLog().answer = c.moverAnswer;
    unit_->flags = kUnitRuntimeActive;
    data_->routeNodes[kArea].area = c.area;
    // Actor-bound stands for a player's unit. Unit 9 matters only in the case that makes it the
    // target.
    block_->units[9].flags = kUnitRuntimeActive | kUnitRuntimeActorBound;
    unit_->target = c.boundTarget ? &block_->units[9] : nullptr;
    GoToRallyNode(&range_, ops_);
    EXPECT_EQ(FollowLog().moves, c.moves);
    EXPECT_EQ(Done(), c.done);
    if (c.moves > 0) {
      EXPECT_FLOAT_EQ(FollowLog().point.x, 60100.0f);
      EXPECT_EQ(FollowLog().node, 9);
      EXPECT_FLOAT_EQ(FollowLog().stop, 200.0f);
    }
  }
}

TEST_F(GroupFollowTest, KeepClearOfUnitSteps1000AwayFromThePartner) {
  UnitRuntimeRecord& partner = Unit(20, kGroup, 2, 10100.0f, 9100.0f);
  // A tick well above the longest elapsed time, so that subtracting 181 from the unsigned tick
  // below cannot wrap.
  block_->tick = 5000;
  struct Case {
    const char* name;
    int32_t partner;
    uint32_t elapsed;
    bool moverAnswer;
    int32_t moves;
    bool done;
  };
  // The time limit lets 180 ticks pass and ends the kind at 181. It is tested before the move, so
  // the mover is not called even though it would still answer that the unit is moving.
  const Case cases[] = {
      {"on its way", 20, 180, true, 1, false},
      {"arrived", 20, 10, false, 1, true},
      {"time is up even while moving", 20, 181, true, 0, true},
      {"no partner", 150, 10, true, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FollowLog() = FollowMoverLog{};
    FollowLog().answer = c.moverAnswer;
    unit_->flags = kUnitRuntimeActive;
    unit_->nearestPlayerUnit = c.partner;
    unit_->kindEnteredAt = block_->tick - c.elapsed;
    KeepClearOfUnit(&range_, ops_);
    EXPECT_EQ(FollowLog().moves, c.moves);
    EXPECT_EQ(Done(), c.done);
    if (c.moves > 0) {
      // Straight on from the partner through the unit.
      EXPECT_FLOAT_EQ(FollowLog().point.x, partner.position.x);
      // The goal is measured from the partner and not from the unit. The partner stands at z 9100,
      // so the goal is 10100, which is where the unit already is.
      EXPECT_FLOAT_EQ(FollowLog().point.z, partner.position.z + 1000.0f);
      EXPECT_FLOAT_EQ(FollowLog().stop, 500.0f);
      EXPECT_FALSE(FollowLog().direct);
    }
  }
}

class MakeWayTest : public GroupFollowTest {
 protected:
  void SetUp() override {
    GroupFollowTest::SetUp();
    block_->tick = 5000;
    unit_->kindEnteredAt = block_->tick;
    // The player stands 500 from the unit, near enough for it to make way, and the kind has just
    // been entered, so the time limit plays no part yet.
    first_ = &Unit(20, kGroup, 2, 10100.0f, 9600.0f);
    unit_->nearestPlayerUnit = 20;
  }
  // In this kind the phase bit means that the choice of a place has been made, whether or not a
  // free one was found.
  bool Chosen() const { return (unit_->flags & kBehaviourPhase) != 0; }
  UnitRuntimeRecord* first_ = nullptr;
};

TEST_F(MakeWayTest, ChoosesTheFirstFreeQuarterAroundThePlayer) {
  SetPlayers(20);
  MakeWayForPlayers(&range_, ops_);
  ASSERT_TRUE(Chosen());
  // 0 records that a free quarter was found; the case without one leaves 1.
  EXPECT_EQ(unit_->kindScratch, 0);
  EXPECT_FLOAT_EQ(unit_->points[0].x, 10100.0f);  // straight on from the player
  // The place is 1000 from the player in the direction of the unit: 9600 + 1000 = 10600.
  EXPECT_FLOAT_EQ(unit_->points[0].z, 10600.0f);
  EXPECT_EQ(unit_->destinationArea, kArea);
  // The first step only chooses. Walking begins with the next one, so the mover has not been
  // called yet.
  EXPECT_EQ(FollowLog().moves, 0);

  // Then, while a player is near, it walks there; once there it finishes.
  MakeWayForPlayers(&range_, ops_);
  EXPECT_EQ(FollowLog().moves, 1);
  EXPECT_FLOAT_EQ(FollowLog().stop, 120.0f);
  EXPECT_FALSE(Done());
  FollowLog().answer = false;
  MakeWayForPlayers(&range_, ops_);
  EXPECT_TRUE(Done());

  // No player near: it only releases.
  unit_->flags = kUnitRuntimeActive | kBehaviourPhase;
  // The player is now 9100 away. The mover still answers "arrived", so a call would have finished
  // the kind; both the count and the open kind show that none was made.
  first_->position.z = 1000.0f;
  MakeWayForPlayers(&range_, ops_);
  EXPECT_EQ(FollowLog().moves, 2);
  EXPECT_FALSE(Done());
}

TEST_F(MakeWayTest, WithTwoPlayersKeepsAwayFromTheOther) {
  // The second player stands exactly on the first choice, (10100, 10600). The next quarter is 1000
  // from the first player along x: 10100 + 1000 = 11100, with z still 9600.
  Unit(21, kGroup, 2, 10100.0f, 10600.0f);
  SetPlayers(20, 21);
  MakeWayForPlayers(&range_, ops_);
  ASSERT_TRUE(Chosen());
  // Straight on lies on the other player: the next quarter is taken.
  EXPECT_FLOAT_EQ(unit_->points[0].x, 11100.0f);
  EXPECT_FLOAT_EQ(unit_->points[0].z, 9600.0f);
}

TEST_F(MakeWayTest, NoFreeQuarterWalksOffAndWaits60) {
  SetPlayers(20);
  // All the cells belong to area 3, so closing that one node closes each quarter at once.
  data_->routeNodes[kArea].state = 6;
  MakeWayForPlayers(&range_, ops_);
  EXPECT_EQ(FollowLog().steers, 1);
  EXPECT_EQ(unit_->kindCounter, 60u);
  // Marks the choice as failed. The phase bit is set as well, so without this value the unit would
  // seem to have a place to walk to.
  EXPECT_EQ(unit_->kindScratch, 1);
  EXPECT_TRUE(Chosen());
  // While the counter runs nothing happens; after it, the choice is open.
  MakeWayForPlayers(&range_, ops_);
  EXPECT_EQ(FollowLog().steers, 1);
  // The test clears the counter itself instead of running 60 ticks. The next step then only drops
  // the phase bit, and a later step may choose again.
  unit_->kindCounter = 0;
  MakeWayForPlayers(&range_, ops_);
  EXPECT_FALSE(Chosen());
  EXPECT_FALSE(Done());
  // Past 180 ticks the kind ends.
  unit_->kindEnteredAt = block_->tick - 181;
  MakeWayForPlayers(&range_, ops_);
  EXPECT_TRUE(Done());
}

TEST_F(GroupFollowTest, GatherAtArmyPointThenTakesThePosition) {
  army_->orderGoal = hxgl::S_VECTOR4{50100.0f, 0.0f, 50100.0f, 1.0f};
  army_->orderGoalNode = kArea;
  struct Case {
    const char* name;
    int32_t order;
    bool leader;
    bool moverAnswer;
    int32_t moves;
    float pointX;
    float stop;
    bool done;
    int32_t pending;
  };
  // Only order 20 has a gathering here. A leader goes to the army's order goal and stops at 500, a
  // member goes to the formation goal and stops at 1000. Arrival both finishes the kind and names
  // 54 as the next one; under another order it finishes and names none.
  const Case cases[] = {
      {"another order: nothing to gather for", 4, true, true, 0, 0.0f, 0.0f, true, 137},
      {"leader: the order goal", 20, true, true, 1, 50100.0f, 500.0f, false, 137},
      {"member: its place around the anchor", 20, false, true, 1, 40100.0f, 1000.0f, false, 137},
      {"arrived: on to kind 54", 20, true, false, 1, 50100.0f, 500.0f, true, 54},
  };
  block_->units[9].flags = kUnitRuntimeActive;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FollowLog() = FollowMoverLog{};
    FollowLog().answer = c.moverAnswer;
    army_->order = c.order;
    unit_->flags = kUnitRuntimeActive | kUnitRuntimeHasTarget;
    unit_->flags2 = c.leader ? kUnitLeadsGroup : 0u;
    // Written before each step, so a value still at 137 shows that the handler left the pending
    // kind alone.
    unit_->pendingKind = 137;
    unit_->target = &block_->units[9];
    GatherAtArmyPoint(&range_, ops_);
    EXPECT_EQ(FollowLog().moves, c.moves);
    EXPECT_EQ(Done(), c.done);
    EXPECT_EQ(unit_->pendingKind, c.pending);
    if (c.moves > 0) {
      EXPECT_FLOAT_EQ(FollowLog().point.x, c.pointX);
      EXPECT_FLOAT_EQ(FollowLog().stop, c.stop);
      EXPECT_EQ(unit_->target, nullptr);  // the target is dropped on the way
    }
  }
}

TEST_F(GroupFollowTest, HoldGuardPointGoesToItsPlaceUnlessAPlayerIsAtHand) {
  army_->orderGoal = hxgl::S_VECTOR4{10100.0f, 0.0f, 14000.0f, 1.0f};
  // The place to hold is the unit's own stored point, apart from the army's order goal, which lies
  // 3900 from the unit along z. Checking for 30100 therefore shows that the stored point was used.
  unit_->points[0] = hxgl::S_VECTOR4{30100.0f, 0.0f, 30100.0f, 1.0f};
  UnitRuntimeRecord& player = block_->units[9];
  player.node = kArea;
  struct Case {
    const char* name;
    int32_t order;
    uint32_t targetFlags;
    bool moverAnswer;
    int32_t moves;
    bool done;
    int32_t pending;
  };
  // The kind ends in three ways: under an order other than 21, on arrival, and with a player's
  // unit at hand. Only arrival names a next kind, 59. The last case has the same target without
  // the actor-bound flag, and the unit walks on.
  const Case cases[] = {
      {"another order", 20, 0, true, 0, true, 137},
      {"to its place", 21, 0, true, 1, false, 137},
      {"arrived: on to kind 59", 21, 0, false, 1, true, 59},
      {"a player's unit at hand near the gather point", 21, kUnitRuntimeActive | kUnitRuntimeActorBound, true, 0,
       true, 137},
      {"an unbound target does not stop it", 21, kUnitRuntimeActive, true, 1, false, 137},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FollowLog() = FollowMoverLog{};
    FollowLog().answer = c.moverAnswer;
    army_->order = c.order;
    unit_->flags = kUnitRuntimeActive;
    unit_->pendingKind = 137;
    player.flags = c.targetFlags;
    unit_->target = c.targetFlags != 0 ? &player : nullptr;
    HoldGuardPoint(&range_, ops_);
    EXPECT_EQ(FollowLog().moves, c.moves);
    EXPECT_EQ(Done(), c.done);
    EXPECT_EQ(unit_->pendingKind, c.pending);
    if (c.moves > 0) {
      EXPECT_FLOAT_EQ(FollowLog().point.x, 30100.0f);
      EXPECT_FLOAT_EQ(FollowLog().stop, 200.0f);
    }
  }
  // The guard point is walked to directly by units of any role.
  army_->order = 21;
  unit_->target = nullptr;
  for (const uint8_t role : {uint8_t{0}, uint8_t{3}}) {
    FollowLog() = FollowMoverLog{};
    unit_->flags = kUnitRuntimeActive;
    // The team check bit is set, and still neither role changes the way: both are sent directly.
    unit_->flags2 = kUnitTeamCheck;
    unit_->role = role;
    HoldGuardPoint(&range_, ops_);
    EXPECT_EQ(FollowLog().moves, 1) << int{role};
    EXPECT_TRUE(FollowLog().direct) << int{role};
  }
}

TEST_F(GroupFollowTest, ReturnToArmyObjectiveByOrder) {
  army_->orderGoal = hxgl::S_VECTOR4{20100.0f, 0.0f, 20100.0f, 1.0f};  // 14,142 away
  army_->orderGoalNode = kArea;
  army_->moveGoal = hxgl::S_VECTOR4{60100.0f, 0.0f, 60100.0f, 1.0f};
  army_->moveGoalNode = kArea;
  ArmyAiRecord& leaderArmy = block_->armies[6];
  // The followed army stands at 70100, a spot no other objective uses. It is found through
  // orderTargetArmy, so index 6 has to agree in both places.
  leaderArmy.position = hxgl::S_VECTOR4{70100.0f, 0.0f, 70100.0f, 1.0f};
  leaderArmy.node = kArea;
  leaderArmy.army = 6;
  army_->orderTargetArmy = 6;
  // Link slot 0 of area 3 leads to area 4 and is closed.
  data_->routeNodes[kArea].links[0][0] = kOtherArea;
  data_->routeNodes[kArea].links[0][2] = 0;
  UnitRuntimeRecord& other = block_->units[9];
  struct Case {
    const char* name;
    int32_t order;
    int32_t state;
    bool leader;
    uint32_t targetFlags;
    uint32_t armyFlags;
    bool underPlayer;
    int32_t next;
    int32_t moves;
    float pointX;
    float stop;
    bool done;
    bool targetKept;
  };
  // A target with both flags stands for a player's unit; the active flag alone makes a plain one.
  constexpr uint32_t kBound = kUnitRuntimeActive | kUnitRuntimeActorBound;
  // The order picks the objective: the order goal for 5, 15 and 23, the move goal for 4 in state
  // 32, and the other army's position for 7. A player's unit as target ends the return and is
  // kept, 14,142 from the objective being within the normal range. The short range flag makes that
  // too far, so the target is dropped and the unit walks, unless the hold flag is set too.
  const Case cases[] = {
      {"order 8 has no objective", 8, 0, true, 0, 0, false, 128, 0, 0.0f, 0.0f, true, false},
      {"leader to the gather point", 5, 0, true, 0, 0, false, 128, 1, 20100.0f, 500.0f, false, false},
      {"member to its place around the anchor", 15, 0, false, 0, 0, false, 128, 1, 40100.0f, 1000.0f, false, false},
      {"a plain target is dropped", 23, 0, true, kUnitRuntimeActive, 0, false, 128, 1, 20100.0f, 500.0f, false,
       false},
      {"a player's unit near the objective is kept", 5, 0, true, kBound, 0, false, 128, 0, 0.0f, 0.0f, true, true},
      {"too far under the short range: dropped", 5, 0, true, kBound, kArmyAiShortHoldRange, false, 128, 1, 20100.0f,
       500.0f, false, false},
      {"the hold flag keeps it anyway", 5, 0, true, kBound, kArmyAiShortHoldRange | kArmyAiHoldsTarget, false, 128,
       0, 0.0f, 0.0f, true, true},
      {"attacking army on its way", 4, 32, true, 0, 0, false, 128, 1, 60100.0f, 500.0f, false, false},
      {"attacking army in another state", 4, 1, true, 0, 0, false, 128, 0, 0.0f, 0.0f, true, false},
      {"following a leader army", 7, 0, true, 0, 0, false, 128, 1, 70100.0f, 500.0f, false, false},
      {"following a player's army", 7, 0, true, 0, 0, true, 128, 1, 70100.0f, 700.0f, false, false},
      {"the way's first link is closed", 5, 0, true, 0, 0, false, kOtherArea, 0, 0.0f, 0.0f, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FollowLog() = FollowMoverLog{};
    FollowLog().leaderUnderPlayer = c.underPlayer;
    FollowLog().next = c.next;
    army_->order = c.order;
    army_->state = c.state;
    army_->flags = kArmyAiActive | c.armyFlags;
    unit_->flags = kUnitRuntimeActive | (c.targetFlags != 0 ? kUnitRuntimeHasTarget : 0u);
    unit_->flags2 = c.leader ? kUnitLeadsGroup : 0u;
    // The node is put back to area 3 for each case, because the closed link is one of that node's
    // links.
    unit_->node = kArea;
    other.flags = c.targetFlags;
    unit_->target = c.targetFlags != 0 ? &other : nullptr;
    ReturnToArmyObjective(&range_, ops_);
    EXPECT_EQ(FollowLog().moves, c.moves);
    EXPECT_EQ(Done(), c.done);
    // Looks at the pointer itself: a dropped target must be null, and a kept one must still be
    // there after the kind has finished.
    EXPECT_EQ(unit_->target != nullptr, c.targetKept);
    if (c.moves > 0) {
      EXPECT_FLOAT_EQ(FollowLog().point.x, c.pointX);
      EXPECT_FLOAT_EQ(FollowLog().stop, c.stop);
    }
  }
}

TEST_F(GroupFollowTest, FollowGroupRouteReplacesAnUnfitDestination) {
  // Retreat slot 2 names area 12, at (90100, 90100).
  data_->areas[2].code = 12;
  data_->routeNodes[12].position[0] = 90100.0f;
  data_->routeNodes[12].position[2] = 90100.0f;
  // The slot leads to the destination in two steps: areas[2] holds code 12, and node 12 holds the
  // position 90100. The three possible destinations are thus 30100 from the group, 80100 from the
  // planner and 90100 from the slot.
  army_->retreatSlot = 2;
  struct Case {
    const char* name;
    uint32_t flags2;
    uint8_t targetArea;  // the gathering slot of the move target's node
    bool fromTable;
    bool wayTest;
    bool moverAnswer;
    int32_t moves;
    float pointX;
    int32_t node;
  };
  // The group's target stays when its node is in a base area, here code 1, and is replaced when it
  // is not, here code 24. The replacement comes from the planner, or from the retreat slot when
  // the army retreats from the table. In that last mode a way test that holds is ignored too.
  const Case cases[] = {
      {"not following the route: released", 0, 1, false, false, true, 0, 0.0f, 0},
      {"a base area: the group's target", kUnitFollowsRoute, 1, false, false, true, 1, 30100.0f, kArea},
      {"not a base area: the planner's point", kUnitFollowsRoute, 24, false, false, true, 1, 80100.0f, 11},
      {"the way test holds: the planner's point", kUnitFollowsRoute, 1, false, true, true, 1, 80100.0f, 11},
      {"from the table the way test is not asked", kUnitFollowsRoute, 1, true, true, true, 1, 30100.0f, kArea},
      {"not a base area, from the table: the slot's node", kUnitFollowsRoute, 24, true, false, true, 1, 90100.0f, 12},
      {"arrived: released", kUnitFollowsRoute, 1, false, false, false, 1, 30100.0f, kArea},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FollowLog() = FollowMoverLog{};
    FollowLog().wayTest = c.wayTest;
    FollowLog().answer = c.moverAnswer;
    unit_->flags = kUnitRuntimeActive;
    unit_->flags2 = c.flags2;
    // A value other than zero, to show when the handler clears the word.
    unit_->padWords[0] = 0x1234u;
    data_->routeNodes[kArea].area = c.targetArea;
    army_->flags = kArmyAiActive | (c.fromTable ? kArmyAiRetreatFromTable : 0u);
    FollowGroupRoute(&range_, ops_);
    EXPECT_EQ(FollowLog().moves, c.moves);
    EXPECT_FALSE(Done());  // this kind never finishes itself
    // The word is cleared when the unit is released, either because it does not follow the route
    // or because it has arrived. While the unit is still moving, the word is kept.
    EXPECT_EQ(unit_->padWords[0] == 0u, c.moves == 0 || !c.moverAnswer);
    if (c.moves > 0) {
      EXPECT_FLOAT_EQ(FollowLog().point.x, c.pointX);
      EXPECT_EQ(FollowLog().node, c.node);
      EXPECT_FLOAT_EQ(FollowLog().stop, 120.0f);
      EXPECT_FALSE(FollowLog().direct);
    }
  }
}

TEST_F(GroupFollowTest, ServeDepotArmyGoesTurnsAndHandsOver) {
  constexpr int32_t kDepot = 120;
  // The depot is army 120 and starts on side 0. The case with depotSide 1 turns it into a depot of
  // the other side, which is refused.
  data_->armies[kDepot].index = kDepot;
  data_->armies[kDepot].side = 0;
  struct Case {
    const char* name;
    int32_t state;
    int32_t depotSide;
    int32_t entry;
    bool otherArmy;
    bool handedOver;   // the phase bit before the step
    bool moverAnswer;
    float heading;     // the unit's heading; the depot faces 0
    int32_t moves;
    int32_t handOvers;
    int32_t runs;
    bool done;
  };
  // State 10 is the serving state. The unit goes to the depot, turns to face it and hands over,
  // which finishes the kind. Entry 100 leaves nothing to hand over. Ending without work presses
  // run only if the phase bit shows that a hand-over came before; otherwise the kind just
  // finishes.
  const Case cases[] = {
      {"not serving", 3, 0, 10, false, false, true, 0.0f, 0, 0, 0, true},
      {"not serving after the hand-over: runs", 3, 0, 10, false, true, true, 0.0f, 0, 0, 1, true},
      {"a depot of the other side", 10, 1, 10, false, false, true, 0.0f, 0, 0, 0, true},
      {"the depot serves another army", 10, 0, 10, true, false, true, 0.0f, 0, 0, 0, true},
      {"on its way", 10, 0, 10, false, false, true, 0.0f, 1, 0, 0, false},
      {"there, still turning", 10, 0, 10, false, false, false, 1.0f, 1, 0, 0, false},
      {"there and facing: hands over", 10, 0, 10, false, false, false, 0.0f, 1, 1, 0, true},
      {"nothing left to hand over", 10, 0, 100, false, false, true, 0.0f, 0, 0, 0, true},
      {"nothing left after a hand-over: runs", 10, 0, 100, false, true, true, 0.0f, 0, 0, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FollowLog() = FollowMoverLog{};
    FollowLog().answer = c.moverAnswer;
    FollowLog().depot.entry = c.entry;
    FollowLog().depot.modeNamesOtherArmy = c.otherArmy;
    FollowLog().depot.point = hxgl::S_VECTOR4{12100.0f, 0.0f, 12100.0f, 1.0f};
    FollowLog().depot.node = kArea;
    army_->state = c.state;
    army_->stateTargetArmy = kDepot;
    data_->armies[kDepot].side = c.depotSide;
    unit_->flags = kUnitRuntimeActive | (c.handedOver ? kBehaviourPhase : 0u);
    // The depot faces 0, so a heading of 1.0 leaves the unit turning, and it may not hand over yet
    // although it has arrived.
    unit_->heading = c.heading;
    ServeDepotArmy(&range_, ops_);
    EXPECT_EQ(FollowLog().moves, c.moves);
    EXPECT_EQ(FollowLog().handOvers, c.handOvers);
    EXPECT_EQ(FollowLog().runs, c.runs);
    EXPECT_EQ(Done(), c.done);
    if (c.moves > 0) {
      EXPECT_FLOAT_EQ(FollowLog().stop, 120.0f);
      EXPECT_TRUE(FollowLog().direct);
    }
    if (c.handOvers > 0) {
      // The lookup must use the army's stateTargetArmy, not the unit's own army 3.
      EXPECT_EQ(FollowLog().depotArmy, kDepot);
      // This case began with the bit clear, so the hand-over itself set it. A later step that
      // finds no more work can then tell that the unit should run.
      EXPECT_NE(unit_->flags & kBehaviourPhase, 0u);
    }
  }
}

TEST_F(GroupFollowTest, FormationPointOfAUnitWithoutAGroupIsNone) {
  // Values of its own in both outputs, to show that a refusal writes neither.
  hxgl::S_VECTOR4 point{1.0f, 2.0f, 3.0f, 4.0f};
  int32_t node = 77;
  EXPECT_FALSE(GetFormationPoint(nullptr, &point, &node));
  unit_->group = nullptr;
  EXPECT_FALSE(GetFormationPoint(unit_, &point, &node));
  EXPECT_FLOAT_EQ(point.x, 1.0f);
  EXPECT_EQ(node, 77);
}

TEST_F(GroupFollowTest, IndexesOutOfRangeAreRefusedSafely) {
  // Every index the handlers follow points past its table.
  unit_->node = 200;
  unit_->nearestPlayerUnit = 400;
  group_->moveTargetNode = 255;
  group_->formationNode = 128;
  army_->orderGoalNode = 250;
  army_->moveGoalNode = 255;
  army_->orderTargetArmy = 900;
  army_->stateTargetArmy = -5;
  army_->orderTargetBase = 200;
  army_->retreatSlot = 99;
  army_->flags = kArmyAiActive | kArmyAiRetreatFromTable;
  data_->armies[kArmy].mapSlot = 700;
  // The loop over the orders does not replace the log, so these two bad answers stay in force for
  // each order and handler.
  FollowLog().rally = 4000;
  FollowLog().leader = -3;
  unit_->flags2 = kUnitFollowsRoute | kUnitRejoinCell;
  const int32_t orders[] = {4, 6, 7, 10, 12, 20, 21};
  for (int32_t order : orders) {
    SCOPED_TRACE(order);
    army_->order = order;
    // State 10 takes ServeDepotArmy past its test of the state and on to the bad stateTargetArmy
    // of -5. Order 4 gets a state of its own.
    army_->state = order == 4 ? 31 : 10;
    using Handler = void (*)(UnitRuntimeRecord* const*, const GroupFollowOps&);
    const Handler handlers[] = {FollowGroupRoute,   LeaveRestrictedNode, LeaveBlockedCell,  RejoinGroupNode,
                                TakeFormationPlace, KeepClearOfUnit,     ServeDepotArmy,    ReturnToArmyObjective,
                                MakeWayForPlayers,  GatherAtArmyPoint,   HoldGuardPoint,    GoToRallyNode};
    // No result is checked in this loop: it passes when each handler returns with the bad indexes
    // in place.
    for (Handler handler : handlers) {
      // Clears the done and phase bits the handler before may have set, so that each one starts
      // from an active unit alone.
      unit_->flags = kUnitRuntimeActive;
      handler(&range_, ops_);
    }
  }
  // Kind 39 finds no objective behind a bad army, base or map slot.
  for (int32_t order : {6, 7, 12}) {
    FollowLog() = FollowMoverLog{};
    army_->order = order;
    unit_->flags = kUnitRuntimeActive;
    ReturnToArmyObjective(&range_, ops_);
    // A bad index counts as having no objective: the unit is not sent anywhere and the kind
    // finishes, just as it does under order 8.
    EXPECT_EQ(FollowLog().moves, 0);
    EXPECT_TRUE(Done());
  }
}

}  // namespace
