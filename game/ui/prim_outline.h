#pragma once
// The outline passes a sprite-like primitive draws under itself, by its
// header's outline style: 1 a drop shadow, 2 a thin outline of eight
// points, 3 a faint thick ring of radius 5 (with its centre) and then the
// thin outline. Shared by the sprite and the laid-out text so both draw
// the same passes in the same order.

#include <cstdint>

#include "game/ui/prim.h"

struct PrimOffset {
  float x, y;
};

inline constexpr PrimOffset kPrimShadowOffset = {1.5f, 1.5f};
inline constexpr PrimOffset kPrimThinOutline[8] = {{-1.5f, -1.5f}, {0.0f, -1.5f}, {1.5f, -1.5f}, {-1.5f, 0.0f},
                                                   {1.5f, 0.0f},   {-1.5f, 1.5f}, {0.0f, 1.5f},  {1.5f, 1.5f}};
inline constexpr PrimOffset kPrimThickOutline[13] = {{0, -5}, {-3, -4}, {3, -4}, {-4, -3}, {4, -3},
                                                     {-5, 0}, {5, 0},   {-4, 3}, {4, 3},   {-3, 4},
                                                     {3, 4},  {0, 5},   {0, 0}};
inline constexpr uint8_t kPrimThickOutlineAlpha = 40;

// Calls pass(offset, colour) for each outline pass of `style`, in drawing
// order: styles 1 and 2 in `shadow`; style 3 the thick ring in `outline`
// at alpha 40, then the thin outline in `outline`. Other styles draw none.
template <typename Pass>
void DrawOutlinePasses(uint32_t style, PrimColor shadow, PrimColor outline, Pass&& pass) {
  switch (style) {
    case 1:
      pass(kPrimShadowOffset, shadow);
      break;
    case 2:
      for (const PrimOffset& o : kPrimThinOutline) pass(o, shadow);
      break;
    case 3: {
      PrimColor faint = outline;
      faint.a = kPrimThickOutlineAlpha;
      for (const PrimOffset& o : kPrimThickOutline) pass(o, faint);
      for (const PrimOffset& o : kPrimThinOutline) pass(o, outline);
      break;
    }
    default:
      break;
  }
}
