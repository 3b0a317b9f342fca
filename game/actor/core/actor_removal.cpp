#include "game/actor/core/actor_removal.h"

#include "game/actor/core/act_data.h"
#include "game/actor/core/actor_list.h"
#include "game/actor/core/actor_manager.h"

void ShutdownActorModules(CActDataBase* actor) {
  actor->GetBehavior()->Reset();
  actor->GetEffect()->Stop();
  actor->GetMotion()->Reset();
  actor->GetInput()->Reset();
  actor->GetCollision()->Reset();
  actor->GetModel()->Shutdown();
  actor->GetAction()->Reset();
  actor->GetPosition()->Reset();
  actor->GetStatus()->Reset();
}

void ReleaseActorSlot(int32_t category, ActorManager* manager, CActDataBase* actor, int32_t kind, int32_t index) {
  UnregisterActor(category, actor, manager);
  // A queued actor released at once leaves no entry behind for the drain.
  RemoveFromNullTerminatedList(manager->deferredDeletions, kActorSlotCount, actor);
  const bool validIndex = index >= 0 && index <= kLastActorIndex;
  if (validIndex) manager->holdFlags[index] = 0;
  ReturnActorIndex(manager, kind, index);
  if (validIndex) {
    manager->generations[index] = static_cast<uint8_t>((manager->generations[index] + 1) % 255);
    if (manager->actors[index] == actor) manager->actors[index] = nullptr;
  }
  if (kind >= 0 && kind < kActorKindCount) {
    actor->~CActDataBase();
    PushFree(&manager->pools[PoolForKind(kind)], actor);
  }
}
