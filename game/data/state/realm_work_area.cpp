#include "game/data/state/realm_work_area.h"

#include "game/data/state/game_singletons.h"

void ReleaseRealmWorkArea() {
  for (int32_t id = 0; id < GAME_SINGLETON_COUNT; ++id) {
    // The battle set-up belongs to the battle that reads it, the
    // edit-scenario block to the edit mode.
    if (id == GAME_SINGLETON_BATTLE_SETUP || id == GAME_SINGLETON_EDIT_SCENARIO) continue;
    ReleaseGameSingleton(id);
  }
}
