// The frame phases run a small world for 600 frames: actors of every pool
// spawned through the queues move, ask for pairs and pair removals in their
// lane, sometimes delete themselves and queue a respawn; a test pair step
// builds the requested pairs. The per-frame hash of the actor table,
// generations, flags, positions and pairs must not depend on how the
// passes' lanes were run.

#include <gtest/gtest.h>

#include <cstring>
#include <new>

#include "engine/core/frame_timer.h"
#include "engine/core/memory/program_heap.h"
#include "engine/core/threads/work_thread_mgr.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/act_pair_base.h"
#include "game/actor/core/actor_frame_phases.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_pair_steps.h"
#include "game/actor/core/actor_passes.h"
#include "game/actor/core/actor_pool.h"
#include "game/actor/core/actor_removal.h"
#include "game/actor/core/actor_services.h"
#include "tests/engine/core/memory/system_fixture.h"
#include "tests/support/actor_fakes.h"
#include "tests/support/scoped_services.h"

namespace {

constexpr int32_t kMsFrames = 600;

// Movement and requests depend on nothing but the actor's own index and step count, so the order
// in which actors are stepped does not change what each one does.
class MsAction : public CActModuleActionBase {
 public:
  void AdvanceTime(float step) override {
    ++steps;
    const int32_t index = status->index;
    hxgl::S_VECTOR4& at = position->Position;
    // With index 9 and a step of 1, x grows by 9 % 7 + 1 = 3, while on the first call z stays put
    // because (1 + 9) % 5 is 0.
    at.x += static_cast<float>(index % 7 + 1) * step;
    at.z += static_cast<float>((steps + index) % 5) * 0.5f * step;
    CActDataBase* self = status->owner;
    // Adding the index staggers the requests: index 36 asks for a pair on its first step, index 0
    // on its 37th. The actor is both owner and partner, so no second actor has to be alive.
    if ((steps + index) % 37 == 0) RequestActorPairCreation(self, self);
    if ((steps + index) % 53 == 0) RequestActorPairRemoval(self);
  }
  int32_t steps = 0;
};

class MsEffect : public CActModuleEffectBase {
 public:
  // Serial: the finishing phase runs every effect on the caller.
  void Update() override {
    const int32_t index = status->index;
    const int32_t kind = status->kind;
    // Kinds below 47 return before ticks is touched and so never delete themselves. For the others
    // the period is 61 to 73 updates by index: index 10 deletes itself on its 71st.
    if (kind < 47 || ++ticks % (61 + index % 13) != 0) return;
    DeleteActor(status->owner, false, false);
    ActorManager* manager = GetActorManager();
    const int32_t pool = PoolForKind(kind);
    // Rings are numbered from pool 1, so a kind that gets this far must not map to pool 0. A
    // negative index means the ring is empty, and the deleted actor then gets no replacement.
    const int32_t fresh = manager->indexRings[pool - 1].Take();
    if (fresh < 0) return;
    SpawnRequest request;
    InitActorRequestRecord(&request, kind, fresh);
    request.position[0] = static_cast<float>(fresh);
    AppendSpawnRequest(manager, request);
  }
  int32_t ticks = 0;
};

using MsActor = CActDataTmpl<MsAction, CActModuleCollisionBase, CActModuleInputBase, CActModuleModelBase,
                             CActModuleMotionBase, CActModulePositionBase, MsEffect, CActModuleBehaviorBase,
                             CActModuleStatusBase>;

// FakePair logs only its release, which the pair step runs serially.
class MsPair : public FakePair {
 public:
  // The pair step sets life to between 3 and 9, so PostUpdate first returns true after that many
  // action steps.
  void StepAction() override { --life; }
  bool PostUpdate() override { return life <= 0; }
  int32_t life = 0;
};

// Builds the requested pairs, lanes 0..4 in order.
void MsStepPairs(ActorPairRegistry* registry) {
  ActorManager* manager = GetActorManager();
  // Walking the lanes by number, and each lane's requests in stored order, fixes the order in
  // which pairs are built. The frame hash relies on this, since it folds pairs in list order.
  for (int32_t lane = 0; lane < kPairLaneCount; ++lane) {
    for (uint32_t i = 0; i < registry->createCounts[lane]; ++i) {
      const PairCreateRequest& request = registry->createRequests[lane][i];
      // The owner may have been deleted after it asked, so the handle is checked before the slot
      // is read. The low 24 bits are the slot index: 0x0500000C would give slot 12.
      if (!IsActorHandleAlive(request.ownerHandle)) continue;
      CActDataBase* actor = manager->actors[request.ownerHandle & 0xFFFFFFu];
      void* block = PopFree(&registry->pairPool);
      if (block == nullptr) continue;
      auto* pair = new (block) MsPair();
      pair->owner = actor;
      pair->partner = actor;
      pair->kind = 6;
      pair->group = actor->GetStatus()->index % kPairLevelCount;
      // Group and lifetime come from the owner's index alone, which keeps them repeatable: index
      // 12 gives a life of 3 + 12 % 7 = 8.
      pair->life = 3 + actor->GetStatus()->index % 7;
      if (!RegisterPair(registry, pair)) DissolvePair(registry, pair);
    }
    // Without this the next step would build the same requests again.
    registry->createCounts[lane] = 0;
  }
}

// Xor then multiply, as in FNV-1a but on whole 64-bit words, so the result depends on the order of
// the values as well as on the values.
uint64_t MsFold(uint64_t hash, uint64_t value) { return (hash ^ value) * 1099511628211ull; }

uint64_t MsFrameHash(const ActorManager* manager) {
  uint64_t hash = 14695981039346656037ull;
  for (int32_t i = 0; i < kActorSlotCount; ++i) {
    // The generation is folded before the empty-slot check, so a difference in a slot's reuse
    // history shows even when no actor is in it.
    hash = MsFold(hash, manager->generations[i]);
    CActDataBase* actor = manager->actors[i];
    if (actor == nullptr) continue;
    CActModuleStatusBase* status = actor->GetStatus();
    hash = MsFold(hash, static_cast<uint64_t>(i) << 32 | static_cast<uint32_t>(status->kind));
    hash = MsFold(hash, status->flags.load());
    const hxgl::S_VECTOR4& at = actor->GetPosition()->Position;
    uint32_t bits[2];
    // The raw float bits are hashed, so a rounding difference in the last bit counts as a
    // mismatch. Only x and z are taken, the two coordinates MsAction moves.
    std::memcpy(&bits[0], &at.x, 4);
    std::memcpy(&bits[1], &at.z, 4);
    hash = MsFold(hash, uint64_t{bits[0]} << 32 | bits[1]);
  }
  for (int32_t i = 0; i < kPairCapacity && manager->pairs.allPairs[i] != nullptr; ++i) {
    const CActPairBase* pair = manager->pairs.allPairs[i];
    const int32_t owner = pair->owner == nullptr ? -1 : pair->owner->GetStatus()->index;
    // The owner index fills the upper half, all ones when there is no owner. Below it sit group,
    // kind and the lowest flag bit: group 2 with kind 6 gives 134, shifted to 268, plus the flag.
    // Kinds must stay below 64 to keep clear of the group.
    hash = MsFold(hash, static_cast<uint64_t>(static_cast<uint32_t>(owner)) << 32 |
                            static_cast<uint32_t>(pair->group * 64 + pair->kind) << 1 | (pair->flags & 1));
  }
  return hash;
}

struct MsSpawn {
  int32_t kind;
  int32_t count;
};
// 200 actors, every pool.
constexpr MsSpawn kMsSpawns[] = {{1, 40}, {47, 20}, {50, 30}, {70, 20}, {87, 10}, {90, 10},
                                 {91, 10}, {95, 30}, {110, 20}, {123, 9}, {128, 1}};

class ActorFrameMilestoneTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kArenaBytes = 8 * 1024 * 1024;

  void SetUp() override {
    services_->kindSize = [](int32_t) -> uint32_t { return sizeof(MsActor); };
    services_->constructKind = [](int32_t, void* block) -> CActDataBase* { return new (block) MsActor(); };
    // Must be the size of MsPair, which adds a field to FakePair, because MsStepPairs constructs
    // MsPair in the blocks of the pair pool.
    services_->largestPairSize = []() -> uint32_t { return sizeof(MsPair); };
    services_->stepPairRegistry = &MsStepPairs;
    ASSERT_TRUE(SetFrameRate(1));
  }

  // 600 frames from a fresh manager; rows 0: no work-thread manager.
  uint64_t Run(int32_t rows) {
    alignas(16) static uint8_t arena[kArenaBytes];
    // Each run sets the heap up again over the same static arena, so runs must follow one another
    // and never overlap.
    EXPECT_TRUE(GetProgramHeap().heap.Init(arena, kArenaBytes));
    if (rows > 0) {
      EXPECT_TRUE(StartWorkThreadMgr());
    }
    ActorManager* manager = CreateActorManager();
    EXPECT_NE(manager, nullptr);
    // ASSERT macros need a void function, so a failed creation is caught by this explicit return.
    if (manager == nullptr) return 0;
    EXPECT_TRUE(SetUpActorManager(manager));
    if (rows > 0) SetActorPassRows(manager, rows);
    int32_t unit = 0;
    for (const MsSpawn& spawn : kMsSpawns) {
      const int32_t pool = PoolForKind(spawn.kind);
      for (int32_t i = 0; i < spawn.count; ++i) {
        const int32_t index = pool == 0 ? unit++ : manager->indexRings[pool - 1].Take();
        SpawnRequest request;
        InitActorRequestRecord(&request, spawn.kind, index);
        request.position[0] = static_cast<float>(index);
        // A full queue is drained before the next append, so the spawn table may hold more actors
        // than the queue has room for.
        if (manager->spawnCount == kSpawnQueueCapacity) RunQueuedSpawns(manager);
        AppendSpawnRequest(manager, request);
      }
    }
    RunQueuedSpawns(manager);
    int32_t registered = 0;
    while (manager->registered[registered] != nullptr) ++registered;
    EXPECT_EQ(registered, 200);

    uint64_t folded = 0;
    for (int32_t frame = 0; frame < kMsFrames; ++frame) {
      UpdateActorsAction();
      UpdateActorsModel();
      UpdateActorsPrePhysics();
      UpdateActorsPostCollision();
      UpdateActorsFinish();
      // Folding every frame into one value keeps a difference in a single frame visible even if
      // the worlds agree again later.
      folded = MsFold(folded, MsFrameHash(manager));
      int32_t pairs = 0;
      while (manager->pairs.allPairs[pairs] != nullptr) ++pairs;
      if (pairs > maxPairs_) maxPairs_ = pairs;
    }
    releases_ = 0;
    // Generations have to be summed before DestroyActorSystem takes the manager away.
    for (uint8_t generation : manager->generations) releases_ += generation;
    DestroyActorSystem();
    ResetActorSystem();
    if (rows > 0) StopWorkThreadMgr();
    SetFrameRate(1);
    ActorLog().clear();
    return folded;
  }

  int32_t maxPairs_ = 0;
  int32_t releases_ = 0;  // slots released (and reused) during the run
  SystemArena system_;
  ScopedServices<&GetActorServices, &InstallActorServices> services_;
};

TEST_F(ActorFrameMilestoneTest, HashDoesNotDependOnHowLanesRun) {
  const uint64_t serial = Run(0);
  // These two checks keep the comparison from passing on an idle world. They sit after the first
  // run because releases_ is overwritten by each run, while maxPairs_ carries its maximum over
  // into the next.
  EXPECT_GT(maxPairs_, 10) << "the world builds pairs";
  EXPECT_GT(releases_, 50) << "the world deletes and respawns actors";
  const uint64_t rowZero = Run(1);
  const uint64_t fourRows = Run(4);
  EXPECT_EQ(serial, rowZero);
  EXPECT_EQ(serial, fourRows);
  // Equal runs only show that they agree with each other; the fixed value also catches a change
  // common to all three. Altering the spawn table, the movement or the request periods changes it,
  // and a failure prints the new hash in hex.
  EXPECT_EQ(serial, 0x7c24bd703da4d4c2ull) << std::hex << serial;
}

}  // namespace
