#pragma once
// CPrimScissor: clips every primitive drawn after it in the same pass to a
// rectangle, until a disabled scissor is drawn. The clip lives in the
// stencil buffer of the target being drawn: 255 inside the rectangle, and
// the later primitives pass only where the stored value is above 0.

#include <cstdint>
#include <new>

#include "game/ui/prim.h"
#include "game/ui/prim_sprt.h"

class CPrimScissor : public CPrim {
 public:
  // Kind 8, scale mode 2, disabled.
  CPrimScissor() noexcept;

  IOverlayPrim* Draw(hxgl::CDX9GraphicsDevice* device, IOverlaySource* list) override;
  IOverlayPrim* Next() override { return this + 1; }
  uint32_t ByteSize() const override { return sizeof(CPrimScissor); }
  IOverlayPrim* CloneInto(void* memory) const override { return new (memory) CPrimScissor(*this); }

  // Non-zero: drawing starts the clip; zero: drawing ends it.
  uint32_t enable = 0;
  // Layout units, like every other primitive's coordinates.
  int32_t x = 0, y = 0, width = 0, height = 0;
  // The look of the quad that writes the rectangle into the stencil; each
  // enabled draw sets a copy's rectangle, depth and presets, never this.
  CPrimSprt mask;
};
