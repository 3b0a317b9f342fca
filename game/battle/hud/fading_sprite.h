#pragma once
// The fading sprite of a view: a sprite with a timed fade in or out. Its
// owner starts a fade (state 1 with the frames to run) and counts
// `fadeLeft` down once a frame (CountDownFadingSprite, hud_update.h); the
// draw (StepFadingSprite) turns what is left into the sprite's alpha and
// queues it.

#include <cstdint>

#include "game/ui/prim_sprt.h"

inline constexpr int32_t kFadeOff = 0;
inline constexpr int32_t kFadeRunning = 1;
inline constexpr int32_t kFadeShown = 2;

struct FadingSprite {
  CPrimSprt sprite;
  uint8_t splitView = 0;
  float corners[4] = {};
  int32_t fadeState = kFadeOff;  // 0 off, 1 fading, 2 shown
  uint8_t fadeIn = 0;
  int32_t fadeLeft = 0;    // frames still to run
  int32_t fadeLength = 1;  // frames; 0 or less reads as 1
};

// Off, with nothing left to run.
inline void ResetFadingSprite(FadingSprite* fading) {
  if (fading == nullptr) return;
  for (float& c : fading->corners) c = 0.0f;
  fading->fadeState = kFadeOff;
  fading->fadeIn = 0;
  fading->fadeLeft = 0;
}
// Fading: alpha = min(left, length) x 255 / length (255 minus that for a
// fade-in), the sprite queued while the draw list has room; with nothing
// left the fade ends shown (a fade-in) or off. Shown: opaque and queued.
// Off: nothing.
void StepFadingSprite(FadingSprite* fading);
// The HUD draw's call: StepFadingSprite.
inline void DrawFadingSprite(FadingSprite* fading) { StepFadingSprite(fading); }
