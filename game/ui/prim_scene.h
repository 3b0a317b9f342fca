#pragma once
// CPrimBeginScene and CPrimEndScene: a pair of markers in a primitive range.
// The primitives between them draw into the begin marker's colour target
// instead of the target the pass draws into; pairs may nest.

#include <cstdint>
#include <new>

#include "game/ui/prim.h"

namespace hxgl {
class CDX9Surface;
}  // namespace hxgl

class CPrimBeginScene : public CPrim {
 public:
  // Kind 9: no target, clear flags 15 (the colour targets), colour 0.
  CPrimBeginScene();

  IOverlayPrim* Draw(hxgl::CDX9GraphicsDevice* device, IOverlaySource* list) override;
  IOverlayPrim* Next() override { return this + 1; }
  uint32_t ByteSize() const override { return sizeof(CPrimBeginScene); }
  IOverlayPrim* CloneInto(void* memory) const override { return new (memory) CPrimBeginScene(*this); }

  // The colour target the primitives up to the matching end marker draw
  // into; it belongs to a render-target owner. Null: they go on drawing
  // into the current target, which is then not cleared.
  hxgl::CDX9Surface* target = nullptr;
  // Device clear flags; only the low four bits (the colour targets) are
  // used, and 0 keeps the target's picture.
  uint32_t clearFlags = 15;
  PrimColor clearColour;
  // Handed to the target push: non-zero resets the viewport to the whole
  // target.
  uint8_t pushFlag = 0;
};

class CPrimEndScene : public CPrim {
 public:
  // Kind 10.
  CPrimEndScene();

  IOverlayPrim* Draw(hxgl::CDX9GraphicsDevice* device, IOverlaySource* list) override;
  IOverlayPrim* Next() override { return this + 1; }
  uint32_t ByteSize() const override { return sizeof(CPrimEndScene); }
  IOverlayPrim* CloneInto(void* memory) const override { return new (memory) CPrimEndScene(*this); }

  // Stored only.
  uint32_t unusedWord = 1;
};
