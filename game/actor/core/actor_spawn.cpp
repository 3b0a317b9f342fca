#include "game/actor/core/actor_spawn.h"

#include <cstring>

#include "game/actor/core/act_data.h"
#include "game/actor/core/actor_factory.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_pool.h"
#include "game/actor/core/spawn_request.h"

namespace {

CActDataBase* CreateFromRequest(const SpawnRequest& request, ActorManager* manager) {
  const int32_t category = CategoryForKind(request.kind);
  CActDataBase* actor = CreateActData(request.kind, manager, request.actorIndex, category);
  if (actor == nullptr) return nullptr;
  InitSpawnedActor(actor, request.kind, request.actorIndex, category, request.position, request.orientation);
  return actor;
}

}  // namespace

void InitSpawnedActor(CActDataBase* actor, int32_t kind, int32_t index, int32_t category,
                      const float position[4], const uint32_t orientation[4]) {
  CActModuleStatusBase* status = actor->GetStatus();
  status->owner = actor;
  status->kind = kind;
  status->index = index;
  status->category = category;

  CActModuleMotionBase* motion = actor->GetMotion();
  motion->status = status;
  CActModuleModelBase* model = actor->GetModel();
  model->status = status;
  model->motion = motion;

  CActModuleActionBase* action = actor->GetAction();
  action->status = status;
  action->input = actor->GetInput();
  action->position = actor->GetPosition();
  action->model = model;
  action->behavior = actor->GetBehavior();

  actor->GetCollision()->status = status;
  actor->GetInput()->status = status;
  actor->GetEffect()->status = status;
  actor->GetBehavior()->status = status;

  CActModulePositionBase* placed = actor->GetPosition();
  const hxgl::S_VECTOR4 point{position[0], position[1], position[2], position[3]};
  placed->SetPosition(&point);
  // The orientation words are bit images: word 1 is the facing angle.
  std::memcpy(&placed->Rotation, orientation, sizeof(placed->Rotation));
}

int32_t SpawnActorFromRequest(const SpawnRequest& request, ActorManager* manager) {
  CActDataBase* actor = CreateFromRequest(request, manager);
  if (actor == nullptr) return 0;
  StartActorModules(actor);
  return 1;
}

int32_t SpawnActorFromRequestB(const ObjectSpawnRequest& request, ActorManager* manager) {
  CActDataBase* actor = CreateFromRequest(request.base, manager);
  if (actor == nullptr) return 0;
  if (request.bytes[1] != 0) return 1;  // spawn only
  StartActorModules(actor);
  return 1;
}
