/*
 * Holds the one main object and the code that resets it. The object is a function-local static, so
 * it is built on the first call, and its destructor stops the frame-step worker at process exit.
 */
#include "game/app/game_system.h"

GameSystem::~GameSystem() { frameStepWorker.Stop(); }

void InitGameSystem(GameSystem* system) {
  system->quit.store(0, std::memory_order_release);
  system->engineEventFlag.store(0, std::memory_order_relaxed);
  system->languageIndex = 0;
  // The sets hold plain pointers, so this forgets them without freeing; both must be released
  // first.
  system->engineSetA = EngineMemorySet{};
  system->engineSetB = EngineMemorySet{};
  system->runningMode = nullptr;
  system->runningModeIndex.store(-1, std::memory_order_relaxed);
  system->nextModeIndex = -1;
  system->previousModeIndex = -1;
  system->currentFrame.store(nullptr, std::memory_order_relaxed);
  system->playTimeStamp = 0;
  system->endOfScreenBlank = 1;
  system->frameStepWorker.Clear();
  system->brightness.store(4.0f, std::memory_order_relaxed);
  system->brightnessPending.store(0, std::memory_order_release);
  system->tickStamp = 0;
  system->frameRateMeters[0] = FrameRateMeter{};
  system->frameRateMeters[1] = FrameRateMeter{};
}

GameSystem* GetGameSystem() {
  // Constructed in the state InitGameSystem writes.
  static GameSystem system;
  return &system;
}
