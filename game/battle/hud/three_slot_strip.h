#pragma once
// The three-slot strip of a view: three slots of which the one matching
// the player's status value opens (a horizontal scale-in over 12 ticks,
// about the slot's centre) while the others close (over 8).

#include <cstdint>

#include "game/battle/hud/hud_draw_push.h"
#include "game/ui/prim_sprt.h"

inline constexpr int32_t kStripSlots = 3;
inline constexpr int32_t kStripOpenTicks = 12;
inline constexpr int32_t kStripCloseTicks = 8;

struct ThreeSlotStrip {
  // Queued as one block; a closed slot is hidden.
  CPrimSprt slots[kStripSlots];
  int32_t view = 0;
  uint8_t splitView = 0;
  // 0 closed, 1 opening, 2 closing, 3 open.
  int32_t states[kStripSlots] = {};
  int32_t counters[kStripSlots] = {};
};

inline void ResetThreeSlotStrip(ThreeSlotStrip* strip) {
  if (strip == nullptr) return;
  for (int32_t i = 0; i < kStripSlots; ++i) strip->states[i] = strip->counters[i] = 0;
}
// The slot a status value asks for: -1 for 0 (or less), 0 for 1..700, 1
// for 701..1,500, 2 above.
int32_t StripSlotForValue(int32_t value);
// The counters advanced by `ticks`, then the wanted slot opened and the
// others closed.
void StepThreeSlotStrip(ThreeSlotStrip* strip, int32_t value, int32_t ticks);
// The horizontal scale of a slot (1 at rest).
float StripSlotScale(int32_t state, int32_t counter);
// Nothing in a demo battle; else the step with the player's status value,
// the slots laid out and queued.
void DrawThreeSlotStrip(ThreeSlotStrip* strip);
