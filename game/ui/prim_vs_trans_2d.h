#pragma once
// CPrimVSTrans2D: the transform primitive. Enabled, it pushes an entry on
// the draw list's transform stack that moves, scales and fades every
// primitive drawn after it in the same pass; disabled, it pops one. A
// window queues an enabled one before its contents and a disabled one
// after them.

#include <cstdint>
#include <new>

#include "game/ui/prim.h"

struct Transform3DParams;

class CPrimVSTrans2D : public CPrim {
 public:
  // Kind 7, header 0x20300007, disabled, the transform defaults (Reset).
  CPrimVSTrans2D() noexcept;

  // Nothing while hidden. Enabled: pushes a 2D entry (fade, scale,
  // offset), or with the 3D flag a perspective one; disabled: pops one.
  IOverlayPrim* Draw(hxgl::CDX9GraphicsDevice* device, IOverlaySource* list) override;
  IOverlayPrim* Next() override { return this + 1; }
  uint32_t ByteSize() const override { return sizeof(CPrimVSTrans2D); }
  IOverlayPrim* CloneInto(void* memory) const override { return new (memory) CPrimVSTrans2D(*this); }

  // Disabled, fade 1, scale 1, eye height 170, everything else 0, 3D flag
  // clear; the header stays.
  void Reset() override;

  // Animation steps over `frame` of `frames` (t = frame / frames; 1 when
  // frames is 0 or less). Each enables the transform.
  // EaseIn: f = 1 - cos(t pi/2): from the start (fade `fadeFrom`, scale 1,
  // no offset) towards (fadeTo, scaleTo, offset), slow first.
  void EaseIn(float offsetX, float offsetY, int32_t frame, int32_t frames, float fadeTo, float scaleTo,
              float fadeFrom);
  // EaseOut: f = 1 - sin(t pi/2): from (fadeTo, scaleTo, offset) back to
  // the start, fast first.
  void EaseOut(float offsetX, float offsetY, int32_t frame, int32_t frames, float fadeTo, float scaleTo,
               float fadeFrom);
  // Blend: f = sin(t pi/2): every value from its from-value to its
  // to-value.
  void Blend(int32_t frame, int32_t frames, float fadeFrom, float fadeTo, float scaleFrom, float scaleTo,
             float offsetXFrom, float offsetYFrom, float offsetXTo, float offsetYTo);
  // The same steps with the 3D flag set.
  void EaseIn3D(float offsetX, float offsetY, int32_t frame, int32_t frames, float fadeTo, float scaleTo,
                float fadeFrom);
  void EaseOut3D(float offsetX, float offsetY, int32_t frame, int32_t frames, float fadeTo, float scaleTo,
                 float fadeFrom);

  // The perspective entry's parameters from the fields.
  Transform3DParams Params3D() const;

  int32_t enable = 0;
  float fade = 1.0f;
  float scale = 1.0f;
  float offsetX = 0.0f;
  float offsetY = 0.0f;
  float pivotX = 0.0f;
  float pivotY = 0.0f;
  float pivotWidth = 0.0f;
  float pivotHeight = 0.0f;
  float depthOffset = 0.0f;
  int32_t alignX = 0;
  int32_t alignY = 0;
  float angleA = 0.0f;
  float angleB = 0.0f;
  float angleC = 0.0f;
  float eyeHeight = 170.0f;
  uint8_t is3D = 0;
};

// The transform pair around a block that opens and closes in the shared
// state numbering (ui_state.h). Opening eases from `slideX` units to the
// right, fade 0 and scale `openScale` into place over the 12 opening
// ticks; closing eases out to `slideX` and fade 0 over 8 ticks; both
// transforms then show. Any other state draws the block untransformed: the
// transform reset, and both hidden, since a pop without its push would
// take the entry of whatever is drawn around the block.
void EaseOpenCloseTransforms(CPrimVSTrans2D* transform, CPrimVSTrans2D* pop, int32_t state, int32_t counter,
                             float slideX, float openScale);
