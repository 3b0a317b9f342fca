/*
 * Turns a player's defeat and combo counts into timed display state, and lays the defeat count and
 * its milestones out as layered digit sprites. The update functions read the count and the frame's
 * ticks and hand them to a step function, which runs the timers down. The draw functions leave the
 * timers alone: they lay out rectangles in a local array, copy them to the sprites and queue
 * those. ResetKoCounter has to run before the first step, or a saved count would be taken for a
 * change.
 */
#include "game/battle/hud/ko_counter.h"

// Sections: the counts, the KO counter, the digit layout, the combo state.

#include <algorithm>

#include "game/ui/ui_state.h"
#include "game/battle/hud/hud_digits.h"
#include "game/battle/hud/hud_draw_push.h"
#include "game/battle/hud/hud_services.h"

namespace {

constexpr int32_t kDigitColumns = 10;

int32_t DigitCount(int32_t n) { return HudDigitCount(n, kKoDigits); }
int32_t DigitAt(int32_t n, int32_t k) { return HudDigitAt(n, k); }

// A digit rectangle with its left edge at `left`, centred on row `y`,
// grown to the right by n and by n / 2 up and down.
HudDigitLayer Grown(float left, float y, float w, float h, float n, int32_t digit, int32_t alpha) {
  // The left edge stays put. With left 100, y 50, w 20, h 40 and n 8 the rectangle spans 100 to
  // 128 across and 26 to 74 down.
  HudDigitLayer l;
  l.x0 = left;
  l.x1 = left + w + n;
  l.y0 = y - h * 0.5f - n * 0.5f;
  l.y1 = y + h * 0.5f + n * 0.5f;
  l.digit = digit;
  l.alpha = std::clamp(alpha, 0, 255);
  return l;
}

// Layer i goes to sprite i, so the array must hold at least n sprites. Sprites past n keep their
// old contents and stay off the screen because the callers queue just the first n.
void ApplyLayers(const HudDigitLayer* layers, int32_t n, CPrimSprt* sprites, const SpriteSheetRecord& sheet,
                 const hxgl::CDX9TexContext* texture) {
  for (int32_t i = 0; i < n; ++i) {
    CPrimSprt& s = sprites[i];
    const HudDigitLayer& l = layers[i];
    SetSpriteFromSheetCell(sheet, texture, &s, kDigitColumns, l.digit, 0, 0);
    s.x0 = l.x0;
    s.y0 = l.y0;
    s.x1 = l.x1;
    s.y1 = l.y1;
    s.colour = PrimColor{255, 255, 255, static_cast<uint8_t>(l.alpha)};
    s.header = WithOutputPreset(s.header, l.outputPreset);
    s.SetHidden(false);
  }
}

}  // namespace

// ---------------------------------------------------------------- the counts ---

int32_t GetDefeatCount(int32_t player) {
  return std::clamp(GetHudServices().playerDefeatCount(player), 0, kHudCountCap);
}

int32_t GetComboCount(int32_t player) {
  // With no combo service installed the count reads 0, which is too low to open the combo display.
  const auto read = GetHudServices().playerComboCount;
  return read != nullptr ? std::clamp(read(player), 0, kHudCountCap) : 0;
}

// ------------------------------------------------------------ the KO counter ---

void ResetKoCounter(KoCounter* counter) {
  if (counter == nullptr) return;
  // A resumed battle starts from the player's saved count: it neither
  // rolls in nor flashes a milestone passed before the save.
  counter->count = GetDefeatCount(counter->player);
  counter->rollTimer = 0;
  counter->milestoneShown = 0;
  counter->spritesUsed = 0;
  // The division rounds down first, so counts 0 to 49 wait for 50 and a count of exactly 50 waits
  // for 100. From 9,950 on the result is 10,000, which the capped count cannot reach.
  counter->milestone = counter->count / kKoMilestoneStep * kKoMilestoneStep + kKoMilestoneStep;
  counter->milestoneTimer = 0;
}

void StepKoValue(KoCounter* counter, int32_t value, int32_t ticks) {
  if (counter == nullptr) return;
  value = std::clamp(value, 0, kHudCountCap);
  if (value != counter->count) {
    // The count takes its new value at once; only the arrival of the digits is delayed. A change
    // during a roll starts it again at full length.
    counter->count = value;
    counter->rollTimer = kKoRollFrames;
  } else {
    counter->rollTimer = std::max(0, counter->rollTimer - ticks);
  }
  if (counter->milestoneShown == 0) {
    // A count that jumps past several multiples shows the milestone it was
    // waiting for; the next one is then taken from the count.
    if (counter->count >= counter->milestone) {
      counter->milestoneShown = 1;
      counter->milestoneTimer = kKoMilestoneFrames;
    }
    // Returning here leaves the timer at 24 for the first drawn frame, where LayoutMilestone gives
    // alpha 0, so the fade in starts from nothing.
    return;
  }
  counter->milestoneTimer = std::max(0, counter->milestoneTimer - ticks);
  // Multiples passed while a milestone is up get no display of their own: if 50 is shown and the
  // count reaches 160 meanwhile, the next one waited for is 200.
  if (counter->milestoneTimer == 0) {
    counter->milestoneShown = 0;
    counter->milestone = counter->count / kKoMilestoneStep * kKoMilestoneStep + kKoMilestoneStep;
  }
}

void UpdateKoCounter(KoCounter* counter) {
  if (counter == nullptr) return;
  StepKoValue(counter, GetDefeatCount(counter->player), GetStepTicks());
}

void DrawKoDigits(KoCounter* counter) {
  if (counter == nullptr) return;
  HudDigitLayer layers[kKoDigits * kKoLayers];
  const float w = static_cast<float>(counter->digitSheet.width / kDigitColumns);
  const float h = static_cast<float>(counter->digitSheet.height);
  const int32_t n =
      LayoutKoDigits(counter->count, counter->rollTimer, counter->splitView != 0, counter->player, w, h, layers);
  ApplyLayers(layers, n, counter->group.first, counter->digitSheet, counter->digitTexture);
  counter->spritesUsed = n;
  // Right after a change nothing is queued: a timer of 16 gives the units c = 8, and higher digits
  // more, so no digit has layers yet.
  if (n > 0) PushHudPrims(&counter->group.first[0], &counter->group.first[0] + n);
}

void DrawMilestone(KoCounter* counter) {
  if (counter == nullptr || counter->milestoneShown == 0) return;
  HudDigitLayer layers[kKoDigits * kKoLayers];
  const float w = static_cast<float>(counter->digitSheet.width / kDigitColumns);
  const float h = static_cast<float>(counter->digitSheet.height);
  const int32_t n = LayoutMilestone(counter->milestone, counter->milestoneTimer, counter->splitView != 0,
                                    counter->player, w, h, layers);
  ApplyLayers(layers, n, counter->group.second, counter->digitSheet, counter->digitTexture);
  if (n > 0) PushHudPrims(&counter->group.second[0], &counter->group.second[0] + n);
}

// --------------------------------------------------------- the digit layout ---

int32_t LayoutKoDigits(int32_t count, int32_t rollTimer, bool split, int32_t player, float w, float h,
                       HudDigitLayer out[kKoDigits * kKoLayers]) {
  count = std::clamp(count, 0, kHudCountCap);
  const float x = split ? 1015.0f : 1141.0f;
  const float y = split ? 327.0f + 312.0f * static_cast<float>(player & 1) : 606.0f;
  const float spacing = split ? 31.5f : 42.0f;
  const float scale = split ? 0.75f : 1.0f;
  const float unit = split ? 16.0f : 32.0f;
  const float gw = w * scale;
  const float gh = h * scale;
  int32_t n = 0;
  const int32_t digits = DigitCount(count);
  for (int32_t k = 0; k < digits; ++k) {
    // Higher digits roll in two ticks after the one below them.
    const int32_t c = std::max(0, rollTimer + 2 * k - 8);
    // A digit arrives as c falls from 7 to 0; above 7 it has not started. With the timer at 12 the
    // units have c = 4, the tens 6 and the hundreds 8, so the hundreds are still missing.
    if (c > 7) continue;
    const float left = x - spacing * static_cast<float>(k);
    const int32_t digit = DigitAt(count, k);
    const int32_t top = (2040 - 255 * c) / 8;
    const float cf = static_cast<float>(c);
    // A digit at rest has one layer, ungrown and at alpha 255. At c = 4 in one view the copies
    // grow by 128, 112 and 96 with alphas 31, 63 and 95, and the digit itself by 80 with alpha
    // 127.
    if (c > 0) {
      out[n++] = Grown(left, y, gw, gh, unit * 8.0f * cf / 8.0f, digit, (2040 - 255 * c) / 32);
      out[n++] = Grown(left, y, gw, gh, unit * 7.0f * cf / 8.0f, digit, top * 2 / 4);
      out[n++] = Grown(left, y, gw, gh, unit * 6.0f * cf / 8.0f, digit, top * 3 / 4);
    }
    out[n++] = Grown(left, y, gw, gh, unit * 5.0f * cf / 8.0f, digit, top);
  }
  return n;
}

int32_t LayoutMilestone(int32_t m, int32_t t, bool split, int32_t player, float w, float h,
                        HudDigitLayer out[kKoDigits * kKoLayers]) {
  m = std::clamp(m, 0, kHudCountCap);
  const float spacing = split ? 63.0f : 105.0f;
  const float scale = split ? 1.5f : 2.5f;
  const float y = split ? 201.5f + 312.0f * static_cast<float>(player & 1) : 360.0f;
  // Centres the row: the units digit sits right of the middle by half the
  // row's width less half a digit.
  float s = spacing;
  // The untouched value suits three digits. For 50 in one view s is 52.5, which puts the units at
  // 692.5 and the tens at 587.5, evenly around 640.
  if (m >= 1000) {
    s = 1.5f * spacing;
  } else if (m < 100) {
    s = 0.5f * spacing;
  }
  float e = 1.0f;
  float g = 1.0f;
  // The timer runs down from 24, so the later branch plays first. From 24 to 17 the digits fade in
  // while shrinking from double size, from 16 to 9 they hold, and below 9 they fade out at normal
  // size. At 20, e is 0.5 and g is 1.5.
  if (t < 9) {
    e = static_cast<float>(t) / 8.0f;
  } else if (t >= 17) {
    e = static_cast<float>(24 - t) / 8.0f;
    g = 2.0f - e;
  }
  int32_t n = 0;
  const int32_t digits = DigitCount(m);
  for (int32_t k = 0; k < digits; ++k) {
    const float cx = 640.0f + s - static_cast<float>(k) * spacing;
    for (int32_t j = 0; j < kKoLayers; ++j) {
      // Earlier layers are larger and fainter. At e = 1 the four coincide, with alphas 24, 48, 72
      // and 96; at timer 20 the first is about 1.78 times normal size and the last 1.5.
      const float f = g + 0.25f * (1.0f - e) * (g / 2.0f) * static_cast<float>(3 - j);
      const float hw = f * scale * w * 0.5f;
      const float hh = f * scale * h * 0.5f;
      HudDigitLayer l;
      l.x0 = cx - hw;
      l.x1 = cx + hw;
      l.y0 = y - hh;
      l.y1 = y + hh;
      l.digit = DigitAt(m, k);
      l.alpha = std::clamp(static_cast<int32_t>(0.25f * static_cast<float>(j + 1) * 96.0f * e), 0, 255);
      l.outputPreset = j < 3 ? 1u : 0u;
      out[n++] = l;
    }
  }
  return n;
}

// ---------------------------------------------------------- the combo state ---

float ComboDrawnValue(const ComboState& combo) {
  // With start 10, shown 18 and 4 ticks left the result is 14; with no ticks left it is the shown
  // value.
  const float shown = static_cast<float>(combo.shown);
  return shown + (combo.start - shown) * static_cast<float>(combo.rollTimer) / kComboRollTicks;
}

void StepComboValue(ComboState* combo, int32_t value, int32_t ticks) {
  if (combo == nullptr) return;
  ComboState& c = *combo;
  // Values of 4 or less are not taken as a change, so when a run ends the display keeps its last
  // number until the timers close it.
  if (value > kComboShowAbove && value != c.shown) {
    switch (c.state) {
      case 0:
        c.state = 1;
        c.timer = kComboOpenTicks;
        c.previous = c.shown;
        c.shown = value;
        c.start = static_cast<float>(value);
        c.rollTimer = 0;
        return;
      case 1:
        c.previous = c.shown;
        c.shown = value;
        c.start = static_cast<float>(value);
        return;
      case 2:
        // The new value is not stored here. It still differs from the shown one, so the next step
        // finds state 1 and takes it over.
        c.state = 1;
        c.timer = kComboOpenTicks;
        return;
      default:
        c.timer = kComboShownTicks;
        if (value > c.shown) {
          // A rise while a roll runs starts from where the roll stands.
          c.start = c.rollTimer > 0 ? ComboDrawnValue(c) : static_cast<float>(c.shown);
        } else {
          // A fall is not rolled: with start equal to the new value, ComboDrawnValue gives that
          // value from the first frame.
          c.start = static_cast<float>(value);
        }
        c.previous = c.shown;
        c.shown = value;
        c.rollTimer = kComboRollTicks;
        return;
    }
  }
  // At the cap further hits no longer change the value, so without this refresh the display would
  // time out as if the run had stopped.
  if (value == kHudCountCap) {
    if (c.state == 0 || c.state == 2) {
      c.state = 1;
      c.timer = kComboOpenTicks;
    } else if (c.state == 3) {
      c.timer = kComboShownTicks;
    }
  }
  c.timer = std::max(0, c.timer - ticks);
  // The timers lead from opening to shown, closing and hidden, at most one change a step. Ticks
  // beyond the end of a timer are not carried into the next one.
  if (c.timer == 0) {
    if (c.state == 1) {
      c.state = 3;
      c.timer = kComboShownTicks;
    } else if (c.state == 3) {
      c.state = 2;
      c.timer = kComboCloseTicks;
    } else if (c.state == 2) {
      c.state = 0;
    }
  }
  if (c.state == 3 && c.previous != c.shown) {
    c.rollTimer = std::max(0, c.rollTimer - ticks);
    if (c.rollTimer == 0) c.previous = c.shown;
  }
}

void UpdateComboCounter(ComboCounter* counter) {
  if (counter == nullptr) return;
  StepComboValue(&counter->combo, GetComboCount(counter->player), GetStepTicks());
}
