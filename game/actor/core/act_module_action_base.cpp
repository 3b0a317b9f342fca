/*
 * Forwards start calls and state queries, given an actor index or a battle unit number, to that
 * actor's action module. Each path looks the actor up through ActorAt first, so an index without
 * an actor ends in no call or in false.
 */
#include "game/actor/core/act_module_action_base.h"

#include "game/actor/core/act_data.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_queries.h"
#include "game/actor/core/actor_services.h"

namespace {

CActModuleActionBase* ActionAt(int32_t index) {
  CActDataBase* actor = ActorAt(index);
  return actor != nullptr ? actor->GetAction() : nullptr;
}

}  // namespace

void StartActorActionB(int32_t index) {
  if (CActModuleActionBase* action = ActionAt(index)) action->StartB();
}

void StartActorActionC(int32_t index) {
  if (CActModuleActionBase* action = ActionAt(index)) action->StartC();
}

bool QueryActorActionState(int32_t index, int32_t code) {
  CActDataBase* actor = ActorAt(index);
  if (actor == nullptr) return false;
  const int32_t kind = actor->GetStatus()->kind;
  // The event actors of kinds 49-56 keep no node state the game asks about.
  if (kind >= 49 && kind <= 56) return false;
  return actor->GetAction()->TestActionState(code);
}

bool QueryUnitActorActionState(int32_t unit, int32_t code) {
  ActorUnitRecord record;
  if (!GetActorServices().unitRecord(unit, &record)) return false;
  // The unit only supplies an actor index, so the null check and the exclusion of kinds 49 to 56
  // apply here too.
  return QueryActorActionState(record.actor, code);
}
