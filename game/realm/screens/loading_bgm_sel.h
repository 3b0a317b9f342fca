#pragma once
// CDMYLoadingBgmSel: the realm settings' window that picks the music of
// the loading screen from the loading-music list. Here in its least form:
// its activation; the list it holds, its choice and its drawing come with
// the realm's settings screens.
//
// Threads: the thread that steps the screen.

#include <cstdint>

#include "game/ui/dominy_window.h"

// The help message owner while the window has the pad.
inline constexpr int32_t kLoadingBgmMessageOwner = 17;

class CDMYLoadingBgmSel : public CDominyWindowBase {
 public:
  // Slot 16: the window takes the screen's help message (owner 17) and
  // forgets the outcome of its last visit.
  void OnActivate() override;

  // The outcome of the last visit: a piece was chosen, the window was left.
  uint8_t chosen = 0;
  uint8_t left = 0;
};
