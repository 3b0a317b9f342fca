#pragma once
// GameSystem: the process-wide control state of the game. The quit flag
// (its first byte), the mode indices that drive the main loop, the running
// screen, the two engine memory sets, the "FrameStepLoop" worker and the
// frame tick stamp. GetGameSystem returns it from anywhere.
//
// The quit flag, the current frame and the running-mode index are read by
// worker and loader threads without a lock; they are atomics. The quit flag
// only ever goes from 0 to 1.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "engine/core/load_governor.h"
#include "engine/core/threads/worker_thread.h"

class CFrame;
class CGameflow;

namespace hxgl {
class CDX9CriticalSection;
class CExclusiveSafeMemoryAllocator;
}  // namespace hxgl

// One engine memory set: a block of the engine system allocator with an
// exclusive allocator (on the program heap) over it and the allocator's
// lock. Filled by graphics start-up, emptied by the engine shutdown.
struct EngineMemorySet {
  void* block = nullptr;
  hxgl::CExclusiveSafeMemoryAllocator* allocator = nullptr;
  hxgl::CDX9CriticalSection* lock = nullptr;
};

struct GameSystem {
  std::atomic<uint8_t> quit{0};
  // Raised and lowered by the engine's events 305 and 306; the engine may
  // send them from any thread.
  std::atomic<uint8_t> engineEventFlag{0};
  // Selects the built-in text tables; any value other than 0 reads as 0.
  int32_t languageIndex = 0;
  EngineMemorySet engineSetA;  // 8 MiB
  EngineMemorySet engineSetB;  // 65 MiB
  // The mode whose run is executing; null between modes.
  CGameflow* runningMode = nullptr;
  std::atomic<int32_t> runningModeIndex{-1};
  int32_t nextModeIndex = -1;
  int32_t previousModeIndex = -1;
  // The screen installed by the frame runner; null between screens.
  std::atomic<CFrame*> currentFrame{nullptr};
  // Counter value of the last play-time accumulation.
  int64_t playTimeStamp = 0;
  // Makes every screen end with blank frames and a device-binding release.
  uint8_t endOfScreenBlank = 1;
  CWorkerThread frameStepWorker;
  // The save thread's system-data load sets these while the frame loop
  // reads them.
  std::atomic<float> brightness{4.0f};  // 0..8
  std::atomic<uint8_t> brightnessPending{0};
  // State of the frame wait of the main-thread frame step.
  int64_t tickStamp = 0;
  // The first meter measures the stepped frames, the second the drawn ones;
  // the load governor reads both.
  FrameRateMeter frameRateMeters[2] = {};

  GameSystem() = default;
  // Stops the worker again at exit; harmless when shutdown already did.
  ~GameSystem();
  GameSystem(const GameSystem&) = delete;
  GameSystem& operator=(const GameSystem&) = delete;

  bool IsQuitting() const { return quit.load(std::memory_order_acquire) != 0; }
  void RequestQuit() { quit.store(1, std::memory_order_release); }
};
static_assert(offsetof(GameSystem, quit) == 0, "the quit flag is the main object's first byte");

// The one main object, built on the first call; never null.
GameSystem* GetGameSystem();
// Puts `system` into its constructed state: quit flag 0, language 0, no
// engine sets, no mode or screen, every mode index -1, stamps 0, blank 1,
// engine event flag 0, worker record cleared, brightness 4.0 with nothing pending, meters 0.
void InitGameSystem(GameSystem* system);
