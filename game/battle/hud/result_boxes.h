#pragma once
// The result boxes: three numbers at the top right of the screen, the
// first of which can also show a large copy in the middle.

#include <cstdint>

#include "game/battle/hud/hud_draw_push.h"
#include "game/ui/prim_sprt.h"

inline constexpr int32_t kResultBoxes = 3;
inline constexpr int32_t kResultDigits = 3;
inline constexpr int32_t kResultMax = 999;

struct ResultBoxes {
  struct Box {
    int32_t mode = 0;
    int32_t value = 0;
    uint8_t shown = 0;
    uint8_t large = 0;
  };
  // Each box's number group, then the extra group of the large copy.
  CPrimSprt numbers[kResultBoxes][kResultDigits];
  CPrimSprt large[kResultDigits];
  uint8_t splitView = 0;
  uint8_t shown = 1;
  Box boxes[kResultBoxes];
};

inline void ResetResultBoxes(ResultBoxes* boxes) {
  if (boxes == nullptr) return;
  boxes->shown = 1;
  for (int32_t i = 0; i < kResultBoxes; ++i) boxes->boxes[i] = ResultBoxes::Box{i, 0, 0, 0};
}
// Lays `value` (held to 0..999) out left to right from `x`, digit sprites
// of HUD sheet A's second layout scaled by `scale`; the unused sprites
// hidden. The number of digits; 0 (all hidden) without the sheet.
int32_t LayoutResultNumber(CPrimSprt* sprites, int32_t value, float x, float y, float scale);
// While shown: each shown box's number (and large copy) laid out and
// queued, group by group.
void DrawResultBoxes(ResultBoxes* boxes);
