/*
 * Points slots of a texture context at stage pool and texture table textures, either at once or
 * later from a ring in a render queue block. The pool slot's immediateKinds bits choose the route,
 * and both end in the same apply step. Queued records go to the block being written and wait there
 * until ApplyTextureOverrides is called with that block.
 */
#include "game/stage/stage_flag_textures.h"

#include "engine/gfx/dx9_tex_context.h"
#include "game/render/frame/render_queue.h"
#include "game/render/frame/texture_table.h"
#include "game/stage/stage_texture_pool.h"

namespace {

// The sum is taken in 64 bits so a large first cannot wrap. With 8 slots, first 6 and count 2 fit,
// while first 7 does not.
bool Fits(const hxgl::CDX9TexContext* context, int32_t first, int32_t count) {
  return context != nullptr && first >= 0 &&
         static_cast<int64_t>(first) + count <= static_cast<int64_t>(context->GetSlotCount());
}

bool Apply(const StageTexturePool* pool, const TextureOverrideRecord& record) {
  switch (record.kind) {
    case kTextureOverrideTriple:
      return FillTextureTriple(record.slot, record.index, pool, record.context);
    case kTextureOverridePair:
      // The pair takes the context slot first, the triple the pool slot first; both are plain
      // integers, so a swap would still compile.
      return FillTexturePair(record.index, record.slot, pool, record.context);
    case kTextureOverrideSingle:
      if (GetStageTexturePoolSlot(pool, record.slot) == nullptr || !Fits(record.context, record.index, 1)) {
        return false;
      }
      record.context->SetSlot(static_cast<uint32_t>(record.index), GetStageTexturePoolTexture(pool, record.slot));
      return true;
    default:
      return false;
  }
}

}  // namespace

bool FillTextureTriple(int32_t a, int32_t n, const StageTexturePool* pool, hxgl::CDX9TexContext* context) {
  const TextureTableRow* row = GetTextureTableRow(a);
  // Every check comes before the first SetSlot, so a refused fill leaves the context unchanged.
  if (GetStageTexturePoolSlot(pool, a) == nullptr || row == nullptr || !Fits(context, n, 3)) return false;
  const auto first = static_cast<uint32_t>(n);
  context->SetSlot(first, GetStageTexturePoolTexture(pool, a));
  context->SetSlot(first + 1, row->textures[0]);
  context->SetSlot(first + 2, row->textures[1]);
  return true;
}

bool FillTexturePair(int32_t n, int32_t slot, const StageTexturePool* pool, hxgl::CDX9TexContext* context) {
  const TextureTableRow* row = GetTextureTableRow(slot);
  if (GetStageTexturePoolSlot(pool, slot) == nullptr || row == nullptr || !Fits(context, n, 2)) return false;
  const auto first = static_cast<uint32_t>(n);
  context->SetSlot(first, row->textures[0]);
  context->SetSlot(first + 1, row->textures[1]);
  return true;
}

bool QueueTextureOverride(const StageTexturePool* pool, int32_t slot, int32_t kind, hxgl::CDX9TexContext* context,
                          int32_t index, int32_t secondValue, bool field) {
  const StageTexturePoolSlot* entry = GetStageTexturePoolSlot(pool, slot);
  if (entry == nullptr || kind < 0 || kind > kTextureOverrideSingle) return false;
  TextureOverrideRecord record;
  record.kind = kind;
  record.context = context;
  record.value = slot;
  record.index = index;
  record.secondValue = secondValue;
  record.slot = slot;
  // Here the result is that of the apply itself; for a queued record, true means only that it was
  // stored. The range check on kind above also keeps this shift valid.
  if ((entry->immediateKinds >> kind) & 1u) return Apply(pool, record);
  RenderQueue* queue = GetRenderQueue();
  if (queue == nullptr) return false;
  TextureOverrideRing* ring = queue->GetTextureOverrideRing(queue->GetWriteIndex(), field ? 1u : 0u);
  if (ring == nullptr || ring->count >= kTextureOverrideRingCapacity) return false;
  // The write position wraps: with head on the last record and count 2, the new one lands at index
  // 1.
  ring->records[(ring->head + ring->count) % kTextureOverrideRingCapacity] = record;
  ++ring->count;
  return true;
}

void ApplyTextureOverrides(const StageTexturePool* pool, uint32_t block) {
  RenderQueue* queue = GetRenderQueue();
  if (queue == nullptr) return;
  for (uint32_t r = 0; r < kTextureOverrideRings; ++r) {
    TextureOverrideRing* ring = queue->GetTextureOverrideRing(block, r);
    if (ring == nullptr) return;
    for (; ring->count > 0; --ring->count) {
      // The result is ignored, so a refused record is still consumed. The context pointer stored
      // when queuing must remain valid until this point.
      Apply(pool, ring->records[ring->head]);
      ring->head = (ring->head + 1) % kTextureOverrideRingCapacity;
    }
    ring->head = 0;
  }
}

bool ApplyFlagDesignTexture(const StageTexturePool* pool, hxgl::CDX9TexContext* context, bool secondKind,
                            int32_t design, bool field) {
  if (design < 0) return false;
  const TextureTableRow* row = GetTextureTableRow(design);
  // The pair fill does not test the textures themselves, so missing ones are turned away here.
  if (row == nullptr || row->textures[0] == nullptr || row->textures[1] == nullptr) return false;
  // The pair fills context slots 6 and 7 for the second kind, otherwise 4 and 5.
  return QueueTextureOverride(pool, design, kTextureOverridePair, context, secondKind ? 6 : 4, 0, field);
}
