/*
 * Copies skin palettes into a frame block while its display list is being filled, and finds those
 * copies again when drawing. Registration picks the write block, the fill walks the coordinator's
 * two entry windows, and each resolved palette becomes a record at the head of that block's chain.
 * The lookup searches the read block's chain instead, so drawing does not depend on the model's
 * live matrices.
 */
#include "game/render/frame/palette_snapshots.h"

#include <cstdint>
#include <cstring>

#include "engine/gfx/shader.h"
#include "game/render/frame/render_queue.h"

const SkinPaletteEntry* ResolveSkinPalette(const PrimSkinInstance* instance, const PrimMesh* mesh, bool overrides) {
  if (instance == nullptr || mesh == nullptr) return nullptr;
  const PrimSkinInstance* owner = (mesh->paletteWord & kSkinPaletteFromParent) != 0 ? instance->parent : instance;
  if (owner == nullptr) return nullptr;
  // The choice is made per set, not per palette: if an override set exists but lacks this index,
  // the result is null and the model's tables are not tried.
  const SkinPaletteTables* tables = overrides && owner->overrides != nullptr ? owner->overrides : owner->model;
  if (tables == nullptr) return nullptr;
  uint32_t index = static_cast<uint32_t>(mesh->paletteWord & kSkinPaletteIndexMask);
  uint32_t table = 0;
  // Rebases the index for the second table: 10,003 becomes entry 3 of table 1, while 9,999 stays
  // in table 0.
  if (index >= kSkinPaletteSecondTable) {
    table = 1;
    index -= kSkinPaletteSecondTable;
  }
  if (tables->entries[table] == nullptr || index >= tables->counts[table]) return nullptr;
  const SkinPaletteEntry* entry = &tables->entries[table][index];
  return entry->matrices != nullptr ? entry : nullptr;
}

void SnapshotSkinPalettes(uint32_t count, FrameArena* arena, const PrimSetEntry* entries,
                          const SkinPaletteRecord** head, bool overrides) {
  if (arena == nullptr || entries == nullptr || head == nullptr) return;
  for (uint32_t k = 0; k < count; ++k) {
    const PrimSetEntry& entry = entries[k];
    if (entry.mesh == nullptr || entry.record == nullptr || entry.mesh->kind != 1) continue;
    const SkinPaletteEntry* palette = ResolveSkinPalette(entry.record->skin, entry.mesh, overrides);
    if (palette == nullptr) continue;
    // Sixteen floats per matrix, so 50 matrices take 3,200 bytes. The 64-bit product keeps a huge
    // count from wrapping to a small size that the copy would overrun.
    const uint64_t bytes = uint64_t{palette->count} * 16u * sizeof(float);
    // Room for both pieces is checked before either is allocated, so a palette that is too big
    // uses up no arena space and a smaller one later can still fit.
    if (bytes > UINT32_MAX || !arena->HasRoomFor(sizeof(SkinPaletteRecord), static_cast<uint32_t>(bytes))) continue;
    auto* record = static_cast<SkinPaletteRecord*>(arena->Alloc(sizeof(SkinPaletteRecord)));
    auto* matrices = static_cast<float*>(arena->Alloc(static_cast<uint32_t>(bytes)));
    if (record == nullptr || matrices == nullptr) continue;
    std::memcpy(matrices, palette->matrices, static_cast<size_t>(bytes));
    *record = SkinPaletteRecord{matrices, palette->count, entry.record->skin, entry.mesh, *head};
    *head = record;
  }
}

void FillDisplayListWithPalettes(FrameArena* arena, const CSceneCoordinatorTemplate* coordinator, uint32_t i,
                                 SDisplayList* list, const SkinPaletteRecord** head, bool overrides) {
  if (coordinator != nullptr && coordinator->entries != nullptr) {
    const uint32_t n = coordinator->OpaqueWindow();
    const uint32_t m = coordinator->TranslucentWindow();
    if (n > 0) SnapshotSkinPalettes(n, arena, coordinator->entries + coordinator->opaqueFirst, head, overrides);
    if (m > 0) {
      // Translucent entries follow all the opaque ones in the array, not just the opaque window:
      // with opaqueTotal 40 and translucentFirst 5 the window starts at entry 45.
      SnapshotSkinPalettes(m, arena, coordinator->entries + coordinator->opaqueTotal + coordinator->translucentFirst,
                           head, overrides);
    }
  }
  FillDisplayList(arena, coordinator, i, list);
}

bool FindPaletteSnapshot(const PrimSkinInstance* instance, const PrimMesh* mesh, hxgl::CShader* shader) {
  const RenderQueue* queue = GetRenderQueue();
  if (queue == nullptr || shader == nullptr || instance == nullptr || mesh == nullptr) return false;
  // The key is the entry's own instance, even where the palette came from its parent.
  const SkinPaletteRecord* record = FindKeyPairEntry(queue->GetPaletteChain(queue->GetReadIndex()), instance, mesh);
  return record != nullptr && shader->SetSkinMatrices(record->count, record->matrices);
}

void RenderQueue::RegisterDisplayListWithPalettes(uint32_t view, uint32_t slot, const CSceneCoordinatorTemplate* list,
                                                  bool overrides) {
  // Read once so that the arena, the fill and the chain head all use the same block.
  const uint32_t block = GetWriteIndex();
  FillDisplayListWithPalettes(&frameMemory_[block], list, block, GetDisplayList(view, slot), &paletteChain_[block],
                              overrides);
}
