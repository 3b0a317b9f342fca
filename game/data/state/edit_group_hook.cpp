/*
 * Asks the state services on each call; without an operation, answers false.
 */
#include "game/data/state/edit_group_hook.h"

#include "game/data/state/state_services.h"

bool ReapplyEditGroup(int32_t group) {
  const EditGroupReapply reapply = GetStateServices().editGroupReapply;
  return reapply != nullptr && reapply(group);
}
