#pragma once
// The number box of a view: a 124 x 48 box with an icon and a number,
// shown in battles of kinds 0..11.

#include <cstdint>

#include "game/battle/hud/hud_draw_push.h"
#include "game/ui/emit_2d.h"
#include "game/ui/prim_font.h"
#include "game/ui/prim_sprt.h"

struct NumberBox {
  // The frame and the icon, then the number.
  CPrimSprt prims[2];
  CPrimFont text;
  int32_t view = 0;
  uint8_t splitView = 0;
  uint8_t shown = 1;
  // The base it tells of (20 none) and the base's kind value (-1 none).
  int32_t count = 20;
  int32_t id = -1;
  int32_t mode = 3;
  // The base's value word: the number shown.
  int32_t value = 0;
  // Set on the frame the base, its kind value or its side's positive
  // control changed.
  uint8_t changed = 0;
  uint8_t positiveControl = 0;
};

// The box's values only: its sprites and its split-view byte stay as made.
inline void ResetNumberBox(NumberBox* box) {
  if (box == nullptr) return;
  box->shown = 1;
  box->count = 20;
  box->id = -1;
  box->mode = 3;
  box->value = 0;
  box->changed = 0;
  box->positiveControl = 0;
}
// The box's anchor: (578, 39), or (586, 39) / (586, 359) for view 0 / 1 of
// two.
Point2D NumberBoxAnchor(bool split, int32_t view);
// The icon's entry of HUD sheet A: 42, plus 2 while the changed flag is
// clear, plus 1 in mode 1.
int32_t NumberBoxIconEntry(const NumberBox& box);
// In battles of kinds 0..11 while shown: frame, icon and number laid out
// and queued.
void DrawNumberBox(NumberBox* box);
