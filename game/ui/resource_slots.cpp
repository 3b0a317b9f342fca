#include "game/ui/resource_slots.h"

#include "game/data/dlc/dlc_registry.h"
#include "game/ui/texture_slots.h"

// ------------------------------------------------------------ slot requests ---

namespace {

ResourceLoaderState gResourceLoader;

TextureSlot* SlotAt(TextureSlotTable* table, int32_t slot) {
  if (table == nullptr || slot < 0 || slot >= kTextureSlotCount) return nullptr;
  return &table->slots[slot];
}

const TextureSlot* SlotAt(const TextureSlotTable* table, int32_t slot) {
  if (table == nullptr || slot < 0 || slot >= kTextureSlotCount) return nullptr;
  return &table->slots[slot];
}

}  // namespace

ResourceLoaderState& GetResourceLoaderState() { return gResourceLoader; }

void SetResourceSlot(TextureSlotTable* table, int32_t slot, int32_t id) {
  TextureSlot* s = SlotAt(table, slot);
  if (s == nullptr || s->resourceId == id) return;
  // The read in flight for this slot must not land once it completes.
  if (gResourceLoader.loadingSlot == slot) gResourceLoader.loadingId = -1;
  s->resourceId = id;
  s->characterId = -1;
  s->state = 0;
  s->ready = 0;
}

void SetResourceSlotCharacter(TextureSlotTable* table, int32_t slot, int32_t characterId) {
  TextureSlot* s = SlotAt(table, slot);
  if (s == nullptr || s->characterId == characterId) return;
  if (gResourceLoader.loadingSlot == slot) gResourceLoader.loadingId = -1;
  s->resourceId = -1;
  s->characterId = characterId;
  s->state = 0;
  s->ready = 0;
}

bool IsResourceSlotReady(const TextureSlotTable* table, int32_t slot) {
  const TextureSlot* s = SlotAt(table, slot);
  return s != nullptr && s->ready != 0;
}

bool IsResourceSlotHolding(const TextureSlotTable* table, int32_t slot, int32_t id) {
  const TextureSlot* s = SlotAt(table, slot);
  return s != nullptr && s->resourceId == id;
}

bool IsCharacterSlotHolding(const TextureSlotTable* table, int32_t character) {
  const TextureSlot* s = SlotAt(table, 4);
  return s != nullptr && s->characterId == character;
}

void SetResourceSlot(int32_t slot, int32_t id) { SetResourceSlot(GetTextureSlotTable(), slot, id); }
void SetResourceSlotCharacter(int32_t slot, int32_t characterId) {
  SetResourceSlotCharacter(GetTextureSlotTable(), slot, characterId);
}
bool IsResourceSlotReady(int32_t slot) { return IsResourceSlotReady(GetTextureSlotTable(), slot); }
bool IsResourceSlotHolding(int32_t slot, int32_t id) { return IsResourceSlotHolding(GetTextureSlotTable(), slot, id); }
bool IsCharacterSlotHolding(int32_t character) { return IsCharacterSlotHolding(GetTextureSlotTable(), character); }

// ---------------------------------------------------------- resource-id maps ---

int32_t GetItemResourceId(const DlcRegistry& dlc, int32_t item) {
  constexpr int32_t kBase = 26674;
  if (item >= 0 && item <= 929) return kBase + item;
  if (item >= 930 && item <= 1445) {
    return dlc.IsItemRegistered(static_cast<uint32_t>(item + 980)) ? 35475 + item : kBase;
  }
  return kBase;
}

int32_t GetGuideResourceId(const DlcRegistry& dlc, int32_t entry) {
  constexpr int32_t kBase = 25890;
  if (entry < 0 || entry > 586) return -1;
  if (entry <= 450) return kBase + entry;
  if (entry <= 480) {
    int32_t item = 0;
    if (entry <= 460) {
      item = entry - 451 + 6609;
    } else if (entry <= 470) {
      item = entry - 461 + 6609;
    } else {
      item = entry + 6002;
    }
    return dlc.IsItemRegistered(static_cast<uint32_t>(item)) ? 73355 + entry : kBase;
  }
  return 73355 + entry;
}

int32_t GetRangedResourceId(ResourceRange range, int32_t n) {
  return static_cast<uint32_t>(n) < range.count ? range.base + n : range.base;
}

int32_t GetGroupedResourceId(int32_t n) {
  constexpr int32_t kBase = 29808;
  // Groups 0..31 and 122..123 have no pictures of their own (table -1);
  // groups 32..121 hold group numbers 0..89.
  if (n >= 0 && n <= 495) {
    const int32_t group = n / 4;
    const int32_t number = (group >= 32 && group <= 121) ? group - 32 : -1;
    return kBase + n % 4 + 4 * (number > 0 ? number : 0);
  }
  // Above 495 (and, taken unsigned, below 0) only the place in the group counts.
  return kBase + static_cast<int32_t>(static_cast<uint32_t>(n) % 4);
}

int32_t GetPictureFileId(const DlcRegistry& dlc, int32_t n) {
  constexpr int32_t kFirst = 26341;
  if (n < 0 || n > 200) return kFirst;
  if (n == 46) return 26388;
  if (n <= 51) return kFirst + n;
  if (n >= 152 && n <= 164) return 26241 + n;
  if (n <= 151) return dlc.IsItemRegistered(static_cast<uint32_t>(n + 1460)) ? 37453 + n : kFirst;
  return dlc.IsItemRegistered(static_cast<uint32_t>(n + 4484)) ? 50229 + n : kFirst;
}
