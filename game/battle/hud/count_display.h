#pragma once
// The count display of a view: a large counter that appears when the
// player's count changes (from 5 on), stays while it keeps changing and
// disappears 104 ticks after the last change; a rise rolls the digits up,
// a fall replaces them at once. A count at its cap (9,999) keeps it up. Its battle-start reset is the HUD's
// (ResetCountDisplay, hud_reset.h).

#include <cstdint>

#include "game/battle/hud/hud_draw_push.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/sprite_sheet.h"

namespace hxgl {
class CDX9TexContext;
}  // namespace hxgl

inline constexpr int32_t kCountDisplayDigits = 4;
inline constexpr int32_t kCountShowFrom = 5;
inline constexpr int32_t kCountAppearTicks = 16;
inline constexpr int32_t kCountHoldTicks = 104;
inline constexpr int32_t kCountHideTicks = 8;
inline constexpr int32_t kCountRollTicks = 8;

struct CountDisplay {
  // The label, then the digits: the shown row, the incoming row of a roll
  // and the units digit's trail; queued as one range.
  CPrimSprt label;
  CPrimSprt digits[kCountDisplayDigits];
  CPrimSprt incoming[kCountDisplayDigits];
  CPrimSprt trail[4];
  int32_t view = 0;
  uint8_t splitView = 0;
  // 0 hidden, 1 appearing, 2 disappearing, 3 shown.
  int32_t mode = 0;
  // The step counter of appearing and disappearing (counting down), the
  // hold while shown, the value shown, the roll's start and its counter.
  int32_t step = 0;
  int32_t hold = 0;
  int32_t value = 0;
  int32_t rollStart = 0;
  int32_t roll = 0;
  // The digit entries of the sheet (digits 0..4 and 5..9), and the one
  // after them.
  SpriteSheetRecord digitEntries[2][5] = {};
  SpriteSheetRecord sixthEntry{};
  const hxgl::CDX9TexContext* texture = nullptr;
};

// The counters back to 0 (the mode is the caller's).
void ClearCountDisplayCounters(CountDisplay* display);
// Each view's display that exists: hidden, then ResetCountDisplay.
void ResetCountDisplays(CountDisplay* const* displays, int32_t count, bool twoViews);
void ResetCountDisplayOfView(CountDisplay* display, bool twoViews);
// One frame's step with the view's count (held to 0..9,999).
void UpdateCountDisplay(CountDisplay* display, int32_t value, int32_t ticks);
// The value drawn: during a roll new + (start - new) x roll / 8.
float CountDisplayShownValue(const CountDisplay& display);
// The digits' x offset and alpha, and the label's x, for the mode.
struct CountDisplayPlacement {
  float digitsDx = 0.0f;
  int32_t alpha = 0;
  float labelX = 0.0f;
  float labelY = 0.0f;
};
CountDisplayPlacement PlaceCountDisplay(const CountDisplay& display);
// Nothing in mode 0; otherwise the label and the digits laid out and
// queued.
void DrawCountDisplay(CountDisplay* display);
