#pragma once
// The corner gradient of the stretched frames: a vertex's colour taken
// from the four corner colours of the frame's outer rectangle.

#include "game/ui/emit_2d.h"
#include "game/ui/prim.h"

// Corners top-left, top-right, bottom-left, bottom-right (C0..C3). For
// i = 0..3 with j = i + 1 and k = i + 2 (mod 4), solves vertex = Ci +
// a (Cj - Ci) + b (Ck - Ci); the first triple whose determinant is at
// least 0.0001 in magnitude and whose a and b lie in 0..1 gives the colour
// (ComputeGradientColor). Returns false, leaving `colour` as it was, when
// no triple fits.
bool ComputeCornerGradientColor(const Point2D corners[4], const PrimColor cornerColours[4], Point2D vertex,
                                PrimColor* colour);
// Red, green and blue of the three colours back to display space
// (trunc((c / 255)^(1 / 2.2) x 255)), weighted ((1 - a) + (1 - b)) / 2,
// a / 2 and b / 2, then stored linear again (ToLinearColor); alpha is
// weighted the same without the conversion.
PrimColor ComputeGradientColor(PrimColor ci, PrimColor cj, PrimColor ck, float a, float b);

// One stretched cell, (x0, y0)-(x1, y1) with the texture rectangle
// (u0, v0)-(u1, v1): in the main colour, or with each corner's gradient
// colour taken from `outer` (the frame's rectangle x0, y0, x1, y1).
struct StretchCellStyle {
  PrimColor colour;
  bool gradient;
  const PrimColor* cornerColours;  // four, read only with the gradient
  float outer[4];
  float depth;
};
void EmitStretchCell(hxgl::CDX9GraphicsDevice* device, const StretchCellStyle& style, const float rect[4],
                     const float texRect[4]);

// The four texture coordinates bounding three source slices of `first`,
// `middle` and `last` texels from `start`, along a texture axis `extent`
// texels long. An extent of zero (a frame never given its sheet) keeps
// every cut at `start` instead of dividing by it.
void SourceCuts(float start, float first, float middle, float last, float extent, float cuts[4]);
