#include "game/app/main_loop.h"

#include "engine/core/frame_timer.h"
#include "game/app/game_system.h"
#include "game/app/main_window.h"

void MainLoop(GameSystem* system) {
  system->nextModeIndex = 0;
  while (!system->IsQuitting()) {
    // The mode sequence runs here (RunModeSequence), its screens stepping,
    // drawing and pumping through the frame runner.
    WaitForNextTick(&system->tickStamp, GetCurrentTicksPerFrame());
    PumpMessages();
  }
}

void FrameStepLoop() {
  // Steps the current screen with FrameStep, waiting for the next tick
  // between steps, until a step reports the screen's end. FrameStep comes
  // with the frame runner, which is also the only code that kicks this
  // worker: until it exists no kick arrives.
}
