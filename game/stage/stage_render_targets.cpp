/*
 * Keeps the stage's render targets in one static record, published through g_targets; a null
 * pointer means there is no record. Creation stores both layouts and then builds through
 * RecreateStageRenderTargets, the same path a device reset uses. ReleaseStageRenderTargets drops
 * only the textures, so the layouts survive for the rebuild.
 */
#include "game/stage/stage_render_targets.h"

#include "engine/core/memory/resource.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_texture.h"

namespace {

StageRenderTargets g_storage;
StageRenderTargets* g_targets = nullptr;

void ReleaseTargets(StageRenderTargets* record) {
  for (hxgl::CDX9Texture*& target : record->targets) ReleaseAndClear(&target);
}

}  // namespace

StageRenderTargets* GetStageRenderTargets() { return g_targets; }

bool CreateStageRenderTargets(const StageRenderTargetDesc first[kStageRenderTargetSlots],
                              const StageRenderTargetDesc second[kStageRenderTargetSlots], bool secondLayout) {
  // A missing layout makes no record: the reset steps keep doing nothing.
  if (first == nullptr || second == nullptr) return false;
  // Has to run before the record is overwritten, since clearing the slots first would lose the
  // textures they still hold.
  DestroyStageRenderTargets();
  g_storage = StageRenderTargets{};
  for (int32_t i = 0; i < kStageRenderTargetSlots; ++i) {
    g_storage.layouts[0][i] = first[i];
    g_storage.layouts[1][i] = second[i];
  }
  g_storage.secondLayout = secondLayout ? 1 : 0;
  g_targets = &g_storage;
  // On false the record stays published, so a later rebuild can try again.
  return RecreateStageRenderTargets();
}

void DestroyStageRenderTargets() {
  if (g_targets == nullptr) return;
  ReleaseTargets(g_targets);
  g_targets = nullptr;
}

void ReleaseStageRenderTargets() {
  if (g_targets != nullptr) ReleaseTargets(g_targets);
}

bool RecreateStageRenderTargets() {
  if (g_targets == nullptr) return true;
  ReleaseTargets(g_targets);
  hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice();
  if (device == nullptr) return false;
  const StageRenderTargetDesc* layout = g_targets->layouts[g_targets->secondLayout != 0 ? 1 : 0];
  bool all = true;
  for (int32_t i = 0; i < kStageRenderTargetSlots; ++i) {
    const StageRenderTargetDesc& desc = layout[i];
    // An empty slot is no failure and leaves the result alone.
    if (desc.width == 0 || desc.height == 0) continue;
    g_targets->targets[i] = device->CreateSurfaceTexture(desc.width, desc.height, 1, desc.formatCode, 0, 0);
    // The loop goes on after a refusal: if slot 1 fails, slots 2 and 3 are still attempted.
    if (g_targets->targets[i] == nullptr) all = false;
  }
  return all;
}
