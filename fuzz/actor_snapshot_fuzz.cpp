// The actor part of a saved battle snapshot read back into a running actor
// system: the state bytes and added states of the actors present, the stage
// objects the spawn reads (type and coordinates checked), the timed area
// effects and emitters (kind, mode and numbers checked), then a few steps of
// the restored effects. A manager with the fake kinds is made for each
// input, with two players and a few actors for the records to name; its
// tear-down must give the program heap back every byte.
//
// Input: the part's bytes (a shorter input leaves the rest of the empty
// part; a longer one is cut to the part's size).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "engine/core/memory/program_heap.h"
#include "fuzz/support/fuzz_world.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/core/actor_snapshot.h"
#include "game/actor/core/actor_spawn_objects.h"
#include "game/actor/core/actor_timed_effects.h"
#include "tests/support/actor_fakes.h"

namespace {

void InstallSnapshotServices() {
  static ActorServices services;
  UseFakeActorKinds(&services);
  services.playerCount = []() -> int32_t { return 2; };
  services.playerActorIndex = [](int32_t player) -> int32_t { return player == 0 ? 0 : 1; };
  services.restorePlayerAddedState = [](CActModuleActionBase*, int32_t kind, const float in[3]) {
    if (kind < 0 || kind > 2) std::abort();
    if (!(in[2] > 0.0f)) std::abort();  // only saved states with time left come back
    // Only triples of numbers: an endless or NaN state would never end.
    if (!std::isfinite(in[0]) || !std::isfinite(in[1]) || !std::isfinite(in[2])) std::abort();
  };
  InstallActorServices(&services);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::EnsureWorld();
  InstallSnapshotServices();
  const uint32_t before = GetProgramHeap().heap.GetFreeBytes();

  ActorManager* manager = CreateActorManager();
  if (manager == nullptr || !SetUpActorManager(manager)) std::abort();
  // The players, a unit and an object slot for the records to point at.
  for (const int32_t index : {0, 1, 5}) PlaceTestActor(manager, 0, index);
  PlaceTestActor(manager, 122, kSnapshotFirstStageObject);

  auto block = std::make_unique<BattleSnapshotBlock>();
  std::memset(static_cast<void*>(block.get()), 0, sizeof(BattleSnapshotBlock));
  InitActorSnapshotPart(block->actor, kBattleSnapshotActorBytes);
  std::memcpy(block->actor, data, std::min(size, sizeof(ActorSnapshotPart)));

  RestorePlayerAddedStates(block.get());
  RestoreActorStatusBytes(block.get());
  ActorSnapshotStageObject objects[kSnapshotStageObjects];
  const int32_t count = ReadStageObjectEntries(block.get(), objects);
  if (count < 0 || count > kSnapshotStageObjects) std::abort();
  SpawnStageObjectActors(objects, count);
  RestoreTimedEffects(block.get());
  for (int32_t step = 0; step < 4; ++step) StepTimedEffects(&manager->timedEffects, 1.0f);

  // What the restore read must save back as a well-formed part.
  SaveTimedEffects(block.get());
  SaveStageObjectEntries(block.get());

  DestroyActorSystem();
  ResetActorSystem();
  if (GetProgramHeap().heap.GetFreeBytes() != before) {
    std::fprintf(stderr, "fuzz: the actor system kept program heap bytes\n");
    std::abort();
  }
  return 0;
}
