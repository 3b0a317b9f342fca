/*
 * Marks where a fade, scale and offset start and stop applying in a primitive range: drawn enabled
 * it pushes a transform, drawn disabled it pops one. The easing methods turn a frame count into
 * those values and set `enable`, so an eased primitive is a push and needs a separate pop later in
 * the range. EaseOpenCloseTransforms drives such a pair from a state and its counter.
 */
#include "game/ui/prim_vs_trans_2d.h"

#include <cmath>

#include "game/ui/draw_list_2d.h"
#include "game/ui/easing.h"
#include "game/ui/ui_state.h"

namespace {

// from + f (to - from), computed from whichever end is lower.
float Towards(float from, float to, float f) { return to >= from ? from + f * (to - from) : from - f * (from - to); }

}  // namespace

CPrimVSTrans2D::CPrimVSTrans2D() noexcept : CPrim(PRIM_TRANSFORM) {}

void CPrimVSTrans2D::Reset() {
  // The assignment below overwrites the header too; putting it back keeps the hidden bit and the
  // modes.
  const PrimHeader kept = header;
  *this = CPrimVSTrans2D();
  header = kept;
}

IOverlayPrim* CPrimVSTrans2D::Draw(hxgl::CDX9GraphicsDevice* device, IOverlaySource* list) {
  if (IsHidden()) return Next();
  DrawList* drawList = CacheOf(list);
  // Push and pop of a pair must agree on `is3D`, since it also selects which pop is sent.
  if (is3D != 0) {
    if (enable != 0) {
      Push3DTransform(device, drawList, Params3D());
    } else {
      Pop3DTransform(device, drawList);
    }
  } else if (enable != 0) {
    Push2DTransform(device, drawList, fade, scale, offsetX, offsetY);
  } else {
    Pop2DTransform(device, drawList);
  }
  return Next();
}

Transform3DParams CPrimVSTrans2D::Params3D() const {
  Transform3DParams p;
  p.fade = fade;
  p.scale = scale;
  p.offsetX = offsetX;
  p.offsetY = offsetY;
  p.depthOffset = depthOffset;
  p.pivotX = pivotX;
  p.pivotY = pivotY;
  p.pivotWidth = pivotWidth;
  p.pivotHeight = pivotHeight;
  p.alignX = alignX;
  p.alignY = alignY;
  p.angleA = angleA;
  p.angleB = angleB;
  p.angleC = angleC;
  p.eyeHeight = eyeHeight;
  return p;
}

void CPrimVSTrans2D::EaseIn(float x, float y, int32_t frame, int32_t frames, float fadeTo, float scaleTo,
                            float fadeFrom) {
  // Moves away from rest as f grows: 0 gives fadeFrom, scale 1 and no offset, 1 gives the full
  // targets. At f = 0.25 a fade from 1 to 0 is 0.75, scaleTo 0.5 gives 0.875 and x = 80 gives 20.
  const float f = EaseOutFactor(StepFraction(frame, frames));
  fade = fadeFrom - (fadeFrom - fadeTo) * f;
  scale = 1.0f - f * (1.0f - scaleTo);
  offsetX = f * x;
  offsetY = f * y;
  enable = 1;
}

void CPrimVSTrans2D::EaseOut(float x, float y, int32_t frame, int32_t frames, float fadeTo, float scaleTo,
                             float fadeFrom) {
  // As the easing factor rises f falls, so the same formulas run from the targets back to rest.
  const float f = 1.0f - EaseInFactor(StepFraction(frame, frames));
  fade = fadeFrom - (fadeFrom - fadeTo) * f;
  scale = 1.0f - f * (1.0f - scaleTo);
  offsetX = f * x;
  offsetY = f * y;
  enable = 1;
}

void CPrimVSTrans2D::Blend(int32_t frame, int32_t frames, float fadeFrom, float fadeTo, float scaleFrom,
                           float scaleTo, float offsetXFrom, float offsetYFrom, float offsetXTo, float offsetYTo) {
  const float f = EaseInFactor(StepFraction(frame, frames));
  fade = Towards(fadeFrom, fadeTo, f);
  scale = Towards(scaleFrom, scaleTo, f);
  offsetX = Towards(offsetXFrom, offsetXTo, f);
  offsetY = Towards(offsetYFrom, offsetYTo, f);
  enable = 1;
}

void CPrimVSTrans2D::EaseIn3D(float x, float y, int32_t frame, int32_t frames, float fadeTo, float scaleTo,
                              float fadeFrom) {
  EaseIn(x, y, frame, frames, fadeTo, scaleTo, fadeFrom);
  // The 2D easings leave this flag alone, so a primitive once eased in 3D stays 3D until a Reset
  // or a direct write.
  is3D = 1;
}

void CPrimVSTrans2D::EaseOut3D(float x, float y, int32_t frame, int32_t frames, float fadeTo, float scaleTo,
                               float fadeFrom) {
  EaseOut(x, y, frame, frames, fadeTo, scaleTo, fadeFrom);
  is3D = 1;
}

void EaseOpenCloseTransforms(CPrimVSTrans2D* transform, CPrimVSTrans2D* pop, int32_t state, int32_t counter,
                             float slideX, float openScale) {
  switch (state) {
    case kUiOpening:
      // The cap holds the last frame once the counter runs past the opening time.
      transform->EaseOut(slideX, 0.0f, counter < kUiOpenTicks ? counter : kUiOpenTicks, kUiOpenTicks, 0.0f, openScale,
                         1.0f);
      break;
    case kUiClosing:
      // A scaleTo of 1 keeps the scale at 1, so closing only fades and slides; `openScale` applies
      // to opening alone.
      transform->EaseIn(slideX, 0.0f, counter < kUiCloseTicks ? counter : kUiCloseTicks, kUiCloseTicks, 0.0f, 1.0f,
                        1.0f);
      break;
    default:
      transform->Reset();
      // Both are hidden together, since one alone would leave a push without its pop or a pop
      // without its push.
      transform->SetHidden(true);
      pop->SetHidden(true);
      return;
  }
  transform->SetHidden(false);
  pop->SetHidden(false);
}
