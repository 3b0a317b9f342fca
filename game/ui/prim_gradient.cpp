/*
 * Colours and emits the cells of a stretched primitive, and computes where its source picture is
 * cut. With a gradient, EmitStretchCell locates each cell vertex against the outer rectangle and
 * blends corner colours there; without one it emits a single colour. Red, green and blue are
 * blended on the display curve and converted back to linear, while alpha is blended as stored.
 */
#include "game/ui/prim_gradient.h"

#include <cmath>
#include <cstdint>

namespace {

constexpr float kMinDeterminant = 0.0001f;
// 1 / 2.2 in single precision.
constexpr float kDisplayExponent = 0.45454544f;

float Cross(Point2D a, Point2D b) { return a.x * b.y - a.y * b.x; }

// Truncated to a whole number as ToLinearColor does, so a round trip can lose steps: 128 is stored
// as 55 and comes back as 126.
float ToDisplay(uint8_t v) {
  return std::trunc(powf(static_cast<float>(v) / 255.0f, kDisplayExponent) * 255.0f);
}

// The first test is negated so that a NaN gives 0 too.
uint8_t ToByte(float v) {
  // The weights sum to one, so only rounding can step past the ends.
  if (!(v > 0.0f)) return 0;
  if (v >= 255.0f) return 255;
  return static_cast<uint8_t>(v);
}

}  // namespace

PrimColor ComputeGradientColor(PrimColor ci, PrimColor cj, PrimColor ck, float a, float b) {
  // The weights sum to 1: a = 0.25 and b = 0.5 give 0.625, 0.125 and 0.25.
  const float wi = ((1.0f - a) + (1.0f - b)) / 2.0f;
  const float wj = a / 2.0f;
  const float wk = b / 2.0f;
  const auto mix = [&](uint8_t vi, uint8_t vj, uint8_t vk) {
    return ToByte(ToDisplay(vi) * wi + ToDisplay(vj) * wj + ToDisplay(vk) * wk);
  };
  const PrimColor linear = ToLinearColor(mix(ci.r, cj.r, ck.r), mix(ci.g, cj.g, ck.g), mix(ci.b, cj.b, ck.b), 0);
  const float alpha = static_cast<float>(ci.a) * wi + static_cast<float>(cj.a) * wj + static_cast<float>(ck.a) * wk;
  return PrimColor{linear.r, linear.g, linear.b, ToByte(alpha)};
}

bool ComputeCornerGradientColor(const Point2D corners[4], const PrimColor cornerColours[4], Point2D vertex,
                                PrimColor* colour) {
  for (int i = 0; i < 4; ++i) {
    const int j = (i + 1) % 4;
    const int k = (i + 2) % 4;
    const Point2D e1{corners[j].x - corners[i].x, corners[j].y - corners[i].y};
    const Point2D e2{corners[k].x - corners[i].x, corners[k].y - corners[i].y};
    const Point2D d{vertex.x - corners[i].x, vertex.y - corners[i].y};
    const float det = Cross(e1, e2);
    if (!(std::fabs(det) >= kMinDeterminant)) continue;
    // Solves d = a * e1 + b * e2. With e1 (100, 0), e2 (0, 50) and d (25, 25), det is 5,000, a is
    // 0.25 and b is 0.5.
    const float a = Cross(d, e2) / det;
    const float b = Cross(e1, d) / det;
    if (!(a >= 0.0f && a <= 1.0f && b >= 0.0f && b <= 1.0f)) continue;
    *colour = ComputeGradientColor(cornerColours[i], cornerColours[j], cornerColours[k], a, b);
    return true;
  }
  return false;
}

void EmitStretchCell(hxgl::CDX9GraphicsDevice* device, const StretchCellStyle& style, const float rect[4],
                     const float texRect[4]) {
  if (!style.gradient) {
    Emit2DRect(texRect, rect, device, style.colour, style.depth);
    return;
  }
  const Point2D outer[4] = {{style.outer[0], style.outer[1]},
                            {style.outer[2], style.outer[1]},
                            {style.outer[0], style.outer[3]},
                            {style.outer[2], style.outer[3]}};
  const Point2D positions[4] = {{rect[0], rect[1]}, {rect[2], rect[1]}, {rect[0], rect[3]}, {rect[2], rect[3]}};
  const Point2D tex[4] = {{texRect[0], texRect[1]}, {texRect[2], texRect[1]}, {texRect[0], texRect[3]},
                          {texRect[2], texRect[3]}};
  // A vertex that matches no corner triple keeps this colour, since the lookup then writes
  // nothing.
  PrimColor colours[4] = {style.colour, style.colour, style.colour, style.colour};
  for (int v = 0; v < 4; ++v) ComputeCornerGradientColor(outer, style.cornerColours, positions[v], &colours[v]);
  Emit2DQuad(positions, device, tex, colours, style.depth);
}

void SourceCuts(float start, float first, float middle, float last, float extent, float cuts[4]) {
  // Texels 8, 16 and 8 from start 0 in an extent of 64 give cuts 0, 0.125, 0.375 and 0.5; an
  // extent of 0 puts all four at start.
  const auto units = [extent](float texels) { return extent > 0.0f ? texels / extent : 0.0f; };
  cuts[0] = start;
  cuts[1] = start + units(first);
  cuts[2] = start + units(first + middle);
  cuts[3] = start + units(first + middle + last);
}
