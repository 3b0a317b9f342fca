/*
 * Independent helpers that share no changing state: some fill a record or matrix the caller owns,
 * the others prepare arguments and hand the work to the engine. The texture binding and the queue
 * mark alter records that live on between calls, so their steps depend on order.
 */
#include "game/render/deferred/render_utilities.h"

#include <cmath>
#include <cstring>

#include "engine/collision/height_field.h"
#include "engine/collision/pairs/geometry.h"
#include "engine/collision/pairs/geometry_records.h"
#include "engine/core/math/matrix44.h"
#include "engine/core/math/vector4.h"
#include "engine/core/memory/dx9_system.h"
#include "engine/gfx/dx9_tex_context.h"
#include "engine/gfx/material_accessories.h"
#include "engine/gfx/shader.h"
#include "engine/scene/camera.h"
#include "engine/scene/terrain/terrain.h"
#include "engine/scene/terrain/terrain_display_list.h"

hxgl::S_CE_AABB* MakeBox(const hxgl::S_VECTOR4* first, const hxgl::S_VECTOR4* second, hxgl::S_CE_AABB* box) {
  if (first == nullptr || second == nullptr || box == nullptr) return nullptr;
  // The engine's box keeps its maximum first and lowers the second corner.
  *box = {{first->x, first->y, first->z, 0.0f}, {second->x, second->y, second->z, 0.0f}};
  return hxgl::SeparateBoxCorners(box);
}

void ConvertStageLight(const StageLightDefinition* definition, StagePointLightConstants* record) {
  if (definition == nullptr || record == nullptr) return;
  // The definition's third vector goes first, so the record holds c, a, b.
  const float* sources[3] = {definition->c, definition->a, definition->b};
  for (int32_t i = 0; i < 3; ++i) {
    for (int32_t k = 0; k < 3; ++k) record->vectors[i][k] = sources[i][k];
    record->vectors[i][3] = 1.0f;
  }
  // A range of 10 and a scale of 2 give a spread of 20, so the first factor is 1/400 = 0.0025,
  // while the last is 100 because it leaves the scale out.
  const float spread = definition->range * definition->scale;
  record->factors[0] = 1.0f / (spread * spread);
  record->factors[1] = 1.0f + definition->exponent;
  record->factors[2] = 1.0f;
  record->factors[3] = definition->range * definition->range;
}

void CopyMatrix(const hxgl::S_MATRIX44* source, hxgl::S_MATRIX44* destination) {
  if (source == nullptr || destination == nullptr) return;
  std::memcpy(destination, source, sizeof(*destination));
}

hxgl::CHeightFieldResource* CreateHeightMapCallback(hxgl::IInputStream* data, hxgl::IMemoryAllocator* allocator) {
  // The reader refuses a null stream (and a null allocator) itself.
  return hxgl::LoadHeightField(data, allocator != nullptr ? allocator : hxgl::GetSystemAllocator());
}

void SetScaledTexture(hxgl::CShader* shader, ScaledTexture* binding, hxgl::CDX9TexContext* context, int32_t index) {
  if (binding == nullptr) return;
  const hxgl::S_DX9_GD_TEX_SLOT* texture =
      context != nullptr && index >= 0 ? context->GetSlot(static_cast<uint32_t>(index)) : nullptr;
  const float scale = hxgl::TextureIntensity(texture);
  binding->texture = texture;
  binding->scale = scale;
  // Only a crossing between 1 and another scale changes this word. Going from 2.0 to 3.0 updates
  // the scale but requests no new technique.
  const uint32_t scaled = scale != 1.0f ? 1u : 0u;
  if (scaled != binding->scaled) {
    binding->scaled = scaled;
    if (shader != nullptr) shader->stateFlags |= hxgl::SHADER_FLAG_VARIANT_REQUESTED;
  }
  // Comes last, so the binding already points at the new texture when the old context's reference
  // is dropped.
  hxgl::HoldTexContext(&binding->context, context);
}

void MarkPendingUnderLock(PendingQueueRecord* record) {
  if (record == nullptr) return;
  // Sampled once, so that Lock and Unlock stay paired even if the positions move in between.
  const bool waiting = record->readPosition.load() != record->writePosition.load();
  if (waiting) record->lock.Lock();
  record->pending.store(1);
  if (waiting) record->lock.Unlock();
}

bool DrawStageTerrain(hxgl::CTerrainDisplayList* list, const hxgl::CTerrain* terrain, const hxgl::S_CAMERA* camera) {
  if (list == nullptr) return false;
  static const hxgl::S_MATRIX44 kIdentity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  float scale = 0.0f;
  if (terrain != nullptr && camera != nullptr) {
    // At a 90 degree field of view the tangent is 1 and the scale is morph start times distance
    // factor; at 60 degrees it is about 1.73 times that. Without a terrain or camera it stays 0.
    scale = list->morphStart * terrain->parameters.distanceFactor / std::tan(camera->fieldOfView * 0.5f);
    if (!std::isfinite(scale)) scale = 0.0f;
  }
  return hxgl::CTerrain::BuildDisplayList(&kIdentity, list, terrain, camera, scale);
}
