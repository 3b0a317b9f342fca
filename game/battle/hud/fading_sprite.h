#pragma once
// The fading sprite of a view: a sprite with a timed fade in or out. The
// record and its reset; the fade's draw joins with its owner.

#include <cstdint>

#include "game/battle/hud/hud_draw_push.h"
#include "game/ui/prim_sprt.h"

struct FadingSprite {
  CPrimSprt sprite;
  uint8_t splitView = 0;
  float corners[4] = {};
  int32_t timers[2] = {};
};

inline void ResetFadingSprite(FadingSprite* fading) {
  if (fading == nullptr) return;
  for (float& c : fading->corners) c = 0.0f;
  fading->timers[0] = fading->timers[1] = 0;
}
inline void DrawFadingSprite(FadingSprite* fading) {
  if (fading != nullptr && fading->timers[0] > 0) PushHudPrims(&fading->sprite, &fading->sprite + 1);
}
