/*
 * Draws a sorted set as two windows, opaque first and translucent second, each after its own
 * render states. Both public draws share DrawWindows and differ in where the entries come from and
 * which callback draws them: DrawSets reads the coordinator's own array, while
 * DrawActorDrawSetBlock reads one block of a display list. The callback receives pass 0 for opaque
 * entries and 1 for translucent ones.
 */
#include "game/actor/core/actor_draw_sets.h"

#include "engine/gfx/dx9_graphics_device.h"
#include "engine/scene/model_draw.h"
#include "game/actor/core/actor_prim_draw.h"

namespace {

// The device layer's cull codes.
constexpr uint32_t kSetCullNone = 1;
constexpr uint32_t kSetCullClockwise = 2;

void SetOpaqueStates(const CSceneCoordinatorCloth& set, hxgl::CDX9GraphicsDevice* device) {
  if (device == nullptr) return;
  device->SetAlphaTestCached(false);
  device->SetAlphaBlendEnable(0, false);
  device->SetCullMode(set.cullOpaque != 0 ? kSetCullClockwise : kSetCullNone);
}

void SetTranslucentStates(const CSceneCoordinatorCloth& set, hxgl::CDX9GraphicsDevice* device) {
  if (device == nullptr) return;
  device->SetAlphaTestCached(true);
  device->SetAlphaBlendEnable(0, true);
  device->SetAlphaFunc(kActorSetAlphaFunc, set.alphaRef128 != 0 ? kActorSetAlphaRefHigh : kActorSetAlphaRefLow);
  // With keepCull set, the translucent window inherits the cull mode in force, which
  // SetOpaqueStates has chosen if an opaque window came just before.
  if (set.keepCull == 0) device->SetCullMode(kSetCullClockwise);
}

// Both windows with their states; `run` draws one window in a pass.
template <typename Run>
void DrawWindows(const CSceneCoordinatorCloth& set, hxgl::CDX9GraphicsDevice* device, const PrimSetEntry* opaque,
                 uint32_t opaqueCount, const PrimSetEntry* translucent, uint32_t translucentCount, Run run) {
  if (opaque != nullptr && opaqueCount > 0) {
    SetOpaqueStates(set, device);
    run(opaque, opaqueCount, 0u);
  }
  if (translucent != nullptr && translucentCount > 0) {
    SetTranslucentStates(set, device);
    run(translucent, translucentCount, 1u);
  }
}

}  // namespace

void CSceneCoordinatorCloth::DrawSets(hxgl::CScene* scene, hxgl::CDX9GraphicsDevice* device) {
  if (entries == nullptr) return;
  const auto run = [scene](const PrimSetEntry* window, uint32_t count, uint32_t pass) {
    hxgl::S_SG_PRIMSET drawState{};
    drawState.pass = pass;
    DrawRun(scene, window, count, &drawState, &DrawActorPrimEntry);
  };
  // Translucent entries sit behind the whole opaque part of the array, so their offset counts from
  // opaqueTotal: with opaqueTotal 10 and translucentFirst 2 the window starts at entry 12.
  DrawWindows(*this, device, entries + opaqueFirst, OpaqueWindow(), entries + opaqueTotal + translucentFirst,
              TranslucentWindow(), run);
}

void DrawActorDrawSetBlock(const CSceneCoordinatorCloth* set, const SDisplayList* list, uint32_t block,
                           const PrimDrawContext& context) {
  if (set == nullptr || list == nullptr) return;
  // Wraps a block number that has run past the end, keeping the array indices below in range.
  block %= kDisplayListBlocks;
  const auto run = [&context](const PrimSetEntry* window, uint32_t count, uint32_t pass) {
    if (context.stridedRun != nullptr) context.stridedRun(&context, window, count, pass);
  };
  DrawWindows(*set, context.device, list->opaqueEntries[block], list->opaqueCount[block],
              list->translucentEntries[block], list->translucentCount[block], run);
}
