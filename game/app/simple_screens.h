#pragma once
// The shell's small screens: the save screen, which runs one save request
// to its end, and the debug flow screen, which waits for the cancel button.
// Both keep the base screen's behaviour for everything else.

#include <cstdint>

#include "game/app/frame.h"

// Steps: 0 start the request (tried again next step while the previous
// one cannot end yet), 1 wait for it, 2 wait until no window, message,
// indicator or fade is in transition, 3 end with result 1. The creator sets
// the request kind, slot and silent flag before the screen runs.
class CSaveFrame : public CFrame {
 public:
  void Update() override;
  void PrepareDraw() override {}
  bool IsDone() override { return resultCode.load() != kFrameRunning; }
  // Flushes the whole 2D draw list.
  void Draw() override;

  int32_t step = 0;
  int32_t requestKind = 0;
  uint8_t slot = 0;
  uint8_t silent = 0;
};

// Ends with result 2 when the cancel button (the pad block's second mask)
// is newly pressed on pad 0.
class CDebugFlowFrame : public CFrame {
 public:
  void Update() override;
  void PrepareDraw() override {}
  bool IsDone() override { return resultCode.load() != kFrameRunning; }
  void Draw() override;
};
