#pragma once
// What the officer editor's pages share: the listener hook-up of their
// windows, and the wait after a page asked the model viewer for the
// edited officer again: input is swallowed for at least 8 frames, then
// until the viewer has the officer up and the character loader is idle,
// and never for more than 120 frames in all; at its end the viewer's
// actor is marked for a refresh of its parts.
//
// Threads: the thread that steps the edit screens.

#include <cstdint>

#include "game/ui/dominy_window.h"

inline constexpr int32_t kEditModelWaitMinFrames = 8;
inline constexpr int32_t kEditModelWaitMaxFrames = 120;

struct EditModelWait {
  uint8_t waiting = 0;
  int32_t frames = 0;

  void Start() {
    waiting = 1;
    frames = 0;
  }
  // One frame of the wait; true when a wait ran in this frame, the frame
  // it ends on included, so that the caller swallows that frame's input
  // too. Nothing, false, when no wait runs.
  bool Step();
};

// Whether the viewer is still busy with the model it was asked for.
bool IsEditViewerBusy();

// Window `window` reports its events to `Handler` of `owner`.
template <class Owner, void (Owner::*Handler)(int32_t)>
void ListenToDominyWindow(CDominyWindowBase* window, Owner* owner) {
  window->eventTarget = owner;
  window->eventHandler = [](void* target, int32_t event) { (static_cast<Owner*>(target)->*Handler)(event); };
}
