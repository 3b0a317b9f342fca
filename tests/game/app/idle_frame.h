#pragma once
// IdleFrame: a screen that does nothing of its own, for tests that need a
// current frame to open messages on and to read them back.

#include "game/app/frame.h"

class IdleFrame : public CFrame {
 public:
  void Update() override {}
  void PrepareDraw() override {}
  bool IsDone() override { return false; }
  void Draw() override {}
};
