/*
 * Owns the process-wide record of actor resource managers and carries out the work that spans
 * several of them. The set is created empty; the set-up functions then size each manager by
 * category, and a reset takes the managers down before the stream allocators that the models were
 * laid over. The rest works on managers already set up: ready checks, shared texture contexts,
 * extra-motion packs and their memory blocks, and stream compaction. The services installed at the
 * end reach the running set through its global pointer at the time of each call, so they may be
 * installed before a set exists.
 */
#include "game/actor/resource/actor_rsc_set.h"

#include <cstring>

#include "engine/core/memory/program_heap.h"
#include "engine/scene/scene.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_tex_context.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/resource/chara_rsc_category.h"
#include "game/actor/resource/act_edit_rsc_readers.h"
#include "game/actor/resource/chara_rsc_loader.h"
#include "game/actor/resource/chara_rsc_lookups.h"
#include "game/actor/resource/chara_rsc_release.h"
#include "game/actor/resource/chara_rsc_requests.h"
#include "game/actor/resource/chara_rsc_rows.h"

namespace {
// The owning pointer. The set comes from the program heap, so it has to go back through
// DeleteOnProgramHeap, which DestroyActorRscSet does.
ActorRscSet* gActorRscSet = nullptr;
}  // namespace

// The tables need an explicit start fill; the managers and allocators start from their own
// defaults and hold nothing until their set-ups run.
ActorRscSet::ActorRscSet() { ClearActorRscTables(&tables); }

ActorRscSet* GetActorRscSet() { return gActorRscSet; }

// The result points into the running set, so it must not be kept past DestroyActorRscSet.
const ActorRscTables* GetActorRscTables() { return gActorRscSet ? &gActorRscSet->tables : nullptr; }

bool CreateActorRscSet() {
  if (gActorRscSet != nullptr) return true;
  gActorRscSet = NewOnProgramHeap<ActorRscSet>();
  return gActorRscSet != nullptr;
}

void DestroyActorRscSet() {
  if (gActorRscSet == nullptr) return;
  // The reset runs while the global pointer still names the set, so code reached from it can still
  // look the set up. The pointer is cleared only once the memory is gone.
  ResetActorRscSet(gActorRscSet);
  DeleteOnProgramHeap(gActorRscSet);
  gActorRscSet = nullptr;
}

// ------------------------------------------------------ budgets and reset

CActModelRscMgrBase* GetActorModelRscMgr(ActorRscSet* set, int32_t category) {
  if (set == nullptr) return nullptr;
  // The position in this array is the category number: category 5 gives weaponModels. The order
  // must stay the same as in GetActorTextureRscMgr, since callers use one number for both.
  CActModelRscMgrBase* const managers[] = {&set->vordaModels, &set->humanModels, &set->editSoldierModels,
                                           &set->animalModels, &set->armsModels,  &set->weaponModels,
                                           &set->itemModels,   &set->eventModels};
  return category >= 0 && category < 8 ? managers[category] : nullptr;
}

CActTextureRscMgrBase* GetActorTextureRscMgr(ActorRscSet* set, int32_t category) {
  if (set == nullptr) return nullptr;
  // Same order as the model managers. ResetActorRscSet walks both arrays by index 7 to 0, so a
  // manager left out here would not be reset.
  CActTextureRscMgrBase* const managers[] = {&set->vordaTextures, &set->humanTextures, &set->editSoldierTextures,
                                             &set->animalTextures, &set->armsTextures,  &set->weaponTextures,
                                             &set->itemTextures,   &set->eventTextures};
  return category >= 0 && category < 8 ? managers[category] : nullptr;
}

namespace {

// The texture manager whose shared texture references lie directly before
// category's manager: the Human manager's before EditSoldier's,
// EditSoldier's before Animal's, Weapon's before Item's.
CActTextureRscMgrBase* SharedRefsBefore(ActorRscSet* set, int32_t category) {
  // Only Human, EditSoldier and Weapon textures have references to give up this way. For other
  // categories the null result makes DropSharedTextureRefs do nothing.
  switch (category) {
    case 2: return &set->humanTextures;
    case 3: return &set->editSoldierTextures;
    case 6: return &set->weaponTextures;
    default: return nullptr;
  }
}

}  // namespace

void SetUpActorRscList(ActorRscSet* set, int32_t category, uint32_t plain, uint32_t groups) {
  CActModelRscMgrBase* manager = GetActorModelRscMgr(set, category);
  if (manager != nullptr) manager->Setup(plain, groups, &set->streams);
}

void SetUpActorRscManager(ActorRscSet* set, int32_t category, uint32_t plain, uint32_t groups, uint32_t variants,
                          bool dropSharedBefore) {
  CActTextureRscMgrBase* manager = GetActorTextureRscMgr(set, category);
  if (manager == nullptr) return;
  // The references emptied belong to the neighbour, not to the manager being set up: category 3
  // empties those of editSoldierTextures and then lays out animalTextures.
  if (dropSharedBefore) DropSharedTextureRefs(SharedRefsBefore(set, category));
  SetupTextureRscMgr(manager, plain, groups, variants);
}

bool SetUpActorMotionStore(ActorRscSet* set, uint32_t entries, uint32_t bytes, uint32_t secondSize) {
  if (set == nullptr) return false;
  // Value 5 of a voice row is its first extra-motion index, the same one GetExtraMotionIdForVoice
  // compares.
  for (int32_t voice = 0; voice < kVoiceIdCount; ++voice) {
    set->voiceFirstMotion[voice] = GetVoiceRscValue(&set->tables, voice, 5);
  }
  // The motion manager gets a pointer to the set's own array, not a copy, so the array must live
  // as long as the manager does. It is filled and linked before SetupMotionRscMgr runs.
  set->motions.voiceFirstMotion = set->voiceFirstMotion;
  set->motions.voiceRowCount = kVoiceIdCount;
  return SetupMotionRscMgr(&set->motions, entries, bytes, secondSize);
}

void ResetActorRscSet(ActorRscSet* set) {
  if (set == nullptr) return;
  ShutdownMotionRscMgr(&set->motions);
  // The counter is signed on purpose: the loop ends when it reaches -1, which an unsigned one
  // never would.
  for (int32_t category = 7; category >= 0; --category) ResetTextureRscMgr(GetActorTextureRscMgr(set, category));
  for (int32_t category = 7; category >= 0; --category) ResetModelRscMgr(GetActorModelRscMgr(set, category));
  // The model managers were set up over these allocators, so the streams may go only after all
  // eight models are reset.
  for (CActVertexStreamAllocator& allocator : set->streams.vertex) ResetActorStreamAllocator(&allocator);
  for (CActIndexStreamAllocator& allocator : set->streams.index) ResetActorStreamAllocator(&allocator);
  DropSharedTextureRefs(&set->humanTextures);
  DropSharedTextureRefs(&set->editSoldierTextures);
  DropSharedTextureRefs(&set->weaponTextures);
}

// ------------------------------------------------------- the ready check

bool CheckModelRscListReady(CActModelRscMgrBase* list, hxgl::CScene* registry) {
  // A manager that was never set up has no entries and counts as ready, so it cannot hold up the
  // whole set.
  if (list == nullptr || list->entries == nullptr) return true;
  bool all = true;
  for (uint32_t i = 0; i < list->capacity; ++i) {
    ActRscEntry* entry = list->entries[i];
    // Skips empty cells, free entries (negative id) and models already resolved, so repeated calls
    // only do the work for newly created models.
    if (entry == nullptr || entry->id < 0 || (entry->state & kRscEntryReady) != 0) continue;
    // A waiting entry has no model yet; it is resolved once it is made.
    if ((entry->state & kRscEntryCreated) == 0) continue;
    const auto* slot = static_cast<const ActModelRscSlot*>(entry->data);
    if (!hxgl::ResolveNodeIds(registry, slot != nullptr ? slot->resource : nullptr)) all = false;
    // The mark is set even after a failed resolution. The call that met the failure returns false;
    // the next one skips the entry and can return true.
    entry->state |= kRscEntryReady;
  }
  return all;
}

bool IsActorRscSetLoaded(ActorRscSet* set) {
  if (set == nullptr) return true;
  hxgl::CScene* registry = GetActorServices().actorNodeRegistry();
  CActModelRscMgrBase* const lists[] = {&set->vordaModels, &set->humanModels, &set->editSoldierModels,
                                        &set->animalModels, &set->armsModels,  &set->weaponModels,
                                        &set->itemModels,   &set->eventModels};
  bool all = true;
  // The check stands before `&& all` so that it runs for each list. The other way round, the first
  // failure would short-circuit and leave later lists unresolved.
  for (CActModelRscMgrBase* list : lists) all = CheckModelRscListReady(list, registry) && all;
  return all;
}

// ------------------------------------------------------ shared textures

void DropSharedTextureRefs(CActTextureRscMgrBase* textureMgr) {
  if (textureMgr == nullptr) return;
  // Iterates by reference so that the null lands in the manager's array. Both a set-up and the
  // reset drop these references, and the null keeps one from being given back twice.
  for (void*& ref : textureMgr->sharedTextureRefs) {
    DropTexContext(static_cast<hxgl::CDX9TexContext*>(ref));
    ref = nullptr;
  }
}

namespace {

// The loaded texture set (context) of a texture id in a manager, any owner.
hxgl::CDX9TexContext* LoadedTexSet(const CActTextureRscMgrBase* manager, int32_t id) {
  return manager != nullptr ? manager->FindTexContext(id, -1) : nullptr;
}

constexpr int32_t kSharedTextureSetId = 14955;
constexpr uint32_t kSharedContextSlots = 5;

}  // namespace

bool CreateTextureContexts(CActTextureRscMgrBase* textureMgr, bool fill) {
  if (textureMgr == nullptr) return false;
  const hxgl::CDX9TexContext* source = nullptr;
  // The source set and the device are both looked up before any reference is touched, so a failure
  // here leaves the four existing references as they were.
  if (fill) {
    source = LoadedTexSet(textureMgr, kSharedTextureSetId);
    if (source == nullptr) return false;
  }
  hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice();
  if (device == nullptr) return false;
  for (void*& ref : textureMgr->sharedTextureRefs) {
    // A reference already held would be lost when the word is overwritten.
    DropTexContext(static_cast<hxgl::CDX9TexContext*>(ref));
    ref = nullptr;
    hxgl::CDX9TexContext* context = device->CreateTexContext(kSharedContextSlots, 0, 0);
    // A failure part way leaves a mixed state: if the third context cannot be made, references 0
    // and 1 are new, 2 is null and 3 still holds what it had.
    if (context == nullptr) return false;
    if (source != nullptr) {
      for (uint32_t i = 0; i < kSharedContextSlots; ++i) context->SetSlot(i, source->GetSlot(i));
    }
    // Stored only after its slots are filled, so the manager never shows a half-filled context.
    ref = context;
  }
  return true;
}

namespace {

// The Vorda manager's texture ranges: the ranges no earlier manager rule
// claims, so the Vorda rule of the id table answers it alone.
constexpr int32_t kVordaTextureCategory = 0;

}  // namespace

void BindSharedCharaTexture(int32_t textureId, ActorRscSet* set, int32_t sharedTextureId) {
  if (set == nullptr) return;
  // The shared id chooses its own manager through MapIdToRscSlotA, so the shared texture need not
  // come from the manager that holds the target.
  const hxgl::CDX9TexContext* shared = LoadedTexSet(MapIdToRscSlotA(set, sharedTextureId), sharedTextureId);
  if (shared == nullptr) return;
  hxgl::S_DX9_GD_TEX_SLOT* first = shared->GetSlot(0);
  if (GetTextureRscCategory(textureId) == kVordaTextureCategory) {
    hxgl::CDX9TexContext* target = LoadedTexSet(&set->vordaTextures, textureId);
    if (target != nullptr) target->SetSlot(IsLaterVordaTextureId(textureId) ? 5 : 3, first);
    return;
  }
  // The Human path finds the entry itself instead of using LoadedTexSet, because the slot numbers
  // depend on slotKind, which the context alone does not give.
  const ActRscEntry* entry = FindRscEntryByKeyB(&set->humanTextures, textureId, -1);
  // An entry still waiting for its resource has nothing to bind into, so the call does nothing and
  // has to be repeated once the entry is created.
  if (entry == nullptr || (entry->state & kRscEntryCreated) == 0) return;
  const auto* slot = static_cast<const ActTextureRscSlot*>(entry->data);
  if (slot == nullptr || slot->resource == nullptr) return;
  if (slot->slotKind == 2) {
    slot->resource->SetSlot(2, first);
  } else {
    slot->resource->SetSlot(4, first);
    slot->resource->SetSlot(5, first);
  }
}

// ------------------------------------------------------------- motions

namespace {

// The voice row value that SetUpActorMotionStore also copies into voiceFirstMotion.
constexpr int32_t kVoiceFirstExtraMotion = 5;

// Turns a pack id into its cell in extraPacks and extraPackKeys: 1,278 gives 0, 1,296 gives 18,
// and an id outside that range gives -1.
int32_t ExtraPackIndex(int32_t id) {
  return id >= kMotionExtraPackFirstId && id <= kMotionExtraPackLastId ? id - kMotionExtraPackFirstId : -1;
}

}  // namespace

// Voices with the same first extra-motion index use the same motions, so a pack loaded for one
// serves the other. The search compares that index, not the voice ids: a match in cell 3 returns
// 1,278 + 3 = 1,281.
int32_t GetExtraMotionIdForVoice(int32_t voiceId, const CActMotionRscMgr* motions) {
  const ActorRscTables* tables = GetActorRscTables();
  if (motions == nullptr || voiceId < 0 || voiceId > kMotionVoiceIdLast) return -1;
  const int32_t wanted = GetVoiceRscValue(tables, voiceId, kVoiceFirstExtraMotion);
  for (uint32_t i = 1; i < kMotionExtraPackCount; ++i) {
    const int32_t voice = motions->extraPackKeys[i];
    // A released pack has key -1, so free cells are passed over before the voice table is read.
    if (voice < 0 || voice > kMotionVoiceIdLast) continue;
    if (GetVoiceRscValue(tables, voice, kVoiceFirstExtraMotion) == wanted) {
      return kMotionExtraPackFirstId + static_cast<int32_t>(i);
    }
  }
  return -1;
}

void ReleaseExtraMotion(int32_t id, CActMotionRscMgr* motions) {
  const int32_t index = ExtraPackIndex(id);
  if (motions == nullptr || index < 0) return;
  CActMotionRscPack* pack = &motions->extraPacks[index];
  // The motion index must not keep cells into the block about to go. Only
  // this pack's own motions are cleared: the common packs share cells 0-249.
  if (pack->entries != nullptr) {
    for (uint32_t i = 0; i < pack->capacity; ++i) {
      const ActRscEntry* entry = pack->entries[i];
      // Only created entries own motions that an index cell could show; free and waiting ones have
      // nothing to clear.
      if (entry->id < 0 || (entry->state & kRscEntryCreated) == 0 || entry->data == nullptr) continue;
      for (hxgl::CMotionData2*& cell : motions->motionIndex) {
        if (cell == entry->data) cell = nullptr;
      }
    }
  }
  // A pack whose load failed may have no block yet still hold waiting
  // entries into file buffers already given back, and its key: both go
  // with or without a block, so the pack is free for the next load.
  CActMotionAllocatorEntity* allocator = FindBlockAllocator(&motions->poolA, id);
  // currentAllocator names this pack's block only while its entries are released. It is cleared
  // before ReleaseBlock, so it never points to a block already given back.
  motions->currentAllocator = allocator;
  ReleaseAllRscEntries(pack);
  motions->currentAllocator = nullptr;
  if (allocator != nullptr) ReleaseBlock(&motions->poolA, id);
  // Frees the cell for GetExtraMotionIdForVoice. Anything that needs the key, such as the count in
  // GiveBackExtraMotionLoad, must read it before this line.
  motions->extraPackKeys[index] = -1;
}

bool IsExtraMotionLoaded(int32_t id, const CActMotionRscMgr* motions) {
  const int32_t index = ExtraPackIndex(id);
  if (motions == nullptr || index < 0 || FindBlockAllocator(&motions->poolA, id) == nullptr) return false;
  const CActMotionRscPack* pack = &motions->extraPacks[index];
  // A block alone is not enough: a pack whose entries were never added would otherwise pass the
  // loop below and look complete.
  if (pack->entries == nullptr || pack->usedCount == 0) return false;
  for (uint32_t i = 0; i < pack->capacity; ++i) {
    const ActRscEntry* entry = pack->entries[i];
    // Free cells (negative id) are ignored, so a pack using fewer entries than its capacity can
    // still be complete.
    if (entry->id >= 0 && (entry->state & kRscEntryCreated) == 0) return false;
  }
  return true;
}

void GiveBackExtraMotionLoad(int32_t id, CActMotionRscMgr* motions) {
  if (motions == nullptr) return;
  // The voice files read for a voice pack are freed once its motions are
  // made; a load that stopped before that still holds them, in the first
  // cells, one per motion of its key. The common packs read none, and no
  // other cell is this pack's to free.
  const int32_t index = ExtraPackIndex(id);
  const bool common =
      id == kMotionExtraPackFirstId || id == kMotionExtraPackLastId - 1 || id == kMotionExtraPackLastId;
  // Counted before ReleaseExtraMotion, which sets the key to -1 and with it loses the number of
  // voice files. An id outside the range or a common pack gives 0, so no buffer is touched.
  const uint32_t count =
      index >= 0 && !common ? GetExtraMotionCount(motions, motions->extraPackKeys[index]) : 0;
  ReleaseExtraMotion(id, motions);
  // The second bound keeps a large motion count inside packBuffers.
  for (uint32_t i = 0; i < count && i < kMotionPackBufferCount; ++i) {
    if (motions->packBuffers[i] != nullptr) GetProgramHeap().heap.Free(motions->packBuffers[i]);
    // The null marks the buffer as given back, so a second call cannot free it again.
    motions->packBuffers[i] = nullptr;
  }
}

void ReleaseMotionPack(CActMotionRscMgr* motions, int32_t packId) {
  // An empty holder has motionId -1, so a packId of -1 would match it; the last test turns that
  // away.
  if (motions == nullptr || motions->packHolder.motionId != packId || packId < 0) return;
  // Every entry of the pack goes, not only those the cells show: any left
  // would point into the freed block. A pack that never got its block still
  // gives the holder back, or no later pack could load.
  motions->currentAllocator = FindBlockAllocator(&motions->poolB, packId);
  ReleaseAllRscEntries(&motions->packHolder.pack);
  for (uint32_t i = 0; i < kMotionPackHolderCells; ++i) motions->packHolder.cells[i] = nullptr;
  motions->currentAllocator = nullptr;
  ReleaseBlock(&motions->poolB, packId);
  // Comes last, when the entries, cells and block are gone: -1 is what marks the holder as free.
  motions->packHolder.motionId = -1;
}

CActMotionAllocatorEntity* OpenSpecialMotionBlock(CActMotionRscMgr* motions) {
  if (motions == nullptr) return nullptr;
  // The hold is set before the block opens, so compaction is already stopped when the block comes
  // into use. CloseSpecialMotionBlock lifts it again, so each opening needs its closing.
  motions->poolA.flags |= kMotionCompactionHeld;
  return OpenBlock(&motions->poolA, kMotionSpecialBlockKey);
}

void CloseSpecialMotionBlock(CActMotionRscMgr* motions) {
  if (motions == nullptr) return;
  CloseBlock(&motions->poolA, kMotionSpecialBlockKey);
  ReleaseBlock(&motions->poolA, kMotionSpecialBlockKey);
  // Lifted only after the block is closed and released, so compaction cannot resume while the
  // block is still in the pool.
  motions->poolA.flags &= ~kMotionCompactionHeld;
}

CActMotionAllocatorEntity* FindSpecialMotionBlock(const CActMotionRscMgr* motions) {
  return motions != nullptr ? FindBlockAllocator(&motions->poolA, kMotionSpecialBlockKey) : nullptr;
}

// ------------------------------------------------------------- streams

namespace {

constexpr uint32_t kStreamCompactionFinished = 0x4u;

// The single test shared by the pending check and the step, so the two agree on which allocators
// have work left. An allocator without a stream is passed over whatever its flags say.
template <typename Stream>
bool CompactionCounts(const CActStreamAllocatorTmpl<Stream>& allocator) {
  return allocator.stream != nullptr && (allocator.flags & kStreamCompactionRequested) != 0 &&
         (allocator.flags & kStreamCompactionFinished) == 0;
}

// As with compaction, flags on an allocator that has no stream do not count.
template <typename Stream>
bool HasOpenRegion(const CActStreamAllocatorTmpl<Stream>& allocator) {
  return allocator.stream != nullptr && (allocator.flags & kStreamRegionOpen) != 0;
}

}  // namespace

bool IsActorStreamCompactionPending(const ActorStreamAllocatorBlock* streams) {
  if (streams == nullptr) return false;
  for (int32_t i = 0; i < 2; ++i) {
    // Covers the same allocators as StepActorStreamCompaction. For i = 1 these are vertex 3,
    // vertex 2 and index 1, so both passes together reach all six.
    if (CompactionCounts(streams->vertex[2 * i + 1]) || CompactionCounts(streams->vertex[2 * i]) ||
        CompactionCounts(streams->index[i])) {
      return true;
    }
  }
  return false;
}

bool StepActorStreamCompaction(ActorStreamAllocatorBlock* streams) {
  if (streams == nullptr) return false;
  bool progress = false;
  for (int32_t i = 0; i < 2; ++i) {
    // `|=` evaluates its right side even when progress is already true, so one call steps each
    // allocator that counts; `||` would stop at the first that moved.
    if (CompactionCounts(streams->vertex[2 * i + 1])) progress |= CompactStreamAllocator(&streams->vertex[2 * i + 1]);
    if (CompactionCounts(streams->vertex[2 * i])) progress |= CompactStreamAllocator(&streams->vertex[2 * i]);
    if (CompactionCounts(streams->index[i])) progress |= CompactStreamAllocator(&streams->index[i]);
  }
  return progress;
}

bool IsActorRscSetSettled(const ActorRscSet* set) {
  if (set == nullptr) return true;
  // Either bit in either pool is enough to make the set unsettled.
  constexpr uint32_t kPoolBusy = kMotionBlockOpen | kMotionCompactionPending;
  if ((set->motions.poolA.flags & kPoolBusy) != 0 || (set->motions.poolB.flags & kPoolBusy) != 0) return false;
  for (const CActVertexStreamAllocator& allocator : set->streams.vertex) {
    if (HasOpenRegion(allocator)) return false;
  }
  for (const CActIndexStreamAllocator& allocator : set->streams.index) {
    if (HasOpenRegion(allocator)) return false;
  }
  return true;
}

// -------------------------------------------------------- pending bits

void SetActorRscPending(ActorRscSet* set, bool on) {
  if (set == nullptr) return;
  // Model, texture and motion managers share the list base, so one loop reaches all of them. A
  // manager added to ActorRscSet has to be added here too, or its pending bit stays as it was.
  CActRscListBase* const lists[] = {
      &set->vordaModels,   &set->humanModels,   &set->editSoldierModels,   &set->animalModels,
      &set->armsModels,    &set->weaponModels,  &set->itemModels,          &set->eventModels,
      &set->vordaTextures, &set->humanTextures, &set->editSoldierTextures, &set->animalTextures,
      &set->armsTextures,  &set->weaponTextures, &set->itemTextures,       &set->eventTextures,
      &set->motions};
  for (CActRscListBase* list : lists) {
    if (on) {
      list->listFlags |= kRscListPending;
    } else {
      // Only the pending bit changes; other list flags are kept.
      list->listFlags &= ~kRscListPending;
    }
  }
}

// ------------------------------------------------------------ services

void InstallActorResourceServices(ActorServices* services) {
  if (services == nullptr) return;
  // The set is looked up inside the lambda at each call, so the service follows a set destroyed
  // and created again and does nothing while there is none.
  services->resetActorRscSet = [] { ResetActorRscSet(GetActorRscSet()); };
  // A character drawn from arms, animal or random-look resources never
  // wears an edit appearance.
  services->isSpecialCharaRsc = [](int32_t character) {
    return IsArmsRscChara(character) || IsAnimalRscChara(character) || IsRandomRscChara(character);
  };
  // The body heights' scale table is the edit data's scale table; a
  // character's master row is its 72-byte character record, word by word.
  services->bodyScalePercent = &GetEditScalePercent;
  services->officerMasterWords = [](int32_t character, int16_t out[36]) {
    // The caller's buffer is 36 words of 2 bytes, 72 bytes in all. The assert stops the build if
    // the record changes size, since the copy below would then overrun the buffer.
    static_assert(sizeof(CharacterRecord) == 36 * sizeof(int16_t));
    const CharacterRecord* row = CharaRow(character);
    if (row == nullptr || out == nullptr) return false;
    std::memcpy(out, row, sizeof(CharacterRecord));
    return true;
  };
  services->extraPartScale = [](int32_t character, int32_t part) {
    const CharacterRecord* row = CharaRow(character);
    // Parts are numbered from 1, so part 1 reads lookWords[0]. A missing record or a part out of
    // range gives 1.0, which leaves the size unchanged.
    if (row == nullptr || part < 1 || part > kCharacterLookWords) return 1.0f;
    return GetEditScaleFactor(ExtraPartOrNone(row->lookWords[part - 1]));
  };
  services->configureRscList = [](int32_t category, uint32_t plain, uint32_t groups) {
    SetUpActorRscList(GetActorRscSet(), category, plain, groups);
  };
  services->configureRscManager = [](int32_t category, uint32_t plain, uint32_t groups, uint32_t variants,
                                     bool zeroFirst) {
    SetUpActorRscManager(GetActorRscSet(), category, plain, groups, variants, zeroFirst);
  };
  services->configureMotionStore = [](uint32_t entries, uint32_t bytes, uint32_t secondSize) {
    SetUpActorMotionStore(GetActorRscSet(), entries, bytes, secondSize);
  };
  // The row count is zeroed before the checks, so a null table always comes with 0 rows. `rows`
  // itself must not be null.
  services->shotTable = [](int32_t word, int32_t* rows) -> const void* {
    *rows = 0;
    const ActorRscSet* set = GetActorRscSet();
    if (word != kAttackTableWord || set == nullptr) return nullptr;
    return GetAttackParameterTable(&set->motions, rows);
  };
  services->weaponEffectRow = [](int32_t effectSet, int32_t slot) -> int32_t {
    const ActorRscTables* tables = GetActorRscTables();
    // The slot limit matters as much as the set limit: slot 8 of one effect set would read slot 0
    // of the next.
    if (tables == nullptr || effectSet < 0 || effectSet >= kWeaponIdCount || slot < 0 || slot > 7) return -1;
    // The table is flat, with eight values per effect set: set 3, slot 2 reads value 3 * 8 + 2 =
    // 26.
    return ReadActorRscTableValue(tables, WeaponRscRowTable, effectSet * 8 + slot);
  };
  InstallCharaRscLoaderServices(services);
  InstallCharaRscReleaseServices(services);
  InstallCharaRscRequestServices(services);
}
