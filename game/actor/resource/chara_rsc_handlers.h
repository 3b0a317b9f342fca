#pragma once
// What happens to the loader's posted requests: the walker runs every
// pending request's handler once and writes the outcome back; the handlers
// visit a slot's steps in their order and do the loading and releasing
// through the step operations below, against the loader's read records,
// the actor resource set, the rig records, the effects and the voice banks.
//
// A load handler answers true when no open step it handles is left, false
// at the first step that fails: the steps before it stay done, the failed
// one and those after it stay open for a later request, and the failed step
// holds nothing new (each operation gives back what it took before failing).
// Releases never fail.
//
// Sections: the walker, the handlers, the step operations, the rig records.
//
// Everything here runs on one thread at a time: the first background
// reader's while the loader's job runs, else the thread that steps the
// scene in the synchronous paths.

#include <cstdint>

#include "game/actor/resource/chara_rsc_loader.h"

struct RigDataArea;

// ------------------------------------------------------------- the walker ---
// Runs the handler of every request entry 0..requestCount-1 whose kind is
// 0..5 and stores its outcome in `param` (0 finished, 1 a load not
// finished). The number of entries walked.
int32_t RunCharaRscRequests(CharaRscLoader* loader);

// ----------------------------------------------------------- the handlers ---
bool LoadCharaRscSlot(CharaRscLoader* loader, CActRscInfoBase* slot);
bool LoadPlayerCharaRscSlot(CharaRscLoader* loader, CActRscInfoBase* slot);
bool LoadTalkCharaRscSlot(CharaRscLoader* loader, CActRscInfoBase* slot);
bool LoadArmsCharaRscSlot(CharaRscLoader* loader, CActRscInfoBase* slot);
bool LoadDropWeaponCharaRscSlot(CharaRscLoader* loader, CActRscInfoBase* slot);
bool LoadTrainingCharaRscSlot(CharaRscLoader* loader, CActRscInfoBase* slot);
// The load handler of the slot's kind (GetInfoType 0..5); false for another.
bool LoadCharaRscSlotOfKind(CharaRscLoader* loader, CActRscInfoBase* slot);
void ReleaseCharaRscSlot(CharaRscLoader* loader, CActRscInfoBase* slot);
void ReleasePlayerCharaRscSlot(CharaRscLoader* loader, CActRscInfoBase* slot);
void ReleaseTalkCharaRscSlot(CharaRscLoader* loader, CActRscInfoBase* slot);
void ReleaseArmsCharaRscSlot(CharaRscLoader* loader, CActRscInfoBase* slot);
void ReleaseDropWeaponCharaRscSlot(CharaRscLoader* loader, CActRscInfoBase* slot);
void ReleaseTrainingCharaRscSlot(CharaRscLoader* loader, CActRscInfoBase* slot);
// The Player equipment requests: the previous weapons', motions' and
// costume's release; the current weapons', motions' and effect sets' load
// and release (these two ignore the wanted and suppress bits).
void ReleasePlayerPreviousRsc(CharaRscLoader* loader, CActRscInfoBase* slot);
bool LoadPlayerEquipmentRsc(CharaRscLoader* loader, CActRscInfoBase* slot);
void ReleasePlayerEquipmentRsc(CharaRscLoader* loader, CActRscInfoBase* slot);

// The loader's group releases: every active Training, DropWeapon or Talk
// slot has its phases advanced and its release handler run; every active
// Arms slot releases its open steps 2, 1, 0.
void UpdateCharaRscSlots(CharaRscLoader* loader);
void UpdateCharaRscSlotGroupB(CharaRscLoader* loader);
void UpdateCharaRscSlotGroupC(CharaRscLoader* loader);
void ReleaseArmsSlotSteps(CharaRscLoader* loader);

// A step is open for loading: not done, on the loader's pass side, and
// its load applies; open for releasing: done, on the side, release applies.
bool IsCharaRscStepOpenForLoad(const CharaRscLoader* loader, const CActRscInfoBase* slot, int32_t k);
bool IsCharaRscStepOpenForRelease(const CharaRscLoader* loader, const CActRscInfoBase* slot, int32_t k);

// ------------------------------------------------------- step operations ---
// Drops one loader reference of the model (0..21,246) and of the texture
// (0..43,782); an id whose last reference went is released from the
// manager that serves it. An id not referenced is left alone.
void ReleaseCharaRscPair(int32_t textureId, CharaRscReadInfoTable* reads, int32_t modelId, int32_t subId);
// The appearance pair of (row, costume): load, and the release of its
// model and texture (-1 edit index: the row's own pair; nothing for an
// empty pair).
bool LoadAppearancePair(int32_t row, int32_t costume, CharaRscReadInfoTable* reads);
void RequestCharaRscByIds(int32_t editIndex, int32_t costume, CharaRscReadInfoTable* reads, int32_t row);
// The six motions of an officer's set (only the first with `firstOnly`);
// ids above 1,296 are skipped. A failure gives back the set's earlier ones.
bool LoadMotionSet(CharaRscReadInfoTable* reads, const int32_t* extraParts, int32_t weaponType, bool firstOnly,
                   int32_t officerMotionValue);
void ReleaseMotionSet(CharaRscReadInfoTable* reads, const int32_t* extraParts, int32_t weaponType, bool firstOnly,
                      int32_t officerMotionValue);
// The six motions of a motion type's set.
bool LoadMotionSetB(int32_t weaponType, CharaRscReadInfoTable* reads, int32_t motionType);
void ReleaseMotionSetB(int32_t weaponType, CharaRscReadInfoTable* reads, int32_t motionType);
// Drops one loader reference of a motion; the last one releases it (the
// pack ids through the pack release).
void ReleaseCharaMotion(CharaRscReadInfoTable* reads, int32_t motionId);
// The pairs of a weapon's parts: four in loader mode 7, else eight; parts
// above 3,599 are skipped, and so is a weapon id outside 0..4,943. A
// failure gives back the row's earlier parts.
bool LoadWeaponRscRow(CharaRscLoader* loader, int32_t weaponId, int32_t weaponVariant);
void ReleaseWeaponRscRow(CharaRscLoader* loader, int32_t weaponId, int32_t weaponVariant);
// The weapon's row, then (unless firstOnly) those of the weapons of extra
// parts 0, 1, 2 and, with actor mode flag 0x8 or `withFourth`, 3. Extra
// parts outside 0..467 are skipped. A failure gives back every row this
// call loaded.
bool LoadWeaponRscSet(int32_t weaponId, int32_t weaponVariant, CharaRscLoader* loader, const int32_t* extraParts,
                      bool firstOnly, bool withFourth);
void ReleaseWeaponRscSet(int32_t weaponId, int32_t weaponVariant, CharaRscLoader* loader,
                         const int32_t* extraParts, bool firstOnly, bool withFourth);
// The voice-dependent extra motion and its release.
bool LoadExtraMotion(const CActRscInfoBase* info, CharaRscReadInfoTable* reads);
void ReleaseExtraMotionRef(const CActRscInfoBase* info, CharaRscReadInfoTable* reads);
// The common extra motion (1,295 for character 2,308, else 1,296) of an
// info with an appearance row 0..99 that is no edit character.
bool LoadCommonExtraMotion(CharaRscReadInfoTable* reads, const CActRscInfoBase* info);
void ReleaseCommonExtraMotion(const CActRscInfoBase* info, CharaRscReadInfoTable* reads);
// The voice bank of a voice id below 239; false without a sound manager.
bool LoadVoiceBank(int32_t voiceId);
bool LoadItemPair(int32_t itemId, CharaRscReadInfoTable* reads);
void ReleaseItemPair(int32_t itemId, CharaRscReadInfoTable* reads);
// Extra parts 0, 2, 1 (those in 0..467) into the effect slots 0, 1, 2.
bool LoadExtraPartEffects(const int32_t* extraParts);
void ReleaseExtraPartEffects(const int32_t* extraParts);
// The two-sided effect director's registrations (when it exists).
bool RegisterDirectorEffects(int32_t side, const int32_t* extraParts);
void ReleaseDirectorEffects();
// The weapon-type effect of a type: a negative type fails without a load;
// a failed load gives its reservation back.
bool LoadWeaponTypeEffectSet(int32_t weaponType);
// The effect set of an own weapon: 0 for a weapon id outside 0..4,943,
// else its weapon type (-1 above 124).
int32_t GetWeaponEffectSet(int32_t weaponId);
// The effect sets of the character's own weapon (its record's first extra
// part's weapon; set 0 for a part or weapon outside its table) and of the
// slot's two current weapon types, in this order. A failure gives back the
// sets this call took, the failed one's reservation included.
bool LoadCharaEffectSets(const CActRscInfoBase* info);

// What LoadAppearanceColumn loaded for column `type` (0..2) of a row:
// costume 0's pair; costume 1's `count` models with its texture counted
// once per model; costume 2's pair when it has one.
void ReleaseAppearanceColumn(int32_t row, int32_t type, CharaRscReadInfoTable* reads, int32_t count);

// The releases of the alternative model path: the pairs of an info's part
// rows (an edit officer's own part pairs for an edit index 0..1,199, sub id
// the edit index; the rows 1,049..1,058 with their rig data), and the
// composed parts of a gallery edit officer with their part textures.
void ReleaseEditModelParts(const int32_t* costumes, const int32_t* partRows, int32_t count,
                           CharaRscReadInfoTable* reads, int32_t editIndex);
// The composed load skips a part whose texture, model or pair id is out of
// range; the release skips the same parts, since another holder may hold
// those ids.
void ReleaseGalleryEditModelParts(int32_t count, CharaRscReadInfoTable* reads, const int32_t* models,
                                  const int32_t* textures, const int32_t* pairs, const int32_t* extraList,
                                  const int32_t* listE);
// A composed part's model with rig data of its own.
bool IsComposedRigModel(int32_t model);
// Gives back parts [0, end) of a composed load: rig data, then the pair;
// the parts the load skips are skipped.
void ReleaseComposedParts(CharaRscReadInfoTable* reads, const int32_t* pairs, const int32_t* models,
                          const int32_t* textures, int32_t end);

// ------------------------------------------------------------ rig records ---
// The running actor manager's rig records; null without a manager, when
// no model with rig data can be acquired.
RigDataArea* GetRigDataArea();
// Models 0..175, 1,912..3,143, 4,966..4,975, 5,122..7,169, 9,272..9,273
// (first container, by sub-file), 9,605..11,874 and 15,133..21,046 (second
// container, sub-file 0) have rig data; any other model needs none and is
// acquired at once. A record holding the model gains a count; else the
// first free record reads the data; false when none is free or the read
// fails (the record stays free). The last release frees the data. The
// records are looked at and changed only under the area's lock (the rig
// worker copies from them under it); the file is read outside it.
bool HasRigData(int32_t modelId);
bool AcquireRigData(int32_t modelId, RigDataArea* area);
void ReleaseRigData(int32_t modelId, RigDataArea* area);
bool AcquireAppearanceRigData(int32_t row, int32_t costume, RigDataArea* area);
void ReleaseAppearanceRigData(int32_t row, int32_t costume, RigDataArea* area);
