#pragma once
// CStartupCtrlWindow: a control window of the set-up frame that reports to
// its owner through one callback (the owner then reads the window's
// result).
//
// Threads: the thread that steps the set-up frame (the main thread).

#include "game/ui/window.h"

class CStartupCtrlWindow : public CCtrlWindow {
 public:
  using ResultCallback = void (*)(void* owner);

  void* owner = nullptr;
  ResultCallback onResult = nullptr;

 protected:
  void Report() {
    if (onResult != nullptr) onResult(owner);
  }
};
