#pragma once
// CPrimLine: a single-coloured line, drawn untextured with the built-in
// vertex-colour shader.

#include <cstdint>
#include <new>

#include "game/ui/prim.h"

class CPrimLine : public CPrim {
 public:
  // Kind 3 with shader mode 3 (vertex colour only): white, both ends at
  // (0, 0), depth 0.
  CPrimLine();

  IOverlayPrim* Draw(hxgl::CDX9GraphicsDevice* device, IOverlaySource* list) override;
  IOverlayPrim* Next() override { return this + 1; }
  uint32_t ByteSize() const override { return sizeof(CPrimLine); }
  IOverlayPrim* CloneInto(void* memory) const override { return new (memory) CPrimLine(*this); }

  PrimColor colour;
  float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
  float depth = 0.0f;
};
