/*
 * Holds the steps 2D primitives share: colour conversion, device state and walks over ranges. A
 * draw compares its header's presets and its texture with the draw list's cache, calls the device
 * on a difference and records the new value; code that changes the device by another route must
 * keep that cache in step. The range functions follow Next through primitives lying back to back
 * and differ in what they apply.
 */
#include "game/ui/prim.h"

#include <cmath>
#include <cstdint>

#include "engine/gfx/dx9_graphics_device.h"
#include "game/ui/draw_list_2d.h"

namespace {

uint8_t ToLinear(uint8_t v) {
  const float fraction = static_cast<float>(v) / 255.0f;
  // The cast drops the fraction: 128 gives about 55.98 and is stored as 55.
  const float linear = powf(fraction, 2.2f) * 255.0f;
  return static_cast<uint8_t>(linear);
}

// Built-in pixel-shader kinds of shader modes 0-3.
constexpr uint32_t kBuiltInKinds[4] = {3, 4, 1, 0};
constexpr uint32_t kCustomShaderKind = 5;
constexpr uint32_t kFirstCustomMode = 4;
constexpr uint32_t kShaderModes = 10;

}  // namespace

PrimColor ToLinearColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  return PrimColor{ToLinear(r), ToLinear(g), ToLinear(b), a};
}

DrawList* CPrim::CacheOf(IOverlaySource* list) {
  auto* drawList = dynamic_cast<DrawList*>(list);
  // The cast yields null for a null list too, so both cases fall back to the process-wide list.
  return drawList != nullptr ? drawList : GetDrawList();
}

void CPrim::ApplyDrawStates(hxgl::CDX9GraphicsDevice* device, DrawList* drawList,
                            const hxgl::S_DX9_GD_TEX_SLOT* texture) const {
  const uint32_t mode = PrimShaderMode(header);
  if (mode != drawList->shaderMode) {
    if (mode < kFirstCustomMode) {
      device->SetBatchMode(nullptr, kBuiltInKinds[mode]);
    } else if (mode < kShaderModes) {
      hxgl::CDX9HLPixelShader* shader = drawList->customPixelShaders[mode - kFirstCustomMode];
      // Without the 2D shader file a custom mode draws as mode 0 does.
      device->SetBatchMode(shader, shader != nullptr ? kCustomShaderKind : kBuiltInKinds[0]);
    }
    // Modes of 10 and above are recorded though they set nothing, so going 3, 10, 3 binds mode 3
    // again.
    drawList->shaderMode = mode;
  }
  const uint32_t output = PrimOutputPreset(header);
  if (output != drawList->outputPreset) {
    ApplyOutputPreset(device, output);
    drawList->outputPreset = output;
  }
  const uint32_t depth = PrimDepthPreset(header);
  if (depth != drawList->depthPreset) {
    device->SetDepthFunc(DepthPresetCompare(depth));
    drawList->depthPreset = depth;
  }
  // A null texture leaves the bound one and the cache as they are.
  if (texture != nullptr && texture != drawList->texture) {
    device->SetTexture(0, texture);
    drawList->texture = texture;
  }
}

namespace {

// Applies `apply` to every primitive that lies wholly inside the range;
// one that starts inside but ends past it belongs to someone else.
template <typename Apply>
void ForEachPrimInRange(CPrim* first, uint32_t bytes, Apply apply) {
  if (first == nullptr) return;
  const uintptr_t end = reinterpret_cast<uintptr_t>(first) + bytes;
  for (IOverlayPrim* p = first; reinterpret_cast<uintptr_t>(p) < end;) {
    IOverlayPrim* next = p->Next();
    // Ending exactly at the range's end still counts as inside.
    if (reinterpret_cast<uintptr_t>(next) > end) return;
    apply(AsPrim(p));
    p = next;
  }
}

void SetRangeHidden(CPrim* first, uint32_t bytes, bool hidden) {
  ForEachPrimInRange(first, bytes, [hidden](CPrim* prim) { prim->SetHidden(hidden); });
}

}  // namespace

void ResetPrimRange(CPrim* first, uint32_t bytes) {
  ForEachPrimInRange(first, bytes, [](CPrim* prim) { prim->Reset(); });
}

void HidePrimRange(CPrim* first, uint32_t bytes) { SetRangeHidden(first, bytes, true); }

void ShowPrimRange(CPrim* first, uint32_t bytes) { SetRangeHidden(first, bytes, false); }

void HidePrim(CPrim* prim) {
  if (prim != nullptr) prim->SetHidden(true);
}
