#pragma once
// The screen rectangle table: fixed rectangles in the 1280 x 720 layout
// space that windows of several screens take their places from.

#include <cstdint>

#include "game/ui/emit_2d.h"

struct ScreenRect {
  float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
};

// The entries windows read so far; the others are empty.
enum SCREEN_RECT_ID : int32_t {
  SCREEN_RECT_DIALOG_TITLE = 2,
  SCREEN_RECT_DIALOG_BODY = 3,
  SCREEN_RECT_CENTRE_MARK = 8,
  kScreenRectCount = 9,
};

// The table (kScreenRectCount entries); never null.
const ScreenRect* GetScreenRectTable();
// Entry `index`, or an empty rectangle outside the table.
ScreenRect GetScreenRect(int32_t index);

// The centre of the centre-mark entry: the middle of the layout space.
Point2D GetScreenRectCentre();
// Anchors of a rectangle: 1 its middle, 2 its bottom, anything else its top.
// The vertical distance between anchor `anchorB` of the dialog body and
// anchor `anchorA` of the dialog title; without arguments, top to top.
float GetScreenRectGap(int32_t anchorA, int32_t anchorB);
float GetScreenRectGap();
