#include "game/stage/stage_flag_textures.h"

#include "engine/gfx/dx9_tex_context.h"
#include "game/render/frame/render_queue.h"

namespace {

// Written on the stepping thread for block W and read on the drawing
// thread for block R, which the render queue keeps apart.
TextureOverrideRing g_rings[kTextureOverrideBlocks][kTextureOverrideRings];

bool Fits(const hxgl::CDX9TexContext* context, int32_t first, int32_t count) {
  return context != nullptr && first >= 0 &&
         static_cast<int64_t>(first) + count <= static_cast<int64_t>(context->GetSlotCount());
}

bool Apply(const StageTextureRegistry* registry, const TextureOverrideRecord& record) {
  switch (record.kind) {
    case kTextureOverrideTriple:
      return FillTextureTriple(record.row, record.index, registry, record.context);
    case kTextureOverridePair:
      return FillTexturePair(record.index, record.row, registry, record.context);
    case kTextureOverrideSingle: {
      const StageTextureRow* row = GetStageTextureRow(registry, record.row);
      if (row == nullptr || !Fits(record.context, record.index, 1)) return false;
      record.context->SetSlot(static_cast<uint32_t>(record.index), row->texture);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace

const StageTextureRow* GetStageTextureRow(const StageTextureRegistry* registry, int32_t row) {
  if (registry == nullptr || registry->rows == nullptr || row < 0 || row >= registry->rowCount) return nullptr;
  return &registry->rows[row];
}

bool FillTextureTriple(int32_t a, int32_t n, const StageTextureRegistry* registry, hxgl::CDX9TexContext* context) {
  const StageTextureRow* row = GetStageTextureRow(registry, a);
  if (row == nullptr || !Fits(context, n, 3)) return false;
  const auto first = static_cast<uint32_t>(n);
  context->SetSlot(first, row->texture);
  context->SetSlot(first + 1, row->table[0]);
  context->SetSlot(first + 2, row->table[1]);
  return true;
}

bool FillTexturePair(int32_t n, int32_t slot, const StageTextureRegistry* registry, hxgl::CDX9TexContext* context) {
  const StageTextureRow* row = GetStageTextureRow(registry, slot);
  if (row == nullptr || !Fits(context, n, 2)) return false;
  const auto first = static_cast<uint32_t>(n);
  context->SetSlot(first, row->table[0]);
  context->SetSlot(first + 1, row->table[1]);
  return true;
}

TextureOverrideRing* GetTextureOverrideRing(int32_t block, int32_t ring) {
  if (block < 0 || block >= kTextureOverrideBlocks || ring < 0 || ring >= kTextureOverrideRings) return nullptr;
  return &g_rings[block][ring];
}

bool QueueTextureOverride(const StageTextureRegistry* registry, int32_t row, int32_t kind,
                          hxgl::CDX9TexContext* context, int32_t index, int32_t secondValue, bool field) {
  const StageTextureRow* entry = GetStageTextureRow(registry, row);
  if (entry == nullptr || kind < 0 || kind > kTextureOverrideSingle) return false;
  TextureOverrideRecord record;
  record.kind = kind;
  record.context = context;
  record.value = row;
  record.index = index;
  record.secondValue = secondValue;
  record.row = row;
  if ((entry->immediateKinds >> kind) & 1u) return Apply(registry, record);
  const RenderQueue* queue = GetRenderQueue();
  if (queue == nullptr) return false;
  TextureOverrideRing* ring = GetTextureOverrideRing(static_cast<int32_t>(queue->GetWriteIndex()), field ? 1 : 0);
  if (ring == nullptr || ring->count >= kTextureOverrideRingCapacity) return false;
  ring->records[(ring->head + ring->count) % kTextureOverrideRingCapacity] = record;
  ++ring->count;
  return true;
}

void ApplyTextureOverrides(const StageTextureRegistry* registry, int32_t block) {
  for (int32_t r = 0; r < kTextureOverrideRings; ++r) {
    TextureOverrideRing* ring = GetTextureOverrideRing(block, r);
    if (ring == nullptr) return;
    for (; ring->count > 0; --ring->count) {
      Apply(registry, ring->records[ring->head]);
      ring->head = (ring->head + 1) % kTextureOverrideRingCapacity;
    }
    ring->head = 0;
  }
}

bool ApplyFlagDesignTexture(const StageTextureRegistry* registry, hxgl::CDX9TexContext* context, bool secondKind,
                            int32_t design, bool field) {
  if (design < 0) return false;
  const StageTextureRow* row = GetStageTextureRow(registry, design);
  if (row == nullptr || row->table[0] == nullptr || row->table[1] == nullptr) return false;
  return QueueTextureOverride(registry, design, kTextureOverridePair, context, secondKind ? 6 : 4, 0, field);
}
