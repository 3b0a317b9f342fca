/*
 * Carries out the loader's posted requests by loading and releasing what a character slot needs:
 * model and texture pairs, motions, weapon rows, item pairs, voice banks, effects and rig data.
 * RunCharaRscRequests picks a handler by request kind and slot type; the handler walks the slot's
 * steps, runs those that are open on the loader's pass, and records each in the slot's done bits.
 * Loads take references in the loader's read table and releases drop them, so a release must work
 * out the same ids as its load did. The composite loads undo their earlier parts when a later part
 * fails, which lets a step without its done bit count as holding nothing. Rig data is counted
 * apart, in records shared with a worker thread and guarded by their own lock.
 */
#include "game/actor/resource/chara_rsc_handlers.h"

#include <algorithm>

#include "engine/core/memory/dx9_critical_section.h"
#include "engine/core/memory/program_heap.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/resource/chara_rsc_rows.h"
#include "game/actor/resource/act_edit_rsc_readers.h"
#include "game/actor/resource/act_rsc_list.h"
#include "game/actor/resource/actor_rsc_set.h"
#include "game/actor/resource/actor_rsc_tables.h"
#include "game/actor/resource/chara_motion_ids.h"
#include "game/actor/resource/chara_rsc_category.h"
#include "game/actor/resource/chara_rsc_files.h"
#include "game/actor/resource/chara_rsc_loads.h"
#include "game/actor/resource/chara_rsc_lookups.h"
#include "game/actor/resource/chara_rsc_reads.h"
#include "game/actor/resource/chara_rsc_slot_groups.h"
#include "game/actor/resource/chara_rsc_sync_loads.h"
#include "game/actor/resource/weapon_motion_id.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/archive/linkdata_archive.h"
#include "game/data/archive/linkdata_container.h"
#include "game/data/state/character_record.h"
#include "game/data/state/weapon_record.h"
#include "game/data/tables/message_text_store.h"

namespace {

constexpr int32_t kLastModelId = 21246;
constexpr int32_t kLastTextureId = 43782;
constexpr int32_t kLastWeaponPart = 3599;
constexpr int32_t kLastWeaponType = 124;
// An exclusive limit, unlike the last ids above: 238 is the highest voice LoadVoiceBank passes on.
constexpr int32_t kVoiceIdLimit = 239;
constexpr int32_t kLoaderModeEvent = 7;
constexpr int32_t kCommonExtraFile = 23085;
// Talk flag i stands for motion 422 + i, so flag 3 loads motion 425.
constexpr int32_t kTalkMotionFirst = 422;
constexpr int32_t kArmsColumns = 3;

CharaRscReadInfoTable* Reads(CharaRscLoader* loader) { return &loader->readInfos; }
bool EditGallery() { return TestActorFlags(kActorModeEditGallery); }

void SetDone(CActRscInfoBase* slot, int32_t k) { slot->SetState(RscStepDone(k)); }
void ClearDone(CActRscInfoBase* slot, int32_t k) { slot->ClearState(RscStepDone(k)); }

// The pair id of a table cell, with its model and texture; -1 (ids -1)
// for an empty cell or one past the pair range.
int32_t ResolvePairCell(int32_t pair, int32_t* model, int32_t* texture) {
  *model = -1;
  *texture = -1;
  if (!ResolveRscPair(GetActorRscTables(), pair, model, texture)) return -1;
  return pair;
}

// The pair cell of a row's costume; -1 for a row or costume outside the
// table (no neighbouring cell is read in its place).
int32_t AppearancePairCell(int32_t row, int32_t costume) {
  if (!InRange(row, 0, kAppearanceRowCount - 1) || !InRange(costume, 0, kAppearanceCostumeCount - 1)) return -1;
  // The costume cells start three values into a row, so costume 0 is value 3 of the row and
  // costume 2 is value 5.
  return ReadActorRscTableValue(GetActorRscTables(), AppearanceRscTable, row * kAppearanceRowValues + 3 + costume);
}

int32_t AppearancePair(int32_t row, int32_t costume, int32_t* model, int32_t* texture) {
  return ResolvePairCell(AppearancePairCell(row, costume), model, texture);
}

// Load and release both ask this count, so a weapon row has to be released under the same choice
// it was loaded with. A row loaded with 8 parts and released with 4 would keep the references of
// parts 4 to 7.
int32_t WeaponPartCount(const CharaRscLoader* loader) { return loader->mode == kLoaderModeEvent ? 4 : 8; }

int32_t WeaponPartPair(int32_t part, int32_t variant, int32_t* model, int32_t* texture) {
  return ResolvePairCell(GetWeaponPartPairWithVariant(GetActorRscTables(), part, variant), model, texture);
}

// Each weapon owns eight consecutive cells whatever the mode uses of them: part 2 of weapon 3 is
// cell 26. The weapon id is not checked here; the callers do that first.
int32_t WeaponPart(int32_t weaponId, int32_t i) {
  return ReadActorRscTableValue(GetActorRscTables(), WeaponRscRowTable, weaponId * 8 + i);
}

// The weapon of an extra part; -1 for a part outside 0..467 or without one.
int32_t ExtraPartWeapon(int32_t part) {
  if (!IsExtraPart(part)) return -1;
  return GetActorServices().extraPartWeapon(part);
}

// Voices 189 to 228 share the extra motions of other voices, found through the key code table; the
// rest pass unchanged. The load and the release of the extra motion must both go through this, or
// they would look for different packs.
int32_t RemapVoice(int32_t voice) {
  if (InRange(voice, 189, 228)) return 149 + GetKeyCodeTable(voice);
  return voice;
}

// Null while there is no resource set. The loads treat that as a failure and the releases as
// nothing to do.
CActMotionRscMgr* Motions() {
  ActorRscSet* set = GetActorRscSet();
  return set != nullptr ? &set->motions : nullptr;
}

// The voice pack a load of `voice` filled (found as the manager found it:
// by its key, or a key sharing the voice's first motion), given back whole
// unless this loader holds it.
void GiveBackVoicePack(CActMotionRscMgr* motions, int32_t voice, const CharaRscReadInfoTable* reads) {
  // The pack's motion id follows from its place in the manager's array: the pack at index 2 has id
  // kMotionExtraPackFirstId + 2. The read table is asked under that id, because a marked pack
  // still serves a slot that loaded it earlier.
  const CActMotionRscPack* pack = FindExtraMotionPack(motions, voice);
  if (pack == nullptr) return;
  const int32_t id = kMotionExtraPackFirstId + static_cast<int32_t>(pack - motions->extraPacks);
  if (!IsMotionReadMarked(reads, id)) GiveBackExtraMotionLoad(id, motions);
}

int32_t CommonExtraMotionId(const CActRscInfoBase* info) { return info->GetCharaId() == 2308 ? 1295 : 1296; }
// Only characters on appearance rows 0 to 99 that are not edit characters use the common extra
// motion. Load and release both test this, so a slot that took no reference gives none back.
bool NeedsCommonExtraMotion(const CActRscInfoBase* info) {
  if (info->IsEditCharacter()) return false;
  return InRange(info->GetAppearanceRow(), 0, 99);
}

// Negative keys mean there is no effect set and are dropped here, so callers can pass a weapon
// type of -1. Key 0 is a real key and is passed on.
void ReleaseSharedEffect(int32_t key) {
  if (key >= 0) GetActorServices().releaseSharedEffect(key);
}

}  // namespace

// ------------------------------------------------------------- step tests ---
bool IsCharaRscStepOpenForLoad(const CharaRscLoader* loader, const CActRscInfoBase* slot, int32_t k) {
  // A step is open for loading when its done bit is off, its side bit agrees with the pass and the
  // step applies to this slot. A set side bit belongs to pass 1 and a clear one to any other pass,
  // so the same slot can be asked on both sides and run a given step on one of them only.
  const uint64_t word = slot->StateWord();
  if ((word & RscStepDone(k)) != 0) return false;
  if (((word & RscStepSide(k)) != 0) != (loader->pass == 1)) return false;
  return CharaRscStepLoadApplies(slot, k);
}

// The mirror of the load test: the done bit must be on, the side must match the pass, and the
// release rule is asked instead of the load rule. A step that was never finished is thus never
// released.
bool IsCharaRscStepOpenForRelease(const CharaRscLoader* loader, const CActRscInfoBase* slot, int32_t k) {
  const uint64_t word = slot->StateWord();
  if ((word & RscStepDone(k)) == 0) return false;
  if (((word & RscStepSide(k)) != 0) != (loader->pass == 1)) return false;
  return CharaRscStepReleaseApplies(slot, k);
}

namespace {

// Step k, when it is open: the load, its done bit on success; false when
// the load failed (the caller stops there, later steps stay open).
template <typename Load>
bool LoadStepIfOpen(const CharaRscLoader* loader, CActRscInfoBase* slot, int32_t k, Load load) {
  // A step that is not open counts as success, so the caller moves on to its next step. That is
  // also how a retry passes over the steps an earlier try finished.
  if (!IsCharaRscStepOpenForLoad(loader, slot, k)) return true;
  if (!load()) return false;
  SetDone(slot, k);
  return true;
}

// Step k, when it is open for release: the release, then its done bit off.
template <typename Release>
void ReleaseStepIfOpen(const CharaRscLoader* loader, CActRscInfoBase* slot, int32_t k, Release release) {
  if (!IsCharaRscStepOpenForRelease(loader, slot, k)) return;
  release();
  ClearDone(slot, k);
}

}  // namespace

// -------------------------------------------------------- step operations ---
void ReleaseCharaRscPair(int32_t textureId, CharaRscReadInfoTable* reads, int32_t modelId, int32_t subId) {
  // Model and texture are handled independently, and either may be -1, as an empty table cell
  // gives. An id out of range or not marked in the read table is skipped; otherwise one reference
  // is dropped, and the manager's entry is released only when the read table answers true to that.
  // The read marks use sub id -1, while subId goes to the manager. Mind the parameter order: the
  // texture comes before the model.
  ActorRscSet* set = GetActorRscSet();
  if (InRange(modelId, 0, kLastModelId) && IsModelReadMarked(-1, modelId, reads) &&
      EndModelRead(reads, modelId, -1)) {
    if (CActModelRscMgrBase* models = MapIdToRscSlotB(set, modelId)) ReleaseRscEntry(models, modelId, subId);
  }
  if (InRange(textureId, 0, kLastTextureId) && IsTextureReadMarked(-1, textureId, reads) &&
      EndTextureRead(reads, textureId, -1)) {
    if (CActTextureRscMgrBase* textures = MapIdToRscSlotA(set, textureId)) ReleaseRscEntry(textures, textureId, subId);
  }
}

bool LoadAppearancePair(int32_t row, int32_t costume, CharaRscReadInfoTable* reads) {
  int32_t model = -1;
  int32_t texture = -1;
  const int32_t pair = AppearancePair(row, costume, &model, &texture);
  if (!LoadCharaRscPair(reads, pair, model, texture)) return false;
  // Value 0 of the row names a shared texture, and only 6,819 to 6,821 are bound. This comes after
  // the pair load so that a failed load binds nothing.
  const int32_t shared = ReadAppearanceValue(GetActorRscTables(), row, 0);
  if (InRange(shared, 6819, 6821)) BindSharedCharaTexture(texture, GetActorRscSet(), shared);
  return true;
}

// Releases at once and posts no request: it looks up the pair for the row, edit index and costume
// and drops its model and texture. LoadAppearanceStep uses it to undo a pair whose rig data
// failed, and ReleaseAppearanceStep uses it as the regular release. A failed lookup leaves
// everything as it was.
void RequestCharaRscByIds(int32_t editIndex, int32_t costume, CharaRscReadInfoTable* reads, int32_t row) {
  int32_t model = -1;
  int32_t texture = -1;
  if (LookupCharaRscPairIds(row, editIndex, costume, &model, &texture) < 0) return;
  ReleaseCharaRscPair(texture, reads, model, -1);
}

// Accepts any id, so the set releases can hand over whatever the motion lookup gives. An id out of
// range or without a mark does nothing, and the manager is touched only when EndMotionRead answers
// true.
void ReleaseCharaMotion(CharaRscReadInfoTable* reads, int32_t motionId) {
  if (!InRange(motionId, 0, kCharaMotionLastId) || !IsMotionReadMarked(reads, motionId)) return;
  if (!EndMotionRead(reads, motionId)) return;
  CActMotionRscMgr* motions = Motions();
  if (motions == nullptr) return;
  // These ids are packs holding several motions and need the pack release; the others are single
  // entries. Motion 670 is released as a pack, for example, and motion 671 as an entry.
  const bool pack = InRange(motionId, 594, 670) || InRange(motionId, 694, 721) || InRange(motionId, 875, 879) ||
                    InRange(motionId, 900, 919) || InRange(motionId, 1172, 1181);
  if (pack) {
    ReleaseMotionPack(motions, motionId);
  } else {
    ReleaseRscEntryById(motions, motionId);
  }
}

// Loads the motion of each motion slot for this weapon type and these extra parts, or only that of
// slot 0 with firstOnly. Ids above the last motion are passed over without failing the set.
// ReleaseMotionSet computes the ids anew instead of remembering them, so it must be called with
// the same arguments.
bool LoadMotionSet(CharaRscReadInfoTable* reads, const int32_t* extraParts, int32_t weaponType, bool firstOnly,
                   int32_t officerMotionValue) {
  const int32_t count = firstOnly ? 1 : kCharaMotionSlotCount;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t id = GetActorRscIdByType(i, extraParts, weaponType, officerMotionValue);
    if (id > kCharaMotionLastId) continue;
    if (!LoadCharaMotionFile(reads, id)) {
      // Gives back slots 0 to i - 1 in order. Ids the load passed over come up again here, and
      // ReleaseCharaMotion ignores them.
      for (int32_t j = 0; j < i; ++j) {
        ReleaseCharaMotion(reads, GetActorRscIdByType(j, extraParts, weaponType, officerMotionValue));
      }
      return false;
    }
  }
  return true;
}

void ReleaseMotionSet(CharaRscReadInfoTable* reads, const int32_t* extraParts, int32_t weaponType, bool firstOnly,
                      int32_t officerMotionValue) {
  const int32_t count = firstOnly ? 1 : kCharaMotionSlotCount;
  for (int32_t i = 0; i < count; ++i) {
    ReleaseCharaMotion(reads, GetActorRscIdByType(i, extraParts, weaponType, officerMotionValue));
  }
}

// The same scheme as LoadMotionSet for slots that are not officers: the ids come from the motion
// type and weapon type, without extra parts, and the set is always taken whole.
bool LoadMotionSetB(int32_t weaponType, CharaRscReadInfoTable* reads, int32_t motionType) {
  for (int32_t i = 0; i < kCharaMotionSlotCount; ++i) {
    const int32_t id = GetActorRscIdByTypeB(motionType, i, weaponType, -1);
    if (id > kCharaMotionLastId) continue;
    if (!LoadCharaMotionFile(reads, id)) {
      for (int32_t j = 0; j < i; ++j) ReleaseCharaMotion(reads, GetActorRscIdByTypeB(motionType, j, weaponType, -1));
      return false;
    }
  }
  return true;
}

void ReleaseMotionSetB(int32_t weaponType, CharaRscReadInfoTable* reads, int32_t motionType) {
  for (int32_t i = 0; i < kCharaMotionSlotCount; ++i) {
    ReleaseCharaMotion(reads, GetActorRscIdByTypeB(motionType, i, weaponType, -1));
  }
}

bool LoadWeaponRscRow(CharaRscLoader* loader, int32_t weaponId, int32_t weaponVariant) {
  // A weapon id outside the table means there is no weapon, and that is a success with nothing
  // loaded. Callers rely on this for the -1 that ExtraPartWeapon and OwnWeaponId give. Empty part
  // cells are likewise passed over.
  if (!InRange(weaponId, 0, kWeaponIdCount - 1)) return true;
  const int32_t count = WeaponPartCount(loader);
  for (int32_t i = 0; i < count; ++i) {
    const int32_t part = WeaponPart(weaponId, i);
    if (!InRange(part, 0, kLastWeaponPart)) continue;
    int32_t model = -1;
    int32_t texture = -1;
    const int32_t pair = WeaponPartPair(part, weaponVariant, &model, &texture);
    if (!LoadCharaRscPair(Reads(loader), pair, model, texture)) {
      // The row is all or nothing: when part 3 fails, parts 0 to 2 are looked up again with the
      // same variant and released. The failing pair's ids are no longer needed, so model and
      // texture are reused.
      for (int32_t j = 0; j < i; ++j) {
        const int32_t earlier = WeaponPart(weaponId, j);
        if (!InRange(earlier, 0, kLastWeaponPart)) continue;
        WeaponPartPair(earlier, weaponVariant, &model, &texture);
        ReleaseCharaRscPair(texture, Reads(loader), model, -1);
      }
      return false;
    }
  }
  return true;
}

void ReleaseWeaponRscRow(CharaRscLoader* loader, int32_t weaponId, int32_t weaponVariant) {
  if (!InRange(weaponId, 0, kWeaponIdCount - 1)) return;
  const int32_t count = WeaponPartCount(loader);
  for (int32_t i = 0; i < count; ++i) {
    const int32_t part = WeaponPart(weaponId, i);
    if (!InRange(part, 0, kLastWeaponPart)) continue;
    int32_t model = -1;
    int32_t texture = -1;
    WeaponPartPair(part, weaponVariant, &model, &texture);
    ReleaseCharaRscPair(texture, Reads(loader), model, -1);
  }
}

// Loads the weapon's own row and then the rows of the weapons belonging to the extra parts, three
// of them, or four in the edit gallery or with withFourth. With firstOnly it stops after the own
// row. An extra part without a weapon costs nothing, but extraParts must have four readable
// entries whenever the fourth is asked for.
bool LoadWeaponRscSet(int32_t weaponId, int32_t weaponVariant, CharaRscLoader* loader, const int32_t* extraParts,
                      bool firstOnly, bool withFourth) {
  if (!LoadWeaponRscRow(loader, weaponId, weaponVariant)) return false;
  if (firstOnly) return true;
  const int32_t parts = EditGallery() || withFourth ? 4 : 3;
  for (int32_t p = 0; p < parts; ++p) {
    if (LoadWeaponRscRow(loader, ExtraPartWeapon(extraParts[p]), weaponVariant)) continue;
    // Give back every row this call took, so the step holds nothing.
    for (int32_t q = p - 1; q >= 0; --q) ReleaseWeaponRscRow(loader, ExtraPartWeapon(extraParts[q]), weaponVariant);
    ReleaseWeaponRscRow(loader, weaponId, weaponVariant);
    return false;
  }
  return true;
}

// firstOnly and withFourth must be those of the load, and the edit gallery flag must not have
// changed in between; otherwise the fourth row would be kept, or released without having been
// taken.
void ReleaseWeaponRscSet(int32_t weaponId, int32_t weaponVariant, CharaRscLoader* loader,
                         const int32_t* extraParts, bool firstOnly, bool withFourth) {
  ReleaseWeaponRscRow(loader, weaponId, weaponVariant);
  if (firstOnly) return;
  const int32_t parts = EditGallery() || withFourth ? 4 : 3;
  for (int32_t p = parts - 1; p >= 0; --p) ReleaseWeaponRscRow(loader, ExtraPartWeapon(extraParts[p]), weaponVariant);
}

// Takes the extra motion pack of the slot's voice. When the manager already knows a pack for the
// voice, the call adds a reference or, if the pack is incomplete, throws it away; otherwise it
// loads the pack, marks it as read and finishes its index. True means this slot holds exactly one
// reference, false that it holds none.
bool LoadExtraMotion(const CActRscInfoBase* info, CharaRscReadInfoTable* reads) {
  CActMotionRscMgr* motions = Motions();
  if (motions == nullptr) return false;
  const int32_t voice = RemapVoice(info->GetVoiceId());
  int32_t id = GetExtraMotionIdForVoice(voice, motions);
  // A motion another slot already holds only gains this slot's reference.
  if (InRange(id, 0, kCharaMotionLastId)) {
    const int32_t begin = BeginMotionRead(reads, id);
    if (begin == CHARA_RSC_READ_FULL) return false;
    if (begin == CHARA_RSC_READ_MARKED) return true;
    // Newly marked: this loader held no reference. A pack still complete in
    // the manager is kept under this one (loading it again would add its
    // entries into itself); anything else of it is given back whole and
    // the pack loaded afresh.
    if (IsExtraMotionLoaded(id, motions)) return true;
    GiveBackExtraMotionLoad(id, motions);
    // Takes back the mark set just above, because the fresh load below marks the pack again and
    // expects to find it new.
    EndMotionRead(reads, id);
  }
  if (!LoadExtraMotionForVoice(motions, voice)) {
    // The manager gave back its entries and files; the key it took goes.
    GiveBackVoicePack(motions, voice, reads);
    return false;
  }
  // Asked again because the earlier answer may have been out of range: the manager can name the
  // pack's id once the load has given it a key.
  id = GetExtraMotionIdForVoice(voice, motions);
  if (InRange(id, 0, kCharaMotionLastId)) {
    const int32_t begin = BeginMotionRead(reads, id);
    if (begin == CHARA_RSC_READ_NEW) {
      // On failure the pack's files are already freed: the give-back below
      // takes out the entries still pointing into them.
      if (FinishMotionPackIndex(motions, id)) return true;
      EndMotionRead(reads, id);
    } else if (begin == CHARA_RSC_READ_MARKED) {
      // Already marked means another holder has the pack, although it was not found before the
      // load. The reference just added goes back, and the call fails without touching that
      // holder's pack.
      EndMotionRead(reads, id);
    }
  }
  // Nothing of the load may stay: its entries, block, key and files.
  GiveBackVoicePack(motions, voice, reads);
  return false;
}

void ReleaseExtraMotionRef(const CActRscInfoBase* info, CharaRscReadInfoTable* reads) {
  CActMotionRscMgr* motions = Motions();
  if (motions == nullptr) return;
  // The load took its reference under the remapped voice.
  const int32_t id = GetExtraMotionIdForVoice(RemapVoice(info->GetVoiceId()), motions);
  if (!InRange(id, 0, kCharaMotionLastId) || !IsMotionReadMarked(reads, id)) return;
  if (EndMotionRead(reads, id)) ReleaseExtraMotion(id, motions);
}

// Reads one fixed file into a temporary buffer, adds its motions to pack 1295 or 1296 and finishes
// the pack's index. Slots that do not need the motion succeed at once, and a pack that is already
// marked only gains a reference.
bool LoadCommonExtraMotion(CharaRscReadInfoTable* reads, const CActRscInfoBase* info) {
  if (!NeedsCommonExtraMotion(info)) return true;
  CActMotionRscMgr* motions = Motions();
  if (motions == nullptr) return false;
  const int32_t id = CommonExtraMotionId(info);
  const int32_t begin = BeginMotionRead(reads, id);
  if (begin == CHARA_RSC_READ_FULL) return false;
  if (begin == CHARA_RSC_READ_MARKED) return true;
  RscFileBuffer buffer;
  // A size of 0 makes the buffer allocation return null, so a file without content ends as a
  // failed load and is not read.
  const uint32_t size = GetLinkDataFileSize(kCommonExtraFile);
  bool ok = AllocRscFileBuffer(&buffer, size) != nullptr &&
            LoadLinkDataFile(kCommonExtraFile, buffer.data, 0, 0) != nullptr;
  if (ok) {
    AddPackMotions(motions, info->GetAppearanceRow(), id, static_cast<const uint8_t*>(buffer.data), size);
    ok = FinishMotionPackIndex(motions, id);
    if (!ok) {
      ReleaseExtraMotion(id, motions);
      // Nothing of the pack may point into the buffer once it is given back.
      const auto* bytes = static_cast<const uint8_t*>(buffer.data);
      DropWaitingEntriesIn(&motions->extraPacks[id - kMotionExtraPackFirstId], bytes, bytes + size);
    }
  }
  // The buffer is temporary and goes on success as well as on failure. If its allocation failed it
  // is still empty, and this does nothing.
  FreeRscFileBuffer(&buffer);
  // The reference was taken before the file was read, so a failure has to return it, or the next
  // call would find the pack marked and report success.
  if (!ok) EndMotionRead(reads, id);
  return ok;
}

void ReleaseCommonExtraMotion(const CActRscInfoBase* info, CharaRscReadInfoTable* reads) {
  if (!NeedsCommonExtraMotion(info)) return;
  const int32_t id = CommonExtraMotionId(info);
  if (!IsMotionReadMarked(reads, id)) return;
  if (EndMotionRead(reads, id) && Motions() != nullptr) ReleaseExtraMotion(id, Motions());
}

// Only the upper limit is tested here; a negative voice is passed on to the service.
bool LoadVoiceBank(int32_t voiceId) {
  if (voiceId >= kVoiceIdLimit) return false;
  return GetActorServices().loadVoiceBank(voiceId);
}

bool LoadItemPair(int32_t itemId, CharaRscReadInfoTable* reads) {
  int32_t model = -1;
  int32_t texture = -1;
  const int32_t pair = ResolvePairCell(ReadActorRscTableValue(GetActorRscTables(), ItemRscPairTable, itemId),
                                       &model, &texture);
  return LoadCharaRscPair(reads, pair, model, texture);
}

void ReleaseItemPair(int32_t itemId, CharaRscReadInfoTable* reads) {
  int32_t model = -1;
  int32_t texture = -1;
  // An item without a pair has nothing to give back, so the release ends here.
  if (ResolvePairCell(ReadActorRscTableValue(GetActorRscTables(), ItemRscPairTable, itemId), &model, &texture) < 0) {
    return;
  }
  ReleaseCharaRscPair(texture, reads, model, -1);
}

// Effect slots 0, 1 and 2 take extra parts 0, 2 and 1 in that order, and the fourth extra part
// gets no effect. Parts that are not extra parts are passed over, so a list of -1 values succeeds
// with nothing loaded.
bool LoadExtraPartEffects(const int32_t* extraParts) {
  static constexpr int32_t kOrder[3] = {0, 2, 1};
  const ActorServices& services = GetActorServices();
  for (int32_t slot = 0; slot < 3; ++slot) {
    const int32_t part = extraParts[kOrder[slot]];
    if (!IsExtraPart(part)) continue;
    if (services.loadExtraPartEffect(slot, part)) continue;
    // Only effect slots before the failing one that were really filled are released. If slot 2
    // fails, slot 0 is tested through part 0 and slot 1 through part 2.
    for (int32_t s = 0; s < slot; ++s) {
      if (IsExtraPart(extraParts[kOrder[s]])) services.releaseExtraPartEffect(s);
    }
    return false;
  }
  return true;
}

// The order must stay the same as in LoadExtraPartEffects: a release names only the effect slot,
// and the part decides whether that slot was ever filled.
void ReleaseExtraPartEffects(const int32_t* extraParts) {
  static constexpr int32_t kOrder[3] = {0, 2, 1};
  for (int32_t slot = 0; slot < 3; ++slot) {
    if (IsExtraPart(extraParts[kOrder[slot]])) GetActorServices().releaseExtraPartEffect(slot);
  }
}

// Cannot fail: without an effect director it does nothing and still answers true, and the handlers
// mark step 8 as done either way.
bool RegisterDirectorEffects(int32_t side, const int32_t* extraParts) {
  const ActorServices& services = GetActorServices();
  if (services.hasEffectDirector()) services.registerDirectorEffects(side, extraParts);
  return true;
}

void ReleaseDirectorEffects() {
  const ActorServices& services = GetActorServices();
  if (services.hasEffectDirector()) services.releaseDirectorEffects();
}

// A negative type is a failure, not an empty success as with a weapon row, so a step that asks for
// it stays open.
bool LoadWeaponTypeEffectSet(int32_t weaponType) {
  if (weaponType < 0) return false;
  if (GetActorServices().loadWeaponTypeEffect(weaponType)) return true;
  // The effect system keeps a reservation for a failed load.
  GetActorServices().releaseSharedEffect(weaponType);
  return false;
}

// Two different answers for no set: a weapon id out of range gives set 0, while a missing weapon
// table or a type outside 0 to 124 gives -1, which LoadWeaponTypeEffectSet refuses.
int32_t GetWeaponEffectSet(int32_t weaponId) {
  if (!InRange(weaponId, 0, kWeaponIdCount - 1)) return 0;
  const WeaponTable* table = GetWeaponTable();
  if (table == nullptr) return -1;
  const int32_t type = table->records[weaponId].type;
  return InRange(type, 0, kLastWeaponType) ? type : -1;
}

void ReleaseAppearanceColumn(int32_t row, int32_t type, CharaRscReadInfoTable* reads, int32_t count) {
  if (type < 0 || type > 2) return;
  int32_t model = -1;
  int32_t texture = -1;
  const bool hasPair = AppearancePair(row, type, &model, &texture) >= 0;
  switch (type) {
    case 0:
      ReleaseCharaRscPair(texture, reads, model, -1);
      break;
    case 1:
      // The model set: one model per entry, each counted with the texture.
      for (int32_t i = 0; i < count; ++i) ReleaseCharaRscPair(texture, reads, hasPair ? model + i : -1, -1);
      break;
    default:
      if (hasPair) ReleaseCharaRscPair(texture, reads, model, -1);
      break;
  }
}

// ------------------------------------------- releases of the edit parts ---
void ReleaseEditModelParts(const int32_t* costumes, const int32_t* partRows, int32_t count,
                           CharaRscReadInfoTable* reads, int32_t editIndex) {
  // An edit index of 0 to 1,199 takes the pair from the edit part table by the row's category; any
  // other index, such as -1, takes it from the row's costume cell.
  const bool edit = InRange(editIndex, 0, 1199);
  for (int32_t i = 0; i < count; ++i) {
    const int32_t row = partRows[i];
    const int32_t costume = costumes[i];
    // Rows 1,049 to 1,058 also hold rig data. It is released before the pair is looked at, so an
    // empty pair cell does not keep the rig record alive.
    if (InRange(row, 1049, 1058)) {
      ReleaseRigData(LookupCharaRscTable(row, editIndex, costume, false), GetRigDataArea());
    }
    const int32_t pair =
        edit ? GetEditPartPair(editIndex, GetCategoryOfId(row), false)
             : AppearancePairCell(row, costume);
    int32_t model = -1;
    int32_t texture = -1;
    if (ResolvePairCell(pair, &model, &texture) < 0) continue;
    if (InRange(model, 0, kLastModelId) || InRange(texture, 0, kLastTextureId)) {
      // The edit index goes along as the sub id, so the manager is asked for the entry belonging
      // to this edit character.
      ReleaseCharaRscPair(texture, reads, model, editIndex);
    }
  }
}

// Both ranges lie inside those of HasRigData, so ReleaseRigData does not turn these models away.
bool IsComposedRigModel(int32_t model) { return InRange(model, 9605, 9610) || InRange(model, 15133, 15147); }

void ReleaseComposedParts(CharaRscReadInfoTable* reads, const int32_t* pairs, const int32_t* models,
                          const int32_t* textures, int32_t end) {
  // Releases parts 0 to end - 1. A part counts only when its texture, model and pair are all in
  // range; the -1 presets of ComposedLists therefore drop out here.
  for (int32_t j = 0; j < end; ++j) {
    if (!InRange(textures[j], 0, kLastTextureId) || !InRange(models[j], 0, kLastModelId) ||
        !InRange(pairs[j], 0, kLastPair)) {
      continue;
    }
    if (IsComposedRigModel(models[j])) ReleaseRigData(models[j], GetRigDataArea());
    ReleaseCharaRscPair(textures[j], reads, models[j], -1);
  }
}

void ReleaseGalleryEditModelParts(int32_t count, CharaRscReadInfoTable* reads, const int32_t* models,
                                  const int32_t* textures, const int32_t* pairs, const int32_t* extraList,
                                  const int32_t* listE) {
  ReleaseComposedParts(reads, pairs, models, textures, count);
  ActorRscSet* set = GetActorRscSet();
  // Part textures are counted in the read table like the others, but their entries are always in
  // the Vorda texture manager, so no manager is looked up by id.
  auto releasePartTexture = [&](int32_t id) {
    if (!InRange(id, 0, kLastTextureId) || !IsTextureReadMarked(-1, id, reads)) return;
    if (EndTextureRead(reads, id, -1) && set != nullptr) ReleaseRscEntry(&set->vordaTextures, id, -1);
  };
  // Names the part that each texture of the 5-part set belongs to: entry 3 goes with part 3, the
  // other four with part 1. A texture is released only if its part has a texture of its own.
  static constexpr int32_t kFiveTargets[kActRscEditExtraCount] = {1, 1, 1, 3, 1};
  for (int32_t k = 0; k < kActRscEditExtraCount; ++k) {
    if (InRange(textures[kFiveTargets[k]], 0, kLastTextureId)) releasePartTexture(extraList[k]);
  }
  for (int32_t k = 0; k < kActRscPartTypeCount; ++k) {
    if (InRange(textures[k], 0, kLastTextureId)) releasePartTexture(listE[k]);
  }
}

// ------------------------------------------------------------ rig records ---
RigDataArea* GetRigDataArea() {
  // Null without an actor manager. AcquireRigData then fails for a model that has rig data, and
  // ReleaseRigData does nothing.
  ActorManager* manager = GetActorManager();
  return manager != nullptr ? &manager->frame.rig.data : nullptr;
}

// Models outside these ranges have no rig data: acquiring them succeeds without a record, and
// releasing them does nothing. RigSource splits the same ranges, so a new range has to be added to
// both.
bool HasRigData(int32_t m) {
  return InRange(m, 0, 175) || InRange(m, 1912, 3143) || InRange(m, 4966, 4975) || InRange(m, 5122, 7169) ||
         InRange(m, 9272, 9273) || InRange(m, 9605, 11874) || InRange(m, 15133, 21046);
}

namespace {
// Which container and sub-file hold a model's rig data.
void RigSource(int32_t m, int32_t* container, uint32_t* sub) {
  *container = 0;
  // The first five ranges fill container 0 without a gap: models 0 to 175 keep their number, 4,966
  // becomes 176, 9,272 becomes 186, 1,912 becomes 188 and 5,122 becomes 1,420. Models from 9,605
  // up read sub-file 0 of container 1.
  if (InRange(m, 0, 175)) {
    *sub = static_cast<uint32_t>(m);
  } else if (InRange(m, 1912, 3143)) {
    *sub = static_cast<uint32_t>(m - 1724);
  } else if (InRange(m, 4966, 4975)) {
    *sub = static_cast<uint32_t>(m - 4790);
  } else if (InRange(m, 5122, 7169)) {
    *sub = static_cast<uint32_t>(m - 3702);
  } else if (InRange(m, 9272, 9273)) {
    *sub = static_cast<uint32_t>(m - 9086);
  } else {
    *container = 1;
    *sub = 0;
  }
}
}  // namespace

// Gives the model one more reference in the rig records, reading its data on first use. The
// records are searched twice, before and after the file read, because the lock is not held during
// the read. True for a model with rig data means that a record holds it and one ReleaseRigData
// call is owed.
bool AcquireRigData(int32_t modelId, RigDataArea* area) {
  if (!HasRigData(modelId)) return true;
  if (area == nullptr) return false;
  // The rig's set-up and release wait while this call is inside the area.
  RigDataReadScope read(area);
  if (!read.open()) return false;
  // The worker reads the records while this thread writes them: every look
  // and change is made under the records' lock, the file read outside it.
  bool held = false;
  bool room = false;
  // The area keeps its lock and files while this call is inside it.
  hxgl::CDX9CriticalSection* lock = area->lock;
  EnterLockOrGlobal(lock);
  for (RigRecord& r : area->records) {
    if (r.modelId == modelId) {
      ++r.count;
      held = true;
      break;
    }
    // A record whose model id is not a rig id is free. Only the fact is noted: the record itself
    // is chosen in the second search, since it could be taken before then.
    if (!IsRigId(r.modelId)) room = true;
  }
  LeaveLockOrGlobal(lock);
  if (held) return true;
  // Checked before the file is opened, so full records do not cost a read whose result would be
  // thrown away.
  if (!room) return false;
  int32_t container = 0;
  uint32_t sub = 0;
  RigSource(modelId, &container, &sub);
  LinkDataContainer* file = area->containers[container];
  if (file == nullptr) return false;
  const uint32_t size = file->GetSubFileSize(sub);
  // The memory is owned by this call until a record takes it. It is returned to the program heap,
  // here or in ReleaseRigData, so it must come from there.
  void* data = size != 0 ? file->ReadSubFile(sub, nullptr, size) : nullptr;
  if (data == nullptr) return false;
  // Another thread may have acquired the model or taken the last free
  // record while the file was read.
  void* unused = nullptr;
  bool kept = false;
  EnterLockOrGlobal(lock);
  RigRecord* free = nullptr;
  for (RigRecord& r : area->records) {
    // The model arrived while the file was being read: its record gains the reference and the copy
    // just read is given up. Two records for one model would split its count.
    if (r.modelId == modelId) {
      ++r.count;
      unused = data;
      kept = true;
      break;
    }
    if (free == nullptr && !IsRigId(r.modelId)) free = &r;
  }
  if (!kept && free != nullptr) {
    *free = RigRecord{modelId, data, 1, size};
    kept = true;
  } else if (!kept) {
    unused = data;
  }
  LeaveLockOrGlobal(lock);
  if (unused != nullptr) GetProgramHeap().heap.Free(unused);
  // False when the last free record was taken during the read; the data has been freed by then and
  // no reference is held.
  return kept;
}

// Drops one reference of the model's record. A model without a record is ignored, and so is a call
// that cannot enter the area.
void ReleaseRigData(int32_t modelId, RigDataArea* area) {
  if (!HasRigData(modelId) || area == nullptr) return;
  // A release of the rig frees every record itself.
  RigDataReadScope read(area);
  if (!read.open()) return;
  void* freed = nullptr;
  hxgl::CDX9CriticalSection* lock = area->lock;
  EnterLockOrGlobal(lock);
  for (RigRecord& r : area->records) {
    if (r.modelId != modelId) continue;
    // At the last reference the record is reset under the lock, which makes it free for another
    // model, and its data pointer is kept aside to be freed afterwards.
    if (--r.count <= 0) {
      freed = r.data;
      r = RigRecord{};
    }
    break;
  }
  LeaveLockOrGlobal(lock);
  // Freed outside the lock: the worker copies only under it, and the record
  // no longer names the data.
  if (freed != nullptr) GetProgramHeap().heap.Free(freed);
}

bool AcquireAppearanceRigData(int32_t row, int32_t costume, RigDataArea* area) {
  // Edit index -1 asks for the plain row and costume. Acquire and release use the same lookup, so
  // they name the same model as long as the row and costume have not changed.
  return AcquireRigData(LookupCharaRscTable(row, -1, costume, false), area);
}

void ReleaseAppearanceRigData(int32_t row, int32_t costume, RigDataArea* area) {
  ReleaseRigData(LookupCharaRscTable(row, -1, costume, false), area);
}

// ------------------------------------------------------------- the handlers ---
namespace {

// What the Player handlers read of a Player slot. Any other slot (the
// equipment requests are only posted for Player slots) reads as its own
// current weapon and costume, with no previous ones.
struct PlayerSlot {
  explicit PlayerSlot(const CActRscInfoBase* slot) : info(slot) {
    // The values are copied when a handler starts. Index 0 is the main weapon, loaded with its
    // full motion set; index 1 is loaded with the first motion only.
    if (const auto* player = dynamic_cast<const CActPlayerRscInfo*>(slot)) {
      for (int32_t i = 0; i < 2; ++i) {
        weaponTypes[i] = player->weaponTypes[i];
        previousWeaponTypes[i] = player->previousWeaponTypes[i];
        weaponIds[i] = player->weaponIds[i];
        previousWeaponIds[i] = player->previousWeaponIds[i];
      }
      costume = player->costume;
      previousCostume = player->previousCostume;
    } else {
      weaponTypes[0] = slot->GetWeaponType();
      weaponIds[0] = slot->GetWeaponId();
      costume = slot->GetCostume();
    }
  }
  const CActRscInfoBase* info;
  int32_t weaponTypes[2] = {-1, -1};
  int32_t previousWeaponTypes[2] = {-1, -1};
  int32_t weaponIds[2] = {-1, -1};
  int32_t previousWeaponIds[2] = {-1, -1};
  int32_t costume = -1;
  int32_t previousCostume = -1;
};

void ExtraPartsOf(const CActRscInfoBase* slot, int32_t out[4]) {
  // Preset so that entries GetExtraParts leaves alone read as no part: ExtraPartWeapon then gives
  // -1, and the effect steps pass over them.
  out[0] = out[1] = out[2] = out[3] = -1;
  slot->GetExtraParts(out);
}

// Step 0 without the alternative path: the appearance pair and its rig data.
bool LoadAppearanceStep(CharaRscLoader* loader, const CActRscInfoBase* slot, int32_t costume) {
  const int32_t row = slot->GetAppearanceRow();
  if (!LoadAppearancePair(row, costume, Reads(loader))) return false;
  if (AcquireAppearanceRigData(row, costume, GetRigDataArea())) return true;
  // The pair was already loaded, so it is released again when the rig data fails; the step then
  // holds nothing and can be tried afresh.
  RequestCharaRscByIds(-1, costume, Reads(loader), row);
  return false;
}

void ReleaseAppearanceStep(CharaRscLoader* loader, const CActRscInfoBase* slot, int32_t costume) {
  const int32_t row = slot->GetAppearanceRow();
  RequestCharaRscByIds(-1, costume, Reads(loader), row);
  ReleaseAppearanceRigData(row, costume, GetRigDataArea());
}

// The own weapon of the character record (-1 without one).
int32_t OwnWeaponId(const CActRscInfoBase* slot) {
  const CharacterRecord* row = GetCharacterRecord(GetCharacterTable(), slot->GetCharaId());
  if (row == nullptr || !InRange(row->weapon, 0, kWeaponIdCount - 1)) return -1;
  return row->weapon;
}

// The effect set of the character's own weapon: the weapon of the record's
// first extra part; a part outside 0..467 gives set 0, as a weapon id
// outside 0..4,943 does.
int32_t OwnEffectSet(const CActRscInfoBase* slot) {
  const CharacterRecord* row = GetCharacterRecord(GetCharacterTable(), slot->GetCharaId());
  // Without a character record this is set 0 and not -1, so LoadCharaEffectSets still has a set to
  // load and the release names the same one.
  if (row == nullptr) return 0;
  return GetWeaponEffectSet(ExtraPartWeapon(row->lookWords[0]));
}

// The same three sets LoadCharaEffectSets takes. Equal sets are released as often as they were
// loaded, so the effect system's references stay balanced.
void ReleaseCharaEffectSetsOf(const PlayerSlot& ps) {
  const CActRscInfoBase* slot = ps.info;
  ReleaseSharedEffect(OwnEffectSet(slot));
  ReleaseSharedEffect(ps.weaponTypes[0]);
  ReleaseSharedEffect(ps.weaponTypes[1]);
}

// A slot's composed lists (models A, textures B, pairs D, shared textures
// C, the 5-part and 14-part part textures), preset to -1, and the count.
struct ComposedLists {
  int32_t models[kActRscPartTypeCount];
  int32_t textures[kActRscPartTypeCount];
  int32_t pairs[kActRscPartTypeCount];
  int32_t shared[kActRscPartTypeCount];
  int32_t extra[kActRscEditExtraCount];
  int32_t partTextures[kActRscPartTypeCount];
  int32_t count = 0;

  explicit ComposedLists(const CActRscInfoBase* slot) {
    // The getters may fill only part of a list, and the releases test each entry's range, so
    // unfilled entries must not hold stray values.
    for (int32_t* list : {models, textures, pairs, shared, partTextures}) {
      for (int32_t i = 0; i < kActRscPartTypeCount; ++i) list[i] = -1;
    }
    for (int32_t& v : extra) v = -1;
    // The count is capped at the array size because the releases use it as their loop end.
    count = std::min(slot->GetEditListA(models), kActRscPartTypeCount);
    slot->GetEditListB(textures);
    slot->GetEditListD(pairs);
    slot->GetEditListC(shared);
    slot->GetEditExtraList(extra);
    slot->GetEditListE(partTextures);
  }
};

// A slot's part rows with a costume cell each, and the count.
struct PartRowLists {
  int32_t rows[kActRscPartRowMax];
  int32_t costumes[kActRscPartRowMax];
  int32_t count = 0;

  explicit PartRowLists(const CActRscInfoBase* slot) {
    for (int32_t i = 0; i < kActRscPartRowMax; ++i) {
      rows[i] = -1;
      // All rows share the slot's one costume; the list exists because the edit part functions
      // take a costume for each row.
      costumes[i] = slot->GetCostume();
    }
    count = std::min(slot->GetPartRows(rows), kActRscPartRowMax);
  }
};

// Characters 850 to 2,049 are 1,200 in number, matching the edit indices 0 to 1,199. Player slots
// pass galleryAllowed as false and so always take the part rows.
bool UsesComposedLists(const CActRscInfoBase* slot, bool galleryAllowed) {
  return galleryAllowed && EditGallery() && InRange(slot->GetCharaId(), 850, 2049);
}

// Step 0's release on the alternative path: the gallery's composed parts
// in the edit gallery for an edit officer, else the part rows.
void ReleaseAltModelParts(CharaRscLoader* loader, const CActRscInfoBase* slot, bool galleryAllowed) {
  // Must reach the same decision as LoadAltModelParts, since the two paths hold different
  // textures. The lists are fetched from the slot again, so its edit data has to be unchanged
  // since the load.
  if (UsesComposedLists(slot, galleryAllowed)) {
    const ComposedLists l(slot);
    ReleaseGalleryEditModelParts(l.count, Reads(loader), l.models, l.textures, l.pairs, l.extra, l.partTextures);
    return;
  }
  const PartRowLists p(slot);
  ReleaseEditModelParts(p.costumes, p.rows, p.count, Reads(loader), GetCharaRscEditIndex(slot->GetCharaId()));
}

// Step 0's load on the alternative path: the gallery's composed parts in
// the edit gallery for an edit officer (not for a Player slot), else the
// part rows with the character's edit index.
bool LoadAltModelParts(CharaRscLoader* loader, const CActRscInfoBase* slot, bool galleryAllowed) {
  if (UsesComposedLists(slot, galleryAllowed)) {
    const ComposedLists l(slot);
    return LoadComposedCharaParts(l.pairs, l.shared, loader, l.models, l.count, l.textures, l.extra, l.partTextures);
  }
  const PartRowLists p(slot);
  return LoadEditModelParts(p.rows, GetCharaRscEditIndex(slot->GetCharaId()), loader, p.count, p.costumes);
}

void ReleaseVoiceStep(const CActRscInfoBase* slot) { GetActorServices().releaseVoiceBank(slot->GetVoiceId()); }

// The Player's motion step: both weapon types' sets, the extra motion and
// the common extra motion; a failure gives back everything the step took.
bool LoadPlayerMotions(CharaRscLoader* loader, const PlayerSlot& ps, const int32_t* parts) {
  const CActRscInfoBase* slot = ps.info;
  CharaRscReadInfoTable* reads = Reads(loader);
  // Weapon 0 takes its whole motion set and weapon 1 only its first motion. The releases repeat
  // the same two flags; with other flags the references would no longer match.
  if (!LoadMotionSet(reads, parts, ps.weaponTypes[0], false, -1)) return false;
  if (!LoadMotionSet(reads, parts, ps.weaponTypes[1], true, -1)) {
    ReleaseMotionSet(reads, parts, ps.weaponTypes[0], false, -1);
    return false;
  }
  bool ok = LoadExtraMotion(slot, reads);
  if (ok && !LoadCommonExtraMotion(reads, slot)) {
    // Only the extra motion is given back here; the two weapon sets follow below, on the path
    // shared with a failed extra motion.
    ReleaseExtraMotionRef(slot, reads);
    ok = false;
  }
  if (ok) return true;
  ReleaseMotionSet(reads, parts, ps.weaponTypes[0], false, -1);
  ReleaseMotionSet(reads, parts, ps.weaponTypes[1], true, -1);
  return false;
}

// Covers the two weapon sets only. The extra motions depend on the voice and the appearance row,
// not on the weapon types, so callers release them separately, which lets this serve the previous
// types too.
void ReleasePlayerMotions(CharaRscLoader* loader, const int32_t* parts, const int32_t* types) {
  ReleaseMotionSet(Reads(loader), parts, types[0], false, -1);
  ReleaseMotionSet(Reads(loader), parts, types[1], true, -1);
}

bool LoadPlayerWeapons(CharaRscLoader* loader, const PlayerSlot& ps, const int32_t* parts) {
  const CActRscInfoBase* slot = ps.info;
  const bool sets = slot->HasFlag(kRscWeaponSets);
  const int32_t variant = slot->GetWeaponVariant();
  // With the weapon-set flag, weapon 0 brings the rows of all four extra parts and weapon 1 only
  // its own row; without it both are single rows.
  auto load = [&](int32_t i) {
    return sets ? LoadWeaponRscSet(ps.weaponIds[i], variant, loader, parts, i == 1, true)
                : LoadWeaponRscRow(loader, ps.weaponIds[i], variant);
  };
  if (!load(0)) return false;
  if (load(1)) return true;
  if (sets) {
    // The whole first set goes back, its fourth row included.
    ReleaseWeaponRscSet(ps.weaponIds[0], variant, loader, parts, false, true);
  } else {
    ReleaseWeaponRscRow(loader, ps.weaponIds[0], variant);
  }
  return false;
}

// Follows the choice LoadPlayerWeapons made, so the weapon-set flag, the variant and both weapon
// ids must still be those of the load.
void ReleasePlayerWeapons(CharaRscLoader* loader, const PlayerSlot& ps, const int32_t* parts) {
  const CActRscInfoBase* slot = ps.info;
  const int32_t variant = slot->GetWeaponVariant();
  for (int32_t i = 0; i < 2; ++i) {
    if (slot->HasFlag(kRscWeaponSets)) {
      ReleaseWeaponRscSet(ps.weaponIds[i], variant, loader, parts, i == 1, true);
    } else {
      ReleaseWeaponRscRow(loader, ps.weaponIds[i], variant);
    }
  }
}

int32_t PlayerDirectorSide(const CActRscInfoBase* slot) {
  // Side 1 needs character 2309, mode flag 0x1 set and mode flag 0x800000 clear; anything else
  // registers on side 0.
  return slot->GetCharaId() == 2309 && TestGameModeFlags(0x1, 0) && !TestGameModeFlags(0x800000, 0)
             ? 1
             : 0;
}

}  // namespace

// Takes the set of the character's own weapon and then one for each of the two current weapon
// types. All three are needed: a weapon type of -1 makes the whole step fail.
bool LoadCharaEffectSets(const CActRscInfoBase* info) {
  const PlayerSlot ps(info);
  const int32_t sets[3] = {OwnEffectSet(info), ps.weaponTypes[0], ps.weaponTypes[1]};
  for (int32_t i = 0; i < 3; ++i) {
    if (!LoadWeaponTypeEffectSet(sets[i])) {
      // The sets this run took go back too, so a failed step holds nothing.
      for (int32_t j = i - 1; j >= 0; --j) ReleaseSharedEffect(sets[j]);
      return false;
    }
  }
  return true;
}

// Runs the open steps 0, 1, 2 and 4 to 8 in order and stops at the first failure. Finished steps
// keep their done bits, so a later request for the same slot goes on at the step that failed. A
// slot without an officer keeps -1 for its parts, which leaves the extra part steps with nothing
// to load.
bool LoadCharaRscSlot(CharaRscLoader* loader, CActRscInfoBase* slot) {
  int32_t parts[4] = {-1, -1, -1, -1};
  const bool officer = slot->HasOfficer();
  if (officer) ExtraPartsOf(slot, parts);
  CharaRscReadInfoTable* reads = Reads(loader);
  if (IsCharaRscStepOpenForLoad(loader, slot, 0)) {
    const bool ok = slot->HasFlag(kRscAltModelPath) ? LoadAltModelParts(loader, slot, true)
                                                     : LoadAppearanceStep(loader, slot, slot->GetCostume());
    if (!ok) return false;
    SetDone(slot, 0);
  }
  if (IsCharaRscStepOpenForLoad(loader, slot, 1)) {
    if (officer) {
      if (!LoadMotionSet(reads, parts, slot->GetWeaponType(), false, slot->GetOfficerMotionValue())) return false;
      // The edit gallery goes without the extra motion, and ReleaseCharaRscSlot skips it under the
      // same test. If the extra motion fails, the motion set goes back, because both belong to
      // step 1 and share its done bit.
      if (!EditGallery() && !LoadExtraMotion(slot, reads)) {
        ReleaseMotionSet(reads, parts, slot->GetWeaponType(), false, slot->GetOfficerMotionValue());
        return false;
      }
    } else if (!LoadMotionSetB(slot->GetWeaponType(), reads, slot->GetMotionType())) {
      return false;
    }
    SetDone(slot, 1);
  }
  if (IsCharaRscStepOpenForLoad(loader, slot, 2)) {
    const bool ok = slot->HasFlag(kRscWeaponSets)
                        ? LoadWeaponRscSet(slot->GetWeaponId(), slot->GetWeaponVariant(), loader, parts, false, false)
                        : LoadWeaponRscRow(loader, slot->GetWeaponId(), slot->GetWeaponVariant());
    if (!ok) return false;
    SetDone(slot, 2);
  }
  if (!LoadStepIfOpen(loader, slot, 4, [&] { return LoadVoiceBank(slot->GetVoiceId()); })) return false;
  if (!LoadStepIfOpen(loader, slot, 5, [&] { return LoadItemPair(slot->GetItemId(), reads); })) return false;
  if (!LoadStepIfOpen(loader, slot, 6, [&] { return LoadWeaponTypeEffectSet(slot->GetWeaponType()); })) return false;
  if (!LoadStepIfOpen(loader, slot, 7, [&] { return LoadExtraPartEffects(parts); })) return false;
  if (IsCharaRscStepOpenForLoad(loader, slot, 8)) {
    RegisterDirectorEffects(0, parts);
    SetDone(slot, 8);
  }
  return true;
}

// Releases only steps that are done and lie on the loader's current side; the others are left for
// a later pass. Weapons, motions and models go in the reverse of their load order, and the ids are
// computed from the slot again, so it must not be reassigned before this has run.
void ReleaseCharaRscSlot(CharaRscLoader* loader, CActRscInfoBase* slot) {
  int32_t parts[4] = {-1, -1, -1, -1};
  const bool officer = slot->HasOfficer();
  if (officer) ExtraPartsOf(slot, parts);
  CharaRscReadInfoTable* reads = Reads(loader);
  if (IsCharaRscStepOpenForRelease(loader, slot, 2)) {
    if (slot->HasFlag(kRscWeaponSets)) {
      ReleaseWeaponRscSet(slot->GetWeaponId(), slot->GetWeaponVariant(), loader, parts, false, false);
    } else {
      ReleaseWeaponRscRow(loader, slot->GetWeaponId(), slot->GetWeaponVariant());
    }
    ClearDone(slot, 2);
  }
  if (IsCharaRscStepOpenForRelease(loader, slot, 1)) {
    if (officer) {
      ReleaseMotionSet(reads, parts, slot->GetWeaponType(), false, slot->GetOfficerMotionValue());
      if (!EditGallery()) ReleaseExtraMotionRef(slot, reads);
    } else {
      ReleaseMotionSetB(slot->GetWeaponType(), reads, slot->GetMotionType());
    }
    ClearDone(slot, 1);
  }
  if (IsCharaRscStepOpenForRelease(loader, slot, 0)) {
    if (slot->HasFlag(kRscAltModelPath)) {
      ReleaseAltModelParts(loader, slot, true);
    } else {
      ReleaseAppearanceStep(loader, slot, slot->GetCostume());
    }
    ClearDone(slot, 0);
  }
  ReleaseStepIfOpen(loader, slot, 4, [&] { ReleaseVoiceStep(slot); });
  ReleaseStepIfOpen(loader, slot, 5, [&] { ReleaseItemPair(slot->GetItemId(), reads); });
  ReleaseStepIfOpen(loader, slot, 6, [&] { ReleaseSharedEffect(slot->GetWeaponType()); });
  ReleaseStepIfOpen(loader, slot, 7, [&] { ReleaseExtraPartEffects(parts); });
  ReleaseStepIfOpen(loader, slot, 8, [&] { ReleaseDirectorEffects(); });
}

// The Player form works with two weapons: step 2 loads both, step 3 adds the weapon from the
// character record, and step 1 takes the motions only after the weapons. As in the general form, a
// failure leaves the finished steps marked and the retry resumes behind them.
bool LoadPlayerCharaRscSlot(CharaRscLoader* loader, CActRscInfoBase* base) {
  const PlayerSlot ps(base);
  CActRscInfoBase* slot = base;
  int32_t parts[4];
  ExtraPartsOf(slot, parts);
  CharaRscReadInfoTable* reads = Reads(loader);
  if (IsCharaRscStepOpenForLoad(loader, slot, 0)) {
    const bool ok = slot->HasFlag(kRscAltModelPath) ? LoadAltModelParts(loader, slot, false)
                                                     : LoadAppearanceStep(loader, slot, ps.costume);
    if (!ok) return false;
    SetDone(slot, 0);
  }
  if (!LoadStepIfOpen(loader, slot, 2, [&] { return LoadPlayerWeapons(loader, ps, parts); })) return false;
  // A character without a weapon of its own gives -1, for which the row load succeeds, so step 3
  // is marked done with nothing held.
  if (!LoadStepIfOpen(loader, slot, 3, [&] { return LoadWeaponRscRow(loader, OwnWeaponId(slot), slot->GetWeaponVariant()); })) return false;
  if (!LoadStepIfOpen(loader, slot, 1, [&] { return LoadPlayerMotions(loader, ps, parts); })) return false;
  if (!LoadStepIfOpen(loader, slot, 4, [&] { return LoadVoiceBank(slot->GetVoiceId()); })) return false;
  if (!LoadStepIfOpen(loader, slot, 6, [&] { return LoadCharaEffectSets(ps.info); })) return false;
  if (!LoadStepIfOpen(loader, slot, 7, [&] { return LoadExtraPartEffects(parts); })) return false;
  if (IsCharaRscStepOpenForLoad(loader, slot, 8)) {
    RegisterDirectorEffects(PlayerDirectorSide(slot), parts);
    SetDone(slot, 8);
  }
  (void)reads;
  return true;
}

namespace {
// Steps 9..11 of a Player slot: the previous motions, weapons and costume.
constexpr int32_t kPrevMotions = 9;
constexpr int32_t kPrevWeapons = 10;
constexpr int32_t kPrevCostume = 11;

// Releases what the slot still holds from before a change of equipment or costume, using the
// previous ids and leaving the steps of the current ones alone.
void ReleasePlayerPrevious(CharaRscLoader* loader, const PlayerSlot& ps, CActRscInfoBase* slot, const int32_t* parts,
                           bool withExtra) {
  if (IsCharaRscStepOpenForRelease(loader, slot, kPrevMotions)) {
    ReleasePlayerMotions(loader, parts, ps.previousWeaponTypes);
    // Drops one reference each of the extra and the common extra motion. Their ids come from the
    // character, so the current slot values still name the right packs after a weapon change.
    if (withExtra) {
      ReleaseExtraMotionRef(slot, Reads(loader));
      ReleaseCommonExtraMotion(slot, Reads(loader));
    }
    ClearDone(slot, kPrevMotions);
  }
  // Step 10 covers the rows and the effect sets of both previous weapons under one done bit;
  // previous weapon types of -1 are ignored by the effect release.
  if (IsCharaRscStepOpenForRelease(loader, slot, kPrevWeapons)) {
    for (int32_t i = 0; i < 2; ++i) {
      ReleaseWeaponRscRow(loader, ps.previousWeaponIds[i], slot->GetWeaponVariant());
      ReleaseSharedEffect(ps.previousWeaponTypes[i]);
    }
    ClearDone(slot, kPrevWeapons);
  }
  if (IsCharaRscStepOpenForRelease(loader, slot, kPrevCostume)) {
    // Goes by row and previous costume; the alternative model path is not consulted for a previous
    // costume.
    ReleaseAppearanceStep(loader, slot, ps.previousCostume);
    ClearDone(slot, kPrevCostume);
  }
}
}  // namespace

// Gives up the whole Player slot: for motions, weapons and costume the current step is followed by
// its previous counterpart, each under its own done bit. A slot without leftovers simply finds
// steps 9 to 11 not open.
void ReleasePlayerCharaRscSlot(CharaRscLoader* loader, CActRscInfoBase* base) {
  const PlayerSlot ps(base);
  CActRscInfoBase* slot = base;
  int32_t parts[4];
  ExtraPartsOf(slot, parts);
  CharaRscReadInfoTable* reads = Reads(loader);
  if (IsCharaRscStepOpenForRelease(loader, slot, 1)) {
    ReleasePlayerMotions(loader, parts, ps.weaponTypes);
    ReleaseExtraMotionRef(slot, reads);
    ReleaseCommonExtraMotion(slot, reads);
    ClearDone(slot, 1);
  }
  if (IsCharaRscStepOpenForRelease(loader, slot, kPrevMotions)) {
    ReleasePlayerMotions(loader, parts, ps.previousWeaponTypes);
    ClearDone(slot, kPrevMotions);
  }
  ReleaseStepIfOpen(loader, slot, 3, [&] { ReleaseWeaponRscRow(loader, OwnWeaponId(slot), slot->GetWeaponVariant()); });
  ReleaseStepIfOpen(loader, slot, 2, [&] { ReleasePlayerWeapons(loader, ps, parts); });
  if (IsCharaRscStepOpenForRelease(loader, slot, kPrevWeapons)) {
    for (int32_t i = 0; i < 2; ++i) {
      ReleaseWeaponRscRow(loader, ps.previousWeaponIds[i], slot->GetWeaponVariant());
      ReleaseSharedEffect(ps.previousWeaponTypes[i]);
    }
    ClearDone(slot, kPrevWeapons);
  }
  if (IsCharaRscStepOpenForRelease(loader, slot, 0)) {
    if (slot->HasFlag(kRscAltModelPath)) {
      ReleaseAltModelParts(loader, slot, false);
    } else {
      ReleaseAppearanceStep(loader, slot, ps.costume);
    }
    ClearDone(slot, 0);
  }
  if (IsCharaRscStepOpenForRelease(loader, slot, kPrevCostume)) {
    ReleaseAppearanceStep(loader, slot, ps.previousCostume);
    ClearDone(slot, kPrevCostume);
  }
  ReleaseStepIfOpen(loader, slot, 4, [&] { ReleaseVoiceStep(slot); });
  ReleaseStepIfOpen(loader, slot, 6, [&] { ReleaseCharaEffectSetsOf(ps); });
  ReleaseStepIfOpen(loader, slot, 7, [&] { ReleaseExtraPartEffects(parts); });
  ReleaseStepIfOpen(loader, slot, 8, [&] { ReleaseDirectorEffects(); });
}

// Frees only the leftovers of a change, so the player stays usable with the current motions,
// weapons and costume.
void ReleasePlayerPreviousRsc(CharaRscLoader* loader, CActRscInfoBase* base) {
  const PlayerSlot ps(base);
  CActRscInfoBase* slot = base;
  int32_t parts[4];
  ExtraPartsOf(slot, parts);
  ReleasePlayerPrevious(loader, ps, slot, parts, true);
}

namespace {
// The side test alone, for the equipment handlers below: they combine it with the done bit and do
// not ask whether the step applies to the slot.
bool OnPass(const CharaRscLoader* loader, const CActRscInfoBase* slot, int32_t k) {
  return slot->TestState(RscStepSide(k)) == (loader->pass == 1);
}
}  // namespace

// Loads just what a change of weapons affects: the two weapon rows, the motions and the effect
// sets. Model, voice and the other steps stay untouched. Each step is marked as soon as it
// succeeds, so a failure in the motions keeps the weapons.
bool LoadPlayerEquipmentRsc(CharaRscLoader* loader, CActRscInfoBase* base) {
  const PlayerSlot ps(base);
  CActRscInfoBase* slot = base;
  int32_t parts[4];
  ExtraPartsOf(slot, parts);
  auto open = [&](int32_t k) { return !slot->TestState(RscStepDone(k)) && OnPass(loader, slot, k); };
  if (open(2)) {
    if (!LoadWeaponRscRow(loader, ps.weaponIds[0], slot->GetWeaponVariant())) return false;
    if (!LoadWeaponRscRow(loader, ps.weaponIds[1], slot->GetWeaponVariant())) {
      ReleaseWeaponRscRow(loader, ps.weaponIds[0], slot->GetWeaponVariant());
      return false;
    }
    SetDone(slot, 2);
  }
  if (open(1)) {
    if (!LoadPlayerMotions(loader, ps, parts)) return false;
    SetDone(slot, 1);
  }
  if (open(6)) {
    if (!LoadCharaEffectSets(ps.info)) return false;
    SetDone(slot, 6);
  }
  return true;
}

// The counterpart of LoadPlayerEquipmentRsc on the same three steps, with the current weapon ids
// and types. It has to run while the slot still names the weapons that were loaded.
void ReleasePlayerEquipmentRsc(CharaRscLoader* loader, CActRscInfoBase* base) {
  const PlayerSlot ps(base);
  CActRscInfoBase* slot = base;
  int32_t parts[4];
  ExtraPartsOf(slot, parts);
  auto done = [&](int32_t k) { return slot->TestState(RscStepDone(k)) && OnPass(loader, slot, k); };
  if (done(1)) {
    ReleasePlayerMotions(loader, parts, ps.weaponTypes);
    ReleaseExtraMotionRef(slot, Reads(loader));
    ReleaseCommonExtraMotion(slot, Reads(loader));
    ClearDone(slot, 1);
  }
  if (done(2)) {
    ReleaseWeaponRscRow(loader, ps.weaponIds[0], slot->GetWeaponVariant());
    ReleaseWeaponRscRow(loader, ps.weaponIds[1], slot->GetWeaponVariant());
    ClearDone(slot, 2);
  }
  if (done(6)) {
    ReleaseCharaEffectSetsOf(ps);
    ClearDone(slot, 6);
  }
}

bool LoadTalkCharaRscSlot(CharaRscLoader* loader, CActRscInfoBase* base) {
  // Valid only for Talk slots; the handler tables guarantee that by indexing with the slot's info
  // type.
  auto* slot = static_cast<CActTalkRscInfo*>(base);
  if (!IsCharaRscStepOpenForLoad(loader, slot, 1)) return true;
  // One bit for each flag, so the flag count must not exceed 16. With flags 0 and 3 set, motions
  // 422 and 425 are loaded and the mask becomes 0x9.
  uint16_t loaded = 0;
  for (int32_t i = 0; i < kCharaRscTalkFlagCount; ++i) {
    if (loader->talkFlags[i] == 0) continue;
    if (!LoadCharaMotionFile(Reads(loader), kTalkMotionFirst + i)) {
      for (int32_t j = 0; j < i; ++j) {
        if ((loaded & (1u << j)) != 0) ReleaseCharaMotion(Reads(loader), kTalkMotionFirst + j);
      }
      return false;
    }
    loaded = static_cast<uint16_t>(loaded | (1u << i));
  }
  // Only what this slot took is given back by its release, so another
  // holder's talk motions keep their reference.
  slot->loadedTalkMotions = loaded;
  SetDone(slot, 1);
  return true;
}

void ReleaseTalkCharaRscSlot(CharaRscLoader* loader, CActRscInfoBase* base) {
  auto* slot = static_cast<CActTalkRscInfo*>(base);
  if (!IsCharaRscStepOpenForRelease(loader, slot, 1)) return;
  // Goes by the remembered mask and not by the loader's flags, which may have changed since the
  // load.
  for (int32_t i = 0; i < kCharaRscTalkFlagCount; ++i) {
    if ((slot->loadedTalkMotions & (1u << i)) != 0) ReleaseCharaMotion(Reads(loader), kTalkMotionFirst + i);
  }
  slot->loadedTalkMotions = 0;
  ClearDone(slot, 1);
}

// Arms slots load the weapon row, the motion set and then three appearance columns. The columns
// form one step: either all three are held or none is.
bool LoadArmsCharaRscSlot(CharaRscLoader* loader, CActRscInfoBase* base) {
  auto* slot = static_cast<CActArmsRscInfo*>(base);
  CharaRscReadInfoTable* reads = Reads(loader);
  if (!LoadStepIfOpen(loader, slot, 2, [&] { return LoadWeaponRscRow(loader, slot->GetWeaponId(), slot->GetWeaponVariant()); })) return false;
  if (!LoadStepIfOpen(loader, slot, 1, [&] { return LoadMotionSetB(slot->GetWeaponType(), reads, slot->GetMotionType()); })) return false;
  if (IsCharaRscStepOpenForLoad(loader, slot, 0)) {
    const int32_t row = slot->GetAppearanceRow();
    // LoadAppearanceColumn receives its address; the result is the number of models the release of
    // column 1 walks through. It is stored in the slot because the release cannot work it out from
    // the row alone.
    int32_t value = 0;
    for (int32_t c = 0; c < kArmsColumns; ++c) {
      if (!LoadAppearanceColumn(row, c, reads, &value)) {
        // The failing column is not released here, only the ones before it, with the count as
        // known so far.
        for (int32_t d = 0; d < c; ++d) ReleaseAppearanceColumn(row, d, reads, value);
        return false;
      }
    }
    slot->value = value;
    SetDone(slot, 0);
  }
  return true;
}

void ReleaseArmsCharaRscSlot(CharaRscLoader* loader, CActRscInfoBase* base) {
  auto* slot = static_cast<CActArmsRscInfo*>(base);
  ReleaseStepIfOpen(loader, slot, 2, [&] { ReleaseWeaponRscRow(loader, slot->GetWeaponId(), slot->GetWeaponVariant()); });
  ReleaseStepIfOpen(loader, slot, 1, [&] { ReleaseMotionSetB(slot->GetWeaponType(), Reads(loader), slot->GetMotionType()); });
  if (IsCharaRscStepOpenForRelease(loader, slot, 0)) {
    for (int32_t c = 0; c < kArmsColumns; ++c) {
      ReleaseAppearanceColumn(slot->GetAppearanceRow(), c, Reads(loader), slot->value);
    }
    ClearDone(slot, 0);
  }
}

bool LoadDropWeaponCharaRscSlot(CharaRscLoader* loader, CActRscInfoBase* slot) {
  if (!LoadStepIfOpen(loader, slot, 2, [&] { return LoadWeaponRscRow(loader, slot->GetWeaponId(), slot->GetWeaponVariant()); })) return false;
  if (IsCharaRscStepOpenForLoad(loader, slot, 1)) {
    const int32_t motion = WeaponMotionId(slot->GetWeaponType());
    // A weapon type without a motion of its own gives a negative id and still completes the step;
    // ReleaseCharaMotion later ignores that same id.
    if (motion >= 0 && !LoadCharaMotionFile(Reads(loader), motion)) return false;
    SetDone(slot, 1);
  }
  return true;
}

void ReleaseDropWeaponCharaRscSlot(CharaRscLoader* loader, CActRscInfoBase* slot) {
  ReleaseStepIfOpen(loader, slot, 2, [&] { ReleaseWeaponRscRow(loader, slot->GetWeaponId(), slot->GetWeaponVariant()); });
  ReleaseStepIfOpen(loader, slot, 1, [&] { ReleaseCharaMotion(Reads(loader), WeaponMotionId(slot->GetWeaponType())); });
}

// Training slots need the weapon row and one motion, chosen from a table by motion type and weapon
// type. If the motion fails, the weapon row stays loaded and marked, and the next try asks only
// for the motion.
bool LoadTrainingCharaRscSlot(CharaRscLoader* loader, CActRscInfoBase* slot) {
  if (!LoadStepIfOpen(loader, slot, 2, [&] { return LoadWeaponRscRow(loader, slot->GetWeaponId(), slot->GetWeaponVariant()); })) return false;
  if (!LoadStepIfOpen(loader, slot, 1, [&] { return LoadMotionByTable(slot->GetMotionType(), Reads(loader), slot->GetWeaponType()); })) return false;
  return true;
}

void ReleaseTrainingCharaRscSlot(CharaRscLoader* loader, CActRscInfoBase* slot) {
  ReleaseStepIfOpen(loader, slot, 2, [&] { ReleaseWeaponRscRow(loader, slot->GetWeaponId(), slot->GetWeaponVariant()); });
  if (IsCharaRscStepOpenForRelease(loader, slot, 1)) {
    // Looks up the id with the same motion type and weapon type as the load, so the slot's values
    // must not change between the two.
    ReleaseCharaMotion(Reads(loader),
                       GetTrainingMotionId(GetActorRscTables(), slot->GetMotionType(), slot->GetWeaponType()));
    ClearDone(slot, 1);
  }
}

bool LoadCharaRscSlotOfKind(CharaRscLoader* loader, CActRscInfoBase* slot) {
  using LoadFn = bool (*)(CharaRscLoader*, CActRscInfoBase*);
  // Indexed by the slot's info type, 0 to 5. The order must match the release table in
  // RunCharaRscRequests, or a slot would be released by the handler of another type.
  static constexpr LoadFn kLoads[6] = {LoadCharaRscSlot,        LoadPlayerCharaRscSlot,     LoadTalkCharaRscSlot,
                                       LoadArmsCharaRscSlot,    LoadDropWeaponCharaRscSlot, LoadTrainingCharaRscSlot};
  const int32_t code = slot != nullptr ? slot->GetInfoType() : -1;
  // A null slot or an unknown type reports failure without calling a handler.
  return InRange(code, 0, 5) && kLoads[code](loader, slot);
}

// --------------------------------------------------------------- the walker ---
int32_t RunCharaRscRequests(CharaRscLoader* loader) {
  using ReleaseFn = void (*)(CharaRscLoader*, CActRscInfoBase*);
  static constexpr ReleaseFn kReleases[6] = {ReleaseCharaRscSlot,        ReleasePlayerCharaRscSlot,
                                             ReleaseTalkCharaRscSlot,    ReleaseArmsCharaRscSlot,
                                             ReleaseDropWeaponCharaRscSlot, ReleaseTrainingCharaRscSlot};
  // The walk covers the requests present at its start. Entries of an invalid kind or without a
  // slot are passed over and keep their param, but they still count in the returned number.
  const int32_t count = static_cast<int32_t>(loader->requestCount);
  for (int32_t i = 0; i < count; ++i) {
    CharaRscRequest& request = loader->requests[i];
    if (!IsCharaRscRequestKind(request.kind) || request.slot == nullptr) continue;
    const int32_t code = request.slot->GetInfoType();
    const bool known = InRange(code, 0, 5);
    switch (request.kind) {
      case CHARA_RSC_REQUEST_LOAD:
        // param carries the result back to the requester: 0 for done, 1 for a load that failed.
        // Releases cannot fail and always report 0, even for a slot type without a handler.
        request.param = LoadCharaRscSlotOfKind(loader, request.slot) ? 0 : 1;
        break;
      case CHARA_RSC_REQUEST_RELEASE:
        if (known) kReleases[code](loader, request.slot);
        request.param = 0;
        break;
      case CHARA_RSC_REQUEST_PLAYER_LOAD:
        // The player and equipment kinds go straight to their handler without looking at the slot
        // type; PlayerSlot copes with a slot that is not a Player's.
        request.param = LoadPlayerCharaRscSlot(loader, request.slot) ? 0 : 1;
        break;
      case CHARA_RSC_REQUEST_PLAYER_RELEASE:
        ReleasePlayerPreviousRsc(loader, request.slot);
        request.param = 0;
        break;
      case CHARA_RSC_REQUEST_EQUIPMENT_LOAD:
        request.param = LoadPlayerEquipmentRsc(loader, request.slot) ? 0 : 1;
        break;
      // After the kind test at the top, this branch serves the equipment release.
      default:
        ReleasePlayerEquipmentRsc(loader, request.slot);
        request.param = 0;
        break;
    }
  }
  return count;
}

// ---------------------------------------------------------- group releases ---
namespace {
// Runs one release handler over the active slots of a group. The phases are updated first, before
// the handler tests the slot's steps; empty places in the group are skipped.
void ReleaseGroupSlots(CharaRscLoader* loader, int32_t group, void (*release)(CharaRscLoader*, CActRscInfoBase*)) {
  for (uint32_t i = 0; i < loader->groupCounts[group]; ++i) {
    CActRscInfoBase* slot = GetActiveCharaRscSlot(loader, group, i);
    if (slot == nullptr) continue;
    UpdateCharaRscSlotPhases(slot, loader);
    release(loader, slot);
  }
}
}  // namespace

// Releases rather than loads: the training slots' finished steps on the current side are given
// back directly, with no request posted.
void UpdateCharaRscSlots(CharaRscLoader* loader) {
  ReleaseGroupSlots(loader, CHARA_RSC_GROUP_TRAINING, ReleaseTrainingCharaRscSlot);
}

void UpdateCharaRscSlotGroupB(CharaRscLoader* loader) {
  ReleaseGroupSlots(loader, CHARA_RSC_GROUP_DROP_WEAPON, ReleaseDropWeaponCharaRscSlot);
}

void UpdateCharaRscSlotGroupC(CharaRscLoader* loader) {
  ReleaseGroupSlots(loader, CHARA_RSC_GROUP_TALK, ReleaseTalkCharaRscSlot);
}

// Unlike the group releases above, this leaves the slots' phases as they are and releases only the
// steps that are already open for it.
void ReleaseArmsSlotSteps(CharaRscLoader* loader) {
  for (uint32_t i = 0; i < loader->groupCounts[CHARA_RSC_GROUP_ARMS]; ++i) {
    CActRscInfoBase* slot = GetActiveCharaRscSlot(loader, CHARA_RSC_GROUP_ARMS, i);
    if (slot != nullptr) ReleaseArmsCharaRscSlot(loader, slot);
  }
}
