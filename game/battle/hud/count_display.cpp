/*
 * Keeps a view's counter on screen while its count changes and lays out its sprites.
 * UpdateCountDisplay advances `mode` and the tick counters from the new count. DrawCountDisplay
 * reads that state, taking offsets and alpha from PlaceCountDisplay and the number from
 * CountDisplayShownValue, then queues the sprites. The modes run 0, 1, 3, 2 and back to 0, and 2
 * can also return to 1. An update starts a roll only in mode 3 and clears it on leaving, so
 * appearing and disappearing move whole digits.
 */
#include "game/battle/hud/count_display.h"

// Sections: resets, the mode machine, placement, the draw.

#include <algorithm>
#include <cmath>

#include "game/battle/hud/hud_digits.h"
#include "game/battle/hud/hud_reset.h"

namespace {

constexpr int32_t kCountMax = 9999;

int32_t DigitCount(int32_t n) { return HudDigitCount(n, kCountDisplayDigits); }
int32_t DigitAt(int32_t n, int32_t k) { return HudDigitAt(n, k); }

const SpriteSheetRecord& DigitEntry(const CountDisplay& d, int32_t digit) {
  digit = std::clamp(digit, 0, 9);
  // Five digits to a row: digit 7 reads row 1, column 2.
  return d.digitEntries[digit / 5][digit % 5];
}

void SetDigit(const CountDisplay& d, CPrimSprt* s, int32_t digit, float x0, float y0, float x1, float y1,
              int32_t alpha) {
  SetSpriteTextureAndUV(DigitEntry(d, digit), s, d.texture);
  s->x0 = x0;
  s->y0 = y0;
  s->x1 = x1;
  s->y1 = y1;
  s->colour = PrimColor{255, 255, 255, static_cast<uint8_t>(std::clamp(alpha, 0, 255))};
  s->SetHidden(false);
}

}  // namespace

// -------------------------------------------------------------------- resets ---

void ClearCountDisplayCounters(CountDisplay* display) {
  if (display == nullptr) return;
  display->step = display->hold = display->value = display->rollStart = display->roll = 0;
}

void ResetCountDisplayOfView(CountDisplay* display, bool twoViews) {
  if (display == nullptr) return;
  display->mode = 0;
  ResetCountDisplay(display, display->view, twoViews);
}

void ResetCountDisplays(CountDisplay* const* displays, int32_t count, bool twoViews) {
  if (displays == nullptr) return;
  for (int32_t i = 0; i < count; ++i) ResetCountDisplayOfView(displays[i], twoViews);
}

// ------------------------------------------------------------ the mode machine ---

void UpdateCountDisplay(CountDisplay* display, int32_t value, int32_t ticks) {
  if (display == nullptr) return;
  CountDisplay& d = *display;
  // Held to the range before the comparison, so a count going from 10,000 to 12,000 reads as
  // unchanged at the cap.
  value = std::clamp(value, 0, kCountMax);
  ticks = std::max(0, ticks);
  const bool changed = value != d.value;
  switch (d.mode) {
    case 0:
    case 2:
      // A fall counts too: 20 to 12 brings a hidden display up, 20 to 3 does not. From mode 2 the
      // appearance starts over with its full 16 ticks.
      if (changed && value >= kCountShowFrom) {
        d.mode = 1;
        d.step = kCountAppearTicks;
        d.value = value;
        d.roll = 0;
        return;
      }
      if (!changed && value == kCountMax) {
        // A count held at its cap keeps the display up.
        d.mode = 1;
        d.step = kCountAppearTicks;
        d.roll = 0;
        return;
      }
      if (d.mode == 2) {
        // The stored value is left alone while disappearing, so the old digits fade out; a count
        // below 5 is taken over only by an update in mode 0.
        d.step = std::max(0, d.step - ticks);
        if (d.step == 0) d.mode = 0;
      } else {
        d.value = value;
      }
      return;
    case 1:
      // A change while appearing replaces the number at once, with no roll and no restart of the
      // step.
      d.value = value;
      d.step = std::max(0, d.step - ticks);
      if (d.step == 0) {
        d.mode = 3;
        d.hold = kCountHoldTicks;
      }
      return;
    default:
      break;
  }
  if (changed) {
    if (value > d.value) {
      // A rise while a roll runs continues from the value on screen.
      d.rollStart = static_cast<int32_t>(CountDisplayShownValue(d));
      d.roll = kCountRollTicks;
    } else {
      d.roll = 0;
    }
    // Stored only after the roll's start is worked out, since CountDisplayShownValue needs the old
    // value there. A frame with a change takes no ticks off the fresh roll or hold.
    d.value = value;
    d.hold = kCountHoldTicks;
    return;
  }
  if (value == kCountMax) d.hold = kCountHoldTicks;
  d.roll = std::max(0, d.roll - ticks);
  d.hold = std::max(0, d.hold - ticks);
  if (d.hold == 0) {
    d.mode = 2;
    d.step = kCountHideTicks;
    d.roll = 0;
  }
}

// `roll` counts down from 8, so its share of the distance shrinks to nothing: from 10 to 20 it
// gives 10 at roll 8, 15 at 4 and 17.5 at 2.
float CountDisplayShownValue(const CountDisplay& d) {
  if (d.roll <= 0) return static_cast<float>(d.value);
  return static_cast<float>(d.value) +
         static_cast<float>(d.rollStart - d.value) * static_cast<float>(d.roll) / kCountRollTicks;
}

// ----------------------------------------------------------------- placement ---

CountDisplayPlacement PlaceCountDisplay(const CountDisplay& d) {
  CountDisplayPlacement p;
  const bool two = d.splitView != 0;
  const float restX = two ? 221.0f : 185.0f;
  p.labelY = two ? (d.view == 0 ? 149.0f : 469.0f) : 316.0f;
  const float s = static_cast<float>(d.step);
  // Label and digits slide together, both 4 pixels a tick: at step 16 they stand 64 left of rest
  // with alpha 0, at step 8 they are 32 left with alpha 127. The divisors here and in mode 2 must
  // match kCountAppearTicks and kCountHideTicks, or the motion jumps at its ends.
  if (d.mode == 1) {
    const float e = (16.0f - s) / 16.0f;
    p.digitsDx = -4.0f * s;
    p.alpha = (16 - d.step) * 255 / 16;
    p.labelX = (two ? 157.0f : 121.0f) + 64.0f * e;
  } else if (d.mode == 2) {
    const float e = (8.0f - s) / 8.0f;
    p.digitsDx = -32.0f + 4.0f * s;
    p.alpha = d.step * 255 / 8;
    p.labelX = restX - 32.0f * e;
  } else {
    p.alpha = 255;
    p.labelX = restX;
  }
  p.alpha = std::clamp(p.alpha, 0, 255);
  return p;
}

// ---------------------------------------------------------------------- draw ---

void DrawCountDisplay(CountDisplay* display) {
  if (display == nullptr || display->mode == 0) return;
  CountDisplay& d = *display;
  const bool two = d.splitView != 0;
  const CountDisplayPlacement p = PlaceCountDisplay(d);
  // The far corner is moved first because the label's size is read from its old corners; writing
  // x0 and y0 earlier would stretch it.
  d.label.x1 = p.labelX + (d.label.x1 - d.label.x0);
  d.label.y1 = p.labelY + (d.label.y1 - d.label.y0);
  d.label.x0 = p.labelX;
  d.label.y0 = p.labelY;
  d.label.colour.a = static_cast<uint8_t>(p.alpha);
  d.label.SetHidden(false);

  const float scale = two ? 0.75f : 1.0f;
  const float spacing = two ? 31.5f : 42.0f;
  const float unitsX = (two ? 185.0f : 217.0f) + p.digitsDx;
  const float y = two ? static_cast<float>(d.view) * 320.0f + 140.0f : 275.0f;
  const float trailUnit = two ? 16.0f : 32.0f;
  const SpriteSheetRecord& zero = DigitEntry(d, 0);
  const float w = static_cast<float>(zero.width) * scale;
  const float h = static_cast<float>(zero.height) * scale;

  const float shown = std::max(0.0f, CountDisplayShownValue(d));
  const int32_t whole = std::min(static_cast<int32_t>(shown), kCountMax);
  const float frac = d.roll > 0 ? shown - std::floor(shown) : 0.0f;
  const int32_t next = std::min(whole + 1, kCountMax);
  // A roll reserves room for the next number as well: 99 with 100 coming lays out three digits.
  const int32_t digits = DigitCount(std::max(whole, d.roll > 0 ? next : whole));
  HideSprites(d.digits, kCountDisplayDigits);
  HideSprites(d.incoming, kCountDisplayDigits);
  HideSprites(d.trail, 4);
  for (int32_t k = 0; k < digits; ++k) {
    const float x = unitsX - spacing * static_cast<float>(k);
    const int32_t now = DigitAt(whole, k);
    const int32_t coming = DigitAt(next, k);
    if (k == 0 && d.roll > 0) {
      // The units digit rolls as a trail of the next digit, shifted right
      // and stretched up by less on each copy.
      const int32_t a = 16 * d.roll + 127;
      // With roll 8 in a single view the copies sit 96, 80, 64 and 48 pixels out, with alphas 63,
      // 127, 191 and 255; they close in as the roll runs down.
      constexpr int32_t kSteps[4] = {6, 5, 4, 3};
      const int32_t alphas[4] = {a / 4, a / 2, 3 * a / 4, a};
      for (int32_t i = 0; i < 4; ++i) {
        const float g = trailUnit * static_cast<float>(kSteps[i] * d.roll) / 16.0f;
        SetDigit(d, &d.trail[i], coming, x + g, y - g, x + g + w, y + h, alphas[i] * p.alpha / 255);
      }
      continue;
    }
    if (frac > 0.0f && now != coming) {
      // The digit moves up by the fraction; the incoming one follows it.
      SetDigit(d, &d.digits[k], now, x, y - frac * h, x + w, y + h - frac * h, p.alpha);
      SetDigit(d, &d.incoming[k], coming, x, y + (1.0f - frac) * h, x + w, y + (2.0f - frac) * h, p.alpha);
    } else if (k < DigitCount(whole)) {
      // Tested against the whole number alone, so 99 with 100 coming and no fraction yet draws two
      // digits and no leading zero.
      SetDigit(d, &d.digits[k], now, x, y, x + w, y + h, p.alpha);
    }
  }
  // The range runs from the label to the end of the trail, so these sprite members must stay
  // adjacent and in this order in CountDisplay.
  PushHudPrims(&d.label, &d.trail[0] + 4);
}
