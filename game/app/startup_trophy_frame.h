#pragma once
// The start-up statistics screen: asks the store for the user's
// achievements and ends once the answer came or the wait ran out.

#include <cstdint>

#include "game/app/frame.h"

struct GameSystem;

inline constexpr int32_t kStartupTrophyReady = 1;

class CStartupTrophyFrame : public CFrame {
 public:
  // Steps 1 -> 2 -> 3 (the statistics request) -> 4 (waits, then result 1).
  void Update() override;
  // While no platform message is up: the wait cursor turns (PrepareDraw)
  // and the draw list is flushed (Draw); a message has the screen to itself.
  void PrepareDraw() override;
  bool IsDone() override { return resultCode.load() != 0; }
  void Draw() override;

  int32_t step = 1;
};

// Runs the screen; true when it ended with result 1 (a quit fails it).
bool RunStartupTrophyFrame(GameSystem* system);
