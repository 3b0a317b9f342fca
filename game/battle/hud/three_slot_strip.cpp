/*
 * Shows which of three value bands the player's status value falls in, by widening one slot while
 * the others narrow away. The draw call reads the value and also steps the animation, so it should
 * run once a frame for each strip. Each slot keeps its own state and counter, so one can close
 * while another opens. The counter and state give a scale, which is applied to the slot's
 * rectangle before the block is queued.
 */
#include "game/battle/hud/three_slot_strip.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/frame_timer.h"
#include "game/battle/hud/hud_services.h"
#include "game/battle/hud/hud_sheet_sprite.h"
#include "game/battle/hud/hud_sheets.h"

int32_t StripSlotForValue(int32_t value) {
  if (value <= 0) return -1;
  if (value <= 700) return 0;
  return value <= 1500 ? 1 : 2;
}

// Running animations advance first and the wanted slot is applied after, so a slot that starts now
// keeps counter 0 for this frame. When the value goes from 700 to 701, slot 0 starts closing and
// slot 1 opening in the same call; slot 0 is gone after 8 ticks and slot 1 fully open after 12.
void StepThreeSlotStrip(ThreeSlotStrip* strip, int32_t value, int32_t ticks) {
  if (strip == nullptr) return;
  ticks = std::max(0, ticks);
  for (int32_t i = 0; i < kStripSlots; ++i) {
    int32_t& state = strip->states[i];
    if (state != 1 && state != 2) continue;
    strip->counters[i] += ticks;
    if (state == 1 && strip->counters[i] >= kStripOpenTicks) state = 3;
    if (state == 2 && strip->counters[i] >= kStripCloseTicks) state = 0;
  }
  const int32_t wanted = StripSlotForValue(value);
  for (int32_t i = 0; i < kStripSlots; ++i) {
    int32_t& state = strip->states[i];
    if (i == wanted) {
      if (state == 0 || state == 2) {
        state = 1;
        strip->counters[i] = 0;
      }
    } else if (state == 3 || state == 1) {
      state = 2;
      strip->counters[i] = 0;
    }
  }
}

float StripSlotScale(int32_t state, int32_t counter) {
  const float half = static_cast<float>(std::numbers::pi) / 2.0f;
  // A sine opens quickly and settles gently: 4 of 12 ticks is 30 degrees, so the slot already has
  // half its width.
  if (state == 1) return std::sin(static_cast<float>(std::min(counter, kStripOpenTicks)) / kStripOpenTicks * half);
  if (state == 2) return std::cos(static_cast<float>(std::min(counter, kStripCloseTicks)) / kStripCloseTicks * half);
  return 1.0f;
}

void DrawThreeSlotStrip(ThreeSlotStrip* strip) {
  if (strip == nullptr || IsHudDemoBattle()) return;
  // Without the service the value is 0, which asks for no slot and closes any that are open.
  const auto read = GetHudServices().playerStatusValue;
  StepThreeSlotStrip(strip, read != nullptr ? read(strip->view) : 0, GetCurrentTicksPerFrame());
  struct Place {
    int32_t entry;
    float x, width;
  };
  const bool two = strip->splitView != 0;
  // The widths differ but the centres agree: 129 + 64, 121 + 72 and 87 + 106 are all 193. Keep
  // this when changing an entry.
  constexpr Place kOne[kStripSlots] = {{8, 129, 128}, {7, 121, 144}, {9, 87, 212}};
  constexpr Place kTwo[kStripSlots] = {{8, 123, 96}, {7, 117, 108}, {9, 91, 159}};
  const float y = two ? (strip->view == 0 ? 99.0f : 419.0f) : 195.0f;
  const float height = two ? 42.0f : 56.0f;
  const LinkTexSet* sheet = GetHudSheetA();
  for (int32_t i = 0; i < kStripSlots; ++i) {
    CPrimSprt& slot = strip->slots[i];
    const Place& p = two ? kTwo[i] : kOne[i];
    const int32_t state = strip->states[i];
    // The scale is horizontal only, so the slot's own rectangle narrows
    // about its centre rather than through a transform.
    const float w = p.width * StripSlotScale(state, strip->counters[i]);
    const float x = p.x + (p.width - w) / 2.0f;
    // The scale function answers 1 for a closed slot too, so state 0 has to be hidden here.
    if (state == 0 || !SetHudSheetSpriteSized(&slot, sheet, 1, p.entry, Point2D{x, y}, Point2D{w, height})) {
      slot.SetHidden(true);
    }
  }
  PushHudPrims(strip->slots);
}
