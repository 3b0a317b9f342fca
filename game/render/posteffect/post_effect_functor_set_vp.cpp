// The sub-rectangle post-effect step.

#include "game/render/posteffect/post_effect_functor_set_vp.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_surface.h"
#include "engine/gfx/dx9_texture.h"
#include "engine/scene/posteffect/post_effect_shader.h"
#include "engine/scene/posteffect/post_effect_system.h"
#include "engine/scene/posteffect/post_effect_texture_list.h"

namespace {

// Draws one post-effect pass into a sub-rectangle of the current colour target. Setup decodes four
// floats into a mode and a rectangle held as fractions of the target size. Execute then records
// the viewport, lets RunPass begin, draw and possibly end the pass, and restores the viewport on
// success. The mode lets several steps share one target, so a step that only begins must run
// before those that draw into what it opened. A single static creator, linked at the end of the
// engine's chain, makes the step available to effect files.
hxgl::CDX9Surface* CurrentColourTarget(hxgl::CDX9GraphicsDevice* device) {
  hxgl::S_DX9_GD_TARGET_SET* top = device->GetTopTargets();
  return top != nullptr && top->colorCount > 0 ? top->Color(0) : nullptr;
}

// A viewport edge from a target size times a scale read from the effect
// file: clamped into int range (NaN gives 0) so the conversion is defined.
int32_t ViewportEdge(float value) {
  // NaN is the one value unequal to itself; it has to go first because std::clamp would pass it
  // through to the cast.
  if (value != value) return 0;
  // The clamp works in double because 2147483647 has no exact float: it would round up to
  // 2147483648, which overflows the cast.
  const double d = std::clamp<double>(value, std::numeric_limits<int32_t>::min(),
                                      std::numeric_limits<int32_t>::max());
  return static_cast<int32_t>(d);
}

}  // namespace

// For example {10.5, 10.5, 10.25, 10} gives mode 1, base 10, scale 0.5 by 0.5 and offset 0.25, 0.
// Only the first value picks the mode, so the other three must carry the same multiple of ten.
void CPostEffectFunctorSetVP::Setup(const float (&values)[4]) {
  // The values come from the effect file: one that is not a finite number,
  // or a mode beyond int range, keeps the step as it was.
  for (const float v : values) {
    if (!std::isfinite(v)) return;
  }
  if (!(values[0] > -2147483648.0f && values[0] < 2147483648.0f)) return;
  // Both the cast and the division truncate toward zero, so any first value strictly between -10
  // and 10 selects mode 0.
  const int32_t m = static_cast<int32_t>(values[0]) / 10;
  mode = m;
  if (m < 0 || m >= 4) return;
  const auto base = static_cast<float>(m * 10);
  scaleX = values[0] - base;
  scaleY = values[1] - base;
  offsetX = values[2] - base;
  offsetY = values[3] - base;
}

bool CPostEffectFunctorSetVP::Execute(hxgl::CPostEffectParamContainer* container, hxgl::CDX9GraphicsDevice* device,
                                      hxgl::CPostEffectShader* shader) {
  if (device == nullptr || shader == nullptr) return false;
  if (hxgl::CDX9Surface* current = CurrentColourTarget(device)) {
    saved.width = current->viewport.width;
    saved.height = current->viewport.height;
    saved.x = current->viewport.x;
    saved.y = current->viewport.y;
  }
  device->GetViewportDepthRange(&saved.minDepth, &saved.maxDepth);
  const bool result = RunPass(container, device, shader);
  if (result) device->SetViewportRect(saved.x, saved.y, saved.width, saved.height, saved.minDepth, saved.maxDepth);
  return result;
}

bool CPostEffectFunctorSetVP::RunPass(hxgl::CPostEffectParamContainer* container, hxgl::CDX9GraphicsDevice* device,
                                      hxgl::CPostEffectShader* shader) {
  // Without a target of its own the pass draws into whatever an earlier
  // step of mode 1 left open.
  const bool begins = mode == kBeginAndEnd || mode == kBeginOnly;
  const bool begun = begins ? BeginTarget(shader) : shader->BeginPass(techniqueIndex, passIndex, this, nullptr, 0, false);
  if (!begun) return false;
  // The target is looked up after the pass has begun, so the fractions apply to the surface being
  // drawn into. On a 1280 x 720 target, scale 0.5 and offset 0.25 give a 640 x 360 rectangle at
  // 320, 180.
  if (hxgl::CDX9Surface* target = CurrentColourTarget(device)) {
    const auto w = static_cast<float>(target->width);
    const auto h = static_cast<float>(target->height);
    device->SetViewportRect(ViewportEdge(w * offsetX), ViewportEdge(h * offsetY), ViewportEdge(w * scaleX),
                            ViewportEdge(h * scaleY), 0.0f, 1.0f);
  }
  uint32_t width = 0, height = 0;
  const int32_t id = hxgl::GetPassTargetId(shader, techniqueIndex, passIndex);
  // A negative id, or an id the list does not hold, falls back to the shader's reference size.
  const hxgl::CDX9Texture* sized = id >= 0 ? hxgl::FindTextureById(TextureList(), static_cast<uint32_t>(id)) : nullptr;
  if (sized != nullptr) {
    width = sized->slot.width;
    height = sized->slot.height;
  } else {
    shader->ReferenceSize(&width, &height);
  }
  shader->ScaleTexelOffsets(width, height);
  shader->ApplyContainer(container);
  const bool bound = shader->BindListTextures(TextureList());
  shader->CommitPass();
  shader->DrawPassQuad();
  if (mode == kBeginAndEnd || mode == kEndOnly) {
    // The target is ended before the results are combined, so a failed texture binding still
    // closes it.
    const bool ended = EndTarget(shader);
    return bound && ended;
  }
  return true;
}

hxgl::IPostEffectFunctorCreator* GetSetVPFunctorCreator() {
  // The static object outlives every chain that points to it, and its fixed address is what lets
  // the link function recognise it.
  static hxgl::CPostEffectFunctorCreator<CPostEffectFunctorSetVP> creator("PostEffectFunctorSetVP");
  return &creator;
}

void LinkSetVPFunctorCreator(hxgl::IPostEffectFunctorCreator* chain) {
  hxgl::IPostEffectFunctorCreator* mine = GetSetVPFunctorCreator();
  if (chain == nullptr) return;
  hxgl::IPostEffectFunctorCreator* tail = chain;
  for (hxgl::IPostEffectFunctorCreator* c = chain; c != nullptr; c = c->GetNext()) {
    if (c == mine) return;
    tail = c;
  }
  // The creator becomes the new tail, so its own link is cleared first; a leftover one would drag
  // other creators in behind it.
  mine->SetNext(nullptr);
  tail->SetNext(mine);
}
