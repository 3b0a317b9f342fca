#include "game/actor/core/actor_handle_deletion.h"

#include "game/actor/core/act_data.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_removal.h"

void DeleteActorByHandle(uint32_t handle) {
  // Callers are meant to have checked the handle, but a handle kept across
  // a drain may name a slot that now holds another actor: deleting that
  // one would take the wrong actor out of play, so the handle is checked
  // again here.
  if (!IsActorHandleAlive(handle)) return;
  ActorManager* manager = GetActorManager();
  const int32_t index = static_cast<int32_t>(handle & 0xFFFFFFu);
  CActDataBase* actor = manager->actors[index];
  CActModuleStatusBase* status = actor->GetStatus();
  if (status->index != index) return;
  DeleteActor(actor, false, false);
}
