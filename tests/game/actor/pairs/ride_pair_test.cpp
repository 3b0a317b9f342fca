// The ride pair: the mount's rider link written at set-up, an inert second
// pair, the link cleared at the end and when the rider leaves play, the
// rider's flags, the input hand-over, the carried position, the rider's
// model hung on the mount's and scaled against the mount's size, a
// player's riding ability and a machine operator's aim, control and step
// off.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>
#include <set>
#include <vector>

#include "engine/core/math/math_constants.h"
#include "engine/core/memory/program_heap.h"
#include "game/actor/action/act_add_state.h"
#include "game/actor/action/mot_node_added_states.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_pair_steps.h"
#include "game/actor/core/actor_queries.h"
#include "game/actor/core/actor_removal.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/pairs/act_pair_ride_unit.h"
#include "game/actor/status/act_module_status_arms.h"
#include "game/actor/status/act_module_status_vehicle.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/state/state_services.h"
#include "tests/game/actor/model/edit_work_block_fixture.h"
#include "tests/support/actor_fakes.h"
#include "tests/game/actor/pairs/ride_fixture.h"
#include "tests/support/scoped_services.h"

namespace {

using RidePairTest = RideFixture;

// Covers the four vehicle kinds and one machine. The rider's index is derived from the kind (46
// gives 6, 90 gives 50, 44 gives 4), so the linked-index query at the end must return a different
// number in each round.
TEST_F(RidePairTest, SetUpRecordsTheRiderOnEveryMountKind) {
  int32_t index = 150;
  for (int32_t kind : {46, 47, 48, 90, 44}) {
    SCOPED_TRACE(kind);
    RiderActor* rider = Rider(kind - 40);
    CActDataBase* mount = Mount(kind, index++);
    ASSERT_TRUE(rider && mount);
    EXPECT_EQ(mount->GetStatus()->GetRider(), nullptr);
    CActPairLv1RideUnit* pair = Ride(rider, mount);
    ASSERT_NE(pair, nullptr);
    EXPECT_FALSE(pair->IsInert());
    EXPECT_EQ(mount->GetStatus()->GetRider(), rider);
    EXPECT_NE(rider->status.FirstFlags() & 0x1000, 0u) << "riding";
    // Only the machine's rider also gets the operating flag; the riding flag is set for vehicles
    // and machines alike.
    EXPECT_EQ(rider->status.FirstFlags() & 0x40, kind == 44 ? 0x40u : 0u) << "operating";
    // The mount's input takes the rider's input as its master, which is how the rider's commands
    // come to steer the mount.
    EXPECT_EQ(static_cast<RideInput*>(mount->GetInput())->master, &rider->input);
    int32_t linked = -1;
    EXPECT_TRUE(GetActorLinkedIndex(mount->GetStatus()->index, &linked));
    EXPECT_EQ(linked, kind - 40) << "the linked-index query sees the recorded rider";
  }
}

// The recorded rider is what makes a later pair inert. With the machine's flag off nothing is
// recorded, so both pairs stay active and the second operator is flagged as operating too.
TEST_F(RidePairTest, AMachineWithoutItsSingleOperatorFlagRecordsNoOne) {
  RiderActor* first = Rider(1);
  RiderActor* second = Rider(2);
  auto* machine = static_cast<MachineActor*>(Mount(44, 160));
  ASSERT_TRUE(first && second && machine);
  // This has to come after Mount, whose status set-up puts the flag there, and before the first
  // Ride, whose set-up reads it.
  machine->status.armsFlags = 0;
  CActPairLv1RideUnit* one = Ride(first, machine);
  CActPairLv1RideUnit* two = Ride(second, machine);
  ASSERT_TRUE(one && two);
  EXPECT_FALSE(one->IsInert());
  EXPECT_FALSE(two->IsInert()) << "a machine that records no operator takes several";
  EXPECT_EQ(machine->status.GetRider(), nullptr);
  EXPECT_NE(second->status.FirstFlags() & 0x40, 0u);
}

// The first pair to be set up owns the mount. The second finds a rider recorded, turns inert, and
// must leave the link, the input master and its own rider's flags as they were.
TEST_F(RidePairTest, ASecondRiderMakesThePairInert) {
  for (int32_t kind : {47, 44}) {
    SCOPED_TRACE(kind);
    RiderActor* first = Rider(1);
    RiderActor* second = Rider(2);
    CActDataBase* mount = Mount(kind, 170);
    ASSERT_TRUE(first && second && mount);
    CActPairLv1RideUnit* one = Ride(first, mount);
    CActPairLv1RideUnit* two = Ride(second, mount);
    ASSERT_TRUE(one && two);
    EXPECT_FALSE(one->IsInert());
    EXPECT_TRUE(two->IsInert());
    EXPECT_EQ(mount->GetStatus()->GetRider(), first);
    EXPECT_EQ(second->status.FirstFlags() & (0x1000 | 0x40), 0u) << "the second rider is not seated";
    EXPECT_EQ(static_cast<RideInput*>(mount->GetInput())->master, &first->input);

    // The inert pair does nothing, and its end leaves the first rider's link.
    second->position.Position = hxgl::S_VECTOR4{9.0f, 9.0f, 9.0f, 1.0f};
    // An active pair would put its rider at the mount's place here, so the 9 only survives because
    // the pair is inert.
    two->StepPrePhysics();
    EXPECT_EQ(second->position.Position.x, 9.0f);
    // Ending a pair normally clears the mount's rider and input master. An inert pair never owned
    // them, so clearing them here would unseat the first rider.
    DissolvePair(&manager_->pairs, two);
    EXPECT_EQ(mount->GetStatus()->GetRider(), first);
    EXPECT_EQ(static_cast<RideInput*>(mount->GetInput())->master, &first->input);
    // Both rounds use rider slots 1 and 2 and mount slot 170, so pairs and actors are removed
    // before the next kind is placed.
    ClearAllPairs(&manager_->pairs);
    DeleteActor(first, true, false);
    DeleteActor(second, true, false);
    DeleteActor(mount, true, false);
  }
}

// The rider's action decides how long the pair lives: the level step keeps it while state 16 is
// held and dissolves it once the state is gone. Dissolving undoes what set-up and the steps wrote
// on both actors.
TEST_F(RidePairTest, EndingThePairClearsTheLink) {
  RiderActor* rider = Rider(3);
  auto* horse = static_cast<VehicleActor*>(Mount(47, 180));
  ASSERT_TRUE(rider && horse);
  CActPairLv1RideUnit* pair = Ride(rider, horse);
  ASSERT_NE(pair, nullptr);
  // Set by hand so that their absence after the end shows they were cleared, not that they were
  // never set.
  rider->action.actionFlags |= kFollowFlags;
  const int32_t level = rider->status.category;

  StepPairLevel(level, &manager_->pairs);
  EXPECT_EQ(PairCount(), 1) << "riding (state 16) keeps the pair";
  EXPECT_EQ(horse->status.GetRider(), rider);

  rider->action.states.clear();
  StepPairLevel(level, &manager_->pairs);
  EXPECT_EQ(PairCount(), 0) << "the rider left riding";
  EXPECT_EQ(horse->status.GetRider(), nullptr);
  // GetRider can read none while the stored pointer is still there, so the raw link is checked as
  // well.
  EXPECT_EQ(horse->status.rider.link.actor, nullptr);
  EXPECT_EQ(rider->status.FirstFlags() & 0x1000, 0u);
  EXPECT_EQ(horse->input.master, nullptr);
  EXPECT_EQ(rider->action.actionFlags & kFollowFlags, 0u);
  EXPECT_EQ(horse->status.GetSide(), 0) << "a vehicle without rider is side 0";

  // The machine forgets its operator, who stops operating.
  RiderActor* crew = Rider(4, 0x1);
  auto* machine = static_cast<MachineActor*>(Mount(44, 181));
  ASSERT_TRUE(crew && machine);
  ASSERT_NE(Ride(crew, machine), nullptr);
  ASSERT_EQ(machine->status.GetRider(), crew);
  // Emptying the states is the operator's way off too; the machine needs no step of its own to let
  // go.
  crew->action.states.clear();
  StepPairLevel(crew->status.category, &manager_->pairs);
  EXPECT_EQ(machine->status.GetRider(), nullptr);
  EXPECT_EQ(crew->status.FirstFlags() & (0x1000 | 0x40), 0u);
  EXPECT_EQ(machine->input.master, nullptr);
}

// Ending the ride clears the link in all three cases, but the rider's own flags decide whether its
// riding flag stays and whether the mount is marked 0x100 along with it.
TEST_F(RidePairTest, TheDismountKeepsFlagsItMustAndHandsDefeatToTheMount) {
  struct Case {
    uint32_t riderFlags;
    bool keepsRiding;
    bool mountDefeated;
  } const cases[] = {
      {0x10000, true, false},     // held in the riding state by its own flag
      {0x100, false, true},       // a fallen computer rider takes its mount along
      {0x100 | 0x1, false, false},  // a fallen player does not
  };
  int32_t index = 190;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.riderFlags);
    // The flags are in place before the pair is made, and the dismount finds them on the rider.
    // Slot 5 is freed at the end of each round, while every round takes a new mount slot.
    RiderActor* rider = Rider(5, c.riderFlags);
    auto* horse = static_cast<VehicleActor*>(Mount(46, index++));
    ASSERT_TRUE(rider && horse);
    CActPairLv1RideUnit* pair = Ride(rider, horse);
    ASSERT_NE(pair, nullptr);
    DissolvePair(&manager_->pairs, pair);
    EXPECT_EQ(horse->status.GetRider(), nullptr);
    EXPECT_EQ((rider->status.FirstFlags() & 0x1000) != 0, c.keepsRiding);
    EXPECT_EQ((horse->status.FirstFlags() & 0x100) != 0, c.mountDefeated);
    DeleteActor(rider, true, false);
  }
}

// A rider can leave play while its pair still exists. The mount must then report no rider at once,
// even before the pair has had a step in which to clear the record.
TEST_F(RidePairTest, AReleasedRiderLeavesNoDanglingLink) {
  RiderActor* rider = Rider(6);
  auto* horse = static_cast<VehicleActor*>(Mount(90, 200));
  ASSERT_TRUE(rider && horse);
  CActPairLv1RideUnit* pair = Ride(rider, horse);
  ASSERT_NE(pair, nullptr);
  ASSERT_EQ(horse->status.GetRider(), rider);
  // Kept before the release, because the rider's status can no longer be asked for its category
  // afterwards.
  const int32_t level = pair->group;

  // Released without its pairs: the link reads none at once, also once a
  // new actor is built in the same slot and block.
  ReleaseActorSlot(rider->status.category, manager_, rider, 0, 6);
  EXPECT_EQ(horse->status.GetRider(), nullptr);
  // The successor has the same kind and index as the released rider, so a link that compared only
  // the slot or the address would take it for the old one.
  RiderActor* successor = Rider(6);
  ASSERT_NE(successor, nullptr);
  EXPECT_EQ(horse->status.GetRider(), nullptr);
  EXPECT_EQ(horse->status.GetSide(), 0);
  int32_t linked = 99;
  // The linked-index query has to agree with GetRider and find nobody, although slot 6 is occupied
  // again.
  EXPECT_FALSE(GetActorLinkedIndex(200, &linked));

  // The pair with its first actor gone ends at its next step and clears
  // the record.
  StepPairLevel(level, &manager_->pairs);
  EXPECT_EQ(PairCount(), 0);
  // Until this step only the reading of the link was guarded; now the stored pointer itself is
  // gone.
  EXPECT_EQ(horse->status.rider.link.actor, nullptr);

  // Deleted through the usual path, the pair is released first.
  RiderActor* next = Rider(7);
  ASSERT_NE(next, nullptr);
  ASSERT_NE(Ride(next, horse), nullptr) << "the mount is free again";
  ASSERT_EQ(horse->status.GetRider(), next);
  // Unlike the bare slot release above, this path ends the pair itself, so no level step is needed
  // before the record is clear.
  DeleteActor(next, true, false);
  EXPECT_EQ(PairCount(), 0);
  EXPECT_EQ(horse->status.rider.link.actor, nullptr);
}

// The reverse of a released rider: the mount goes first, and the rider must still lose its riding
// flag although there is no mount left to ask.
TEST_F(RidePairTest, AReleasedMountEndsTheRideWithoutReadingIt) {
  RiderActor* rider = Rider(8);
  CActDataBase* horse = Mount(48, 210);
  ASSERT_TRUE(rider && horse);
  ASSERT_NE(Ride(rider, horse), nullptr);
  DeleteActor(horse, true, false);
  EXPECT_EQ(PairCount(), 0);
  EXPECT_EQ(rider->status.FirstFlags() & 0x1000, 0u);
}

// A vehicle has no side of its own: it reports 0 while free and its rider's side while ridden. The
// rider's side is set to 1 because 0 would look the same in both situations.
TEST_F(RidePairTest, AVehicleFightsForItsRider) {
  RiderActor* rider = Rider(9);
  auto* horse = static_cast<VehicleActor*>(Mount(47, 220));
  ASSERT_TRUE(rider && horse);
  EXPECT_EQ(horse->status.GetSide(), 0);
  rider->status.side = 1;
  ASSERT_NE(Ride(rider, horse), nullptr);
  EXPECT_EQ(horse->status.GetSide(), 1);
}

// Two steps carry the mount over to the rider: the pre-action step turns mount states into rider
// flags, and the pre-physics step copies position and rotation.
TEST_F(RidePairTest, TheRiderFollowsTheMountsStatesAndPlace) {
  RiderActor* rider = Rider(10);
  auto* horse = static_cast<VehicleActor*>(Mount(46, 230));
  ASSERT_TRUE(rider && horse);
  CActPairLv1RideUnit* pair = Ride(rider, horse);
  ASSERT_NE(pair, nullptr);
  struct Case {
    std::set<int32_t> mountStates;
    uint64_t riderFlags;
  } const cases[] = {
      {{}, 0}, {{47}, uint64_t{0x2000} << 32}, {{22}, uint64_t{0x4000} << 32}, {{47, 22}, kFollowFlags}};
  // One pair runs through all the cases, so flags must be dropped as well as set: going from state
  // 47 to state 22 has to clear bit 45 while it sets bit 46.
  for (const Case& c : cases) {
    horse->action.states = c.mountStates;
    pair->StepPreAction();
    EXPECT_EQ(rider->action.actionFlags & kFollowFlags, c.riderFlags);
  }
  // Set after the pre-action steps, which shows that the pre-physics step reads the mount's place
  // at that moment.
  horse->position.Position = hxgl::S_VECTOR4{10.0f, 2.0f, -4.0f, 1.0f};
  horse->position.Rotation = hxgl::S_VECTOR4{0.0f, 1.0f, 0.0f, 0.0f};
  pair->StepPrePhysics();
  EXPECT_EQ(rider->position.Position.x, 10.0f);
  EXPECT_EQ(rider->position.Position.z, -4.0f);
  EXPECT_EQ(rider->position.Rotation.y, 1.0f);
}

// The flag is worked out anew from the counter at each pre-action step, so it can go off again
// while the ride lasts.
TEST_F(RidePairTest, TheBurstFlagComparesTheCounterWithTheVehicleRecord) {
  // Vehicle 4 is given 800 and yet counts as full at 500 and not at 499, so 500 caps the
  // threshold. Every other number gets -1, which must mean never full, even with a counter of
  // 1000.
  services_->vehicleBurstThreshold = [](int32_t vehicle) -> int32_t {
    return vehicle == 3 ? 10 : vehicle == 4 ? 800 : -1;
  };
  const RideOn on = RideNew(10, 46, 230);
  ASSERT_NE(on.pair, nullptr);
  RiderActor* rider = on.rider;
  auto* horse = static_cast<VehicleActor*>(on.mount);
  CActPairLv1RideUnit* pair = on.pair;
  // Bit 43 of the action flags, in the same upper half as the follow flags.
  constexpr uint64_t kBurstFull = uint64_t{0x800} << 32;
  struct Case {
    int32_t vehicle, counter;
    bool full;
  } const cases[] = {{3, 9, false}, {3, 10, true}, {4, 499, false}, {4, 500, true}, {-1, 1000, false},
                     {280, 1000, false}, {3, 0, false}};
  // Cases that are full stand before cases that are not, so a flag left over from the round before
  // would be noticed.
  for (const Case& c : cases) {
    horse->status.vehicleNumber = c.vehicle;
    horse->status.burstCounter = c.counter;
    pair->StepPreAction();
    EXPECT_EQ(pair->IsMountBurstFull(), c.full) << c.vehicle << " " << c.counter;
    EXPECT_EQ(rider->action.actionFlags & kBurstFull, c.full ? kBurstFull : 0u) << "set and cleared";
  }
  // A machine has no burst: the flag is left alone.
  const RideOn gun = RideNew(11, 44, 231);
  ASSERT_NE(gun.pair, nullptr);
  RiderActor* gunner = gun.rider;
  CActPairLv1RideUnit* operated = gun.pair;
  // Set beforehand, because a step that cleared the flag on a machine would otherwise look the
  // same as one that ignores it.
  gunner->action.actionFlags = kBurstFull;
  operated->StepPreAction();
  EXPECT_FALSE(operated->IsMountBurstFull());
  EXPECT_EQ(gunner->action.actionFlags & kBurstFull, kBurstFull);
}

// The rider holds a pointer to the mount's position module only between the pre-action and
// pre-physics steps. The finish step then copies the mount's height alone.
TEST_F(RidePairTest, TheRiderSteersByTheMountUntilPrePhysicsAndTakesItsHeight) {
  const RideOn on = RideNew(10, 47, 230);
  ASSERT_NE(on.pair, nullptr);
  RiderActor* rider = on.rider;
  auto* horse = static_cast<VehicleActor*>(on.mount);
  CActPairLv1RideUnit* pair = on.pair;
  pair->StepPreAction();
  EXPECT_EQ(rider->action.facingSource, &horse->position);
  pair->StepPrePhysics();
  EXPECT_EQ(rider->action.facingSource, nullptr);
  // Taken again without a pre-physics step, so the dismount finds the pointer still set and has to
  // drop it itself.
  pair->StepPreAction();
  DissolvePair(&manager_->pairs, pair);
  EXPECT_EQ(rider->action.facingSource, nullptr) << "the dismount drops it too";

  // Another source than the mount's is not the pair's to drop.
  CActPairLv1RideUnit* again = Ride(rider, horse);
  ASSERT_NE(again, nullptr);
  // Stands for a source set by something else. The pair compares before it clears, so it only
  // removes a pointer to its own mount's position.
  CActModulePositionBase elsewhere;
  rider->action.facingSource = &elsewhere;
  again->StepPrePhysics();
  EXPECT_EQ(rider->action.facingSource, &elsewhere);

  // Both heights differ from each other and from the start value, so 37 can only have come from
  // the mount.
  horse->position.Position.y = 37.0f;
  rider->position.Position.y = 90.0f;
  again->StepFinish();
  EXPECT_EQ(rider->position.Position.y, 37.0f);
  // The flag is forced onto a working pair, and the mount is moved to 5: if the step still ran,
  // the rider would drop from 37 to 5.
  again->flags |= kRidePairInert;
  horse->position.Position.y = 5.0f;
  again->StepFinish();
  EXPECT_EQ(rider->position.Position.y, 37.0f) << "an inert pair does nothing";
}

// The rider's facing pointer leads into the mount's memory, so it must not outlive the mount. The
// two rounds cover both places that drop it: the pre-physics step, and the dismount when that step
// never came.
TEST_F(RidePairTest, AMountGoneBeforeThePreActionHoldEndsLeavesTheRiderNoStalePlace) {
  for (const bool prePhysics : {true, false}) {
    SCOPED_TRACE(prePhysics);
    // The actors of the first round are not all removed, so the second round takes its own rider
    // and mount slots.
    const RideOn on = RideNew(prePhysics ? 11 : 12, 47, prePhysics ? 232 : 233);
    ASSERT_NE(on.pair, nullptr);
    on.pair->StepPreAction();
    ASSERT_EQ(on.rider->action.facingSource, on.mount->GetPosition());
    // Queued without a release request and drained before any pair step:
    // the pair only learns the mount is gone.
    QueueActorDeletion(on.mount, manager_);
    ProcessDeferredDeletions(manager_);
    // With the partner null the pair cannot compare against the mount's position module any more
    // and must drop the pointer without reading through it.
    ASSERT_EQ(on.pair->partner, nullptr);
    if (prePhysics) {
      on.pair->StepPrePhysics();
      EXPECT_EQ(on.rider->action.facingSource, nullptr) << "before the contacts read it";
    }
    // True asks for the pair to be ended; the test then dissolves it by hand.
    EXPECT_TRUE(on.pair->PostUpdate());
    DissolvePair(&manager_->pairs, on.pair);
    EXPECT_EQ(on.rider->action.facingSource, nullptr) << "the freed mount's position module";
  }
}

// The model is detached at every dismount, but the rest depends on the case: flag 0x20000 needs a
// real attachment, and the scale is reset only if the attached rider is not of kind 13.
TEST_F(RidePairTest, TheDismountResetsTheRidersModel) {
  struct Case {
    int32_t riderKind;
    bool attached;
    bool scaleReset;
  } const cases[] = {{0, false, false}, {0, true, true}, {13, true, false}};
  int32_t index = 240;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.riderKind * 10 + c.attached);
    auto* rider = static_cast<RiderActor*>(PlaceTestActor(manager_, c.riderKind, 30 + index - 240));
    CActDataBase* horse = Mount(47, index++);
    ASSERT_TRUE(rider && horse);
    rider->action.states.insert(kRidingState);
    CActPairLv1RideUnit* pair = Ride(rider, horse);
    ASSERT_NE(pair, nullptr);
    // The attachment is written by hand, as no post-collision step runs here. Leaving the pair's
    // flag off in the first case shows that the detaching does not depend on it.
    rider->model.attachedTo = horse->GetModel();
    if (c.attached) pair->flags |= kRidePairAttached;
    DissolvePair(&manager_->pairs, pair);
    EXPECT_EQ(rider->model.attachedTo, nullptr);
    EXPECT_EQ(rider->model.attachNode, -1);
    EXPECT_EQ(rider->status.FirstFlags() & 0x20000, c.attached ? 0x20000u : 0u) << "an attachment ended";
    EXPECT_EQ(rider->model.scaleReset, c.scaleReset);
    EXPECT_EQ(rider->model.scaleModeCleared, c.scaleReset);
  }
}

// Set-up stores the operator's bearing from the machine less the machine's heading. With the
// machine at the origin, x 10 and z 0 give a bearing of pi/2; a heading of pi leaves -pi/2, and a
// heading of -3 gives about 4.571, which wraps to -1.712.
TEST_F(RidePairTest, AMachinesOperatorKeepsItsBearingAndTurnsWithTheAim) {
  struct Case {
    float heading;
    float riderX;
    float riderZ;
    float offset;
  } const cases[] = {
      {0.0f, 10.0f, 0.0f, hxgl::kPi / 2.0f},
      {hxgl::kPi, 10.0f, 0.0f, -hxgl::kPi / 2.0f},
      {-3.0f, 10.0f, 0.0f, hxgl::kPi / 2.0f + 3.0f - hxgl::kTwoPi},  // wrapped into (-pi, pi]
      {0.0f, 0.0f, -10.0f, hxgl::kPi},
  };
  int32_t index = 240;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.heading);
    RiderActor* rider = Rider(11);
    auto* machine = static_cast<MachineActor*>(Mount(44, index++));
    ASSERT_TRUE(rider && machine);
    machine->position.Rotation.y = c.heading;
    // Placed before Ride, because the bearing is taken once at set-up, while the operator still
    // stands beside the machine.
    rider->position.Position = hxgl::S_VECTOR4{c.riderX, 0.0f, c.riderZ, 1.0f};
    CActPairLv1RideUnit* pair = Ride(rider, machine);
    ASSERT_NE(pair, nullptr);
    EXPECT_NEAR(pair->angleOffset, c.offset, 1e-5f);
    machine->behaviour.aimYaw = 0.5f;
    pair->StepPrePhysics();
    // The operator turns with heading plus aim, and the stored offset plays no part. For a heading
    // of pi the sum 3.642 wraps to -2.642.
    EXPECT_NEAR(rider->position.Rotation.y, WrapAngleOnce(c.heading + 0.5f), 1e-5f);
    DeleteActor(rider, true, false);
  }
}

// Being inert is not the same as being skipped: the pre-action step still clears the action flags
// of its own rider, and of no one else.
TEST_F(RidePairTest, AnInertPairsRiderIsResetEveryFrame) {
  RiderActor* first = Rider(12);
  RiderActor* second = Rider(13);
  CActDataBase* horse = Mount(47, 250);
  ASSERT_TRUE(first && second && horse);
  ASSERT_NE(Ride(first, horse), nullptr);
  CActPairLv1RideUnit* inert = Ride(second, horse);
  ASSERT_TRUE(inert && inert->IsInert());
  first->action.actionFlags = 0x7;
  second->action.actionFlags = 0x7;
  inert->StepPreAction();
  EXPECT_EQ(second->action.actionFlags, 0u);
  EXPECT_EQ(first->action.actionFlags, 0x7u) << "the seated rider is not touched";
  // Both models are marked loaded so that nothing but the inert flag can keep the attachment from
  // happening.
  second->model.loaded = true;
  static_cast<RideModel*>(horse->GetModel())->loaded = true;
  inert->StepPostCollision();
  EXPECT_EQ(second->model.attachedTo, nullptr) << "nor is its model hung on the taken mount";
}

// The model step decides once for the pair and writes the outcome to both actors. For computer
// riders, both actors must be culled in both views (0x10 and 0x20) before either is hidden; for a
// player's pair the game mode's flags count instead.
TEST_F(RidePairTest, RiderAndMountAreShownTogether) {
  GameModeState* mode = GetGameModeState();
  // The mode state is shared beyond this test, so its flags are saved here and put back at the
  // end.
  const uint32_t savedA = mode->flagsA.load();
  struct Case {
    int32_t mountKind;
    uint32_t riderFlags;
    uint32_t mountFlags;
    uint32_t modeFlags;
    bool hidden;
    uint32_t mountDisplay;  // of 0x80 | 0x40 after the step
  } const cases[] = {
      {47, 0, 0, 0, false, 0},
      {47, 0x10, 0, 0, false, 0},            // culled in one view only hides neither
      {47, 0x30, 0x20, 0, false, 0},
      {47, 0x30, 0x30, 0, true, 0},          // culled in both views, both of them
      {47, 0, 0x20 | 0x40, 0, false, 0},     // the mount takes the rider's display bits
      {47, 0x80, 0, 0, false, 0x80},
      {47, 0x1 | 0x10, 0, 0, false, 0},      // a player's pair: the game mode decides
      {47, 0x2, 0, 0x100000, true, 0},
      {44, 0x80 | 0x30, 0x30 | 0x40, 0, true, 0x40},  // a machine keeps its own display bits
  };
  int32_t index = 255;
  for (const Case& c : cases) {
    SCOPED_TRACE(index);
    RiderActor* rider = Rider(14);
    CActDataBase* mount = Mount(c.mountKind, index++);
    ASSERT_TRUE(rider && mount);
    CActPairLv1RideUnit* pair = Ride(rider, mount);
    ASSERT_NE(pair, nullptr);
    // Set-up may already have written some of these bits, such as 0x40 on a machine's operator, so
    // they are cleared after Ride and the case's own bits set from a known start.
    rider->status.ClearFlags(0x10 | 0x20 | 0x40 | 0x80, 0);
    rider->status.SetFlags(c.riderFlags, 0);
    mount->GetStatus()->ClearFlags(0x10 | 0x20 | 0x40 | 0x80, 0);
    mount->GetStatus()->SetFlags(c.mountFlags, 0);
    mode->flagsA.store(c.modeFlags);
    pair->StepModel();
    const uint32_t culled = c.hidden ? 0x10u | 0x20u : 0u;
    // Bit 0x8 is expected on both actors whether they are hidden or not; only the two culling bits
    // follow the decision.
    EXPECT_EQ(rider->status.FirstFlags() & (0x8 | 0x10 | 0x20), 0x8u | culled);
    EXPECT_EQ(mount->GetStatus()->FirstFlags() & (0x8 | 0x10 | 0x20), 0x8u | culled);
    // A vehicle's 0x40 and 0x80 are overwritten by the rider's, so a mount that had 0x40 loses it
    // under a rider without it. The machine in the last case keeps its 0x40 and does not take the
    // rider's 0x80.
    EXPECT_EQ(mount->GetStatus()->FirstFlags() & (0x40 | 0x80), c.mountDisplay);
    // A new rider each round also gets rid of the player bits 0x1 and 0x2, which the clearing
    // above does not cover.
    DeleteActor(rider, true, false);
  }
  mode->flagsA.store(savedA);
}

// Mount records 3 and 199 are of size class 4 (1.25) and 10 (0.92 in x);
// record 5 names a class past the table.
class RideModelTest : public RideFixture {
 protected:
  void SetUp() override {
    // The base set-up comes first, since it creates the manager.
    RideFixture::SetUp();
    block_ = std::make_unique<EditWorkBlockFixture>();
    block_->horses[3].look.bytes[16 - 15] = 4;
    block_->horses[199].look.bytes[16 - 15] = 10;
    block_->horses[5].look.bytes[16 - 15] = 12;
    // The global is a plain pointer to a block owned by the fixture, so tear-down must null it
    // before the block is destroyed.
    g_editWorkBlock = block_.get();
    state_->editWorkBlock = DescribeEditWorkBlock;
    // The attribute handed out here is the node, 7, on which the tests expect a rider's model to
    // hang on a horse-like mount.
    services_->modelBodyRow = [](int32_t, ActorBodyRow* row) {
      row->attribute = 7;
      return true;
    };
  }
  void TearDown() override {
    g_editWorkBlock = nullptr;
    RideFixture::TearDown();
  }
  std::unique_ptr<EditWorkBlockFixture> block_;
  ScopedServices<&GetStateServices, &InstallStateServices> state_;
};

TEST_F(RideModelTest, TheMountSizeClassComesFromTheMountRecord) {
  EXPECT_EQ(GetMountSizeClass(3), 4);
  EXPECT_EQ(GetMountSizeClass(199), 10);
  // Record 0 was never given a class, so 0 is a valid answer and must not be confused with -1,
  // which means there is no record.
  EXPECT_EQ(GetMountSizeClass(0), 0);
  EXPECT_EQ(GetMountSizeClass(200), -1) << "past the records";
  EXPECT_EQ(GetMountSizeClass(-1), -1);
  EXPECT_FLOAT_EQ(MountSizeScale(4), 1.25f);
  EXPECT_FLOAT_EQ(MountSizeScale(10), 0.92f);
  EXPECT_FLOAT_EQ(MountSizeScale(12), 1.0f) << "no known size";
  // Taken away in mid-test to show that the lookup checks the block at each call and does not keep
  // an earlier result.
  g_editWorkBlock = nullptr;
  EXPECT_EQ(GetMountSizeClass(3), -1) << "without the edit records";
}

// A model hung on a scaled mount would take over the mount's size, so the rider gets the inverse
// scale: 1 / 1.25 = 0.8 on class 4 and 1 / 0.92, about 1.087, on class 10.
TEST_F(RideModelTest, TheRidersModelHangsOnTheMountAndKeepsItsOwnSize) {
  struct Case {
    int32_t riderKind;
    int32_t mountKind;
    int32_t mountRecord;
    int32_t node;
    int32_t scaleMode;
    float scale;
  } const cases[] = {
      {0, 47, 3, 7, 3, 1.0f / 1.25f},    // a horse of class 4
      {0, 90, 199, 7, 3, 1.0f / 0.92f},  // class 10 by its x value
      {0, 47, 5, 7, 3, 1.0f},            // a class past the table: scale 1
      {0, 47, 200, 7, -1, 1.0f},         // no record: unscaled
      {13, 47, 3, 7, -1, 1.0f},          // a parts rider is not scaled as a whole
      {0, 43, 3, 0, 3, 1.0f / 1.25f},    // not a mount with a rider node
  };
  int32_t index = 240;
  for (const Case& c : cases) {
    SCOPED_TRACE(index);
    auto* rider = static_cast<RiderActor*>(PlaceTestActor(manager_, c.riderKind, 30 + index - 240));
    CActDataBase* mount = Mount(c.mountKind, index++);
    ASSERT_TRUE(rider && mount);
    rider->action.states.insert(kRidingState);
    // The record number is what leads to the size class. 200 lies past the records, so no scale
    // mode is set at all, while record 5 does set mode 3 but with a scale of 1.
    mount->GetStatus()->editSlot = c.mountRecord;
    CActPairLv1RideUnit* pair = Ride(rider, mount);
    ASSERT_NE(pair, nullptr);
    auto* mountModel = static_cast<RideModel*>(mount->GetModel());
    rider->model.loaded = true;
    mountModel->loaded = true;
    // Loaded models are not enough: while the mount's skeleton is pending the step must do
    // nothing, and it is simply tried again at the next step.
    mountModel->skeletonPending = true;
    pair->StepPostCollision();
    EXPECT_EQ(rider->model.attachedTo, nullptr) << "the mount's skeleton is not ready";
    EXPECT_EQ(pair->flags & kRidePairAttached, 0u);
    mountModel->skeletonPending = false;
    pair->StepPostCollision();
    EXPECT_EQ(rider->model.attachedTo, mountModel);
    EXPECT_EQ(rider->model.attachNode, c.node);
    EXPECT_EQ(rider->model.scaleMode, c.scaleMode);
    EXPECT_FLOAT_EQ(rider->model.scale, c.scale);
    EXPECT_NE(pair->flags & kRidePairAttached, 0u);
    DeleteActor(rider, true, false);
  }
}

// Hanging the model and scaling it follow different rules: the first is repeated at every
// post-collision step, the second happens only when the pair's attached flag goes from off to on.
TEST_F(RideModelTest, TheAttachmentIsRenewedUntilTheRidersModelGoesAndThenTakenAgain) {
  RideOn on = RideNew(14, 47, 240);
  ASSERT_TRUE(on.pair);
  on.mount->GetStatus()->editSlot = 3;
  auto* mountModel = static_cast<RideModel*>(on.mount->GetModel());
  on.rider->model.loaded = true;
  mountModel->loaded = true;
  on.pair->StepPostCollision();
  ASSERT_EQ(on.rider->model.attachedTo, mountModel);
  // Both results of the first attachment are wiped. The next step restores the link but leaves the
  // scale at 1, which proves that it did not scale again.
  on.rider->model.attachedTo = nullptr;
  on.rider->model.scale = 1.0f;
  on.pair->StepPostCollision();
  EXPECT_EQ(on.rider->model.attachedTo, mountModel) << "renewed every frame";
  EXPECT_FLOAT_EQ(on.rider->model.scale, 1.0f) << "scaled once per attachment";

  // An unloaded rider model drops the attached flag, so the step after the reload counts as a new
  // attachment and scales to 0.8 once more.
  on.rider->model.loaded = false;
  on.pair->StepPostCollision();
  EXPECT_EQ(on.pair->flags & kRidePairAttached, 0u) << "the rider's model went";
  on.rider->model.loaded = true;
  on.pair->StepPostCollision();
  EXPECT_NE(on.pair->flags & kRidePairAttached, 0u);
  EXPECT_FLOAT_EQ(on.rider->model.scale, 1.0f / 1.25f) << "the rebuilt model is scaled again";

  DissolvePair(&manager_->pairs, on.pair);
  EXPECT_EQ(on.rider->model.attachedTo, nullptr);
  EXPECT_TRUE(on.rider->model.scaleReset);
  EXPECT_NE(on.rider->status.FirstFlags() & 0x20000, 0u);
}

// Player 1 holds ability 1 (value 40, second value 2,000: rate 0.012).
TEST_F(RidePairTest, APlayerOnAHorseGathersItsGaugeByItsRidingAbility) {
  // The single ability sits in the third of six places, so the search has to go past empty entries
  // of -1. The second player has none at all.
  services_->playerAbilityCodes = [](int32_t slot, int32_t out[6]) {
    for (int32_t i = 0; i < 6; ++i) out[i] = -1;
    if (slot == 0) out[2] = 1;
    return true;
  };
  services_->abilityValue = [](int32_t code) { return code == 1 ? 40 : 0; };
  services_->abilitySecondValue = [](int32_t code) { return code == 1 ? 2000 : 0; };
  struct Case {
    uint32_t playerFlag;  // 0x1 player 1, 0x2 player 2, 0 a computer rider
    int32_t mountKind;
    bool heldBefore;
    bool heldRiding;
    bool heldAfter;
  } const cases[] = {
      {0x1, 47, false, true, false},  // the ability's state for the ride only
      {0x1, 47, true, true, false},   // a state already held starts again
      {0x2, 47, true, false, false},  // a player without the ability loses it
      {0x0, 47, true, true, true},    // a computer rider keeps what it had
      {0x1, 44, false, false, false}, // no ability state on a machine
  };
  int32_t index = 240;
  for (const Case& c : cases) {
    SCOPED_TRACE(index);
    // Kind 1 is needed here, because the plain rider's action cannot hold added states.
    auto* rider = static_cast<StateRiderActor*>(PlaceTestActor(manager_, kStateRiderKind, 30 + index - 240));
    CActDataBase* mount = Mount(c.mountKind, index++);
    ASSERT_TRUE(rider && mount);
    rider->status.SetFlags(c.playerFlag, 0);
    CActModuleActionMotNode* action = &rider->action;
    // The old state is given 7 and 1, values unlike the ability's, so the check for a period of 40
    // can tell a restarted state from one merely kept.
    if (c.heldBefore) GiveIntervalState(action, 31, 7.0f, 1.0f);
    CActPairLv1RideUnit* pair = Ride(rider, mount);
    ASSERT_TRUE(pair && !pair->IsInert());
    EXPECT_EQ(HasAddState(action, 31), c.heldRiding);
    if (c.heldRiding && c.playerFlag == 0x1) {
      auto* state = static_cast<CActAddStateInterval*>(FindAddState(action, 31));
      ASSERT_NE(state, nullptr);
      EXPECT_FLOAT_EQ(state->period, 40.0f);
      // 500 times the rate of 0.012 gives a value of 6.
      EXPECT_FLOAT_EQ(state->ValueFloat(), 500.0f * 0.012f);
      EXPECT_EQ(action->addedStateCount[31], 1) << "one state, not a second";
    }
    DissolvePair(&manager_->pairs, pair);
    EXPECT_EQ(HasAddState(action, 31), c.heldAfter);
    // The computer rider still holds its state after the dismount, so whatever is left is released
    // before the actor is deleted.
    ReleaseAllAddStates(action);
    DeleteActor(rider, true, false);
  }
}

// One recorded call of the player machine control service, kept in order so that the taking and
// the giving back of control can be told apart.
struct MachineControlCall {
  int32_t player;
  int32_t display;
  bool operating;
};
// Global because the service callback captures nothing. It is emptied at the start of each round.
std::vector<MachineControlCall> g_machineControl;

// An operator at machine model 126 (operated mode 1), hit radius 80 + 50
// and sub-radius 20 + 50: it steps 130 out on its own side at the end.
TEST_F(RidePairTest, AMachinesOperatorWorksItsAimAndStepsOffBesideIt) {
  services_->setPlayerMachineControl = [](int32_t player, int32_t display, bool operating) {
    g_machineControl.push_back(MachineControlCall{player, display, operating});
  };
  // The model decides the variant sent to the machine's aim, and a model without one (50) sends
  // -1. The aim runs by itself only under a computer rider, who causes no control call either.
  struct Case {
    uint32_t playerFlag;
    int32_t model;
    int32_t variant;
    bool aimsByItself;
  } const cases[] = {
      {0x1, 126, 1, false}, {0x2, 130, 2, false}, {0x0, 123, 0, true}, {0x1, 50, -1, false},
  };
  int32_t index = 240;
  for (const Case& c : cases) {
    SCOPED_TRACE(index);
    g_machineControl.clear();
    RiderActor* rider = Rider(11 + index - 240, c.playerFlag);
    auto* machine = static_cast<MachineActor*>(Mount(44, index++));
    ASSERT_TRUE(rider && machine);
    machine->status.model.SetId(c.model);
    machine->status.bodyRadius = 80.0f;
    machine->status.bodySubRadius = 20.0f;
    machine->position.Position = hxgl::S_VECTOR4{100.0f, 5.0f, 0.0f, 1.0f};
    machine->position.Rotation.y = hxgl::kPi / 2.0f;
    // The bearing from the machine is pi and the heading pi/2, so set-up stores an offset of pi/2.
    rider->position.Position = hxgl::S_VECTOR4{100.0f, 5.0f, -10.0f, 1.0f};  // a quarter turn off the heading
    CActPairLv1RideUnit* pair = Ride(rider, machine);
    ASSERT_TRUE(pair && !pair->IsInert());
    EXPECT_EQ(machine->behaviour.aimType, c.variant);
    EXPECT_EQ(machine->behaviour.aimFlag, c.aimsByItself);
    const bool player = c.playerFlag != 0;
    ASSERT_EQ(g_machineControl.size(), player ? 1u : 0u);
    if (player) {
      // Player flag 0x1 is player 0 for the service, and 0x2 is player 1.
      EXPECT_EQ(g_machineControl[0].player, c.playerFlag == 0x1 ? 0 : 1);
      EXPECT_EQ(g_machineControl[0].display, c.variant);
      EXPECT_TRUE(g_machineControl[0].operating);
    }
    // This puts the operator on the machine's own position, so the way out can no longer be read
    // from where it stands and has to come from the stored offset.
    pair->StepPrePhysics();  // the operator stands at the machine
    rider->action.actionFlags = 0x7;
    DissolvePair(&manager_->pairs, pair);
    EXPECT_TRUE(machine->behaviour.aimStopped);
    ASSERT_EQ(g_machineControl.size(), player ? 2u : 0u);
    if (player) {
      // The dismount gives control back with a display of -1, whatever variant was shown during
      // the ride.
      EXPECT_EQ(g_machineControl[1].display, -1);
      EXPECT_FALSE(g_machineControl[1].operating);
    }
    // The operator's bearing (pi) again: it ends 130 toward -z of the machine.
    EXPECT_NEAR(rider->position.Position.x, 100.0f, 1e-3f);
    // Heading pi/2 plus offset pi/2 is pi, which points along -z. The larger radius, 80 + 50 =
    // 130, sets the distance, so z goes from 0 to -130 and x stays at 100.
    EXPECT_NEAR(rider->position.Position.z, -130.0f, 1e-3f);
    EXPECT_EQ(rider->position.PreviousPosition.z, rider->position.Position.z) << "placed, not moved";
    // The operator ends up facing along the machine's heading, not along the direction it stepped
    // out in.
    EXPECT_NEAR(rider->position.Rotation.y, hxgl::kPi / 2.0f, 1e-6f);
    EXPECT_EQ(rider->action.actionFlags, 0u) << "the action is refreshed";
    DeleteActor(rider, true, false);
  }
}

}  // namespace
