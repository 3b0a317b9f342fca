#pragma once
// The small operations the action code shares: actor lookups by index and
// unit, character and item tests, the vehicle link test, the weapon-skill
// rates that are not damage multipliers, and the motion-node action's
// request, controller and slot helpers.
//
// Sections: lookups and tests, registry accessors, resources and locks,
// weapon-skill rates, motion-node helpers.
// TrackActorEffect, SetLeadActorBlendFlag, ReleaseResourceRef: null-safe StoreStageId, SetLeadActorActionBit, ReleaseAndClear.

#include <cmath>
#include <cstdint>

#include "engine/core/math/vector4.h"

class CActDataBase;
class CActModuleActionMotNode;
struct ActorManager;
namespace hxgl {
class CDX9CriticalSection;
class CSafeResource;
}  // namespace hxgl

// ----------------------------------------------------- lookups and tests
// The index 0..1,802 of the actor in the manager's table; -1 when it is not
// there (or for a null manager or actor).
int32_t FindActorIndex(const ActorManager* manager, const CActDataBase* actor);
// Whether the id is free to meet: ids 525..554 always; any other id while
// its mark bit in the actor manager's contact lists is clear (always
// without a manager).
bool IsIdAvailable(int32_t id);
// The actor index of unit 0..149's record; -1 without one.
int32_t GetUnitActorIndex(int32_t unit);
// Whether the character's linked officer (word at byte 48 of its record)
// is a realm officer (below 2,103); false for no such character.
bool IsCharacterIndexRealmOfficer(int32_t character);
// Whether the character's model entry lies in 0..99, 149..188 or
// 189..228; false for no such character or an unset model.
bool IsKnownModelEntry(int32_t character);
// Whether item 0..82's effect kind is 4, 5 or 6 (a rate); false otherwise.
bool IsItemEffectKindRate(int32_t item);
// For actors of kinds 94..121 with a linked actor (the Status link): test 0
// answers whether the linked actor is a player's, 1 whether it is of kind
// 43 or 44; test 3 answers whether there is no link (kinds 94..106). False
// for other kinds, other tests and for kinds 107..121 without a link
// (they answer by the status word after the link, which no Status keeps
// yet).
bool IsVehicleLinkOfType(CActDataBase* actor, int32_t test);
// The frame counter modulo 3 (the frame buffer being filled).
int32_t GetFrameCounterMod3();
// Adds `a` to a counter that is running (not 0).
void AddToTimerIfRunning(float* timer, float a);
// The actor's Position rotation (pitch, yaw, roll); null for no actor at
// the index.
const hxgl::S_VECTOR4* GetActorRotation(int32_t index);
// The Position module's SetGroundHeight(x) of the actor at the index;
// nothing for an empty slot.
void SetActorGroundHeight(int32_t index, float x);
// HasModelMemoryRoom under the action library's name: more than 0x24000
// bytes (144 KiB) free in the manager's work memory; false for a null
// manager.
bool IsQueueBacklogLarge(ActorManager* manager);
// A player-controlled actor `a` touching character `b`: while the scene's
// unit record is of type 0..11, b is another actor of kind 0..46 that no
// player controls and unit b (its index below 150) names an army the
// battle lets a's side take note of, that army differs from the one a's
// behaviour last took note of (its user value): a's behaviour is handed
// b's index as its pending actor. Nothing otherwise.
void NoteContactedUnit(CActDataBase* a, CActDataBase* b);

// The side (0 player 1, 1 player 2) an actor answers for: a player's actor
// its own; any other the first player's actor up its owner chain: the
// objects of kinds 94..121 through their owner link (an object status's
// remembered owner, else the held link), kind 44 through its held link
// while the link is in use, mounts through their rider. False, side -1,
// when the chain ends without a player's actor, for a null actor and for
// a chain longer than kOwnerChainLimit (links that loop).
inline constexpr int32_t kOwnerChainLimit = 8;
bool GetOwnerSide(CActDataBase* actor, int32_t* side);
// The class code of a character: 127 or 128 for characters 2308 and 2309
// linked to an officer (flag bit 7, else an officer below 100); else 130
// for an officer below 100, 129 with flag bit 7 and 130 without. An id
// without a record answers 130.
int32_t GetCharacterClassCode(int32_t character);
// No game-mode flag 0x4, 0x8 or 0x400000 is set.
bool IsFreeOfModeFlags();
// b + c x 0.666666 > a.
inline bool IsWithinTwoThirds(float a, float b, float c) { return b + c * 0.666666f > a; }
// |a - b| <= 1.1920929e-5.
inline bool NearlyEqual(float a, float b) { return std::fabs(a - b) <= 1.1920929e-5f; }
// The distance between the two actors' positions; 0 when either index
// holds no actor.
float GetActorDistance(int32_t a, int32_t b);
// Sets Status flag 0x40000000 (which) or 0x20000000 (not which) on the
// actor at the index; nothing for an empty slot.
void SetDefeatFlagByIndex(int32_t index, bool which);
// The battle data's unit-record mark for actor indices 0..149; nothing for
// others.
void MarkUnitRecord(int32_t index);
// The battle data's army byte of actor 0..149's battle record; -1 for
// other indices.
int32_t GetUnitRecordValue(int32_t index);
// The battle data zeroes the unit words of officer actor 0..149; nothing
// for other indices.
void ClearUnitWords(int32_t index);
// A scale record: eight words, the last the scale itself.
inline constexpr int32_t kScaleRecordWords = 8;
// Words 0..6 to 0 and word 7 to 1.0; nothing for a null record.
void InitScaleRecord(float* record);
// Ten times word 4 of the record; 0 for a null record.
float GetTenTimes(const float* record);
// The object class of actor id `id`: event objects 1252..1701 whose
// record carries the second-class flag answer 121, every other id 120.
int32_t GetObjectClassForSlot(int32_t id);
// Keeps a started effect's handle in the first free (0x10000) of the
// manager's 20 effect slots with 120.0 ticks to run (StoreStageId); a full
// table or a null manager keeps nothing.
void TrackActorEffect(ActorManager* manager, int32_t handle);
// Sets (on) or clears low bit 14 of the action flags of the actor in slot
// 0 of `manager`; with `mark` also bit 0x4 of the manager's 16-bit hold
// word of that slot. Nothing for a null manager or an empty slot 0.
void SetLeadActorBlendFlag(ActorManager* manager, bool on, bool mark);

// ------------------------------------------------- registry accessors
// Cell `index` of the actor resource set's motion-id table (16-bit,
// signed: 0xFFFF reads -1); -1 outside the table or without a set.
int32_t GetRegistryMotionWord(int32_t index);
// Entry `index` (weapon type 0..124) of weapon-type row 0 or 1 of that
// table; -1 for another row, an index outside the row or without a set.
int32_t GetRegistryRowWord(int32_t index, int32_t row);

// ------------------------------------------------ resources and locks
// Gives back the reference the slot holds (the count changes under the
// global resource lock; the resource is destroyed when it held the last
// one) and empties the slot. Nothing for a null slot or an empty one.
void ReleaseResourceRef(hxgl::CSafeResource** slot);
// Leaves the lock the slot holds; nothing for a null slot or no lock.
void LeaveLock(hxgl::CDX9CriticalSection* const* slot);

// --------------------------------------------------- weapon-skill rates
// The player side's weapon-skill values that are not multipliers (L the
// level, V the skill's table word at byte 18): skill 0, L / V; skills 17,
// 18 and 19, x x L / V; 20..23, L x V; 1 and 24..27, 1.0 when L is not 0.
// 0.0 without a level, for a table word of 0 that would divide, a side
// that is no player's or another skill.
float WeaponSkillRate(int32_t side, int32_t skill, float x = 1.0f);
// 1 + level x V43 x 0.01 and level x V42 (V: the skill's table word).
float GetSkill43Factor(int32_t level);
float GetSkill42Value(int32_t level);
// 1 + L7 x V7 x 0.01 with L7 the level of skill 7 on the player's weapon;
// 1.0 without a weapon, without the skill and for a side that is no
// player's.
float GetSideSpeedFactor(int32_t player);
// The 16-bit entries of the weapon player side 0 or 1 holds: its weapon
// type row, and the skill id of slot `column` 0..5. -1 without a weapon,
// for a side that is no player's, an unset entry or another column.
int32_t GetPlayerWeaponSkillRow(int32_t player);
int32_t GetPlayerWeaponSkill(int32_t player, int32_t column);

// ------------------------------------------------- motion-node helpers
// True when the request kind lies outside 0..27, else whether a is below it.
bool IsRequestKindAbove(const CActModuleActionMotNode* action, int32_t a);
bool IsSelector(const CActModuleActionMotNode* action, int32_t a);
bool IsRequestKind(const CActModuleActionMotNode* action, int32_t a);
// Whether the request's direction falls in class n (GetDirectionClass).
bool IsDirectionClass(const CActModuleActionMotNode* action, int32_t n);
// Every slot id to -1.
void ResetSlotIds(CActModuleActionMotNode* action);
// Stops the seven rate controllers in list order.
void ResetRateControllers(CActModuleActionMotNode* action);
// Starts controller 6 with (d, r) and controller 3 with (d, r), no
// parameter record; stops controller 6.
void StartRateController6(CActModuleActionMotNode* action, float d, float r);
void StartRateController3(CActModuleActionMotNode* action, float r, float d);
void ResetRateController6(CActModuleActionMotNode* action);
