/*
 * Builds actors out of recording modules on a real actor manager, so a test can drive a pair step
 * by step and read back what the pair asked of each module. Set-up readies the program heap over a
 * static arena and fills in the kind services before the manager is created, since actor blocks
 * are sized and built through them. Tests then place a rider and a mount, join them with Ride, and
 * call the pair's steps directly or through the manager's level step. Tear-down destroys the actor
 * system and empties the actor log, so the next test starts on a new manager.
 */
#pragma once
// Riders, horse-like mounts and machines on a real actor manager, for the
// ride pair and the pair factory's tests.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <set>

#include "engine/core/memory/program_heap.h"
#include "game/actor/action/act_add_state.h"
#include "game/actor/action/act_module_action_mot_node.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_queries.h"
#include "game/actor/core/actor_removal.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/pairs/act_pair_ride_unit.h"
#include "game/actor/status/act_module_status_arms.h"
#include "game/actor/status/act_module_status_vehicle.h"
#include "tests/support/actor_fakes.h"
#include "tests/support/scoped_services.h"

// Answers state queries from a plain set: a test puts a rider or mount in a state by inserting its
// number and ends the state by clearing the set.
class RideAction : public CActModuleActionBase {
 public:
  bool TestActionState(int32_t state) override { return states.count(state) != 0; }
  std::set<int32_t> states;
};

class RideInput : public CActModuleInputBase {
 public:
  void SetMasterInput(CActModuleInputBase* input) override { master = input; }
  void ClearMasterInput() override { master = nullptr; }
  CActModuleInputBase* master = nullptr;
};

class RideBehavior : public CActModuleBehaviorBase {
 public:
  float GetAimYaw() override { return aimYaw; }
  void AimCommand(int32_t type, bool flag) override {
    aimType = type;
    aimFlag = flag;
  }
  void StopAim() override { aimStopped = true; }
  float aimYaw = 0.0f;
  // No test expects -7, so a recorded -1 proves that the command was given with -1 and not merely
  // left out.
  int32_t aimType = -7;
  bool aimFlag = false;
  bool aimStopped = false;
};

class RideModel : public CActModuleModelBase {
 public:
  void AttachModelTo(CActModuleModelBase* to, int32_t node) override {
    attachedTo = to;
    attachNode = node;
  }
  void ResetScalePercent() override { scaleReset = true; }
  void ClearScaleMode() override { scaleModeCleared = true; }
  void SetScaleMode(int32_t mode) override { scaleMode = mode; }
  void SetScalePercent(float x) override { scale = x; }
  bool IsLoaded() override { return loaded; }
  bool IsSkeletonPending() override { return skeletonPending; }
  CActModuleModelBase* attachedTo = nullptr;
  // Differs from the -1 that a detached model ends with, so the detaching call itself can be seen.
  int32_t attachNode = -7;
  bool scaleReset = false;
  bool scaleModeCleared = false;
  // Stays -1 until a mode is set, which tells an unscaled model from one scaled by exactly 1.
  int32_t scaleMode = -1;
  float scale = 1.0f;
  bool loaded = false;
  bool skeletonPending = false;
};

class RiderStatus : public CActModuleStatusBase {
 public:
  int32_t GetSide() override { return side; }
  int32_t side = -1;
};

// Riders, vehicles and machines share every module type but the status, so a test can read input,
// model or behaviour the same way on either side of a pair.
template <typename Status>
using RideActorOf = CActDataTmpl<RideAction, CActModuleCollisionBase, RideInput, RideModel,
                                 CActModuleMotionBase, CActModulePositionBase, CActModuleEffectBase, RideBehavior,
                                 Status>;
using RiderActor = RideActorOf<RiderStatus>;
// Actor kind 1: a rider whose action holds added states.
using StateRiderActor = CActDataTmpl<CActModuleActionMotNode, CActModuleCollisionBase, RideInput, RideModel,
                                     CActModuleMotionBase, CActModulePositionBase, CActModuleEffectBase,
                                     RideBehavior, RiderStatus>;
inline constexpr int32_t kStateRiderKind = 1;
using VehicleActor = RideActorOf<CActModuleStatusVehicle>;
using MachineActor = RideActorOf<CActModuleStatusArms>;

constexpr int32_t kRidingState = 16;
// The shift puts both flags in the upper half of the 64-bit action flags, as bits 45 and 46.
constexpr uint64_t kFollowFlags = uint64_t{0x2000 | 0x4000} << 32;

class RideFixture : public ::testing::Test {
 protected:
  static constexpr uint32_t kArenaBytes = 8 * 1024 * 1024;

  void SetUp() override {
    ASSERT_TRUE(GetProgramHeap().heap.Init(Arena(), kArenaBytes));
    // The size of the largest actor type is given for every kind, so whichever type constructKind
    // builds fits its block.
    services_->kindSize = [](int32_t) -> uint32_t {
      return static_cast<uint32_t>(
          std::max({sizeof(RiderActor), sizeof(VehicleActor), sizeof(MachineActor), sizeof(StateRiderActor)}));
    };
    // The kind alone picks the actor type, and a test's static_cast has to match this choice.
    // Kinds not named here become plain riders.
    services_->constructKind = [](int32_t kind, void* block) -> CActDataBase* {
      if (IsVehicleKind(kind)) return new (block) VehicleActor();
      if (kind == 43 || kind == 44) return new (block) MachineActor();
      if (kind == kStateRiderKind) return new (block) StateRiderActor();
      return new (block) RiderActor();
    };
    services_->largestPairSize = []() -> uint32_t { return sizeof(CActPairLv1RideUnit); };
    services_->addedStateSize = [] { return AddedStateBlockSize(); };
    manager_ = CreateActorManager();
    ASSERT_NE(manager_, nullptr);
    ASSERT_TRUE(SetUpActorManager(manager_));
  }

  void TearDown() override {
    DestroyActorSystem();
    ResetActorSystem();
    ActorLog().clear();
  }

  // The storage is static, so one buffer serves the heap of every test in the program and is
  // initialised again at each set-up.
  static uint8_t* Arena() {
    alignas(16) static uint8_t arena[kArenaBytes];
    return arena;
  }

  RiderActor* Rider(int32_t index, uint32_t flags = 0) {
    auto* rider = static_cast<RiderActor*>(PlaceTestActor(manager_, 0, index));
    if (rider != nullptr) {
      rider->status.SetFlags(flags, 0);
      // Without this state the pair would end at its next level step.
      rider->action.states.insert(kRidingState);
    }
    return rider;
  }

  // A mount of the kind, set up as its spawn does (the machine's flag).
  CActDataBase* Mount(int32_t kind, int32_t index) {
    CActDataBase* mount = PlaceTestActor(manager_, kind, index);
    if (mount != nullptr) mount->GetStatus()->Setup();
    return mount;
  }

  CActPairLv1RideUnit* Ride(CActDataBase* rider, CActDataBase* mount) {
    // The pair is filed in the group of the rider's category, which is the level to hand to
    // StepPairLevel.
    auto* pair = PlaceTestPairOf<CActPairLv1RideUnit>(manager_, rider, mount, kRidePairKind,
                                                      rider->GetStatus()->category);
    if (pair != nullptr) pair->Setup();
    return pair;
  }

  // A new rider set up on a new mount of the kind; null members when any
  // could not be made.
  struct RideOn {
    RiderActor* rider;
    CActDataBase* mount;
    CActPairLv1RideUnit* pair;
  };
  RideOn RideNew(int32_t riderIndex, int32_t mountKind, int32_t mountIndex) {
    RiderActor* rider = Rider(riderIndex);
    CActDataBase* mount = Mount(mountKind, mountIndex);
    return RideOn{rider, mount, rider != nullptr && mount != nullptr ? Ride(rider, mount) : nullptr};
  }

  // Relies on the pair list having no gaps and ending in a null entry.
  int32_t PairCount() const {
    int32_t count = 0;
    while (manager_->pairs.allPairs[count] != nullptr) ++count;
    return count;
  }

  // A fixture member is destroyed after TearDown has run, so the services are still there while
  // the actor system is taken down.
  ScopedServices<&GetActorServices, &InstallActorServices> services_;
  ActorManager* manager_ = nullptr;
};
