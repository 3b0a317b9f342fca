#include "game/ui/resource_slots.h"

#include "engine/core/memory/render_lock.h"
#include "engine/gfx/texture_level_helpers.h"
#include "game/data/archive/back_readers.h"
#include "game/data/archive/linkdata_archive.h"
#include "game/data/archive/whole_link_data_file.h"
#include "game/data/dlc/dlc_registry.h"
#include "game/data/state/character_record.h"
#include "game/data/state/content_availability.h"
#include "game/data/state/costume_table.h"
#include "game/data/state/realm_data_hook.h"
#include "game/data/state/weapon_record.h"
#include "game/ui/sprite_sheet.h"
#include "game/ui/texture_slots.h"
#include "game/ui/ui_services.h"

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

void ClearHandOver(TextureSlotTable* table) {
  if (table != nullptr) table->characterHandOver = 0;
  gResourceLoader.handOverSlot = kNoLoadingSlot;
  gResourceLoader.handOverCharacter = -1;
}

// A slot asked for something else: the read in flight for it must not land
// once it completes, and the renderer's answer belongs to the character it
// was told, so a hand-over of this slot starts again.
void RestartSlot(TextureSlotTable* table, int32_t slot, int32_t resourceId, int32_t characterId) {
  if (gResourceLoader.loadingSlot == slot) gResourceLoader.loadingId.store(-1);
  if (gResourceLoader.handOverSlot == slot) ClearHandOver(table);
  TextureSlot& s = table->slots[slot];
  s.resourceId = resourceId;
  s.characterId = characterId;
  s.state = 0;
  s.ready = 0;
}

}  // namespace

ResourceLoaderState& GetResourceLoaderState() { return gResourceLoader; }

void SetResourceSlot(TextureSlotTable* table, int32_t slot, int32_t id) {
  TextureSlot* s = SlotAt(table, slot);
  if (s == nullptr || s->resourceId == id) return;
  RestartSlot(table, slot, id, -1);
}

void LoadResourceSlotNow(TextureSlotTable* table, int32_t slot, int32_t id) {
  TextureSlot* s = SlotAt(table, slot);
  if (s == nullptr || s->resourceId == id) return;
  if (gResourceLoader.loadingSlot == slot) gResourceLoader.loadingId.store(-1);
  bool uploaded = false;
  WholeLinkDataFile file(id);
  if (file.data() != nullptr && s->texture != nullptr) {
    // A worker-stepped screen's queued copies may be drawn meanwhile.
    LockRender();
    uploaded = hxgl::UploadContainerTexture(s->texture, file.data(), file.size(), 0);
    UnlockRender();
  }
  file.Free();
  s->resourceId = uploaded ? id : -1;
  s->state = 0;
  s->ready = uploaded ? 1 : 0;
}

void SetResourceSlotCharacter(TextureSlotTable* table, int32_t slot, int32_t characterId) {
  TextureSlot* s = SlotAt(table, slot);
  if (s == nullptr || s->characterId == characterId) return;
  RestartSlot(table, slot, -1, characterId);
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
void LoadResourceSlotNow(int32_t slot, int32_t id) { LoadResourceSlotNow(GetTextureSlotTable(), slot, id); }
void SetResourceSlotCharacter(int32_t slot, int32_t characterId) {
  SetResourceSlotCharacter(GetTextureSlotTable(), slot, characterId);
}
bool IsResourceSlotReady(int32_t slot) { return IsResourceSlotReady(GetTextureSlotTable(), slot); }
bool IsResourceSlotHolding(int32_t slot, int32_t id) { return IsResourceSlotHolding(GetTextureSlotTable(), slot, id); }
bool IsCharacterSlotHolding(int32_t character) { return IsCharacterSlotHolding(GetTextureSlotTable(), character); }

// ------------------------------------------------------ the per-frame loader ---

namespace {

bool IsResourceId(int32_t id) { return id >= 0 && id < kResourceIdLimit; }
bool IsCharacterId(int32_t id) { return id >= 0 && id < kTextureSlotCharacterLimit; }

// Each load starts at the beginning of the block.
void EmptyStaging(TextureSlotTable* table) {
  if (table != nullptr) table->stagingUsed = 0;
  gResourceLoader.stagingPointer.store(nullptr);
  gResourceLoader.stagedBytes.store(0);
}

// The next look for work starts at slot 0, no failed slot passing its
// turn on.
void ForgetFailedSlot() {
  gResourceLoader.scanStart = 0;
  gResourceLoader.failedSlot = kNoLoadingSlot;
  gResourceLoader.failedId = -1;
}

void ForgetLoad(TextureSlotTable* table) {
  EmptyStaging(table);
  gResourceLoader.requestedId = -1;
  gResourceLoader.loadingSlot = kNoLoadingSlot;
  gResourceLoader.loadingId.store(-1);
}

// The read in flight has ended (`success`: its file is in the staging
// block and still wanted): the slot shows it when its texture takes it.
void CompleteLoad(TextureSlotTable* table, bool success) {
  CancelBackRead(kResourceSlotReader, &ResourceSlotReadJob);
  TextureSlot* slot = SlotAt(table, gResourceLoader.loadingSlot);
  // A slot asked anew during the read (or loaded at once since) keeps
  // what it has now: the read's end is no news of its picture, and the
  // next look starts from the first slot.
  if (slot != nullptr && slot->resourceId != gResourceLoader.requestedId) {
    ForgetFailedSlot();
  } else if (slot != nullptr) {
    slot->state = 0;
    uint8_t* staged = gResourceLoader.stagingPointer.load();
    const uint32_t bytes = gResourceLoader.stagedBytes.load();
    // A damaged or short container leaves the slot not ready, and it is
    // asked for again like a failed read. On a worker-stepped screen the
    // main thread may be drawing a queued copy of this texture meanwhile:
    // the pixels change under the render lock the drawer holds.
    bool uploaded = false;
    if (success && staged != nullptr && slot->texture != nullptr) {
      LockRender();
      uploaded = hxgl::UploadContainerTexture(slot->texture, staged, bytes, 0);
      UnlockRender();
    }
    slot->ready = uploaded ? 1 : 0;
    // Only a picture that failed to load passes its turn on.
    const bool failed = slot->ready == 0;
    gResourceLoader.scanStart = failed ? (gResourceLoader.loadingSlot + 1) % kTextureSlotCount : 0;
    gResourceLoader.failedSlot = failed ? gResourceLoader.loadingSlot : kNoLoadingSlot;
    gResourceLoader.failedId = failed ? gResourceLoader.requestedId : -1;
  }
  ForgetLoad(table);
}

// Two frames: the renderer is told the character, then its answer is read.
void HandOverCharacter(TextureSlotTable* table, int32_t index) {
  const UiServices& ui = GetUiServices();
  TextureSlot* slot = &table->slots[index];
  // A hand-over of another slot or character is not this one's answer.
  if (table->characterHandOver != 0 &&
      (gResourceLoader.handOverSlot != index || gResourceLoader.handOverCharacter != slot->characterId)) {
    table->characterHandOver = 0;
  }
  if (table->characterHandOver == 0) {
    ui.drawCharacterImage(slot->characterId);
    table->characterHandOver = 1;
    gResourceLoader.handOverSlot = index;
    gResourceLoader.handOverCharacter = slot->characterId;
    return;
  }
  slot->ready = ui.characterImageDone() ? 1 : 0;
  ClearHandOver(table);
  if (slot->ready != 0) ui.setPendingCharacter(-1);
}

// Without the character-image renderer no character image is ever drawn:
// such slots are passed over so the slots after them still load.
bool HasCharacterRenderer() { return GetUiServices().characterImageContext() != nullptr; }

}  // namespace

void UpdateResourceSlots(TextureSlotTable* table) {
  if (table == nullptr) return;
  if (HasBackReadRequest(kResourceSlotReader, &ResourceSlotReadJob)) {
    const bool wanted = IsResourceId(gResourceLoader.loadingId.load());
    switch (GetBackReadResult(kResourceSlotReader, &ResourceSlotReadJob)) {
      case kBackReadQueued:
        if (wanted) return;
        CompleteLoad(table, false);
        return;
      case kBackReadDone:
        CompleteLoad(table, wanted);
        return;
      case kBackReadAborted:
        CompleteLoad(table, false);
        return;
      default:
        return;
    }
  }

  ForgetLoad(table);
  // A failed slot given up since (its request changed) no longer passes
  // its turn on: requests are served in slot order again.
  if (const TextureSlot* failed = SlotAt(table, gResourceLoader.failedSlot);
      failed != nullptr && failed->resourceId != gResourceLoader.failedId) {
    ForgetFailedSlot();
  }
  const bool renderer = HasCharacterRenderer();
  for (int32_t k = 0; k < kTextureSlotCount; ++k) {
    const int32_t i = (gResourceLoader.scanStart + k) % kTextureSlotCount;
    TextureSlot& slot = table->slots[i];
    // A slot without a texture could not take the picture: its file is
    // not read until the slot has one.
    if (IsResourceId(slot.resourceId) && slot.ready == 0 && slot.texture != nullptr) {
      gResourceLoader.loadingSlot = i;
      gResourceLoader.requestedId = slot.resourceId;
      gResourceLoader.loadingId.store(slot.resourceId);
      gResourceLoader.table.store(table);
      slot.state = 1;
      // Eight requests already queued at the reader: asked again next frame.
      if (!RequestBackRead(kResourceSlotReader, &ResourceSlotReadJob, &ResourceSlotReadNotify,
                           kResourceSlotReadPriority)) {
        slot.state = 0;
        ForgetLoad(table);
      }
      return;
    }
    if (IsCharacterId(slot.characterId) && renderer) {
      if (slot.ready == 0) {
        HandOverCharacter(table, i);
        return;
      }
      GetUiServices().setPendingCharacter(-1);
    }
  }
  // Nothing to do: the next request starts from the first slot.
  ForgetFailedSlot();
}

void UpdateResourceSlotsIfPresent() { UpdateResourceSlots(GetTextureSlotTable()); }

void ResetResourceSlots(TextureSlotTable* table) {
  // A read still queued is dropped; one running lands nowhere (its id is
  // gone) and is discarded when the reader reports it.
  CancelBackRead(kResourceSlotReader, &ResourceSlotReadJob);
  gResourceLoader.loadingSlot = kNoLoadingSlot;
  gResourceLoader.loadingId.store(-1);
  ForgetFailedSlot();
  ClearHandOver(table);
  EmptyStaging(table);
  if (table == nullptr) return;
  for (TextureSlot& slot : table->slots) {
    slot.resourceId = -1;
    slot.characterId = -1;
    slot.state = 0;
    slot.ready = 0;
  }
}

void ResetResourceSlotsIfPresent() {
  if (TextureSlotTable* table = GetTextureSlotTable()) ResetResourceSlots(table);
}

void ResourceSlotReadJob() {
  const int32_t id = gResourceLoader.loadingId.load();
  TextureSlotTable* table = gResourceLoader.table.load();
  if (!IsResourceId(id) || table == nullptr) return;
  const uint32_t size = GetLinkDataFileSize(id);
  const uint32_t used = table->stagingUsed;
  if (size == 0 || table->staging == nullptr || used > table->stagingCapacity ||
      size > table->stagingCapacity - used) {
    gResourceLoader.loadingId.store(-1);
    return;
  }
  uint8_t* at = table->staging + used;
  table->stagingUsed = used + size;
  gResourceLoader.stagedBytes.store(size);
  gResourceLoader.stagingPointer.store(at);
  // The checked size bounds the write, whatever a second look-up answers.
  if (LoadLinkDataFile(id, at, 0, size) != at) gResourceLoader.loadingId.store(-1);
}

void ResourceSlotReadNotify(uint32_t state, uint32_t) {
  if (state != kBackReadAborted) return;
  // A stopped read may still be writing into the staging block.
  if (GetBackReader(kResourceSlotReader).busy.load() != 0) AwaitStoppedBackReader(kResourceSlotReader);
  // The process-wide table: the one a stop must leave asking again.
  ResetResourceSlots(GetTextureSlotTable());
}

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

int32_t GetWeaponResourceId(const DlcRegistry& dlc, int32_t weapon) {
  const WeaponRecord* record = GetWeaponRecord(GetWeaponTable(), weapon);
  // The weapon's picture index is its 16-bit word at byte 14.
  return GetItemResourceId(dlc, record != nullptr ? GetWeaponWordC(record) : 0);
}

namespace {

// The five unique officers whose costumes have portraits of their own, in
// the order of those portraits.
int32_t CostumePortraitIndex(int32_t kind) {
  switch (kind) {
    case 0: return 0;
    case 46: return 1;
    case 52: return 2;
    case 65: return 3;
    case 75: return 4;
    default: return -1;
  }
}

constexpr int32_t kUniqueOfficerKinds = 83;
// Kind 3 in costume 1 without the part flag has a portrait of its own.
constexpr int32_t kCostumeOneKind = 3;

bool HasCostumePart(int32_t kind, int32_t costume) {
  return costume >= 0 && costume <= 63 && GetPartFlag(GetCostumeTable(), kind, costume) == 1;
}

// The costume picture a unique officer shows in `costume`, counted in the
// order both picture sets keep: 0..4 the five costume portraits, 5 kind
// 3's costume-1 picture; -1 when the officer shows its own picture.
int32_t CostumePictureIndex(int32_t kind, int32_t costume) {
  if (HasCostumePart(kind, costume)) return CostumePortraitIndex(kind);
  return kind == kCostumeOneKind && costume == 1 ? 5 : -1;
}

}  // namespace

int32_t GetOfficerKindResourceId(int32_t kind) {
  constexpr int32_t kBase = 26406;
  if (kind < 0 || kind >= kUniqueOfficerKinds) return kBase;
  RealmOfficerLook look;
  const int32_t costume = GetRealmOfficerLook(kind, &look) && look.costume <= 63 ? look.costume : -1;
  const int32_t picture = CostumePictureIndex(kind, costume);
  return picture >= 0 ? 26489 + picture : kBase + kind;
}

int32_t GetCharacterImageResourceId(int32_t character, int32_t variant) {
  constexpr int32_t kBase = 28668;
  // The edited-character bit of the master row's flag word.
  constexpr int32_t kEditedCharacterBit = 31;
  constexpr int32_t kFaces = 240;
  if (character < 0 || character >= kTextureSlotCharacterLimit || variant < 0 || variant > 5) return kBase;
  if ((character >= 83 && character <= 98) || character >= 2310) return kBase;
  const CharacterRecord* row = GetCharacterRecord(static_cast<const CharacterTable*>(GetCharacterTable()), character);
  if (row == nullptr) return kBase;
  const int32_t officer = GetCharacterField(row, CHARACTER_OFFICER);
  if (TestCharacterFlag(row, kEditedCharacterBit)) {
    const UiServices& ui = GetUiServices();
    if (ui.requestCharaRscDefault(character)) {
      ui.setPendingCharacter(character);
      return -1;
    }
    // Without a realm record the officer reads as unflagged.
    RealmOfficerLook look;
    return GetRealmOfficerLook(officer, &look) && look.flag != 0 ? 29443 : 29442;
  }
  if (officer >= 0 && officer < kUniqueOfficerKinds) {
    const int32_t picture = CostumePictureIndex(officer, GetAvailableCostume(row));
    return picture >= 0 ? 29166 + 6 * picture + variant : kBase + 6 * officer + variant;
  }
  if (officer >= kUniqueOfficerKinds && officer < 100) return kBase;
  // No linked officer, or one of 100 and above: the face number.
  // The raw model word: the field read caps it below the last face.
  const int32_t face = row->model;
  return face >= 0 && face < kFaces ? 29202 + face : kBase;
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

hxgl::CDX9TexContext* LoadPictureTexture(int32_t n) {
  return LoadTextureFromMemory(GetPictureFileId(GetDlcRegistry(), n));
}
