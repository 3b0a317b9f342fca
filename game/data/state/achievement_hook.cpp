/*
 * Forwards an event to the achievement receiver, or drops it when none is set.
 */
#include "game/data/state/achievement_hook.h"

#include "game/data/state/state_services.h"

void ReportAchievementEvent(int32_t event) {
  const AchievementHook hook = GetStateServices().achievement;
  if (hook != nullptr) hook(event);
}
