#pragma once
// Character resource requests: the front door of the character-resource
// loader. A request claims and prepares a slot in the slot group of the
// character's category and records who holds it; the loader's passes load
// the files later. The readiness queries answer at once whether what a
// character needs is loaded, under the rules of the loader's mode. The
// slot claims of the Vorda, Animal and DropWeapon groups live here too.
//
// Sections: slot preparation, requests, gallery requests, marks,
// readiness, slot claims.
//
// A character id outside 0..2,359 has no category: a request does
// nothing and every readiness query answers true.
// All of it runs on the thread that steps the scene.

#include <cstdint>

#include "game/actor/resource/chara_rsc_loader.h"

struct ActorManager;

// ------------------------------------------------------ slot preparation ---
// The steps a freshly claimed slot wants, by the loader's mode.
void MarkRscInfoWantedSteps(CharaRscLoader* loader, CActRscInfoBase* slot);
// The steps of the slot's character that lie on pass side 1 (only sets).
void SetRscInfoSideBits(CActRscInfoBase* slot);
// A free slot that has taken its character is claimed: its wanted steps
// and their sides are set.
void ClaimCharaRscSlot(CharaRscLoader* loader, CActRscInfoBase* slot);
// A free Vorda slot is claimed for character `id` in `costume`; an edit
// officer is shown from its edit parts and weapon sets.
void ClaimCharaRscVordaSlot(CharaRscLoader* loader, CActVordaRscInfo* slot, int32_t id, int32_t costume);
// A free slot keyed by character and costume (Common, Guard), whose
// character and costume are stored, is claimed; a character composed of
// parts is shown from them.
void ClaimCharaRscCostumeSlot(CharaRscLoader* loader, CActRscInfoBase* slot);
// The look of designed soldier `n` (0..99); -1 without one.
int32_t GetEditSoldierLook(int32_t n);
// The appearance row (model id) of designed soldier `n`: entry (look mod
// 60) of the edit data's appearance table. -1 without the soldier or the
// table, for a negative look and for an entry outside 0..2,917. The
// resources and the status modules both read a designed soldier's model
// here, so what loads is what the unit shows.
int32_t GetEditSoldierAppearanceRow(int32_t n);
// The costume of designed soldier `n` (its costume byte, 0..12); -1
// without the soldier or for any other byte. Shared like the row above:
// the costume a unit asks for must be the one its slot answers with.
inline constexpr int32_t kLastEditSoldierCostume = 12;
int32_t GetEditSoldierCostumeOf(int32_t n);
// A GalleryZako slot takes its soldier's appearance row.
void SetEditSoldierAppearance(CActGalleryZakoRscInfo* slot);
bool MatchZakoSlot(const CActRscInfoBase* slot, int32_t id, int32_t costume, int32_t editSoldier);
bool MatchRandomSlot(const CActRscInfoBase* slot, int32_t id, int32_t costume, int32_t editSoldier);

// --------------------------------------------------------------- requests ---
// Claims and prepares the slot of character `id` for `army` (0..99,
// 140..141). The holder-list index of the new holder (0..99), 100 for a
// full list, 0 when nothing was stored.
int32_t RequestCharaRsc(int32_t army, int32_t id, CharaRscLoader* loader, int32_t costume, bool withAnimal,
                        int32_t extra);
// Requests characters 2101, 2102, 2107, 2108 and 2109 in the talk-partner
// variant of the slot's character.
void RequestTalkPartnerRsc(const CActRscInfoBase* slot, CharaRscLoader* loader);

// ------------------------------------------------------ gallery requests ---
void FindOfficerRscEntry(int32_t officer, CharaRscLoader* loader, int32_t costume);
void FindLoaderSubSlot(CharaRscLoader* loader, int32_t editSoldier, int32_t costume);
void FillGalleryVordaSlot(int32_t id, CActGalleryVordaRscInfo* slot);
void FillEditOfficerLists(CActGalleryVordaRscInfo* slot);
// The pair of a part row for a costume, or of the edit officer's part;
// -1 when none.
int32_t GetAppearancePairForPart(int32_t row, int32_t editIndex, int32_t costume);

// ------------------------------------------------------------------ marks ---
// A watch or talk mark on the slot serving `id`; the character's motion
// type when `watch` is set, else -1.
int32_t MarkCharaRscDemand(int32_t costume, int32_t id, CharaRscLoader* loader, bool watch, bool keepModel);

// -------------------------------------------------------------- readiness ---
bool IsCharaRscReadyForId(CharaRscLoader* loader, int32_t id, int32_t costume, int32_t extra);
bool IsCharaRscReadyNoWait(CharaRscLoader* loader, int32_t id, int32_t costume);
bool IsCharaRscReadyDefault(int32_t id);
bool IsOfficerCharaRscReady(int32_t officer);
bool AreActiveCharaSlotsDemanded(CharaRscLoader* loader);
bool AreActiveCharaSlotsDemanded();
bool MatchAnimalSlotToHorse(int32_t horse, const CActAnimalRscInfo* slot);
// Counts the characters 0, 1, ... that are ready, up to 83, and resets
// battle unit record 0 with the count (ActorServices::resetLeadBattleRecords).
int32_t CountReadyLeadingCharas();
// Marks actor 0 and, when its character is not ready, asks for its refresh.
void CheckLeadActorCharaRsc(ActorManager* manager);

// Fills the actor services' lead-actor check (on the running manager).
struct ActorServices;
void InstallCharaRscRequestServices(ActorServices* services);

// ------------------------------------------------------------ slot claims ---
// Vorda: the slot of character `charaId` in its costume, with a holder of
// army 0 whose actor is 0.
void FindCharaRscSlot(CharaRscLoader* loader, int32_t charaId);
// Animal: a slot for animal `animal` (0..279) unless one holds it.
void AssignCharaRscSlot(CharaRscLoader* loader, int32_t animal);
// Animal slots for animals 0, then 1..4 outside the reduced scenes, then 9
// and 10 in a kind-12 scene.
void AssignInitialCharaRscAnimals(CharaRscLoader* loader);
// DropWeapon: the slot of drop record 11's weapon; true when the slot was
// already bound to another drop record.
bool AssignCharaRscDropWeaponSlot(CharaRscLoader* loader);
