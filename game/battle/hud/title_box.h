#pragma once
// The title box of a view: a 516 x 54 box with a centred title (main text
// row 21262 + the title index, 0..127).

#include <cstdint>

#include "game/battle/hud/hud_draw_push.h"
#include "game/ui/emit_2d.h"
#include "game/ui/prim_font.h"
#include "game/ui/prim_sprt.h"

struct TitleBox {
  struct Entry {
    int32_t id = -1;
    uint8_t bytes[2] = {};
    int32_t word = 0;
  };
  // The frame and a spare sprite, then the title text.
  CPrimSprt prims[2];
  CPrimFont text;
  int32_t view = 0;
  uint8_t splitView = 0;
  uint8_t shown = 0;
  int32_t title = 0;
  Entry entries[6];
  int32_t selection[3] = {0, -1, -1};
  int16_t half = 0;
  uint8_t tail = 0;
};

inline void ResetTitleBox(TitleBox* box) {
  if (box == nullptr) return;
  box->shown = 0;
  for (TitleBox::Entry& e : box->entries) e = TitleBox::Entry{};
  box->selection[0] = 0;
  box->selection[1] = box->selection[2] = -1;
  box->half = 0;
  box->tail = 0;
}
// The box's anchor: (382, 534), or (359, 244) / (359, 564) for view 0 / 1
// of two.
Point2D TitleBoxAnchor(bool split, int32_t view);
// The title of index `index`: the empty text outside 0..127.
const char* TitleBoxText(int32_t index);
// While shown: the frame and the title laid out and queued.
void DrawTitleBox(TitleBox* box);
