#include "game/stage/stage_texture_pool.h"

#include "engine/gfx/dx9_tex_context.h"

const StageTexturePoolSlot* GetStageTexturePoolSlot(const StageTexturePool* pool, int32_t slot) {
  if (pool == nullptr || pool->slots == nullptr || slot < 0 || slot >= pool->slotCount) return nullptr;
  return &pool->slots[slot];
}

hxgl::S_DX9_GD_TEX_SLOT* GetStageTexturePoolTexture(const StageTexturePool* pool, int32_t slot) {
  const StageTexturePoolSlot* entry = GetStageTexturePoolSlot(pool, slot);
  if (entry == nullptr || entry->context == nullptr) return nullptr;
  return entry->context->GetSlot(0);
}
