// The units' side of the army's orders and the shooting kinds, on a unit
// bound to a test actor: the army AI record they write, the pad they press,
// their timers and the destination they store; and the shared walk and
// ground height.

#include "game/battle/behaviour/heading_place_services.h"
#include "game/battle/behaviour/unit_actions_orders.h"

#include <gtest/gtest.h>

#include "engine/core/math/math_constants.h"
#include "engine/core/shared_random.h"
#include "game/actor/core/actor_queries.h"
#include "game/battle/behaviour/behaviour_kinds.h"
#include "game/battle/behaviour/unit_place_offsets.h"
#include "game/battle/behaviour/waypoint_steering.h"
#include "game/battle/script/battle_tables.h"
#include "game/battle/sim/army_placement.h"
#include "game/battle/sim/battle_distances.h"
#include "game/battle/sim/unit_runtime_record.h"
#include "game/data/state/character_record.h"
#include "tests/support/battle_unit_step_fixture.h"

namespace {

using K = BehaviourKind;

// Runs the order, shooting and warp handlers one call at a time on unit 5 of group 10, army 3,
// bound to a test actor at (10000, 10000). A test sets the army's order and goals, grants action
// events with Accept, calls Run, then reads the outcome from the unit's record: done and phase
// flags, pad words, counters, turnLimit and pendingKind. Turns show up in the leader's
// Input().subDirection instead. Granted events and the done flag outlast a run, so tests zero
// Action().events or call Undone before a step that depends on them.
class OrderActionTest : public BattleBehaviourTest {
 protected:
  static constexpr int32_t kUnitIndex = 5;
  static constexpr int32_t kArmy = 3;

  void SetUp() override {
    BattleBehaviourTest::SetUp();
    Group(kArmy, 10);
    army_ = &block_->armies[kArmy];
    // The reset comes before the active flag is added, so the record is active whatever flags the
    // reset leaves.
    ResetArmyAiRecord(army_, kArmy);
    army_->flags |= kArmyAiActive;
    ResetUnitRuntimeRecord(&block_->units[kUnitIndex], kUnitIndex);
    unit_ = &Unit(kUnitIndex, 10, 1, 10000.0f, 10000.0f);
    // Elapsed subtracts from this unsigned tick, so it must be at least as large as the longest
    // wait a test asks for, or the entry time would wrap. The longest here is 181.
    block_->tick = 5000;
    unit_->kindEnteredAt = block_->tick;
    range_ = unit_;
  }

  // Moves the entry time back instead of the clock forward: Elapsed(181) at tick 5000 stores 4819.
  // Other timers measured against the tick are not disturbed.
  void Elapsed(uint32_t ticks) { unit_->kindEnteredAt = block_->tick - ticks; }
  bool Done() const { return (unit_->flags & kBehaviourDone) != 0; }
  bool Phase() const { return (unit_->flags & kBehaviourPhase) != 0; }
  // Needed before a second run whose outcome is read through Done, since Run itself leaves the
  // flag as it was.
  void Undone() { unit_->flags &= ~kBehaviourDone; }
  uint32_t Request() const { return unit_->padWords[0]; }
  uint32_t Parameter() const { return unit_->padWords[1]; }
  // Calls the table's handler once. No time passes and no frame step runs, so a countdown does not
  // advance between two calls; tests write kindCounter = 0 to stand for its end. Handlers take the
  // address of a unit pointer, which is why range_ exists beside unit_.
  void Run(K kind) {
    unit_->kind = ToKind(kind);
    GetBehaviourAction(ToKind(kind))(&range_);
  }
  // Army `army`'s AI record reset and tied to group `group` on `side`.
  ArmyAiRecord& Army(int32_t army, int32_t group, int32_t side, float x, float z) {
    GroupAiRecord& record = Group(army, group, side, x, z);
    ResetArmyAiRecord(&block_->armies[army], army);
    block_->armies[army].flags |= kArmyAiActive;
    // The group's position is written out in full because handlers aim at it: the enemy group
    // tests expect this z back as the stored destination.
    record.position = hxgl::S_VECTOR4{x, 0.0f, z, 1.0f};
    return block_->armies[army];
  }

  ArmyAiRecord* army_ = nullptr;
  UnitRuntimeRecord* unit_ = nullptr;
  UnitRuntimeRecord* range_ = nullptr;
};

// ------------------------------------------------------------- shared operations

TEST(OrderSharedTest, GroundHeightsAreZeroOutsideTheWorldAndWithoutAStage) {
  // The points leave the world one coordinate at a time: x below 0, y below 0, then x exactly
  // 128000. The battle grid used further down has 128 columns of 1000 units, so 128000 is the
  // first x past the last column.
  EXPECT_EQ(GroundHeightUnder(hxgl::S_VECTOR4{-1.0f, 0.0f, 10.0f, 1.0f}), 0.0f);
  EXPECT_EQ(GroundHeightUnder(hxgl::S_VECTOR4{10.0f, -5.0f, 10.0f, 1.0f}), 0.0f);
  EXPECT_EQ(GroundHeightUnder(hxgl::S_VECTOR4{128000.0f, 0.0f, 10.0f, 1.0f}), 0.0f);
  // This point lies inside the world, so the zero comes from the absent stage and not from the
  // bounds.
  EXPECT_EQ(GroundHeightUnder(hxgl::S_VECTOR4{500.0f, 0.0f, 500.0f, 1.0f}), 0.0f) << "no stage loaded";
  EXPECT_EQ(GetBattleGroundHeight(hxgl::S_VECTOR4{-1.0f, 0.0f, 10.0f, 1.0f}), 0.0f);
  EXPECT_EQ(GetBattleGroundHeight(hxgl::S_VECTOR4{10.0f, 0.0f, 128000.0f, 1.0f}), 0.0f);
  EXPECT_EQ(GetBattleGroundHeight(hxgl::S_VECTOR4{500.0f, 30000.0f, 500.0f, 1.0f}), 0.0f) << "no stage loaded";
}

TEST_F(OrderActionTest, WalkWhileAbleTurnsInPlaceOnlyWhileTheLeaderCanMove) {
  // A stale request is planted so that reading 0 afterwards proves the walk cleared the pad even
  // when it could not turn.
  unit_->padWords[0] = 0x20u;
  WalkWhileAble(unit_, 1.0f);
  EXPECT_EQ(Request(), 0u);
  // A turnLimit of two pi is the rest value that means no turn in place was started; the tests
  // below rely on it too.
  EXPECT_FLOAT_EQ(unit_->turnLimit, hxgl::kTwoPi) << "none of events 12, 34, 5: reset";
  for (int32_t event : {12, 34, 5}) {
    // Events are cleared on each round, so each of the three must be enough without the other two.
    Action(kUnitIndex).events = 0;
    Accept(kUnitIndex, event);
    // Set beforehand to show that starting the turn drops the keep flag as well as the old
    // request.
    unit_->flags |= kBehaviourKeepRequest;
    unit_->padWords[0] = 0x20u;
    WalkWhileAble(unit_, 1.0f);
    EXPECT_FLOAT_EQ(unit_->turnLimit, 1.0f) << "event " << event;
    EXPECT_EQ(Request(), 0u);
    EXPECT_NE(unit_->flags & kBehaviourTurning, 0u);
    EXPECT_EQ(unit_->flags & kBehaviourKeepRequest, 0u);
  }
  // A null unit must simply return.
  WalkWhileAble(nullptr, 0.0f);
}

TEST_F(OrderActionTest, WalkWhileAbleTurnsABigUnitAwayFromAnAngleBehindIt) {
  // The character table is global and may already exist. The test releases it at the end only if
  // it allocated it here.
  const bool ownsTable = GetCharacterTable() == nullptr;
  if (ownsTable) {
    ASSERT_TRUE(AllocateCharacterTable());
  }
  constexpr int32_t kBigRow = 130;
  const int32_t savedRow = data_->units[kUnitIndex].masterRow;
  data_->units[kUnitIndex].masterRow = kBigRow;
  CharacterRecord* row = GetCharacterRecord(GetCharacterTable(), kBigRow);
  ASSERT_NE(row, nullptr);
  // Model 192 is what makes the unit a big one for this walk; the same row is switched to 191
  // below for contrast.
  row->model = 192;
  Accept(kUnitIndex, 12);
  unit_->heading = 0.0f;
  // Behind and to the right: a turn of 3 pi/4 to the right first.
  WalkWhileAble(unit_, hxgl::kPi - 0.1f);
  // The goal angle is about 3.04 and the heading 0, so the goal is nearly straight behind. The
  // walk sends the leader toward 0.75 pi, about 2.36, on the same side instead of toward the goal
  // itself.
  EXPECT_FLOAT_EQ(Input(kUnitIndex).subDirection, 0.75f * hxgl::kPi);
  EXPECT_FLOAT_EQ(unit_->turnLimit, hxgl::kTwoPi) << "no turn in place";
  // Behind and to the left: 3 pi/4 to the left.
  WalkWhileAble(unit_, -hxgl::kPi + 0.1f);
  // The sign of the angle picks the side: -3.04 gives -2.36, so the detour does not swing through
  // the goal's far side.
  EXPECT_FLOAT_EQ(Input(kUnitIndex).subDirection, -0.75f * hxgl::kPi);
  // Beside it the unit turns in place as usual.
  WalkWhileAble(unit_, hxgl::kHalfPi);
  // At exactly pi/2 the detour does not apply, and the requested angle goes into turnLimit
  // unchanged.
  EXPECT_FLOAT_EQ(unit_->turnLimit, hxgl::kHalfPi);
  // Another model turns in place even toward its back.
  row->model = 191;
  WalkWhileAble(unit_, hxgl::kPi - 0.1f);
  EXPECT_FLOAT_EQ(unit_->turnLimit, hxgl::kPi - 0.1f);
  // The unit's old row is put back before the table may be released, so it does not keep pointing
  // at the test's row.
  data_->units[kUnitIndex].masterRow = savedRow;
  if (ownsTable) ReleaseCharacterTable();
}

// Angle 0 looks along +z, so a goal 3000 lower in z lies at angle pi for a unit with heading 0.
TEST_F(OrderActionTest, FaceOrderGoalTurnsInPlaceTowardAMoveGoalBehindIt) {
  army_->order = kArmyOrderAimAtGoal;
  army_->moveGoal = hxgl::S_VECTOR4{10000.0f, 0.0f, 7000.0f, 1.0f};  // behind
  Accept(kUnitIndex, 5);
  unit_->heading = 0.0f;
  Run(K::FaceOrderGoal);
  // The turn goes through the leader's input while turnLimit stays at rest, which tells turning
  // first apart from walking.
  EXPECT_FLOAT_EQ(Input(kUnitIndex).subDirection, hxgl::kPi) << "turns first";
  EXPECT_FLOAT_EQ(unit_->turnLimit, hxgl::kTwoPi) << "no walk while the goal lies behind";
  // The heading becomes about 1.64, which leaves 1.5 to the goal, just under pi/2 (about 1.571),
  // so walking is allowed.
  unit_->heading = hxgl::kPi - 1.5f;  // within pi/2 of the goal
  Run(K::FaceOrderGoal);
  // turnLimit receives the absolute angle to the goal, pi, and not the remaining 1.5.
  EXPECT_FLOAT_EQ(unit_->turnLimit, hxgl::kPi) << "walks";
}

TEST_F(OrderActionTest, EveryOrderKindHasItsOwnActionInTheTable) {
  // Run calls the table entry without a check, so a kind without a handler would crash its tests
  // instead of failing here with its number.
  for (int32_t kind : {1, 38, 43, 44, 45, 52, 54, 57, 59, 70}) {
    EXPECT_NE(GetBehaviourAction(kind), nullptr) << "kind " << kind;
  }
}

// ------------------------------------------------------------- army orders

TEST_F(OrderActionTest, HaltArmyGivesOrder17AtTheArmysNodeOncePerEntry) {
  // The order fields start with values that differ from what a halt writes, so each expectation
  // below shows a field that was overwritten.
  army_->order = 5;
  army_->orderTargetArmy = 12;
  army_->orderHeading = 1.5f;
  army_->orderTargetBase = 4;
  army_->node = 7;
  army_->position = hxgl::S_VECTOR4{3000.0f, 0.0f, 4000.0f, 1.0f};
  Run(K::HaltArmy);
  EXPECT_EQ(army_->order, kArmyOrderHalt);
  EXPECT_EQ(army_->orderGoalNode, 7);
  EXPECT_EQ(army_->orderTargetArmy, kBattleNoArmy);
  EXPECT_EQ(army_->orderTargetBase, kBattleNoBase);
  EXPECT_EQ(army_->orderHeading, 0.0f);
  // The phase flag records that the order has been given; the second run sees it and writes
  // nothing.
  EXPECT_TRUE(Phase());
  EXPECT_FALSE(Done()) << "the kind never finishes by itself";
  // Stands for a later order given to the army while the leader is still in this kind. A handler
  // that wrote on each run would cancel it.
  army_->order = 9;
  Run(K::HaltArmy);
  EXPECT_EQ(army_->order, 9) << "only once per entry";
}

TEST_F(OrderActionTest, EscortWaitFinishesAtFullProgressAndResetsTheRecord) {
  // Escort records belong to armies from 100 up: army 105 uses record 105 - 100 = 5.
  Army(105, 40, 0, 10000.0f, 10000.0f);
  unit_->group = &block_->groups[40];
  EscortRecord& escort = block_->escorts.records[5];
  escort.kind = 2;
  // One short of the threshold: the kind must wait and must leave the record's kind alone.
  escort.progress = 99;
  Run(K::WaitEscortProgress);
  EXPECT_FALSE(Done());
  EXPECT_EQ(escort.kind, 2);
  escort.progress = 100;
  Run(K::WaitEscortProgress);
  EXPECT_TRUE(Done());
  EXPECT_EQ(Request(), 0x40000u);
  EXPECT_EQ(Parameter(), 0x200u);
  EXPECT_EQ(escort.kind, 0);
  EXPECT_EQ(escort.progress, 0);
  // Reading the reset value from a slot shows that the whole record was reset, not just its kind
  // and progress.
  EXPECT_EQ(escort.slots[0].unit, 150);

  Undone();
  escort.kind = 2;
  escort.progress = 100;
  unit_->group = &block_->groups[10];  // army 3 has no escort record
  Run(K::WaitEscortProgress);
  EXPECT_FALSE(Done());
  // An army without an escort record makes the handler return before it touches the pad, so the
  // request of the finished run above is still there.
  EXPECT_EQ(Request(), 0x40000u) << "the pad is left as it was";
}

TEST_F(OrderActionTest, EscortWaitOfArmiesPastTheTableTouchesNoRecord) {
  // All records stand at full progress, so a lookup that strayed into the table would finish the
  // kind and reset a record.
  for (EscortRecord& record : block_->escorts.records) record.progress = 100;
  // Army 99 would give index -1, just below the first record; 140 and 249 would give 40 and 149.
  for (int32_t army : {99, 140, 249}) {
    Army(army, 40, 0, 10000.0f, 10000.0f);
    unit_->group = &block_->groups[40];
    Run(K::WaitEscortProgress);
    EXPECT_FALSE(Done()) << "army " << army;
  }
  for (const EscortRecord& record : block_->escorts.records) EXPECT_EQ(record.progress, 100);
}

// The handler works in stages: walk to the move goal, turn to the order goal, then count down and
// press. The two goals lie in different directions, so the angle read back tells which stage ran.
TEST_F(OrderActionTest, FaceOrderGoalWalksToTheMoveGoalThenFacesAndStartsTheAimPhase) {
  army_->order = kArmyOrderAimAtGoal;
  army_->moveGoal = hxgl::S_VECTOR4{10000.0f, 0.0f, 13000.0f, 1.0f};  // ahead
  army_->orderGoal = hxgl::S_VECTOR4{12000.0f, 0.0f, 10000.0f, 1.0f};  // on +x
  Accept(kUnitIndex, 5);
  Run(K::FaceOrderGoal);
  // The move goal is 3000 straight ahead, so the walk angle is 0, well apart from the rest value
  // of two pi.
  EXPECT_FLOAT_EQ(unit_->turnLimit, 0.0f) << "walks toward the move goal";
  EXPECT_FALSE(Phase());

  // Now 400 away, inside the 500 at which walking stops, so the handler goes on to face the order
  // goal on +x.
  army_->moveGoal = hxgl::S_VECTOR4{10000.0f, 0.0f, 10400.0f, 1.0f};  // within 500
  unit_->heading = 0.0f;
  Run(K::FaceOrderGoal);
  EXPECT_FLOAT_EQ(Input(kUnitIndex).subDirection, hxgl::kHalfPi) << "turning to the order goal";
  EXPECT_FALSE(Phase());
  // Leaves 0.04 to turn, under the tolerance of pi/64, about 0.049, so the unit counts as facing
  // and the aim starts.
  unit_->heading = hxgl::kHalfPi - 0.04f;  // within pi/64
  Run(K::FaceOrderGoal);
  EXPECT_TRUE(Phase());
  EXPECT_EQ(unit_->kindCounter, 60u);
  EXPECT_EQ(unit_->kindParameter, 0);
  EXPECT_EQ(Request(), 0u);

  Run(K::FaceOrderGoal);
  EXPECT_EQ(Request(), 0u) << "counting down";
  // The countdown is ended by hand, and the next run presses and notes that in kindParameter.
  unit_->kindCounter = 0;
  Run(K::FaceOrderGoal);
  EXPECT_EQ(Request(), 0x1000002u);
  EXPECT_EQ(unit_->kindParameter, 1);
  Run(K::FaceOrderGoal);
  // With the press noted and event 5 holding again, the handler leaves the phase and reloads the
  // counter, so the aim can start over.
  EXPECT_FALSE(Phase()) << "event 5 ends the aim";
  EXPECT_EQ(unit_->kindCounter, 60u);
}

TEST_F(OrderActionTest, FaceOrderGoalOfAnotherOrderFinishesWhenFacing) {
  army_->order = 3;
  // The move goal is the unit's own position, so there is nothing to walk, and the order goal
  // straight ahead needs no turn. Under an order other than the aim one, facing is enough to
  // finish.
  army_->moveGoal = unit_->position;
  army_->orderGoal = hxgl::S_VECTOR4{10000.0f, 0.0f, 11000.0f, 1.0f};
  Run(K::FaceOrderGoal);
  EXPECT_TRUE(Done());
  EXPECT_FALSE(Phase());
}

TEST_F(OrderActionTest, ArmyLeavesFieldHidesTheArmyAndProposesTheHalt) {
  army_->flags = kArmyAiActive;
  Run(K::ArmyLeavesField);
  EXPECT_TRUE(Done());
  EXPECT_EQ(Request(), 0x8000010u);
  EXPECT_EQ(unit_->pendingKind, ToKind(K::HaltArmy));
  // Masking and comparing with the same value requires all the bits, where a plain nonzero test
  // would pass on one.
  EXPECT_EQ(data_->armies[kArmy].flags & 0x20600u, 0x20600u);
  EXPECT_EQ(army_->flags & 0x280u, 0x280u);

  // A player's army keeps its AI flags; event 12 holds it back.
  Undone();
  Army(140, 41, 0, 10000.0f, 10000.0f);
  unit_->group = &block_->groups[41];
  // Player 0 owns army 140 and the other players get 250, so the handler recognises army 140 as a
  // player's. The army data is still flagged below; only the AI record is spared.
  simServices_->playerArmy = [](int32_t player) { return player == 0 ? 140 : 250; };
  Run(K::ArmyLeavesField);
  EXPECT_EQ(block_->armies[140].flags & 0x280u, 0u);
  EXPECT_EQ(data_->armies[140].flags & 0x20600u, 0x20600u);
  Undone();
  // Cleared first, so that a zero afterwards proves the handler wrote nothing while event 12 held.
  data_->armies[140].flags = 0;
  Accept(kUnitIndex, 12);
  Run(K::ArmyLeavesField);
  EXPECT_FALSE(Done());
  EXPECT_EQ(data_->armies[140].flags, 0u);
}

TEST_F(OrderActionTest, TakeOrderPositionSendsTheLeaderOnceAndWaitsForArrival) {
  army_->order = kArmyOrderTakePosition;
  army_->orderGoal = hxgl::S_VECTOR4{14000.0f, 0.0f, 9000.0f, 1.0f};
  army_->orderHeading = 0.75f;
  Run(K::TakeOrderPosition);
  EXPECT_TRUE(Phase());
  EXPECT_FALSE(Done());
  // The first run sends the actor off and sets the phase. Later runs only ask whether the actor is
  // still moving, so the leader is not sent again.
  EXPECT_FALSE(IsActorStationary(kUnitIndex)) << "the placement request runs";
  Run(K::TakeOrderPosition);
  EXPECT_FALSE(Done());
  CActModulePositionBase* position = UnitActor(kUnitIndex)->GetPosition();
  // With its three request timers at zero the actor counts as stationary, which stands for arrival
  // without stepping the actor.
  position->TurnRequestTime = 0.0f;
  position->FaceRequestTime = 0.0f;
  position->FacePointTime = 0.0f;
  Run(K::TakeOrderPosition);
  EXPECT_TRUE(Done());
  EXPECT_EQ(unit_->pendingKind, ToKind(K::HoldOrderPosition));

  Undone();
  unit_->pendingKind = kBehaviourNoKind;
  // Any other order ends the kind without proposing the hold, because there is no ordered position
  // left to hold.
  army_->order = 21;
  Run(K::TakeOrderPosition);
  EXPECT_TRUE(Done());
  EXPECT_EQ(unit_->pendingKind, kBehaviourNoKind);
}

TEST_F(OrderActionTest, FindFormationSlotStoresTheDestinationAndProposesTheMove) {
  army_->order = kArmyOrderFormUp;
  // The goal's w is 0 here, yet the stored destination must have w 1 so that it is a proper point.
  army_->orderGoal = hxgl::S_VECTOR4{22000.0f, 0.0f, 21000.0f, 0.0f};
  Run(K::FindFormationSlot);
  EXPECT_TRUE(Done());
  EXPECT_EQ(unit_->pendingKind, ToKind(K::MoveToFormationSlot));
  EXPECT_EQ(unit_->points[0].x, 22000.0f);
  EXPECT_EQ(unit_->points[0].z, 21000.0f);
  EXPECT_EQ(unit_->points[0].w, 1.0f);

  Undone();
  unit_->pendingKind = kBehaviourNoKind;
  // The order has changed, so the kind finishes but proposes no move.
  army_->order = 20;
  Run(K::FindFormationSlot);
  EXPECT_TRUE(Done());
  EXPECT_EQ(unit_->pendingKind, kBehaviourNoKind);
}

TEST_F(OrderActionTest, FindFormationSlotAddsTheArmyAndGroupOffsetsWhereTheAreaIsUsable) {
  constexpr int32_t kType = 2;
  // The group type table is shared by the whole program, so the row is copied here and written
  // back at the end of the test.
  const GroupTypeRow saved = GetBattleTables().groupTypes[kType];
  GroupTypeRow& type = GetBattleTables().groupTypes[kType];
  // Offsets are stored in hundreds, as 30 x words followed by 30 z words, one pair for each unit
  // slot. Slot 3 therefore reads words 3 and 33 of the block.
  type.words[kGroupTypeFirstSmall + 3] = 5;        // unit slot 3: x 500
  type.words[kGroupTypeFirstSmall + 30 + 3] = -2;  // z -200
  data_->groups[10].weaponClass = kType;
  data_->groups[10].slot = 1;
  data_->units[kUnitIndex].word30 = 3;
  data_->armies[kArmy].formation = 0;
  // The army formation has the same layout with six group slots: x words first, then z words six
  // places on.
  data_->armyFormations[0][1] = 10;     // group slot 1: x 1000
  data_->armyFormations[0][6 + 1] = 4;  // z 400
  army_->order = kArmyOrderFormUp;
  army_->orderHeading = 0.0f;
  army_->orderGoal = hxgl::S_VECTOR4{20000.0f, 0.0f, 20000.0f, 1.0f};
  army_->orderGoalNode = 6;
  // The place is x = 20000 + 1000 + 500 = 21500 and z = 20000 + 400 - 200 = 20200. At 1000 units a
  // cell that is column 21, row 20, and the grid is indexed row * 128 + column. Its route nodes
  // must match orderGoalNode for the place to be used.
  data_->grid[20 * 128 + 21].routeNodes[0] = 6;  // the place's cell (21, 20)
  data_->grid[20 * 128 + 21].routeNodes[1] = 6;
  Run(K::FindFormationSlot);
  EXPECT_FLOAT_EQ(unit_->points[0].x, 21500.0f);
  EXPECT_FLOAT_EQ(unit_->points[0].z, 20200.0f);
  EXPECT_EQ(unit_->points[0].w, 1.0f);

  // The place's area is not linked to the goal's: the plain order goal.
  Undone();
  army_->orderGoalNode = 128;
  Run(K::FindFormationSlot);
  // Both offsets are dropped together: the fallback is the bare order goal, not a partly offset
  // place.
  EXPECT_EQ(unit_->points[0].x, 20000.0f);
  EXPECT_EQ(unit_->points[0].z, 20000.0f);

  // Offsets turn with the heading: a quarter turn moves x 1500 onto -z.
  float offset[4];
  GetGroupPlaceOffset(&block_->groups[10], 3, offset, 0.0f);
  EXPECT_FLOAT_EQ(offset[0], 500.0f);
  EXPECT_FLOAT_EQ(offset[2], -200.0f);
  // The group offset (1000, 400) turns by x' = x cos + z sin and z' = z cos - x sin. At pi/2 this
  // gives (400, -1000).
  GetArmyFormationOffset(army_, 1, offset, hxgl::kHalfPi);
  EXPECT_NEAR(offset[0], 400.0f, 0.1f);
  EXPECT_NEAR(offset[2], -1000.0f, 0.1f);
  EXPECT_EQ(offset[3], 0.0f);
  // Valid unit slots run from 0 to 29, one for each stored pair. Slot 30 would read into the z
  // words, so it must yield zero instead.
  GetGroupPlaceOffset(&block_->groups[10], 30, offset, 0.0f);
  EXPECT_EQ(offset[0], 0.0f) << "slot 30 is none";
  GetGroupPlaceOffset(nullptr, 3, offset, 0.0f);
  EXPECT_EQ(offset[2], 0.0f);
  GetArmyFormationOffset(nullptr, 1, offset, 0.0f);
  EXPECT_EQ(offset[0], 0.0f);
  type = saved;
}

TEST_F(OrderActionTest, FindFormationSlotMovesATakenPlaceToAFreeStandingPoint) {
  army_->order = kArmyOrderFormUp;
  army_->orderHeading = 0.0f;
  army_->orderGoal = hxgl::S_VECTOR4{21500.0f, 0.0f, 20200.0f, 1.0f};
  army_->orderGoalNode = 6;
  data_->grid[20 * 128 + 21].routeNodes[0] = 6;
  data_->grid[20 * 128 + 21].routeNodes[1] = 6;
  // The place's coarse cell (86, 80) is taken by another unit.
  block_->workArea[80 * 64 + 86 / 8] |= static_cast<uint8_t>(1u << (86 % 8));
  Run(K::FindFormationSlot);
  EXPECT_TRUE(Done());
  // The middle coarse cell (86, 82) of the place's grid cell.
  EXPECT_FLOAT_EQ(unit_->points[0].x, 86 * 250.0f + 125.0f);
  EXPECT_FLOAT_EQ(unit_->points[0].z, 82 * 250.0f + 125.0f);
  EXPECT_EQ(unit_->points[0].w, 1.0f);

  // A unit that holds its group's target keeps the place as it is.
  Undone();
  // With this flag the occupied bit is ignored, and the place is stored unshifted.
  unit_->flags2 |= kUnitRuntimeHoldsGroupTarget;
  Run(K::FindFormationSlot);
  EXPECT_TRUE(Done());
  EXPECT_EQ(unit_->points[0].x, 21500.0f);
  EXPECT_EQ(unit_->points[0].z, 20200.0f);
}

TEST_F(OrderActionTest, FindFormationSlotWaitsOnAKind2SurfaceOnly) {
  simServices_->surfaceUnder = [](const hxgl::S_VECTOR4&) -> int32_t { return 6; };
  // A static local can be read by the lambda without a capture, so the test can change the surface
  // kind between runs.
  static int32_t surfaceKind = 2;
  simServices_->surfaceKind = [](int32_t) { return surfaceKind; };
  army_->order = kArmyOrderFormUp;
  army_->orderGoal = hxgl::S_VECTOR4{22000.0f, 0.0f, 21000.0f, 1.0f};
  // A recognisable old destination, so that a run which should only wait can be shown to have left
  // it alone.
  unit_->points[0] = hxgl::S_VECTOR4{1.0f, 2.0f, 3.0f, 1.0f};
  unit_->flags |= kUnitOnSurface;
  Run(K::FindFormationSlot);
  EXPECT_FALSE(Done());
  EXPECT_EQ(unit_->points[0].x, 1.0f) << "nothing else is done";
  EXPECT_EQ(unit_->pendingKind, kBehaviourNoKind);

  // Another kind of surface, or a unit not standing on one: the place.
  surfaceKind = 0;
  Run(K::FindFormationSlot);
  EXPECT_TRUE(Done());
  EXPECT_EQ(unit_->points[0].x, 22000.0f);
  Undone();
  surfaceKind = 2;
  // The surface kind is 2 again, but the unit is not flagged as standing on one. Both conditions
  // are needed to make it wait.
  unit_->flags &= ~kUnitOnSurface;
  unit_->points[0].x = 1.0f;
  Run(K::FindFormationSlot);
  EXPECT_TRUE(Done());
  EXPECT_EQ(unit_->points[0].x, 22000.0f);
}

// ------------------------------------------------------------- shooting kinds

TEST_F(OrderActionTest, ShootAtOrderGoalDrawsOnEvent5AndReleasesOnEvent42) {
  army_->order = kArmyOrderAimAtGoal;
  army_->orderGoal = hxgl::S_VECTOR4{10000.0f, 0.0f, 12000.0f, 1.0f};
  Run(K::ShootAtOrderGoal);
  EXPECT_FALSE(Phase()) << "waits for event 5";
  EXPECT_FALSE(Done());
  Accept(kUnitIndex, 5);
  // A fixed seed makes the drawn delay repeatable. The checks accept the whole range of 30 to 59,
  // so they do not depend on the value drawn.
  SetRandomSeed(1);
  Run(K::ShootAtOrderGoal);
  EXPECT_TRUE(Phase());
  EXPECT_GE(unit_->kindCounter, 30u);
  EXPECT_LE(unit_->kindCounter, 59u);
  EXPECT_EQ(Request(), 0x4000u);
  EXPECT_EQ(Parameter(), 0x20u);

  Run(K::ShootAtOrderGoal);
  EXPECT_EQ(Request(), 0u) << "the counter runs: reset";
  // With the counter at zero the outcome depends on event 42: without it the draw is pressed
  // again, with it the shot is released and the phase ends.
  unit_->kindCounter = 0;
  Run(K::ShootAtOrderGoal);
  EXPECT_EQ(Request(), 0x4000u) << "drawn again while event 42 does not hold";
  Accept(kUnitIndex, 42);
  Run(K::ShootAtOrderGoal);
  EXPECT_EQ(Request(), 0x4000008u);
  EXPECT_FALSE(Phase());

  Action(kUnitIndex).events = 0;
  army_->order = 2;
  Run(K::ShootAtOrderGoal);
  EXPECT_TRUE(Done()) << "the order is gone";
}

TEST_F(OrderActionTest, ShootAtOrderGoalRoles18And19TurnFirstAndEvent12Resets) {
  army_->order = kArmyOrderAimAtGoal;
  army_->orderGoal = hxgl::S_VECTOR4{12000.0f, 0.0f, 10000.0f, 1.0f};  // on +x
  Accept(kUnitIndex, 5);
  // Role 18 must face the goal at pi/2 before it draws. Role 16 in the same position draws at
  // once, so the role alone makes the difference.
  unit_->role = 18;
  Run(K::ShootAtOrderGoal);
  EXPECT_FALSE(Phase()) << "turning first";
  unit_->role = 16;
  Run(K::ShootAtOrderGoal);
  EXPECT_TRUE(Phase()) << "role 16 shoots without turning or posting";
  EXPECT_EQ(Request(), 0x4000u);

  unit_->padWords[0] = 0x77u;
  // Event 5 still holds, so this shows that event 12 takes precedence: the pad is cleared and the
  // phase already reached is kept.
  Accept(kUnitIndex, 12);
  Run(K::ShootAtOrderGoal);
  EXPECT_EQ(Request(), 0u);
  EXPECT_TRUE(Phase()) << "event 12: nothing else";
}

TEST_F(OrderActionTest, ShootFromFormationProposesTheMoveAwayFromItsPlace) {
  army_->order = kArmyOrderFormUp;
  // The stored place is 600 away from the unit, too far to shoot from, so the kind hands over to
  // the move.
  unit_->points[0] = hxgl::S_VECTOR4{10600.0f, 0.0f, 10000.0f, 1.0f};
  Run(K::ShootFromFormation);
  EXPECT_TRUE(Done());
  EXPECT_EQ(unit_->pendingKind, ToKind(K::MoveToFormationSlot));

  Undone();
  unit_->pendingKind = kBehaviourNoKind;
  army_->order = 20;
  Run(K::ShootFromFormation);
  EXPECT_TRUE(Done());
  EXPECT_EQ(unit_->pendingKind, kBehaviourNoKind);
}

TEST_F(OrderActionTest, ShootFromFormationAimsWithinThirtyDegreesAndReleases) {
  army_->order = kArmyOrderFormUp;
  army_->orderHeading = 0.0f;
  unit_->points[0] = unit_->position;
  // The unit's node and its place's node are the same route node: near.
  const float place[4] = {unit_->position.x, 0.0f, unit_->position.z, 1.0f};
  BattleGridCell* cell = GetGridCellAt(place);
  ASSERT_NE(cell, nullptr);
  // Both route nodes of the cell get the same number, so the unit's node, read from the same
  // point, matches the place's node.
  cell->routeNodes[0] = cell->routeNodes[1] = 6;
  unit_->node = static_cast<uint8_t>(RouteNodeAtPoint(place));
  Run(K::ShootFromFormation);
  EXPECT_FALSE(Phase()) << "waits for event 5";
  Accept(kUnitIndex, 5);
  SetRandomSeed(7);
  Run(K::ShootFromFormation);
  ASSERT_TRUE(Phase());
  // The parameter holds the aim as whole degrees to either side of the order heading, here 0.
  EXPECT_GE(unit_->kindParameter, -30);
  EXPECT_LE(unit_->kindParameter, 30);
  EXPECT_GE(unit_->kindCounter, 10u);
  EXPECT_LE(unit_->kindCounter, 59u);
  Run(K::ShootFromFormation);
  EXPECT_TRUE(Phase()) << "the counter runs";
  unit_->kindCounter = 0;
  // About 115 degrees, outside any aim of at most 30, so the unit must turn whichever angle was
  // drawn.
  unit_->heading = 2.0f;
  Run(K::ShootFromFormation);
  EXPECT_TRUE(Phase()) << "turning to the aim first";
  EXPECT_NEAR(Input(kUnitIndex).subDirection, static_cast<float>(unit_->kindParameter) * 0.017453292f, 1e-5f);
  unit_->heading = static_cast<float>(unit_->kindParameter) * 0.017453292f;
  Run(K::ShootFromFormation);
  EXPECT_FALSE(Phase());
  EXPECT_EQ(Request(), 0x4000008u);
  // A release ends the phase but not the kind, so the unit can aim again from the same place.
  EXPECT_FALSE(Done());
}

TEST_F(OrderActionTest, ShootAtEnemyGroupWaits120FramesWithoutAnEnemyAndAimsAtOne) {
  Run(K::ShootAtEnemyGroup);
  // Finding no enemy loads a wait of 120 instead of finishing; the next search needs the counter
  // back at zero.
  EXPECT_EQ(unit_->kindCounter, 120u);
  EXPECT_FALSE(Phase());
  EXPECT_EQ(unit_->goalGroup, kBattleNoGroup);

  unit_->kindCounter = 0;
  Army(30, 50, 1, 10000.0f, 14000.0f);
  Run(K::ShootAtEnemyGroup);
  EXPECT_TRUE(Phase());
  EXPECT_EQ(unit_->goalGroup, 50);
  EXPECT_EQ(unit_->points[0].z, 14000.0f);

  // Looking away from the group: the unit turns to it first.
  Elapsed(100);
  Accept(kUnitIndex, 42);
  unit_->heading = -2.0f;
  Run(K::ShootAtEnemyGroup);
  EXPECT_TRUE(Phase());
  EXPECT_FLOAT_EQ(Input(kUnitIndex).subDirection, 0.0f);
  // Facing the group (ahead) with event 42: released, and the timer restarts.
  unit_->heading = 0.0f;
  Run(K::ShootAtEnemyGroup);
  EXPECT_EQ(Request(), 0x4000008u);
  EXPECT_FALSE(Phase());
  EXPECT_EQ(unit_->kindEnteredAt, block_->tick);
}

// What the battle scene was asked to shoot, and the answers it gives.
struct SceneShots {
  int32_t count = 0;
  int32_t side = -1;
  hxgl::S_VECTOR4 from{};
  hxgl::S_VECTOR4 to{};
  // Stays -1 until the hook is called, which is how the test shows that an ordinary army does not
  // ask.
  int32_t filterAskedFor = -1;
  int32_t filter = -1;
};
// The service hooks are lambdas without captures, so what they record has to live outside the test
// body. Each test that uses it resets it first.
SceneShots g_shots;

TEST_F(OrderActionTest, ShootAtEnemyGroupShootsTheSidesProjectileAndWaitsTheReload) {
  g_shots = {};
  simServices_->shootSideProjectile = [](int32_t side, const hxgl::S_VECTOR4& from, const hxgl::S_VECTOR4& to) {
    ++g_shots.count;
    g_shots.side = side;
    g_shots.from = from;
    g_shots.to = to;
  };
  // 75 differs from the kind's own wait of 120, so the counter read below must have come from this
  // hook.
  simServices_->shotReloadTicks = [] { return uint32_t{75}; };
  Army(30, 50, 1, 10000.0f, 14000.0f);
  Run(K::ShootAtEnemyGroup);
  ASSERT_TRUE(Phase());
  EXPECT_EQ(g_shots.count, 0) << "no shot before event 42";
  Run(K::ShootAtEnemyGroup);
  EXPECT_EQ(g_shots.count, 0);

  Accept(kUnitIndex, 42);
  unit_->heading = 0.0f;
  Run(K::ShootAtEnemyGroup);
  ASSERT_EQ(g_shots.count, 1);
  EXPECT_EQ(g_shots.side, 0);
  EXPECT_EQ(g_shots.from.x, unit_->position.x);
  EXPECT_EQ(g_shots.to.z, 14000.0f) << "toward the destination";
  EXPECT_EQ(Request(), 0x4000008u);
  EXPECT_EQ(unit_->kindCounter, 75u);
  // While the reload runs the pad only rests.
  Run(K::ShootAtEnemyGroup);
  EXPECT_EQ(g_shots.count, 1);
  EXPECT_FALSE(Phase());
}

TEST_F(OrderActionTest, ShootAtEnemyGroupOfASpecialArmyShootsOnlyAtItsTablesSide) {
  g_shots = {};
  simServices_->armyShotSideFilter = [](int32_t army) {
    g_shots.filterAskedFor = army;
    return g_shots.filter;
  };
  Army(30, 50, 1, 10000.0f, 14000.0f);
  // An ordinary army uses no filter and never asks.
  Run(K::ShootAtEnemyGroup);
  EXPECT_TRUE(Phase());
  EXPECT_EQ(g_shots.filterAskedFor, -1);

  struct Case {
    int32_t filter;
    bool found;
  };
  // The enemy is on side 1. Filter 0 rules it out, filter 1 matches it and -1 lets any side
  // through, so only the first case ends in the wait of 120.
  for (const Case c : {Case{0, false}, Case{1, true}, Case{-1, true}}) {
    SCOPED_TRACE(c.filter);
    // Moves the unit's group to army 245, which does ask for a filter.
    Group(245, 10);
    // Phase, counter and goal group are put back on each round, or the handler would carry on with
    // the last target instead of searching.
    unit_->flags &= ~kBehaviourPhase;
    unit_->kindCounter = 0;
    unit_->goalGroup = static_cast<uint16_t>(kBattleNoGroup);
    g_shots.filter = c.filter;
    Run(K::ShootAtEnemyGroup);
    EXPECT_EQ(g_shots.filterAskedFor, 245);
    EXPECT_EQ(Phase(), c.found);
    EXPECT_EQ(unit_->kindCounter, c.found ? 0u : 120u);
  }
}

TEST_F(OrderActionTest, ShootAtEnemyGroupEndsPast180TicksOrWhenItsGroupFalls) {
  Elapsed(181);
  Run(K::ShootAtEnemyGroup);
  EXPECT_TRUE(Done());

  Undone();
  Elapsed(0);
  // A group that was not set up counts as fallen. The handler finishes and clears the goal, so the
  // next entry searches afresh.
  unit_->goalGroup = 50;  // never active
  Run(K::ShootAtEnemyGroup);
  EXPECT_TRUE(Done());
  EXPECT_EQ(unit_->goalGroup, kBattleNoGroup);
}

// ------------------------------------------------------------------ the warp

TEST_F(OrderActionTest, WarpToPlayerPlacesTheLeaderAtItsPlayersUnit) {
  Unit(9, 10, 2, 30000.0f, 31000.0f);
  UnitActor(9)->GetPosition()->Rotation.y = 0.5f;
  SetPlayers(9);
  Run(K::WarpToPlayer);
  EXPECT_TRUE(Done());
  const hxgl::S_VECTOR4* at = GetActorPosition(kUnitIndex);
  EXPECT_EQ(at->x, 30000.0f);
  EXPECT_EQ(at->z, 31000.0f);
  // The leader takes the player's direction as well as the position.
  EXPECT_FLOAT_EQ(GetActorDirection(kUnitIndex), GetBoundActorDirection(0));
}

TEST_F(OrderActionTest, WarpToPlayerWithoutAPlayerUnitGoesToTheOrigin) {
  Run(K::WarpToPlayer);
  EXPECT_TRUE(Done());
  const hxgl::S_VECTOR4* at = GetActorPosition(kUnitIndex);
  EXPECT_EQ(at->x, 0.0f);
  EXPECT_EQ(at->z, 0.0f);
}

TEST_F(OrderActionTest, WarpToPlayerOfAMarkedUnitOutsideThePlayersArmiesFindsNoPlayer) {
  Unit(9, 10, 2, 30000.0f, 31000.0f);
  SetPlayers(9, 9);
  // For a marked unit the player is army - 140. Army 3 gives -137, which is no player, so the warp
  // goes to the origin.
  data_->units[kUnitIndex].flags |= kUnitFlagHorseArmy;  // army 3: player -137
  Run(K::WarpToPlayer);
  EXPECT_TRUE(Done());
  EXPECT_EQ(GetActorPosition(kUnitIndex)->x, 0.0f);

  Undone();
  // 141 - 140 = 1, and both players were set to unit 9, so the leader lands at that unit.
  Army(141, 42, 0, 10000.0f, 10000.0f);
  unit_->group = &block_->groups[42];
  Run(K::WarpToPlayer);
  EXPECT_EQ(GetActorPosition(kUnitIndex)->x, 30000.0f) << "army 141 follows player 1";
}

}  // namespace
