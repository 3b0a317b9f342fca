/*
 * Asks the registered query anew on each call; nothing is cached here.
 */
#include "game/data/state/running_mode_hook.h"

#include "game/data/state/state_services.h"

int32_t GetRunningMode() {
  const RunningModeQuery query = GetStateServices().runningMode;
  return query != nullptr ? query() : kRunningModeNone;
}
