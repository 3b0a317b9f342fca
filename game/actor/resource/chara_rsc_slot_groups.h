#pragma once
// The loader's slot groups: the fourteen arrays of resource infos, the
// holder table and the per-slot holder lists, the demand that ranks slots,
// the step phases that say which steps may load or release, the candidate
// list, and the group operations that find, reset, purge and mark slots.
//
// Sections: groups, holder table, holder lists, step predicates, demand and
// candidates, group operations, marks.
//
// All of it runs on the thread that steps the scene.

#include <cstdint>

#include "game/actor/resource/chara_rsc_loader.h"

// ----------------------------------------------------------------- groups ---
// Slot i of a group; null for a group outside 0..13, an index past its
// count or an empty group.
CActRscInfoBase* GetCharaRscGroupSlot(const CharaRscLoader* loader, int32_t group, uint32_t i);
// Slot i when it is active (IsValid).
CActRscInfoBase* GetActiveCharaRscSlot(const CharaRscLoader* loader, int32_t group, uint32_t i);
// The first active slot of a group that matches (id, key), else its first
// free slot; null when every slot is active and none matches.
CActRscInfoBase* FindCharaRscGroupSlot(const CharaRscLoader* loader, int32_t group, int32_t id, int32_t key);
// Allocates every group with its count; false when one could not be had.
bool AllocateCharaRscGroups(CharaRscLoader* loader);
// Resets every slot and frees every group, Guard first and Player last.
void FreeCharaRscGroups(CharaRscLoader* loader);

// ----------------------------------------------------------- holder table ---
bool IsCharaRscHolderInUse(const CharaRscHolder& holder);
// The first entry not in use gets army and character; the character's
// count rises (saturating at 255). Null when all 200 are in use, and for
// an army outside 0..99 and 140..141 (such an entry would read as free).
// `reuse` never hands out an entry in use.
CharaRscHolder* AddCharaRscHolder(int32_t charaId, CharaRscLoader* loader, int32_t army, bool reuse);
// The in-use entry of (army, charaId) is freed and the count lowered (not
// below 0).
void RemoveCharaRscHolder(int32_t charaId, CharaRscLoader* loader, int32_t army);
// Frees this very entry and lowers its character's count (not below 0).
// An army may hold one character through several entries, so a caller that
// has unlinked an entry frees that one rather than searching by army.
void FreeCharaRscHolder(CharaRscLoader* loader, CharaRscHolder* holder);
void ClearCharaRscHolders(CharaRscLoader* loader);
CharaRscHolder* GetCharaRscHolder(int32_t i, CharaRscLoader* loader);
bool IsCharaRscHolderOf(const CharaRscHolder* holder, int32_t army, int32_t charaId);
// Records that actor `actor` uses (bind) or no longer uses its character.
void BindCharaRscSlotToActor(CharaRscLoader* loader, int32_t actor, bool bind);
// Every in-use entry: actor -1.
void UnbindCharaRscHolders(CharaRscLoader* loader);

// ------------------------------------------------------------ holder lists ---
// Non-null cells before the first null, at most 100.
int32_t CountCharaRscHolders(CharaRscHolder* const* list);
void UnlinkCharaRscHolder(CharaRscHolder** list, const CharaRscHolder* holder);
// Appends a holder at the first null cell of the first 100; false when full.
bool LinkCharaRscHolder(CharaRscHolder** list, CharaRscHolder* holder);
// Every holder of the list freed (fields -1) and the list zeroed.
void ClearCharaRscHolderList(CharaRscHolder** list);

// --------------------------------------------------------- step predicates ---
bool AreCharaRscStepsDone(const CActRscInfoBase* slot, int32_t first, int32_t end);
// Steps 0..8 done.
bool IsCharaRscSlotLoaded(const CActRscInfoBase* slot);
bool CharaRscStepLoadApplies(const CActRscInfoBase* slot, int32_t k);
bool CharaRscStepReleaseApplies(const CActRscInfoBase* slot, int32_t k);
bool HasCharaRscDoneStepOnSide(const CActRscInfoBase* slot, int32_t side);
bool WantsCharaRscRelease(const CActRscInfoBase* slot, int32_t side);
bool WantsCharaRscLoad(const CActRscInfoBase* slot, int32_t side);
bool IsCharaRscStepOnSide(const CActRscInfoBase* slot, int32_t k, int32_t side);
void LiftCharaRscLoadSuppress(CActRscInfoBase* slot, uint32_t* mask);
void RestoreCharaRscLoadSuppress(CActRscInfoBase* slot, uint32_t mask);
// Group 3: the load-suppress bits of steps 0..8; group 4: release-suppress.
void SetCharaRscStepBits(int32_t group, CActRscInfoBase* slot);
void ClearCharaRscStepBits(int32_t group, CActRscInfoBase* slot);

// ---------------------------------------------------- demand and candidates ---
// The featured character: while actor 1,802 exists, the character of the
// application's view record; else -1.
int32_t GetFeaturedCharaId();
void ComputeCharaRscDemand(CharaRscLoader* loader, CharaRscDemand* demand, CharaRscHolder* const* holders);
bool IsCharaCodeEnabled(int32_t code);
bool IsCharaRscAnimalInUse(const CActAnimalRscInfo* slot);
void EvaluateCharaRscAnimals(CharaRscLoader* loader);
void UpdateCharaRscSlotPhases(CActRscInfoBase* slot, CharaRscLoader* loader);
void InsertCharaRscCandidate(CharaRscCandidateList* list, CActRscInfoBase* slot);
void ClearCharaRscCandidates(CharaRscCandidateList* list);
// Vorda, Common and Guard: demand, phases and insertion of every active
// slot; Talk, DropWeapon, GalleryVorda, GalleryZako: phases only.
void CollectCharaRscCandidates(int32_t group, CharaRscLoader* loader);

// ------------------------------------------------ edit-officer derivations ---
// What an edit officer's parts need now, from the record being edited: per
// part type the model and texture ids and the accessory resource, and the
// five extra resources; -1 where there is none.
struct EditOfficerRscLists {
  int32_t models[kActRscPartTypeCount];
  int32_t textures[kActRscPartTypeCount];
  int32_t accessories[kActRscPartTypeCount];
  int32_t extras[kActRscEditExtraCount];
};
// False (all -1) when the character's row links no edit officer.
bool DeriveEditOfficerRscLists(int32_t chara, EditOfficerRscLists* out);
// The slot's stored lists A, B, E and its extra list equal the derived ones.
bool GalleryListsEqual(const CActGalleryVordaRscInfo* slot, const EditOfficerRscLists& lists);

// ---------------------------------------------------------- group operations ---
bool FindAssignedCharaRscSlot(int32_t animal);
int32_t AddCharaRscAnimalRequester(CharaRscLoader* loader, int32_t id, int32_t animal);
void RemoveCharaRscAnimalRequester(int32_t id);
void ClearDropWeaponSlotRecord(CharaRscLoader* loader, int32_t record);
// The pass's dropped weapons: a slot whose drop record is gone (outside
// 0..82) and that holds nothing of steps 1 and 2 is reset; then the phases
// of every active slot advance.
void SettleCharaRscDropWeapons(CharaRscLoader* loader);
bool FindCharaRscDropWeaponSlot(int32_t weaponId);
bool HasLoaderEntryForId(int32_t charaId);
bool IsCharaRscWeaponMatch(const CActVordaRscInfo* slot, int32_t charaId);
bool MatchCharaRscWeaponSlot(CharaRscLoader* loader, int32_t charaId, int32_t weaponId);
// Exchanges two created characters' slots and owners; nothing unless both
// ids are created characters (850..2,049) and differ.
void SwapCharaRscIds(CharaRscLoader* loader, int32_t a, int32_t b);
void ResetCharaRscSlotsFor(CharaRscLoader* loader, int32_t charaId);
void ReleaseCharaRscHoldersOf(CharaRscLoader* loader, int32_t id);
void ReleaseCharaRscHolderOfArmy(CharaRscLoader* loader, int32_t charaId, int32_t army);
void PurgeCharaRscSlots(CharaRscLoader* loader);
void ClearCharaRscSlotFlags(CharaRscLoader* loader, bool watch);
void ClearCharaRscGalleryZakoHolders();
void ClearCharaRscGalleryVordaHolders();

// The models of an Arms slot as the arms drawing takes them: up to 32
// model data words, the texture, the value 11 and the count.
inline constexpr int32_t kCharaRscArmsModelCells = 32;
struct CharaRscArmsModels {
  const void* models[kCharaRscArmsModelCells] = {};
  const void* texture = nullptr;
  int32_t value = 0;
  int32_t count = 0;
};
void GetCharaRscArmsModels(CharaRscLoader* loader, int32_t armsId, CharaRscArmsModels* out);

// ------------------------------------------------------------------ marks ---
// ORs `bits` into actor `index`'s hold flags when it is 0..1,802 and the
// actor exists.
void MarkCharaRscActor(int32_t index, uint16_t bits);
void MarkCharaRscSlotActors(const CActAnimalRscInfo* slot, bool releasing);
void MarkCharaRscHolderActors(CharaRscHolder* const* list, bool releasing);
void MarkCharaRscHolderActorsReload(CharaRscHolder* const* list);
void SetCharaRscHolderStatusFlag(CharaRscHolder* const* list);
void SetCharaRscPlayerCostume(CharaRscLoader* loader, int32_t player, int32_t colour);
void MarkCharaRscGuards(CharaRscLoader* loader);
