/*
 * Reads wind values from fixed tables, rebuilds a set's textures at the configured quality, hands
 * per-frame model slots between chains and frames, and makes or frees instance-context tables. A
 * model slot goes round a cycle: BeginStageModelSlots marks it begun and prepares its resources,
 * LinkStageModelSlot can put it on an owner's chain, and ReleaseStageModelSlots unlinks and
 * commits it. Only the commit clears the begun mark, so a buffer and kind must be released before
 * they can begin again.
 */
#include "game/stage/stage_render_handover.h"

#include <cstring>

#include "engine/core/memory/allocator_objects.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_tex_context.h"
#include "engine/gfx/multi_buffered_render_resource.h"
#include "engine/gfx/texture_level_helpers.h"
#include "game/stage/stage_model_object.h"
#include "game/stage/stage_model_set.h"
#include "game/stage/stage_model_slots.h"
#include "game/stage/stage_object_set.h"
#include "game/stage/stage_wind.h"

namespace {

constexpr float kDiagonal = 0.70710677f;
constexpr hxgl::S_VECTOR4 kDirections[kStageWindDirections] = {
    {0, 0, 1, 0},          {kDiagonal, 0, kDiagonal, 0},   {1, 0, 0, 0},
    {kDiagonal, 0, -kDiagonal, 0}, {0, 0, -1, 0},          {-kDiagonal, 0, -kDiagonal, 0},
    {-1, 0, 0, 0},         {-kDiagonal, 0, kDiagonal, 0},  {0, 0, 1, 0}};
constexpr int32_t kDirectionWords[kStageWindDirections] = {0, 0, 0, 0, 0, 0, 0, 0, 100};
constexpr int32_t kStrengthA[kStageWindPresets] = {0, 100, 300, 1000, 1000};
constexpr int32_t kStrengthB[kStageWindPresets] = {0, 0, 0, 0, 90};
constexpr int32_t kStrengthC[kStageWindPresets] = {0, 20, 20, 20, 5};

// Guards the slots[buffer][kind] index. Buffer comes first here, while ReleaseStageModelSlots
// takes kind first; both are int32_t, so a swapped call still compiles.
bool InRange(int32_t buffer, int32_t kind) {
  return buffer >= 0 && buffer < kStageModelSlotBuffers && kind >= 0 && kind < kStageModelSlotKinds;
}

// The walk holds the address of the link, not the slot, so removing the head needs no special
// case: in A, B, C, removing A writes B into chain->head. Without an owner the slot is left as it
// is.
void UnlinkStageModelSlot(StageModelSlot* slot) {
  StageModelSlotChain* chain = slot->owner;
  if (chain == nullptr) return;
  for (StageModelSlot** link = &chain->head; *link != nullptr; link = &(*link)->next) {
    if (*link == slot) {
      *link = slot->next;
      break;
    }
  }
  slot->owner = nullptr;
  slot->next = nullptr;
}

bool ValidView(const StageWind* wind, int32_t view) {
  return wind != nullptr && view >= 0 && view < kStageWindViews;
}

uint32_t DirectionIndex(const StageWind* wind, int32_t view) {
  return ValidView(wind, view) ? static_cast<uint32_t>(wind->direction[view]) % kStageWindDirections : 0;
}

// The cast to unsigned before the modulo keeps the index inside the table even for a negative
// value. A preset of 7 gives index 2: strength A 300, B 0, C 20.
uint32_t StrengthIndex(const StageWind* wind, int32_t view) {
  return ValidView(wind, view) ? static_cast<uint32_t>(wind->preset[view]) % kStageWindPresets : 0;
}

}  // namespace

hxgl::S_VECTOR4 GetWindDirection(const StageWind* wind, int32_t view) { return kDirections[DirectionIndex(wind, view)]; }

int32_t GetWindDirectionWord(const StageWind* wind, int32_t view) { return kDirectionWords[DirectionIndex(wind, view)]; }

int32_t GetWindStrengthA(const StageWind* wind, int32_t view) { return kStrengthA[StrengthIndex(wind, view)]; }

int32_t GetWindStrengthB(const StageWind* wind, int32_t view) { return kStrengthB[StrengthIndex(wind, view)]; }

float GetWindStrengthC(const StageWind* wind, int32_t view) {
  return static_cast<float>(kStrengthC[StrengthIndex(wind, view)]);
}

bool ApplyStageTextureQuality(hxgl::CDX9TexContext* set, const uint8_t* block, uint32_t size) {
  hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice();
  if (set == nullptr || set->GetListNode() == nullptr || block == nullptr || device == nullptr) return false;
  const uint32_t count = hxgl::GetTextureEntryCount(block, size);
  // The counts must match because one index i names both the block's entry and the set's texture
  // in the rebuild below.
  if (!hxgl::MeasureTexContainer(block, size) || count != set->GetListNode()->textureCount) return false;
  // The "Texture" setting's level: 0 -> 0, 1 -> 1, else 2.
  const uint32_t level = hxgl::CurrentTextureQuality();
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* entry = hxgl::GetTextureEntry(block, size, i);
    if (entry == nullptr) continue;
    uint32_t word = 0;
    // Copied bytewise because the entry is a plain byte pointer with no promised alignment.
    std::memcpy(&word, entry, sizeof(word));
    // The nibbles are powers of two: a word of 0x00320000 gives width bits 2 (4 texels) and height
    // bits 3 (8 texels), and one small side is enough to skip the texture.
    const uint32_t widthBits = (word >> 16) & 0xF;
    const uint32_t heightBits = (word >> 20) & 0xF;
    // 2^bits above 4: at least 8 texels on both sides.
    if (widthBits <= 2 || heightBits <= 2) continue;
    (void)device->RecreateTextureInSet(set, block, size, i, i, level);
  }
  // True says that block and set matched; skipped entries and the results of the single rebuilds
  // do not change it.
  return true;
}

void LinkStageModelSlot(StageModelSlot* slot, StageModelSlotChain* chain) {
  if (slot == nullptr || chain == nullptr) return;
  // Must come before next is overwritten, or the slots behind this one would drop off its old
  // chain. It also makes linking to the same chain again a plain move to the head.
  UnlinkStageModelSlot(slot);
  slot->owner = chain;
  slot->next = chain->head;
  chain->head = slot;
}

// Does not ask whether the slot was begun, so it serves both the release of a whole buffer and the
// undoing of a half-prepared slot. The disabled and busy marks stay as they are.
void CommitStageModelSlot(StageModelSlot* slot) {
  if (slot == nullptr) return;
  for (hxgl::IMultiBufferedRenderResource* resource : slot->resources) {
    if (resource != nullptr) resource->Commit();
  }
  slot->begun = 0;
}

void ReleaseStageModelSlots(int32_t kind, int32_t buffer, StageModelSet* set) {
  if (set == nullptr || set->slots.tables == nullptr || !InRange(buffer, kind)) return;
  for (int32_t m = 0; m < set->slots.count; ++m) {
    for (StageModelSlot& slot : set->slots.tables[m].slots[buffer][kind]) {
      UnlinkStageModelSlot(&slot);
      CommitStageModelSlot(&slot);
    }
  }
}

// A slot that is passed over does not stop the others: with one disabled, the remaining four are
// still prepared and stay begun, yet the result is false. A caller that gets false may therefore
// still have slots to commit.
bool BeginStageModelSlots(int32_t buffer, StageModelSlotTable* table, int32_t kind) {
  if (table == nullptr || !InRange(buffer, kind)) return false;
  table->current = nullptr;
  int32_t ready = 0;
  for (StageModelSlot& slot : table->slots[buffer][kind]) {
    if (slot.disabled != 0 || slot.busy != 0 || slot.begun != 0) continue;
    slot.begun = 1;
    bool prepared = true;
    // Null resources are passed over, so a slot without any counts as ready.
    for (hxgl::IMultiBufferedRenderResource* resource : slot.resources) {
      if (resource != nullptr && !resource->Prepare()) {
        prepared = false;
        break;
      }
    }
    if (!prepared) {
      // The whole slot is committed, so the resources prepared so far are
      // handed on unwritten rather than left holding a buffer no frame fills.
      CommitStageModelSlot(&slot);
      continue;
    }
    ++ready;
  }
  return ready == kStageModelSlotsPerKind;
}

// The entry and the model's list are written only once the table is complete, so a false return
// leaves both unchanged. The motion is bound before the table is allocated and stays bound if a
// later step fails.
bool AddStageInstanceContext(int32_t entry, StageObjectGroup* group, StageModelInstanceList* model,
                             const StageInstanceResource& resource) {
  if (group == nullptr || model == nullptr || group->firstEntry == nullptr) return false;
  if (entry < 0 || entry >= group->entryCount) return false;
  // The count is also the next free index: 15 still fits, 16 is refused.
  if (model->count < 0 || model->count >= kStageModelInstanceContexts) return false;
  if (!BindStageModelMotion(resource.object, resource.model, resource.frame)) return false;
  if (resource.allocator == nullptr) return false;
  auto* table = NewOnAllocator<StageInstanceContextTable>(resource.allocator, kGameWorkTag);
  if (table == nullptr) return false;
  if (!CreateInstanceContextTable(resource.frames, table, resource.model, resource.allocator)) {
    ReleaseInstanceContextTable(table);
    DeleteOnAllocator(resource.allocator, &table);
    return false;
  }
  // Entry and list share this one table, and the list is what frees it. An earlier table of the
  // entry is replaced here but remains in the list it was appended to.
  group->firstEntry[entry].instanceContexts = table;
  model->contexts[model->count++] = table;
  return true;
}

void ReleaseStageModelInstanceList(StageModelInstanceList* list, hxgl::IMemoryAllocator* allocator) {
  if (list == nullptr) return;
  // Walks the whole array, not just the first count places, and by reference, so the list's own
  // pointers are cleared. Without an allocator the tables are released but not freed.
  for (StageInstanceContextTable*& table : list->contexts) {
    if (table == nullptr) continue;
    ReleaseInstanceContextTable(table);
    if (allocator != nullptr) DeleteOnAllocator(allocator, &table);
    table = nullptr;
  }
  list->count = 0;
}
