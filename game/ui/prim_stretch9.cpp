/*
 * Lays a frame out as a 3 by 3 grid: columns and rows are cut independently, once in texture
 * coordinates and once on screen, and each cell combines one column span with one row span. The
 * draw states are applied before the texture check, so a textured frame without a texture emits no
 * cells but has still set its states.
 */
#include "game/ui/prim_stretch9.h"

#include "game/ui/prim_gradient.h"

namespace {

// Four edges from `origin`: the two ends keep their size, the middle takes
// what is left (never less than nothing).
void NineEdges(float origin, float length, float first, float last, float out[4]) {
  // Length 100 with ends 20 and 30 gives edges 0, 20, 70, 100. Length 10 with two ends of 8 gives
  // 0, 8, 8, 16: the ends are not shrunk, and the last edge passes the given length.
  float middle = length - (last + first);
  if (middle < 0.0f) middle = 0.0f;
  out[0] = origin;
  out[1] = origin + first;
  out[2] = out[1] + middle;
  out[3] = out[2] + last;
}

}  // namespace

CPrimStretch9::CPrimStretch9() noexcept : CPrim(PRIM_STRETCH9), colour(ToLinearColor(255, 255, 255, 255)) {
  header = WithScaleMode(header, 2);
}

IOverlayPrim* CPrimStretch9::Draw(hxgl::CDX9GraphicsDevice* device, IOverlaySource* list) {
  if (IsHidden()) return Next();
  ApplyDrawStates(device, CacheOf(list), texture);
  if (PrimShaderMode(header) != kPrimShaderModeUntextured && texture == nullptr) return Next();
  const float* s = slices;
  float columns[4];
  float rows[4];
  SourceCuts(u0, s[SLICE_SRC_LEFT], s[SLICE_SRC_CENTRE_WIDTH], s[SLICE_SRC_RIGHT], textureWidth, columns);
  SourceCuts(v0, s[SLICE_SRC_TOP], s[SLICE_SRC_CENTRE_HEIGHT], s[SLICE_SRC_BOTTOM], textureHeight, rows);
  float xs[4];
  float ys[4];
  NineEdges(x0, x1 - x0, s[SLICE_DST_LEFT], s[SLICE_DST_RIGHT], xs);
  NineEdges(y0, y1 - y0, s[SLICE_DST_TOP], s[SLICE_DST_BOTTOM], ys);
  const StretchCellStyle style{colour, gradient != 0, gradientColours, {x0, y0, x1, y1}, depth};
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) {
      const float rect[4] = {xs[column], ys[row], xs[column + 1], ys[row + 1]};
      const float tex[4] = {columns[column], rows[row], columns[column + 1], rows[row + 1]};
      EmitStretchCell(device, style, rect, tex);
    }
  }
  return Next();
}
