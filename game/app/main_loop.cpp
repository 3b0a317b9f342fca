#include "game/app/main_loop.h"

#include "game/app/game_system.h"
#include "game/app/gameflow.h"
#include "game/app/main_window.h"

void MainLoop(GameSystem* system) {
  system->nextModeIndex = kModeOpening;
  while (!RunModeSequence(system) && !system->IsQuitting()) {
  }
}

bool RunModeSequence(GameSystem* system) {
  int32_t index = system->nextModeIndex;
  // Index 10 creates no mode; left as it is, the loop would spin without a
  // screen and so without pumping a message. The main menu is where it
  // comes from.
  if (index == kModeNone) index = kModeMainMenu;
  if (index >= kModeOpening && index <= kModeOption) {
    CGameflow* mode = CreateMode(index);
    if (mode == nullptr) {
      // No room for the mode: the same index is tried again, with the
      // window served meanwhile.
      system->nextModeIndex = index;
      PumpMessages();
    } else {
      system->runningModeIndex.store(index);
      system->runningMode = mode;
      mode->Run();
      system->runningMode = nullptr;
      system->nextModeIndex = mode->nextModeIndex;
      DestroyMode(mode);
      system->previousModeIndex = index;
      system->runningModeIndex.store(-1);
    }
  }
  return system->nextModeIndex < kModeOpening || system->nextModeIndex > kModeNone;
}
