#pragma once
// The full-screen background behind the title and the main menu, which
// cross-fades from one picture to the next. The title and main menu
// screens' loaders fill the pictures (LoadTexContextPack) and set the
// active bit; the message pump advances the cycle on every pass and the
// screens draw it.
//
// Times are ticks of 1/60 s; the cycle runs over 600 ticks and shows each
// picture for a period of 2 ticks ("Texture" 0) or 12 ticks (any other
// value), so only the pictures below 600 / period are ever reached.

#include <cstdint>

#include "game/ui/prim_sprt.h"
#include "game/ui/tiled_background.h"

namespace hxgl {
class CDX9TexContext;
}  // namespace hxgl

inline constexpr uint32_t kMenuBackgroundPictures = 300;
inline constexpr uint32_t kMenuBackgroundCycleTicks = 600;
// Flag bit: the pictures are in and the cycle runs.
inline constexpr uint8_t kMenuBackgroundActive = 2;
// The output preset of every tile: additive source-alpha blending, so the
// two pictures of a cross-fade add up to one.
inline constexpr uint32_t kMenuBackgroundOutputPreset = 1;

struct MenuBackgroundCycle {
  // Every sprite hidden with output preset 1, no pictures, all counts 0.
  MenuBackgroundCycle();
  MenuBackgroundCycle(const MenuBackgroundCycle&) = delete;
  MenuBackgroundCycle& operator=(const MenuBackgroundCycle&) = delete;

  // One reference each; null = empty.
  hxgl::CDX9TexContext* pictures[kMenuBackgroundPictures] = {};
  // One group of 15 tiles per picture.
  CPrimSprt sprites[kMenuBackgroundPictures][kTiledBackgroundTiles];
  uint32_t count = 0;  // pictures in use, 0..300
  uint32_t phase = 0;  // ticks, 0..599
  uint8_t flags = 0;
  // What the advance showed last: the groups holding a picture (-1: none)
  // and the count they were chosen under. Every other group below that
  // count is hidden, so a pass touches only the groups that change; a new
  // count (and a release, which sets it to 0) makes the next pass hide
  // every group again.
  int32_t shownCurrent = -1;
  int32_t shownNext = -1;
  uint32_t shownCount = 0;
};

// The record, made on first use; it lives until the process exits.
MenuBackgroundCycle* GetMenuBackgroundCycle();
// The per-pass step: the current picture fades out as the next fades in.
// Nothing while the cycle is not active or holds no picture. Runs under the
// render lock: the message pump calls it on the frame-step worker too.
void AdvanceMenuBackgroundCycle(MenuBackgroundCycle* cycle);
// Queues every tile on the 2D draw list (layer 1, or the override) unless
// the list is full, then flushes layer 1. Nothing while not active or
// empty. No caller yet: whoever draws the cycle must hold the render lock
// the advance takes, since the advance may run on the frame-step worker.
void DrawMenuBackgroundCycle(MenuBackgroundCycle* cycle);
// Gives a group of 15 tiles a picture (null hides them), output preset 1.
void SetBackgroundPicture(const hxgl::CDX9TexContext* picture, CPrimSprt* group);
// Hides every tile, drops every picture's reference, count := 0.
void ReleaseMenuBackgroundCycle(MenuBackgroundCycle* cycle);
// Release, inactive, then two blank frames presented.
void StopMenuBackgroundCycle(MenuBackgroundCycle* cycle);
