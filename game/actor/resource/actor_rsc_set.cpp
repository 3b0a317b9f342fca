#include "game/actor/resource/actor_rsc_set.h"

#include "engine/core/memory/program_heap.h"

namespace {
ActorRscSet* gActorRscSet = nullptr;
}  // namespace

ActorRscSet::ActorRscSet() { ClearActorRscTables(&tables); }

ActorRscSet* GetActorRscSet() { return gActorRscSet; }

const ActorRscTables* GetActorRscTables() { return gActorRscSet ? &gActorRscSet->tables : nullptr; }

bool CreateActorRscSet() {
  if (gActorRscSet != nullptr) return true;
  gActorRscSet = NewOnProgramHeap<ActorRscSet>();
  return gActorRscSet != nullptr;
}

void DestroyActorRscSet() {
  DeleteOnProgramHeap(gActorRscSet);
  gActorRscSet = nullptr;
}
