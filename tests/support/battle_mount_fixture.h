#pragma once
// Mounts on the unit-step battle: mount m is actor 150 + m, listed in the
// simulation block's mount list, standing on a grid whose every cell
// belongs to one ordinary area (3), with the shared random seed kept for
// the test and put back after it.
// Include only from tests that link game_battle_behaviour.

#include <cstdint>
#include <functional>

#include "engine/core/shared_random.h"
#include "game/battle/sim/mount_record.h"
#include "game/data/state/animal_record.h"
#include "tests/support/battle_unit_step_fixture.h"

class BattleMountTest : public BattleBehaviourTest {
 protected:
  static constexpr int32_t kArea = 3;

  void SetUp() override {
    BattleBehaviourTest::SetUp();
    savedSeed_ = GetRandomSeed();
    // The mount list over its storage in the block, as a new battle has it.
    UseSimListStorage(&block_->mountList, block_->mountListStorage, kSimMounts);
    for (BattleGridCell& cell : data_->grid) {
      cell.routeNodes[0] = kArea;
      cell.routeNodes[1] = kArea;
      cell.kind = 0;
    }
  }
  void TearDown() override {
    SetRandomSeed(savedSeed_);
    BattleBehaviourTest::TearDown();
  }

  // Mount `m` at (x, z) with its actor, listed, owned by nobody but with an
  // owner army (so that it does not ask for state 8), its state entered at
  // the current tick.
  MountRecord& Mount(int32_t m, float x = 20500.0f, float z = 20500.0f) {
    CActDataBase* actor = manager_->actors[150 + m];
    if (actor == nullptr) actor = PlaceTestActor(manager_, 0, 150 + m);
    EXPECT_NE(actor, nullptr);
    if (actor != nullptr) actor->GetPosition()->Position = hxgl::S_VECTOR4{x, 0.0f, z, 1.0f};
    MountRecord& record = block_->mounts[m];
    InitMountRecord(m, &record);
    record.position = hxgl::S_VECTOR4{x, 0.0f, z, 1.0f};
    record.lastPosition = record.position;
    record.ownerArmy = 1;
    record.stateEnteredAt = block_->tick;
    PushSimList(&block_->mountList, m);
    return record;
  }
  CActDataBase* MountActor(int32_t m) const { return manager_->actors[150 + m]; }
  BehaviourTestInput& MountInput(int32_t m) const {
    return *static_cast<BehaviourTestInput*>(MountActor(m)->GetInput());
  }
  void MountAccepts(int32_t m, int32_t event) const {
    static_cast<BehaviourTestAction*>(MountActor(m)->GetAction())->events |= uint64_t{1} << event;
  }
  // A seed whose next draw (x >> 16) satisfies `wanted`.
  static void SeedNextDraw(const std::function<bool(uint32_t)>& wanted) {
    for (uint32_t seed = 1; seed < 100000; ++seed) {
      const uint32_t next = (seed * 1103515245u + 12345u) >> 16;
      if (wanted(next)) {
        SetRandomSeed(seed);
        return;
      }
    }
    ADD_FAILURE() << "no seed found";
  }

  uint32_t savedSeed_ = 0;
};
