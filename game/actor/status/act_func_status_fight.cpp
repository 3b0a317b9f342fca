/*
 * Reports an actor's first engagement once, until Reset clears the mark.
 */
#include "game/actor/status/act_func_status_fight.h"

#include "game/actor/core/actor_services.h"

void CActFuncStatusFight::Mark(int32_t index, int32_t) {
  if (marked != 0) return;
  GetActorServices().recordFirstEngagement(index);
  marked = 1;
}
