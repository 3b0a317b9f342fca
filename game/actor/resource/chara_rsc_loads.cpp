#include "game/actor/resource/chara_rsc_loads.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "engine/gfx/dx9_tex_context.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/resource/chara_rsc_rows.h"
#include "game/actor/resource/act_rsc_create_kinds.h"
#include "game/actor/resource/act_rsc_list.h"
#include "game/actor/resource/actor_rsc_set.h"
#include "game/actor/resource/actor_rsc_set_access.h"
#include "game/actor/resource/chara_motion_ids.h"
#include "game/actor/resource/chara_rsc_files.h"
#include "game/actor/resource/chara_rsc_lookups.h"
#include "game/data/archive/linkdata_archive.h"
#include "game/data/archive/linkdata_container.h"

namespace {

constexpr int32_t kCommonPackFile = 23085;
constexpr int32_t kCommonPackId = 1278;
constexpr int32_t kCommonPackOnlyEntry = 249;
constexpr uint32_t kContainerKind = 0;
// The motion-id run that starts with row W7.
constexpr int32_t kTrainingRunFirst = 7 * kMotionTypeRowLength;

// One file read whole into a file buffer; the buffer is freed with the
// object.
class RscFile {
 public:
  RscFile() = default;
  ~RscFile() { FreeRscFileBuffer(&buffer_); }
  RscFile(const RscFile&) = delete;
  RscFile& operator=(const RscFile&) = delete;

  bool Read(int32_t fileId) {
    const uint32_t size = GetLinkDataFileSize(fileId);
    if (AllocRscFileBuffer(&buffer_, size) == nullptr) return false;
    if (LoadLinkDataFile(fileId, buffer_.data, 0, 0) == nullptr) {
      FreeRscFileBuffer(&buffer_);
      return false;
    }
    size_ = size;
    return true;
  }
  uint8_t* data() const { return static_cast<uint8_t*>(buffer_.data); }
  uint32_t size() const { return size_; }

 private:
  RscFileBuffer buffer_;
  uint32_t size_ = 0;
};

// Sub-file n of a container image, checked against the image's bytes.
bool SubFile(const uint8_t* data, uint32_t size, uint32_t n, uint8_t** out, uint32_t* outSize) {
  LinkDataContainer container;
  if (!container.Attach(kContainerKind, const_cast<uint8_t*>(data), size)) return false;
  uint32_t offset = 0;
  uint32_t bytes = 0;
  if (!container.GetSubFileRange(n, &offset, &bytes) || bytes == 0) return false;
  *out = const_cast<uint8_t*>(data) + offset;
  *outSize = bytes;
  return true;
}

uint32_t SubFileCount(const uint8_t* data, uint32_t size) {
  LinkDataContainer container;
  if (!container.Attach(kContainerKind, const_cast<uint8_t*>(data), size)) return 0;
  return container.GetSubFileCount();
}

void DropWaitingEntries(ActorRscSet* set, const RscFile& file) {
  if (set == nullptr || file.data() == nullptr) return;
  const uint8_t* end = file.data() + file.size();
  for (int32_t c = 0; c < 8; ++c) {
    DropWaitingEntriesIn(GetActorModelRscMgr(set, c), file.data(), end);
    DropWaitingEntriesIn(GetActorTextureRscMgr(set, c), file.data(), end);
  }
  DropWaitingEntriesIn(&set->motions, file.data(), end);
  DropWaitingEntriesIn(&set->motions.packHolder.pack, file.data(), end);
  for (CActMotionRscPack& pack : set->motions.extraPacks) DropWaitingEntriesIn(&pack, file.data(), end);
}

// The entries of one id and owner a load adds to a list. Those present
// before the load belong to others (an un-owned load of the same model, an
// earlier owner) and stay whatever becomes of it.
class AddedEntries {
 public:
  AddedEntries() = default;
  AddedEntries(CActRscListBase* list, int32_t id, int32_t owner) : list_(list), id_(id), owner_(owner) {
    Visit([this](ActRscEntry* entry) { before_.push_back(entry); });
  }
  // Gives back what the load created or left waiting: its marks go, so
  // nothing else would ever release it.
  void Release() {
    Visit([this](ActRscEntry* entry) {
      if (entry->ownerId != owner_ || std::find(before_.begin(), before_.end(), entry) != before_.end()) return;
      if ((entry->state & kRscEntryCreated) != 0) {
        list_->ReleaseCreated(entry->data, entry->id, owner_);
      } else {
        list_->ReleaseUncreated(entry->data);
      }
      *entry = ActRscEntry{nullptr, -1, -1, -1, 0, -1, -1};
      --list_->usedCount;
    });
  }

 private:
  template <typename Fn>
  void Visit(Fn fn) const {
    if (list_ == nullptr || list_->entries == nullptr || id_ < 0) return;
    for (uint32_t i = 0; i < list_->capacity; ++i) {
      if (list_->entries[i]->id == id_) fn(list_->entries[i]);
    }
  }

  CActRscListBase* list_ = nullptr;
  int32_t id_ = -1;
  int32_t owner_ = -1;
  std::vector<ActRscEntry*> before_;
};

// The marks one pair load took, to give back on failure.
struct PairMarks {
  int32_t model;
  int32_t texture;
  int32_t owner;
  int32_t modelBegin = CHARA_RSC_READ_MARKED;
  int32_t textureBegin = CHARA_RSC_READ_MARKED;

  bool Begin(CharaRscReadInfoTable* reads) {
    modelBegin = BeginModelRead(owner, model, reads);
    if (modelBegin == CHARA_RSC_READ_FULL) return false;
    textureBegin = BeginTextureRead(owner, texture, reads);
    if (textureBegin == CHARA_RSC_READ_FULL) {
      End(reads);
      return false;
    }
    return true;
  }
  void End(CharaRscReadInfoTable* reads) const {
    if (modelBegin != CHARA_RSC_READ_FULL) EndModelRead(reads, model, owner);
    if (textureBegin != CHARA_RSC_READ_FULL) EndTextureRead(reads, texture, owner);
  }
  bool NewModel() const { return modelBegin == CHARA_RSC_READ_NEW; }
  bool NewTexture() const { return textureBegin == CHARA_RSC_READ_NEW; }
};

enum class PairAdd { kBoth, kModelOnly, kOwned };

bool LoadPair(CharaRscReadInfoTable* reads, int32_t pair, PairMarks marks, PairAdd add, int32_t index,
              const CharaRscPartRecord* record) {
  if (!InRange(pair, 0, kLastPair)) return true;
  if (!marks.Begin(reads)) return false;
  if (!marks.NewModel() && !marks.NewTexture()) return true;
  ActorRscSet* set = GetActorRscSet();
  AddedEntries ownModel;
  AddedEntries ownTexture;
  if (set != nullptr && marks.NewModel()) ownModel = AddedEntries(MapIdToRscSlotB(set, marks.model), marks.model, marks.owner);
  if (set != nullptr && marks.NewTexture() && add != PairAdd::kModelOnly) {
    ownTexture = AddedEntries(MapIdToRscSlotA(set, marks.texture), marks.texture, marks.owner);
  }
  RscFile file;
  bool ok = set != nullptr && file.Read(GetPairFileId(pair));
  if (ok) {
    const int32_t model = marks.NewModel() ? marks.model : -1;
    const int32_t texture = marks.NewTexture() && add == PairAdd::kBoth ? marks.texture : -1;
    if (add == PairAdd::kOwned) {
      ok = AddPairEntriesWithReadKey(file.data(), file.size(), set, *record, index, marks.NewModel(),
                                     marks.NewTexture());
    } else {
      ok = AddPairEntries(file.data(), file.size(), model, set, texture);
    }
    ok = ok && CreatePendingRscEntries(set);
  }
  if (!ok) {
    DropWaitingEntries(set, file);
    ownModel.Release();
    ownTexture.Release();
    marks.End(reads);
  }
  return ok;
}

// The common pack's motions, its block and the index cells pointing at
// them: what a failed load made, or a retry would find the block taken.
void ReleaseCommonPack(CActMotionRscMgr* motions) {
  motions->currentAllocator = FindBlockAllocator(&motions->poolA, kCommonPackId);
  ReleaseAllRscEntries(&motions->extraPacks[0]);
  motions->currentAllocator = nullptr;
  ReleaseBlock(&motions->poolA, kCommonPackId);
  FillMotionPackIndex(motions, kCommonPackId);
}

// The common pack's motions wait in the pack list of 1278 under their entry
// numbers: every entry with bytes in the galleries, which show any motion,
// elsewhere only the one motion the scenes use.
void RegisterMotionPack1278Entries(CActMotionRscMgr* motions, const uint8_t* data, uint32_t size) {
  CActMotionRscPack* pack = &motions->extraPacks[0];
  const bool all = TestActorFlags(kActorModeGallery);
  const uint32_t count = SubFileCount(data, size);
  for (uint32_t i = 0; i < count; ++i) {
    if (!all && i != kCommonPackOnlyEntry) continue;
    uint8_t* entry = nullptr;
    uint32_t entrySize = 0;
    if (SubFile(data, size, i, &entry, &entrySize)) AddRscEntry(pack, entrySize, entry, static_cast<int32_t>(i));
  }
}

bool AddSubFileEntry(CActRscListBase* list, const uint8_t* data, uint32_t size, uint32_t n, int32_t id,
                     const ActRscReadKey* key) {
  uint8_t* sub = nullptr;
  uint32_t subSize = 0;
  if (list == nullptr || !SubFile(data, size, n, &sub, &subSize)) return false;
  return AddRscEntryWithReadKey(list, subSize, sub, id, key);
}

}  // namespace

// Takes every waiting entry of the list whose bytes lie in [begin, end)
// out again: once the buffer goes they would point into freed memory.
void DropWaitingEntriesIn(CActRscListBase* list, const uint8_t* begin, const uint8_t* end) {
  if (list == nullptr || list->entries == nullptr) return;
  for (uint32_t i = 0; i < list->capacity && list->usedCount > 0; ++i) {
    ActRscEntry* entry = list->entries[i];
    if (entry->id < 0 || (entry->state & kRscEntryCreated) != 0) continue;
    const auto* at = static_cast<const uint8_t*>(entry->data);
    if (at < begin || at >= end) continue;
    list->ReleaseUncreated(entry->data);
    *entry = ActRscEntry{nullptr, -1, -1, -1, 0, -1, -1};
    --list->usedCount;
  }
}

bool CreatePendingRscEntries(ActorRscSet* set) {
  if (set == nullptr) return false;
  bool all = true;
  for (int32_t c = 0; c < 8; ++c) {
    CActModelRscMgrBase* models = GetActorModelRscMgr(set, c);
    if (models->entries != nullptr && !RequestRscEntryLoads(models)) all = false;
  }
  for (int32_t c = 0; c < 8; ++c) {
    CActTextureRscMgrBase* textures = GetActorTextureRscMgr(set, c);
    if (textures->entries != nullptr && !textures->RequestLoads()) all = false;
  }
  return all;
}

bool AddPairEntries(const uint8_t* data, uint32_t size, int32_t modelId, ActorRscSet* set, int32_t textureId) {
  bool ok = true;
  if (InRange(modelId, 0, kActModelRscLastId)) {
    ok = AddSubFileEntry(MapIdToRscSlotB(set, modelId), data, size, 0, modelId, nullptr);
  }
  if (ok && InRange(textureId, 0, kActTextureRscLastId)) {
    ok = AddSubFileEntry(MapIdToRscSlotA(set, textureId), data, size, 1, textureId, nullptr);
  }
  return ok;
}

bool AddPairEntriesWithReadKey(const uint8_t* data, uint32_t size, ActorRscSet* set,
                               const CharaRscPartRecord& record, int32_t index, bool newModel, bool newTexture) {
  bool ok = true;
  if (newModel && InRange(record.modelId, 0, kActModelRscLastId)) {
    const ActRscReadKey key{record.baseModelId, record.owner, index};
    ok = AddSubFileEntry(MapIdToRscSlotB(set, record.modelId), data, size, 0, record.modelId, &key);
  }
  if (ok && newTexture && InRange(record.textureId, 0, kActTextureRscLastId)) {
    const ActRscReadKey key{record.baseTextureId, record.owner, index};
    ok = AddSubFileEntry(MapIdToRscSlotA(set, record.textureId), data, size, 1, record.textureId, &key);
  }
  return ok;
}

bool LoadCharaRscPair(CharaRscReadInfoTable* reads, int32_t pair, int32_t modelId, int32_t textureId) {
  return LoadPair(reads, pair, PairMarks{modelId, textureId, -1}, PairAdd::kBoth, 0, nullptr);
}

bool LoadCharaRscModelOfPair(CharaRscReadInfoTable* reads, int32_t pair, int32_t modelId, int32_t textureId) {
  return LoadPair(reads, pair, PairMarks{modelId, textureId, -1}, PairAdd::kModelOnly, 0, nullptr);
}

bool LoadOwnedCharaRscPair(CharaRscReadInfoTable* reads, int32_t index, int32_t pair,
                           const CharaRscPartRecord& partRecord) {
  return LoadPair(reads, pair, PairMarks{partRecord.modelId, partRecord.textureId, partRecord.owner},
                  PairAdd::kOwned, index, &partRecord);
}

bool LoadCharaModelSetFile(int32_t pair, CharaRscReadInfoTable* reads, int32_t baseModelId, int32_t textureId,
                           int32_t* countOut) {
  if (countOut != nullptr) *countOut = 0;
  if (!InRange(pair, 0, kLastPair)) return true;
  // A set without a first model id has no ids to load its entries as.
  if (!InRange(baseModelId, 0, kActModelRscLastId)) return true;
  ActorRscSet* set = GetActorRscSet();
  RscFile file;
  if (set == nullptr || !file.Read(GetPairFileId(pair))) return false;
  // Entries past the last model id have no id of their own.
  const uint32_t count = std::min(SubFileCount(file.data(), file.size()),
                                  static_cast<uint32_t>(kActModelRscLastId + 1 - baseModelId));
  // The column's release ends one model read and one texture read for each
  // of the count reported, so the set loads whole or gives back every entry.
  struct Taken {
    PairMarks marks;
    AddedEntries model;
  };
  std::vector<Taken> taken;
  taken.reserve(count);
  bool ok = true;
  for (uint32_t i = 0; i < count && ok; ++i) {
    PairMarks marks{baseModelId + static_cast<int32_t>(i), textureId, -1};
    if (!marks.Begin(reads)) {
      ok = false;
      break;
    }
    taken.push_back({marks, {}});
    if (!marks.NewModel()) continue;
    taken.back().model = AddedEntries(MapIdToRscSlotB(set, marks.model), marks.model, -1);
    uint8_t* entry = nullptr;
    uint32_t entrySize = 0;
    ok = SubFile(file.data(), file.size(), i, &entry, &entrySize) &&
         AddSubFileEntry(MapIdToRscSlotB(set, marks.model), entry, entrySize, 0, marks.model, nullptr);
  }
  ok = ok && count > 0 && CreatePendingRscEntries(set);
  if (!ok) {
    DropWaitingEntries(set, file);
    for (auto it = taken.rbegin(); it != taken.rend(); ++it) {
      it->model.Release();
      it->marks.End(reads);
    }
    return false;
  }
  if (countOut != nullptr) *countOut = static_cast<int32_t>(count);
  return true;
}

bool LoadAppearanceColumn(int32_t row, int32_t type, CharaRscReadInfoTable* reads, int32_t* countOut) {
  if (type < 0 || type > 2) return false;
  const int32_t pair = ReadAppearanceValue(GetActorRscTables(), row, 3 + type);
  int32_t model = -1;
  int32_t texture = -1;
  const bool hasPair = InRange(pair, 0, kLastPair) && ResolveRscPair(GetActorRscTables(), pair, &model, &texture);
  const int32_t p = hasPair ? pair : -1;
  switch (type) {
    case 0:
      return LoadCharaRscPair(reads, p, model, texture);
    case 1:
      return LoadCharaModelSetFile(p, reads, model, texture, countOut);
    default:
      return hasPair ? LoadCharaRscModelOfPair(reads, p, model, texture) : true;
  }
}

bool LoadCharaRscPairForEntry(int32_t entry, CharaRscReadInfoTable* reads) {
  const int32_t pair = ReadActorRscTableValue(GetActorRscTables(), ExtraRscPairTable, entry);
  int32_t model = -1;
  int32_t texture = -1;
  if (!ResolveRscPair(GetActorRscTables(), pair, &model, &texture)) return true;
  return LoadCharaRscPair(reads, pair, model, texture);
}

bool LoadWeaponPartPair(int32_t part, CharaRscReadInfoTable* reads, int32_t costume) {
  int32_t pair = ReadActorRscTableValue(GetActorRscTables(), WeaponPartPairTable, part);
  if (pair >= 0 && part == 3593) pair += costume;
  int32_t model = -1;
  int32_t texture = -1;
  if (!ResolveRscPair(GetActorRscTables(), pair, &model, &texture)) return true;
  return LoadCharaRscPair(reads, pair, model, texture);
}

bool LoadHumanTextureRsc(CharaRscReadInfoTable* reads, int32_t textureId) {
  const int32_t begin = BeginTextureRead(-1, textureId, reads);
  if (begin != CHARA_RSC_READ_NEW) return begin == CHARA_RSC_READ_MARKED;
  ActorRscSet* set = GetActorRscSet();
  AddedEntries own(set != nullptr ? &set->humanTextures : nullptr, textureId, -1);
  RscFile file;
  bool ok = set != nullptr && file.Read(GetHumanTextureFileId(textureId)) &&
            AddRscEntry(&set->humanTextures, file.size(), file.data(), textureId) && CreatePendingRscEntries(set);
  if (!ok) {
    DropWaitingEntries(set, file);
    own.Release();
    EndTextureRead(reads, textureId, -1);
  }
  return ok;
}

bool LoadCharaMotionFile(CharaRscReadInfoTable* reads, int32_t motionId) {
  const int32_t begin = BeginMotionRead(reads, motionId);
  if (begin != CHARA_RSC_READ_NEW) return begin == CHARA_RSC_READ_MARKED;
  ActorRscSet* set = GetActorRscSet();
  AddedEntries own(set != nullptr && !IsMotionPackId(motionId) ? &set->motions : nullptr, motionId, -1);
  RscFile file;
  bool ok = set != nullptr && file.Read(GetMotionFileId(motionId));
  bool registered = false;
  if (ok && IsMotionPackId(motionId)) {
    registered = RegisterMotionPackFile(motionId, &set->motions, file.data(), file.size());
    ok = registered && FinishMotionPack(&set->motions, motionId);
  } else if (ok) {
    ok = AddMotionRscEntry(&set->motions, file.size(), file.data(), motionId) && RequestMotionLoads(&set->motions);
  }
  if (!ok) {
    DropWaitingEntries(set, file);
    // The holder taken by this load is freed again, or no later pack
    // could be loaded.
    if (registered) ReleaseMotionPack(&set->motions, motionId);
    // A cartridge made before another waiting motion failed keeps its block
    // under the id, and every later load of the id would fail on it.
    own.Release();
    EndMotionRead(reads, motionId);
  }
  return ok;
}

bool LoadMotionByTable(int32_t index, CharaRscReadInfoTable* reads, int32_t second) {
  int32_t id = -1;
  if (InRange(index, 0, 99)) {
    id = GetWeaponTypeRscValue(GetActorRscSet(), 1, second);
  } else if (index >= 0 && index <= std::numeric_limits<int32_t>::max() - kTrainingRunFirst) {
    // The table read answers -1 past the table; the bound keeps the cell
    // number itself from overflowing.
    id = ReadActorRscTableValue(GetActorRscTables(), CharaMotionIdTable, kTrainingRunFirst + index);
  }
  if (!InRange(id, 0, kCharaMotionLastId)) return false;
  return LoadCharaMotionFile(reads, id);
}

bool LoadMotionPack1278(CharaRscReadInfoTable* reads) {
  const int32_t begin = BeginMotionRead(reads, kCommonPackId);
  if (begin != CHARA_RSC_READ_NEW) return begin == CHARA_RSC_READ_MARKED;
  ActorRscSet* set = GetActorRscSet();
  RscFile file;
  bool ok = set != nullptr && file.Read(kCommonPackFile);
  if (ok) {
    RegisterMotionPack1278Entries(&set->motions, file.data(), file.size());
    ok = FinishMotionPackIndex(&set->motions, kCommonPackId);
  }
  if (!ok) {
    DropWaitingEntries(set, file);
    if (set != nullptr) ReleaseCommonPack(&set->motions);
    EndMotionRead(reads, kCommonPackId);
  }
  return ok;
}

namespace {

constexpr int32_t kNoSlot = -1;
constexpr int32_t kRows14[14][kPartTextureRowSlots] = {
    {5, kNoSlot, kNoSlot, kNoSlot},  {10, kNoSlot, kNoSlot, kNoSlot}, {5, kNoSlot, kNoSlot, kNoSlot},
    {5, kNoSlot, kNoSlot, kNoSlot},  {kNoSlot, kNoSlot, kNoSlot, kNoSlot}, {kNoSlot, kNoSlot, kNoSlot, kNoSlot},
    {kNoSlot, kNoSlot, kNoSlot, kNoSlot}, {kNoSlot, kNoSlot, kNoSlot, kNoSlot}, {kNoSlot, kNoSlot, kNoSlot, kNoSlot},
    {kNoSlot, kNoSlot, kNoSlot, kNoSlot}, {kNoSlot, kNoSlot, kNoSlot, kNoSlot}, {kNoSlot, kNoSlot, kNoSlot, kNoSlot},
    {kNoSlot, kNoSlot, kNoSlot, kNoSlot}, {kNoSlot, kNoSlot, kNoSlot, kNoSlot},
};
constexpr int32_t kRows5[5][kPartTextureRowSlots] = {
    {0, kNoSlot, kNoSlot, kNoSlot}, {1, kNoSlot, kNoSlot, kNoSlot}, {8, kNoSlot, kNoSlot, kNoSlot},
    {6, kNoSlot, kNoSlot, kNoSlot}, {9, kNoSlot, kNoSlot, kNoSlot},
};
constexpr int32_t kTargets5[5] = {1, 1, 1, 3, 1};

hxgl::CDX9TexContext* CreatedTexSet(CActRscListBase* list, int32_t id) {
  ActRscEntry* entry = FindRscEntryByKeyB(list, id, -1);
  if (entry == nullptr || (entry->state & kRscEntryCreated) == 0 || entry->data == nullptr) return nullptr;
  return static_cast<ActTextureRscSlot*>(entry->data)->resource;
}

// The created texture set of a part texture's target: the target came in
// with its character's pair, so it lives in the manager that serves its id
// (the Vorda one for the Vorda ranges, another manager otherwise). The
// load, the bind and the rebuild all write into this one set.
hxgl::CDX9TexContext* TargetTexSet(ActorRscSet* set, int32_t target) {
  return CreatedTexSet(MapIdToRscSlotA(set, target), target);
}

// Texture k of the part's set into slot row[k] of the target's set (null
// where the part's set holds fewer textures); nothing without both sets.
void BindPartTextureSets(hxgl::CDX9TexContext* targetSet, hxgl::CDX9TexContext* partSet, const int32_t* row) {
  if (targetSet == nullptr || partSet == nullptr || row == nullptr) return;
  for (int32_t k = 0; k < kPartTextureRowSlots; ++k) {
    if (row[k] < 0) continue;
    const uint32_t texture = static_cast<uint32_t>(k);
    targetSet->SetSlot(static_cast<uint32_t>(row[k]),
                       texture < partSet->GetSlotCount() ? partSet->GetSlot(texture) : nullptr);
  }
}

// The part texture (a Vorda entry of its own id) bound into its target's set.
void BindPartTextureToTarget(ActorRscSet* set, int32_t target, int32_t part, const int32_t* row) {
  BindPartTextureSets(TargetTexSet(set, target), CreatedTexSet(&set->vordaTextures, part), row);
}

// One part texture: bound at once when marked, else read, created and bound.
bool LoadPartTexture(CharaRscReadInfoTable* reads, int32_t part, int32_t target, int32_t fileId,
                     const int32_t* row) {
  if (!InRange(part, 0, kActTextureRscLastId) || !InRange(target, 0, kActTextureRscLastId)) return true;
  ActorRscSet* set = GetActorRscSet();
  if (set == nullptr) return false;
  const int32_t begin = BeginTextureRead(-1, part, reads);
  if (begin == CHARA_RSC_READ_FULL) return false;
  if (begin == CHARA_RSC_READ_MARKED) {
    BindPartTextureToTarget(set, target, part, row);
    return true;
  }
  AddedEntries own(&set->vordaTextures, part, -1);
  RscFile file;
  const bool ok = file.Read(fileId) && AddRscEntry(&set->vordaTextures, file.size(), file.data(), part) &&
                  CreatePendingRscEntries(set);
  if (!ok) {
    DropWaitingEntries(set, file);
    own.Release();
    EndTextureRead(reads, part, -1);
    return false;
  }
  BindPartTextureToTarget(set, target, part, row);
  return true;
}

}  // namespace

void BindPartTextures(int32_t target, CActRscListBase* list, int32_t part, const int32_t* row) {
  if (list == nullptr || row == nullptr) return;
  BindPartTextureSets(CreatedTexSet(list, target), CreatedTexSet(list, part), row);
}

bool LoadPartTextures14(const int32_t* targets, CharaRscReadInfoTable* reads, const int32_t* partTextures) {
  if (targets == nullptr || partTextures == nullptr) return false;
  bool all = true;
  for (int32_t i = 0; i < 14; ++i) {
    all = LoadPartTexture(reads, partTextures[i], targets[i], GetTextureFileId(partTextures[i]), kRows14[i]) && all;
  }
  return all;
}

bool LoadPartTextures5(CharaRscReadInfoTable* reads, const int32_t* partTextures, const int32_t* targets) {
  if (targets == nullptr || partTextures == nullptr) return false;
  bool all = true;
  for (int32_t j = 0; j < 5; ++j) {
    all = LoadPartTexture(reads, partTextures[j], targets[kTargets5[j]], GetPartTextureFileId(partTextures[j]),
                          kRows5[j]) &&
          all;
  }
  return all;
}

namespace {

// Texture k of a part texture file made anew in slot row[k] of the target's
// set, straight from the file's bytes.
void RebuildTexturesFromFile(hxgl::CDX9TexContext* targetSet, const uint8_t* data, uint32_t size,
                             const int32_t* row) {
  for (int32_t k = 0; k < kPartTextureRowSlots; ++k) {
    if (row[k] < 0) continue;
    (void)hxgl::RecreateTextureInSet(targetSet, data, size, static_cast<uint32_t>(row[k]), 0,
                                     static_cast<uint32_t>(k));
  }
}

// One part texture file read into a buffer of its own and its textures
// made anew in the target's created set at the row's slots; no read mark
// and no list entry is taken, and the buffer goes with the call. Nothing
// to do for ids outside the texture range, a row without slots or a target
// set not created.
bool RebuildPartTexture(int32_t part, int32_t target, int32_t fileId, const int32_t* row) {
  if (!InRange(part, 0, kActTextureRscLastId) || !InRange(target, 0, kActTextureRscLastId)) return true;
  if (std::all_of(row, row + kPartTextureRowSlots, [](int32_t s) { return s < 0; })) return true;
  ActorRscSet* set = GetActorRscSet();
  if (set == nullptr) return false;
  hxgl::CDX9TexContext* targetSet = TargetTexSet(set, target);
  if (targetSet == nullptr) return true;
  RscFile file;
  if (!file.Read(fileId)) return false;
  RebuildTexturesFromFile(targetSet, file.data(), file.size(), row);
  return true;
}

}  // namespace

bool RebuildPartTextures14(const int32_t* targets, const int32_t* partTextures) {
  if (targets == nullptr || partTextures == nullptr) return false;
  bool all = true;
  for (int32_t i = 0; i < 14; ++i) {
    all = RebuildPartTexture(partTextures[i], targets[i], GetTextureFileId(partTextures[i]), kRows14[i]) && all;
  }
  return all;
}

bool RebuildPartTextures5(const int32_t* partTextures, const int32_t* targets) {
  if (targets == nullptr || partTextures == nullptr) return false;
  bool all = true;
  for (int32_t j = 0; j < 5; ++j) {
    all = RebuildPartTexture(partTextures[j], targets[kTargets5[j]], GetPartTextureFileId(partTextures[j]),
                             kRows5[j]) &&
          all;
  }
  return all;
}
