#pragma once
// CPrimStretch3: a three-slice bar. Its two ends keep their length and the
// middle stretches, along x (horizontal) or y (vertical); a bar shorter
// than its ends scales both ends down alike and drops the middle.

#include <cstdint>
#include <new>

#include "game/ui/prim.h"

class CPrimStretch3 : public CPrim {
 public:
  // The slice table: destination lengths of the two ends, then the source
  // lengths of the three cuts in texels. Entries 1 and 3 are not read; the
  // last entry's low byte is the orientation.
  enum SLICE_ID : uint32_t {
    SLICE_DST_FIRST = 0,
    SLICE_DST_LAST = 2,
    SLICE_SRC_FIRST = 4,
    SLICE_SRC_MIDDLE = 5,
    SLICE_SRC_LAST = 6,
    SLICE_ORIENTATION = 7,
    kSlices = 8,
  };

  // Kind 5, scale mode 2: no texture, the whole texture, white, an empty
  // vertical bar at depth 0 without a gradient.
  CPrimStretch3() noexcept;

  IOverlayPrim* Draw(hxgl::CDX9GraphicsDevice* device, IOverlaySource* list) override;
  IOverlayPrim* Next() override { return this + 1; }
  uint32_t ByteSize() const override { return sizeof(CPrimStretch3); }
  IOverlayPrim* CloneInto(void* memory) const override { return new (memory) CPrimStretch3(*this); }

  // Non-zero low byte of the last slice entry: the bar runs along x.
  bool IsHorizontal() const;
  void SetHorizontal(bool horizontal);

  const hxgl::S_DX9_GD_TEX_SLOT* texture = nullptr;
  float u0 = 0.0f, v0 = 0.0f, u1 = 1.0f, v1 = 1.0f;
  PrimColor colour;
  // Stored only: the bar draws no shadow.
  PrimColor shadowColour;
  // Top-left, top-right, bottom-left, bottom-right; read with the gradient
  // flag only (windows set them before they set the flag).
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
