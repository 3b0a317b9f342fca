#pragma once
// CPrimQuad: a textured quadrilateral with a colour, a shadow colour and a
// position per corner, and an optional drop shadow or thin outline.

#include <cstdint>
#include <new>

#include "game/ui/emit_2d.h"
#include "game/ui/prim.h"

class CPrimQuad : public CPrim {
 public:
  // Corner order everywhere: top-left, top-right, bottom-left,
  // bottom-right.
  enum { kCorners = 4 };

  // Kind 1 with the centred bit: no texture, the whole texture, white
  // corners, shadow colours 0, every corner at (0, 0), depth 0.
  CPrimQuad();

  IOverlayPrim* Draw(hxgl::CDX9GraphicsDevice* device, IOverlaySource* list) override;
  IOverlayPrim* Next() override { return this + 1; }
  uint32_t ByteSize() const override { return sizeof(CPrimQuad); }
  IOverlayPrim* CloneInto(void* memory) const override { return new (memory) CPrimQuad(*this); }

  // Sets the four corners to the rectangle (x0, y0)-(x1, y1).
  void SetRect(float x0, float y0, float x1, float y1);
  void SetColour(PrimColor c) {
    for (PrimColor& corner : colours) corner = c;
  }

  const hxgl::S_DX9_GD_TEX_SLOT* texture = nullptr;
  Point2D texcoords[kCorners] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}};
  PrimColor colours[kCorners];
  PrimColor shadowColours[kCorners];
  Point2D positions[kCorners] = {};
  float depth = 0.0f;
};
