#pragma once
// StageTexturePool: the model set's pool of square textures (2,104 slots
// on the large stages, 184 on the others) into which the stage's textures
// are placed. Only what the cloth binding reads is here: each slot's
// texture context, whose first entry is the slot's texture, and which
// kinds of texture change the pool binds at once for that slot. Building,
// filling and releasing the pool belong to the model set's loading.

#include <cstdint>

namespace hxgl {
class CDX9TexContext;
struct S_DX9_GD_TEX_SLOT;
}  // namespace hxgl

struct StageTexturePoolSlot {
  hxgl::CDX9TexContext* context = nullptr;
  // Bit k: a change of kind k (stage_flag_textures.h) is bound at once
  // instead of waiting for the frame block to be drawn.
  uint32_t immediateKinds = 0;
};

struct StageTexturePool {
  StageTexturePoolSlot* slots = nullptr;
  int32_t slotCount = 0;
};

// The slot, or null for an index outside the pool.
const StageTexturePoolSlot* GetStageTexturePoolSlot(const StageTexturePool* pool, int32_t slot);
// The slot's texture (its context's first entry); null for an index
// outside the pool or a slot without one.
hxgl::S_DX9_GD_TEX_SLOT* GetStageTexturePoolTexture(const StageTexturePool* pool, int32_t slot);
