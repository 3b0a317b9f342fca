#pragma once
// CPrimStretch9: a nine-slice frame. The corners keep their size, the
// edges stretch along one axis and the centre along both; a frame smaller
// than its corners collapses its middle row or column and the corners
// overlap.

#include <cstdint>
#include <new>

#include "game/ui/prim.h"

class CPrimStretch9 : public CPrim {
 public:
  // The slice table: destination widths and heights of the border (entries
  // 1 and 4 are not read), then the source widths and heights of the three
  // columns and rows in texels.
  enum SLICE_ID : uint32_t {
    SLICE_DST_LEFT = 0,
    SLICE_DST_RIGHT = 2,
    SLICE_DST_TOP = 3,
    SLICE_DST_BOTTOM = 5,
    SLICE_SRC_LEFT = 6,
    SLICE_SRC_CENTRE_WIDTH = 7,
    SLICE_SRC_RIGHT = 8,
    SLICE_SRC_TOP = 9,
    SLICE_SRC_CENTRE_HEIGHT = 10,
    SLICE_SRC_BOTTOM = 11,
    kSlices = 12,
  };

  // Kind 6, scale mode 2: no texture, texture origin (0, 0), white, an
  // empty frame at depth 0 without a gradient.
  CPrimStretch9() noexcept;

  IOverlayPrim* Draw(hxgl::CDX9GraphicsDevice* device, IOverlaySource* list) override;
  IOverlayPrim* Next() override { return this + 1; }
  uint32_t ByteSize() const override { return sizeof(CPrimStretch9); }
  IOverlayPrim* CloneInto(void* memory) const override { return new (memory) CPrimStretch9(*this); }

  const hxgl::S_DX9_GD_TEX_SLOT* texture = nullptr;
  // The top-left texel of the frame's image; the slices give its extent.
  float u0 = 0.0f, v0 = 0.0f;
  // Stored only.
  float unusedScale[2] = {1.0f, 1.0f};
  PrimColor colour;
  // Stored only: the frame draws no shadow.
  PrimColor shadowColour;
  // Top-left, top-right, bottom-left, bottom-right; read with the gradient
  // flag only.
  PrimColor gradientColours[4];
  float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
  float depth = 0.0f;
  float textureWidth = 0.0f;
  float textureHeight = 0.0f;
  float slices[kSlices] = {};
  // Stored only.
  uint8_t unusedFlag = 1;
  uint8_t gradient = 0;
};
