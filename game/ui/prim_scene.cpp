#include "game/ui/prim_scene.h"

#include "engine/gfx/dx9_graphics_device.h"
#include "game/ui/draw_list_2d.h"

namespace {
constexpr uint32_t kColourClearBits = 0xFu;
}  // namespace

CPrimBeginScene::CPrimBeginScene() : CPrim(PRIM_BEGIN_SCENE) {}

IOverlayPrim* CPrimBeginScene::Draw(hxgl::CDX9GraphicsDevice* device, IOverlaySource* list) {
  if (IsHidden() || device == nullptr) return Next();
  // What is batched so far belongs to the target below.
  device->End2D();
  if (device->InScene() && !device->InScreenSpace()) {
    // A missing target pushes the current one again, so that the end
    // marker's pop stays matched and nobody's picture is cleared.
    hxgl::CDX9Surface* const colours[1] = {target};
    const bool pushed = target != nullptr ? device->PushColorTargets(1, colours, pushFlag != 0)
                                          : device->PushColorTargets(1, nullptr, pushFlag != 0);
    // A refused push is matched by its pop all the same (the device counts
    // it), so the end marker pops either way.
    ++CacheOf(list)->openSceneTargets;
    const uint32_t clear = clearFlags & kColourClearBits;
    if (pushed && target != nullptr && clear != 0) {
      device->Clear(clear, hxgl::S_DX9_GD_COLOR{clearColour.r, clearColour.g, clearColour.b, clearColour.a}, 0.0f, 0);
    }
  }
  device->Begin2D();
  return Next();
}

CPrimEndScene::CPrimEndScene() : CPrim(PRIM_END_SCENE) {}

IOverlayPrim* CPrimEndScene::Draw(hxgl::CDX9GraphicsDevice* device, IOverlaySource* list) {
  if (IsHidden() || device == nullptr) return Next();
  DrawList* drawList = CacheOf(list);
  device->End2D();
  // An end marker without its begin (a hidden or missing one) must not pop
  // the target the pass itself draws into.
  if (drawList->openSceneTargets > 0) {
    device->PopRenderTargets();
    --drawList->openSceneTargets;
  }
  device->Begin2D();
  return Next();
}
