/*
 * Cuts a bar into three cells along x or y and emits them from the start edge onwards. The slice
 * table gives the source cuts in texels and the end lengths on screen; each cell pairs one span of
 * edges with the same span of cuts.
 */
#include "game/ui/prim_stretch3.h"

#include <cstring>

#include "game/ui/prim_gradient.h"

CPrimStretch3::CPrimStretch3() noexcept : CPrim(PRIM_STRETCH3), colour(ToLinearColor(255, 255, 255, 255)) {
  header = WithScaleMode(header, 2);
}

bool CPrimStretch3::IsHorizontal() const {
  uint32_t word = 0;
  // The orientation shares the float table, so its bits are copied out rather than read as a
  // number.
  std::memcpy(&word, &slices[SLICE_ORIENTATION], sizeof(word));
  return (word & 0xFFu) != 0;
}

void CPrimStretch3::SetHorizontal(bool horizontal) {
  uint32_t word = 0;
  std::memcpy(&word, &slices[SLICE_ORIENTATION], sizeof(word));
  word = (word & ~0xFFu) | (horizontal ? 1u : 0u);
  std::memcpy(&slices[SLICE_ORIENTATION], &word, sizeof(word));
}

IOverlayPrim* CPrimStretch3::Draw(hxgl::CDX9GraphicsDevice* device, IOverlaySource* list) {
  if (IsHidden()) return Next();
  ApplyDrawStates(device, CacheOf(list), texture);
  if (PrimShaderMode(header) != kPrimShaderModeUntextured && texture == nullptr) return Next();
  const bool horizontal = IsHorizontal();
  // Along the bar: a, across it: b. The source cuts run along the
  // texture's matching axis from its start coordinate.
  const float start = horizontal ? x0 : y0;
  const float length = horizontal ? x1 - x0 : y1 - y0;
  // Written as a negation so that a NaN length is refused along with an empty or reversed bar.
  if (!(length > 0.0f)) return Next();
  const float extent = horizontal ? textureWidth : textureHeight;
  const float t0 = horizontal ? u0 : v0;
  float cuts[4];
  SourceCuts(t0, slices[SLICE_SRC_FIRST], slices[SLICE_SRC_MIDDLE], slices[SLICE_SRC_LAST], extent, cuts);
  const float first = slices[SLICE_DST_FIRST];
  const float last = slices[SLICE_DST_LAST];
  // Length 100 with ends 20 and 30 leaves 50: edges 0, 20, 70 and 100 from the start.
  const float middle = length - (first + last);
  float edges[4];
  edges[0] = start;
  if (middle >= 0.0f) {
    edges[1] = start + first;
    edges[2] = edges[1] + middle;
    edges[3] = edges[2] + last;
  } else {
    // Too short for its ends: both shrink by the same factor and the
    // middle is empty.
    const float k = length / (first + last);
    // The ends add up to more than the positive length here, so k never divides by zero and stays
    // below 1: length 30 with ends 20 and 40 gives 0.5 and edges 0, 10, 10, 30.
    edges[1] = start + first * k;
    edges[2] = edges[1];
    edges[3] = edges[2] + last * k;
  }
  // The outer rectangle is the whole bar, so a gradient runs on across the cells instead of
  // restarting in each.
  const StretchCellStyle style{colour, gradient != 0, gradientColours, {x0, y0, x1, y1}, depth};
  for (int i = 0; i < 3; ++i) {
    if (horizontal) {
      const float rect[4] = {edges[i], y0, edges[i + 1], y1};
      const float tex[4] = {cuts[i], v0, cuts[i + 1], v1};
      EmitStretchCell(device, style, rect, tex);
    } else {
      const float rect[4] = {x0, edges[i], x1, edges[i + 1]};
      const float tex[4] = {u0, cuts[i], u1, cuts[i + 1]};
      EmitStretchCell(device, style, rect, tex);
    }
  }
  return Next();
}
