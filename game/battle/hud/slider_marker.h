#pragma once
// The slider marker of a view: a knob on a 512-unit track for values
// 0..1,000, gliding from the previous value to the value while the
// remaining count (16 at a change, counted down by the HUD update) runs
// out.

#include <cstdint>

#include "game/battle/hud/hud_draw_push.h"
#include "game/ui/prim_quad.h"
#include "game/ui/prim_sprt.h"

struct SliderMarker {
  // Queued as one block: the track, the band beyond the value, the frame
  // and the knob.
  CPrimSprt track;
  CPrimQuad band;
  CPrimSprt frame;
  CPrimSprt knob;
  int32_t view = 0;
  uint8_t splitView = 0;
  uint8_t active = 0;
  int32_t step = 1;
  int32_t age = 0;
  int32_t value = 0;
  int32_t previous = 0;
  int32_t remaining = 0;
  int32_t word = 0;
};

inline void ResetSliderMarker(SliderMarker* marker) {
  if (marker == nullptr) return;
  marker->active = 0;
  marker->step = 1;
  marker->age = marker->value = marker->previous = marker->remaining = marker->word = 0;
}
// The knob's value: value + (previous - value) x remaining / 16, toward
// zero; and its track x: v x 512 / 1000 + 384.
int32_t SliderMarkerValue(const SliderMarker& marker);
float SliderMarkerX(int32_t v);
// While shown: the four sprites laid out on the view's row and queued.
void DrawSliderMarker(SliderMarker* marker);
