#include "game/render/manager/shadow_views.h"

#include <cmath>

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/memory/render_lock.h"
#include "engine/core/memory/resource.h"
#include "engine/gfx/cascade_lsp_shadow_mapper.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_surface.h"
#include "engine/gfx/dx9_texture.h"
#include "engine/gfx/shader_register_block.h"
#include "engine/gfx/shadow_mapper.h"
#include "game/render/frame/render_queue.h"
#include "game/render/manager/scene_draw_mgr.h"

// The targets and the blocks' mappers change only under the render lock
// (RenderLockScope): the drawer reads block R's mapper and draws into the
// targets under it, while a scene stepped on the worker may restore them.

namespace {

bool HasWorkAllocator(const SceneDrawMgr* manager) {
  return manager != nullptr && manager->allocator != nullptr && manager->allocator->IsSetUp();
}

}  // namespace

void CreateShadowCommandBuffer(SceneDrawMgr* manager) {
  if (manager == nullptr) return;
  // A buffer from an earlier set-up goes back first: dropping it would leave
  // its block in the work area and the new one without room.
  if (manager->commandBase != nullptr && manager->allocator != nullptr) {
    manager->allocator->Free(manager->commandBase - 1);
  }
  manager->commandBase = nullptr;
  manager->commandUsed = 0;
  manager->commandCapacity = 0;
  if (!HasWorkAllocator(manager)) return;
  auto* block = static_cast<uint32_t*>(manager->allocator->Alloc(kShadowCommandBytes, kGameWorkTag));
  if (block == nullptr) return;
  block[0] = 0;
  manager->commandBase = block + 1;
  manager->commandUsed = 1;
  manager->commandCapacity = kShadowCommandCapacityWords;
}

void InitShadowCoordinators(SceneDrawMgr* manager) {
  // Without the work area the coordinators stay empty: a null allocator
  // would send their blocks to the system allocator instead.
  if (!HasWorkAllocator(manager)) return;
  for (uint32_t i = 0; i < kShadowViews * kShadowCascades; ++i) {
    manager->actorShadowCoordinators[i].InitDefault(manager->allocator);
    manager->stageShadowCoordinators[i].Init(kShadowCoordinatorEntries, manager->allocator,
                                             kShadowCoordinatorBuckets, kShadowCoordinatorRecords);
  }
}

void ReleaseShadowCoordinatorBlocks(SceneDrawMgr* manager) {
  if (manager == nullptr) return;
  for (uint32_t i = 0; i < kShadowViews * kShadowCascades; ++i) {
    manager->actorShadowCoordinators[i].Release();
    manager->stageShadowCoordinators[i].Release();
  }
}

void ReleaseShadowTextureSet(SceneDrawMgr* manager, uint32_t set) {
  if (manager == nullptr || set >= 2) return;
  for (int32_t k = static_cast<int32_t>(kShadowTextureSetSize) - 1; k >= 0; --k) {
    hxgl::CDX9Texture*& texture = manager->textureSets[set][k];
    if (texture == nullptr) continue;
    texture->Release();
    texture = nullptr;
  }
}

void ReleaseShadowTargets(SceneDrawMgr* manager) {
  RenderLockScope lock;
  DetachShadowTargets(GetRenderQueue());
  if (GetShadowTargets().kept != 0) return;
  if (manager != nullptr && (manager->textureSets[0][0] != nullptr || manager->textureSets[1][0] != nullptr)) {
    ReleaseShadowTextureSet(manager, 0);
    ReleaseShadowTextureSet(manager, 1);
  }
  // The targets go whether or not a texture set was held: kept past the
  // release, the next creation would lose them.
  DropShadowTargets();
}

void BuildShadowFrustum(ShadowFrustum* record, const hxgl::S_CAMERA& camera, SceneDrawMgr* manager,
                        uint32_t view) {
  if (record == nullptr || manager == nullptr || view >= kShadowViews) return;
  const float n = camera.nearPlane;
  const float f = camera.farPlane;
  const float c = f * std::tan(camera.fieldOfView * 0.5f);
  const float d = camera.aspect * c;
  record->minimum = hxgl::S_VECTOR4{-d - 1.0f, -c - 1.0f, -f, 1.0f};
  record->maximum = hxgl::S_VECTOR4{d + 1.0f, c + 1.0f, -n, 1.0f};
  record->words[0] = record->words[1] = record->words[2] = 0;
  record->matrix = &manager->viewMatrices[view];
}

bool OpenShadowWriteBlock(RenderQueue* queue, uint32_t* block) {
  if (queue == nullptr) return false;
  const RenderQueueIndices indices = queue->GetIndices();
  if (indices.frameOpen == 0) return false;
  *block = indices.write;
  return true;
}

void SetShadowRange(uint32_t view, SceneDrawMgr* manager, float nearValue, float fogEnd) {
  if (manager == nullptr || view >= kShadowViews) return;
  uint32_t block = 0;
  if (!OpenShadowWriteBlock(GetRenderQueue(), &block)) return;
  const float nearDistance = nearValue > 0.0f ? nearValue : kDefaultCascadeNear;
  const float farDistance = fogEnd > 0.0f ? std::fmax(fogEnd, nearDistance) : kDefaultCascadeFar;
  manager->cascadeNear[view][block] = nearDistance;
  manager->cascadeFar[view][block] = farDistance;
  manager->shadowFar = farDistance;
}

namespace {

hxgl::CShadowMapper* WriteBlockMapper() {
  RenderQueue* queue = GetRenderQueue();
  uint32_t block = 0;
  if (!OpenShadowWriteBlock(queue, &block)) return nullptr;
  return queue->GetShadowMapper(block);
}

}  // namespace

void SetShadowBias(SceneDrawMgr* manager, float scale, float bias) {
  if (manager == nullptr) return;
  manager->depthScale[0].store(scale, std::memory_order_relaxed);
  manager->depthBias[0].store(bias, std::memory_order_relaxed);
  UploadShadowBias(WriteBlockMapper(), scale, bias);
}

void SetShadowDepthBias(SceneDrawMgr* manager, uint32_t view, float bias) {
  if (manager == nullptr || view >= kShadowViews) return;
  manager->depthBias[view].store(bias, std::memory_order_relaxed);
  UploadShadowBias(WriteBlockMapper(), manager->depthScale[view].load(std::memory_order_relaxed), bias);
}

// ------------------------------------------------------ shadow-map targets

hxgl::CDX9Surface* ShadowTargets::DepthSurface(uint32_t c) const {
  return c < kShadowTargetCascades && depths[c] != nullptr ? depths[c]->LevelSurface(0) : nullptr;
}

ShadowTargets& GetShadowTargets() {
  static ShadowTargets targets;
  return targets;
}

void DropShadowTargets() {
  RenderLockScope lock;
  ShadowTargets& targets = GetShadowTargets();
  for (uint32_t c = 0; c < kShadowTargetCascades; ++c) {
    ReleaseAndClear(&targets.depths[c]);
    ReleaseAndClear(&targets.maps[c]);
  }
}

bool CreateShadowTargets() {
  hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice();
  if (device == nullptr) return false;
  RenderLockScope renderLock;
  // The mappers let go first: their depth surfaces live inside the old
  // depth textures, and a release after those went would land in freed
  // memory (or in whatever texture was made there since). Both release
  // under the global lock, which is taken before the device lock, never
  // inside it.
  DetachShadowTargets(GetRenderQueue());
  DropShadowTargets();
  hxgl::CDX9DeviceLockScope lock(device);
  ShadowTargets& targets = GetShadowTargets();
  for (uint32_t c = 0; c < kShadowTargetCascades; ++c) {
    targets.maps[c] = device->CreateSurfaceTexture(kShadowTargetSides[c], kShadowTargetSides[c], 1, kShadowMapFormat, 0, 0);
    if (targets.maps[c] == nullptr) return false;
  }
  for (uint32_t c = 0; c < kShadowTargetCascades; ++c) {
    targets.depths[c] =
        device->CreateSurfaceTexture(kShadowTargetSides[c], kShadowTargetSides[c], 1, kShadowDepthFormat, 0, 0);
    if (targets.depths[c] == nullptr) return false;
  }
  return true;
}

void AttachShadowTargets(RenderQueue* queue, hxgl::CDX9Surface* const depthSurfaces[kShadowTargetCascades]) {
  if (queue == nullptr) return;
  RenderLockScope lock;
  const ShadowTargets& targets = GetShadowTargets();
  hxgl::CDX9Texture* const* maps = depthSurfaces != nullptr ? targets.maps : nullptr;
  hxgl::CDX9Texture* cascadeMaps[4] = {};
  if (maps != nullptr) {
    for (uint32_t c = 0; c < kShadowTargetCascades; ++c) cascadeMaps[c] = maps[c];
  }
  for (uint32_t b = 0; b < kRenderQueueBlocks; ++b) {
    hxgl::CShadowMapper* mapper = queue->GetShadowMapper(b);
    if (mapper == nullptr) continue;
    const bool paired = maps != nullptr && maps[0] != nullptr &&
                        mapper->SetShadowTargets(maps[0], maps[1], depthSurfaces[0], depthSurfaces[1]);
    if (!paired) {
      mapper->SetShadowTarget(maps != nullptr ? maps[0] : nullptr,
                              depthSurfaces != nullptr ? depthSurfaces[0] : nullptr);
      // The second cascade's pair goes too: a surface of a target texture
      // lives only as long as its texture, whatever references it has.
      ReleaseAndClear(&mapper->secondTexture);
      ReleaseAndClear(&mapper->secondCompanion);
    }
    if (auto* cascaded = dynamic_cast<hxgl::CCascadeLSPShadowMapper*>(mapper)) {
      // Each cascade its own map; the tiles are laid out for them.
      cascaded->SetCascadeTextures(maps != nullptr ? cascadeMaps : nullptr);
    }
  }
}

void DetachShadowTargets(RenderQueue* queue) { AttachShadowTargets(queue, nullptr); }

void RestoreShadowTargets() {
  RenderLockScope lock;
  ShadowTargets& targets = GetShadowTargets();
  if (targets.kept == 0) CreateShadowTargets();
  hxgl::CDX9Surface* const surfaces[kShadowTargetCascades] = {targets.DepthSurface(0), targets.DepthSurface(1)};
  AttachShadowTargets(GetRenderQueue(), surfaces);
}

void ClearShadowTargets() {
  hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice();
  RenderLockScope lock;
  const ShadowTargets& targets = GetShadowTargets();
  for (uint32_t c = 0; c < kShadowTargetCascades; ++c) {
    hxgl::CDX9Surface* surface = targets.DepthSurface(c);
    if (surface == nullptr) continue;
    if (device == nullptr || device->ResetFailed()) return;
    if (!device->SettleRefusedPush(device->PushDepthStencil(surface, false))) continue;
    device->Clear(hxgl::kClearDepth | hxgl::kClearStencil, hxgl::S_DX9_GD_COLOR{0xFF, 0xFF, 0xFF, 0xFF}, 1.0f, 0);
    device->PopRenderTargets();
  }
}

bool ApplyBlockViewport(uint32_t view) {
  RenderQueue* queue = GetRenderQueue();
  hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice();
  return queue != nullptr && device != nullptr && queue->ApplyReadViewport(view, device);
}
