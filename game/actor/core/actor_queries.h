#pragma once
// Actor queries and commands: the small index-based operations through
// which the rest of the game reads and steers actors without holding actor
// pointers. Each looks the actor up in the global manager's table, reaches
// the module it needs and reads a field or forwards to one module slot.
//
// Sections: shared helpers, reading one actor, the actor of a player,
// commands, the operation value pool.
//
// No locks: the operations rely on the actor table not changing during the
// call (no actor is added or removed meanwhile). Out-of-range indices and
// empty slots answer the none values (false, -1, the zero point).

#include <cstdint>
#include <limits>

#include "engine/core/math/matrix44.h"
#include "engine/core/math/vector4.h"
#include "game/actor/core/act_module_motion_base.h"
#include "game/actor/core/actor_link.h"
#include "game/battle/mode/battle_world_bounds.h"

class CActDataBase;
class CActModuleActionBase;
class CActModuleStatusBase;
struct ActorManager;

// ------------------------------------------------------------ shared helpers

// The point the position queries return when there is nothing to read;
// never written through.
const hxgl::S_VECTOR4* ActorZeroPoint();

// One step, not a modulo: above pi loses 2 pi, at or below minus pi gains
// 2 pi; inputs outside (-3 pi, 3 pi] stay outside (-pi, pi].
float WrapAngleOnce(float angle);
// Into (-pi, pi] whatever the distance.
float WrapAngle(float angle);

// The quarter an angle in (-pi, pi] points to: 0 ahead (|a| < pi/4), 1
// behind (|a| >= 3 pi/4), 2 on the positive side and 3 on the negative.
int32_t GetDirectionQuadrant(float angle);

// The yaw from one point to another in the ground plane (x += sin, z +=
// cos), in [-pi, pi].
float AngleToPoint(const hxgl::S_VECTOR4* from, const hxgl::S_VECTOR4* to);

// The distance of two points on the ground plane (x and z).
float GroundDistance(const hxgl::S_VECTOR4& a, const hxgl::S_VECTOR4& b);

// The look-at transform of an effect spanning two points: placed at `from`,
// facing `to` (y up), its three axes scaled by `scale`. False, `out`
// untouched, when the points coincide in the ground plane and height.
bool MakeSpanTransform(const hxgl::S_VECTOR4* from, const hxgl::S_VECTOR4* to, float scale, hxgl::S_MATRIX44* out);

// A record's percentage as the factor it applies: 20 -> 1.2, -50 -> 0.5.
inline float PercentFactor(float percent) { return percent / 100.0f + 1.0f; }

// The battle world's bounds (IsInBattleWorldBounds) belong to the battle
// data: game/battle/mode/battle_world_bounds.h, included above.

// The ground-plane facing of a yaw: (0, 0, 1) turned about y.
hxgl::S_VECTOR4 FacingOfYaw(float yaw);

// The actor in slot `index` of the global manager; null when empty or out
// of range.
CActDataBase* ActorAt(int32_t index);

// Mount actors take the slots after the 150 units.
inline constexpr int32_t kMountSlotFirst = 150;
inline constexpr int32_t kMountSlotEnd = 300;
// The first empty mount slot of the global manager (150..299); 300 when
// every one is taken or there is no manager.
int32_t FindFreeActorIndex();

// Kind ranges the queries test. Characters are kinds 0..46: the units,
// the arms and the first mount kind (IsUnitKind of status_kind_sets.h is
// the narrower set of battle units).
inline bool IsCharacterActorKind(int32_t kind) { return kind >= 0 && kind <= 46; }
inline bool IsVehicleKind(int32_t kind) { return kind == 46 || kind == 47 || kind == 48 || kind == 90; }
inline bool IsArmsKind(int32_t kind) { return kind == 43 || kind == 44; }
// Clones and the other actors that belong to a master.
inline bool IsCloneKind(int32_t kind) { return kind >= 67 && kind <= 86; }
inline bool IsObjectKind(int32_t kind) { return kind >= 107 && kind <= 121; }

// Arms type 123 -> 0, 126 -> 1, 127 and 130 -> 2, 128 -> 3, else -1.
int32_t MapArmsType(int32_t armsType);

// ------------------------------------------------------ reading one actor

// The player slot (0 or 1) the actor's Status flags give; -1 for a
// computer's actor or no actor.
int32_t ActorPlayerSlot(CActDataBase* actor);

// The action test of an actor by index is QueryActorActionState
// (act_module_action_base.h).
// The Position module's current position; the zero point for an empty slot.
const hxgl::S_VECTOR4* GetActorPosition(int32_t index);
// The facing angle; 0 for an empty slot.
float GetActorDirection(int32_t index);
// The facing angle; for arms (kinds 43, 44) plus the yaw their behaviour
// keeps, wrapped once. 0 for an empty slot.
float GetActorAimDirection(int32_t index);
// The readiness test: the Action module accepts code 22 and not code 3,
// Status slot 81 answers true and status flag 0x10000 is clear.
bool IsActorCode22Ready(int32_t index);
// The actor index of the type-6 partner when TestActorAction(16) holds,
// else -1.
int32_t GetActorType6Partner(int32_t index);
bool HasActorType6Partner(int32_t index);
// Whether the actor stands against player 0: false for kinds 32..38,
// 39..42, 46, 49..66, 67..86, 125 and 126 and for the arms kinds 43 and
// 44; else the hostility test of player 0's actor against it. False for
// null and without player 0's actor.
bool IsActorOpposingPlayer(CActDataBase* actor);
// For entry ids 0..279 of the animal table and columns 0..27: whether the
// entry's type offers the column. Types outside 198..217 (and ids outside
// 0..279) answer false.
bool IsEntryColumnEnabled(int32_t entry, int32_t column);
// The generation of the slot in the top 8 bits, the index below; false
// (out untouched) for an index outside 0..1,802 or without a manager.
bool MakeActorHandle(int32_t index, uint32_t* out);

// When the model is drawable (slot 82) and has its skeleton (slot 35), the
// translation row of node map index 1 (12); else the current position.
// Empty slot: the zero point.
const hxgl::S_VECTOR4* GetActorAnchorPoint(int32_t index);
const hxgl::S_VECTOR4* GetActorNode12Point(int32_t index);
// GetActorAnchorPoint of the handle's low 24 bits (generation not checked).
const hxgl::S_VECTOR4* GetHandleActorAnchorPoint(uint32_t handle);
// The aim point a shot row names: the actor's own position plus the
// row's aim offsets (bytes 117, 118, 119, unsigned, in steps of 50), the x
// and z offsets turned by the actor's yaw; w 1. Null (out untouched) for a
// null out, actor or row.
const hxgl::S_VECTOR4* GetRowAimPoint(hxgl::S_VECTOR4* out, CActDataBase* actor, const uint8_t* row);
// The Action module's 32-bit value; 0 for an empty slot.
int32_t GetActorActionValue(int32_t index);
// Status flag tests by bit number of the 64-bit word. An empty slot counts
// as bit 8 set; bit 28 only for unit kinds, bit 12 only for arms.
bool IsActorStatusBit8Set(int32_t index);
bool IsActorStatusBit28Set(int32_t index);
// Bit 0x1000000 of the first status flag word, any kind; false for an
// empty slot.
bool HasStatusFlagBit24(int32_t index);
bool IsArmsStatusBit12Set(int32_t index);
// False for kinds 23, 24, 28, 29 and 106 and without a current entry; else
// whether the entry's mode byte is 2.
bool IsActorActionMode2(int32_t index);
// Status slot 50 when slot 102 answers true, else 0.
int32_t GetActorStatusValue50(int32_t index);
// True for an empty slot, else Status slot 65.
bool IsActorStatus65OrGone(int32_t index);

// False while any of the Position module's three request timers (turn,
// face, point) is above 0; an empty slot answers false.
bool IsActorStationary(int32_t index);
// Model slot 95 writes the model's head point into `out`; false (out
// untouched) for an empty slot.
bool GetActorModelPoint(int32_t index, hxgl::S_VECTOR4* out);
// Status slot 132 (the movement speed value); 0 for an empty slot.
float CallActorStatus132(int32_t index);

// Writes -1, then for vehicle kinds and kind 44 the index of the actor in
// the status module's link field, when one is held. True exactly when the
// written index lies in [0, 150). Empty slot: -1 and false.
bool GetActorLinkedIndex(int32_t index, int32_t* out);
// Among the manager's category-0 actors other than `actor`, those whose
// Action slot 41 counts above 0 for the actor's index; the one nearest the
// actor, closer than 100,000, gets that index through its Action slot 43
// and is returned. Null when none qualifies.
CActDataBase* PickNearestPartnerActor(ActorManager* manager, CActDataBase* actor);

// ----------------------------------------------------- the actor of a player

// The actor index in player 0 or 1's battle record; -1 when none.
int32_t GetPlayerActorIndex(int32_t player);
// Arms type of the player's type-6 partner (MapArmsType), -1 when the
// partner is missing or not arms.
int32_t GetPlayerArmsPartnerType(int32_t player);
// Whether player slot `playerSlot`'s character (0 for first status flag
// word bit 0x1, 1 for 0x2, -1 for any other actor) is among the actors of
// a null-terminated list of links; false for no list. Links without a
// live actor (GetLinkedActor) are passed over.
bool FindActorSideInList(const ActorLink* const* list, int32_t playerSlot);

// With an item id 0..82: whether the player's actor holds the item's timed
// effect (the action's counter of its added-state kind is above 0). False
// without an actor, for other items and for items without a timed effect.
bool IsPlayerItemEffectActive(int32_t player, int32_t item);
// The scale the game rendering gives the player's action parts: 1.0 unless
// the player's actor is built from edit data (status flag bit 56); then
// the model's height scale (slot 87), for the current motion ids
// 1,541..1,709 (classes 1..4 by blocks of 33, 33, 33, 70) multiplied by the
// edit scale of the character row's extra part 1..4. Motion ids above
// 4,499 give 1.0.
float GetPlayerActionPartScale(int32_t player);
// QueryActorActionState of the player's actor.
bool TestPlayerActorAction(int32_t player, int32_t code);
// The player's actor's model is drawable (slot 82) with its skeleton (35).
bool IsPlayerActorModelReady(int32_t player);
const hxgl::S_VECTOR4* GetPlayerActorAnchorPoint(int32_t player);
// Model node 11's translation when the player's actor has its skeleton;
// else the zero point.
const hxgl::S_VECTOR4* GetPlayerActorNode11Point(int32_t player);
// True while TestGameModeFlags(0x1000, 0x102) holds: the player queries
// then read the camera slots.
bool IsPlayerCameraMode();
// Camera mode: the camera slot's position (facing, rotation); otherwise the
// player's actor's. The position answers the zero point without an actor or
// camera slot; the facing 0; the rotation the zero point.
const hxgl::S_VECTOR4* GetBoundActorPosition(int32_t player);
float GetBoundActorDirection(int32_t player);
const hxgl::S_VECTOR4* GetBoundActorRotation(int32_t player);
// The arms behaviour's target point (Behavior slot 24) of the player's
// type-6 partner when that partner is of kind 44; else the zero point.
hxgl::S_VECTOR4 GetPlayerArmsTarget(int32_t player);
// For weapon skills 45, 46 and 47, in this order, that the player has (a
// non-zero level): the item application of item 7, 8 or 9 respectively on
// the player's actor. No actor: nothing.
void ApplyPlayerAbilityItems(int32_t player);
// While game-mode flag 0x800000 is set: whether `id` (150..299) is the
// mount id of the other player (150 plus the word after the actor index in
// that player's battle record). Other ids, players and modes: false.
bool IsOtherPlayerMountId(int32_t player, int32_t id);
// Player 0's live target in the player link records is player 1's actor
// (and not player 0's own).
bool IsPlayer0LinkedToPlayer1();
// Sets hold flag 0x2 of player 0's actor; its index, -1 without one.
int32_t HoldPlayer0Actor();

// --------------------------------------------------------------- commands

// Places the actor at `position` (current and second position field, the
// module following it) and stores the angle, wrapped once, as its facing;
// vehicle kinds then clear their height-updated mark (Position slot 38).
// Empty slot: nothing.
void SetActorDirection(ActorManager* manager, int32_t index, float angle, const hxgl::S_VECTOR4* position);
// Added-state kinds 49 and 50 through the action library: the duration as
// a float and the amount, or with the percent flag amount / 100 + 1.
void StartActorAddedState49(CActModuleActionBase* action, int16_t duration, int16_t amount, bool percent);
void StartActorAddedState50(CActModuleActionBase* action, int16_t duration, int16_t amount, bool percent);

// For unit kinds: the item's timed effect through the action code's item
// application; other kinds and empty slots: nothing.
void ApplyItemToActor(int32_t index, int32_t item);
// The same for the actor battle unit `unit` is bound to; nothing without
// such a unit.
void ApplyItemToUnitActor(int32_t unit, int32_t item);
// Input slot 6 with the value and the count 14,400. Empty slot: nothing.
void SetActorInputParam(int32_t index, float value);
// Input slot 5 with value and count while status flag bit 8 is clear.
void SetActorInputValue(int32_t index, float value, uint32_t count);
// Sets status flag bit 44 (high 0x1000). Empty slot: nothing.
void SetActorStatusBit44(int32_t index);
// Action slot 3 while status flag bit 16 is clear. Empty slot: nothing.
void StartActorAction3(int32_t index);
// Model slot 55 with 8; model slot 119 with (1, value). Empty slot: nothing.
void CallActorModel55(int32_t index);
void CallActorModel119(int32_t index, int32_t value);
// Status slot 120 with (amount, 0); when it answers true the unit is
// reported to the battle and status flag bit 8 is set. Empty slot: nothing.
void DamageActorStrength(ActorManager* manager, int32_t index, float amount);
// For unit slots (below 150) holding unit kinds (0..46): hands the tactic
// effect record `record` to the action code's effect record application
// (through the services). Other slots and kinds: nothing.
void RunUnitActorAction(int32_t index, int32_t record);
// An attack the actor aims at itself: attacker and target the actor, the
// direction (0, 0, 1) turned by its facing, launched at its position
// raised by half its body height (Status slot 18), no node attributes;
// through the action code's attack emission. Null: nothing.
void EmitAttackAtSelf(CActDataBase* actor, int32_t kind, float value, int32_t extra);
// DamageActorStrength with 1,000; when the status answers true the actor's
// action also takes the request of a fatal loss (request kind 14).
void DamageActorAndSetActionState(ActorManager* manager, int32_t index);
// The change is the amount, or with the percent flag amount / 100 of the
// full value (the unit's maximum strength, 0 from index 150 on; the gauge's
// 500). A positive change raises (Status slot 119; 77), any other lowers by
// its size (slot 120; 78) with the flag 1.
void ChangeActorStrength(CActModuleStatusBase* status, int16_t amount, bool percent);
void ChangeActorGauge(CActModuleStatusBase* status, int16_t amount, bool percent);

// Stores the point's x, y and z as the Position module's point request and
// the angle, wrapped once, as its facing request; both run 60 frames.
// Empty slot: nothing.
void SetActorTargetPlacement(ActorManager* manager, int32_t index, const hxgl::S_VECTOR4* point, float angle);
// SetActorTargetPlacement on the global manager with the point's height
// replaced by that of the Position module's motion position (slot 9).
void MoveActorToPoint(int32_t index, const hxgl::S_VECTOR4* point, float angle);
// Status slot 91: the status module's target point. Empty slot: nothing.
void CallActorStatus91(int32_t index, const hxgl::S_VECTOR4* point);
// Arms only (kinds 43, 44): Behavior slot 23 stores the target point, then
// slot 25 gets the mapped arms type (MapArmsType) and true. Other kinds and
// empty slots: nothing.
void PostKind43BehaviorEvent(ActorManager* manager, int32_t index, const hxgl::S_VECTOR4* point);
// The head-turn limits an event scene gives an actor: the state code
// (Status slot 14) picks (upper, lower) -- 177 (pi/2, shared), 178 (pi/4,
// -pi/2), 179 (pi/2, -pi/2), 180 (pi/4, shared), others (pi/2, -pi/2);
// then part flag 8 and the kind-8 effector (actor index as a float, the
// value, the two limits; a zero extra vector); the event actors (indices
// 300..449) also ask for a model refresh. Empty slot: nothing.
void SetActorHeadTurnLimits(int32_t index, float value);
// The lower head-turn limit that state codes 177 and 180 share.
inline constexpr float kHeadTurnSharedLowerLimit = -0.7853982f;
// The eye line: target words (index, value) with the second byte set; and
// (-1, -1) with both bytes clear. Empty slot: nothing.
void CallActorModel118(int32_t index, int32_t value);
void ClearActorEyeLineTarget(int32_t index);
// Sets (on) or clears bit 14 of the lead actor's (index 0) Action flag
// word; with `notify` also hold flag 0x4 of the lead actor's index. Empty
// slot: nothing. The first form acts on the game's actor manager, the
// second on `manager` (nothing for a null one).
void SetLeadActorActionBit(bool on, bool notify);
void SetLeadActorActionBit(ActorManager* manager, bool on, bool notify);
// Bit 14 of the lead actor's Action flag word; false for an empty slot.
bool IsLeadActorActionBitSet();

// The side flourish's choice for an actor carrying side bit 0 (player
// actor 0) or else side bit 1 (player actor 1): one draw of the shared
// generator whose bits 16 and 17 pick object type 4, 7, 8 or 9. The
// flourish spawns object type 0 at the picked actor's position with the
// direction range 0.7853982 and the chosen type there with -0.7853982,
// both without a side (SpawnObjectActor). False, no draw, for an actor
// without a side bit.
struct SideFlourishChoice {
  int32_t pickedActor;  // actor index 0 or 1
  int32_t objectType;   // 4, 7, 8 or 9
};
inline constexpr float kSideFlourishDirectionRange = 0.7853982f;
bool ChooseSideFlourish(CActDataBase* actor, SideFlourishChoice* out);
// The flourish itself: the choice above, then both object spawns (queued,
// extra -1). False, spawning nothing, for an actor without a side bit.
bool SpawnSideFlourish(CActDataBase* actor);

// ------------------------------------------------------- further accessors
// Actor index i unless stated; empty slots and bad indices answer the none
// values (false, -1, 0, the zero point) and commands do nothing.

// Slot i of the actor table holds an actor.
bool IsActorSlotUsed(int32_t index);
// Null, or one of the actor table's entries (a record's actor pointer that
// may be trusted).
bool IsActorTableEntry(const CActDataBase* actor);
// The Action module's 32-bit value is at least `value`, compared unsigned.
bool IsActorActionValueAtLeast(int32_t index, uint32_t value);
// The Input module's input word (slot 13); of a player's actor.
uint64_t GetActorInputWord(int32_t index);
uint64_t GetPlayerInputWord(int32_t player);
// The Position module's second position field; the zero point when empty.
const hxgl::S_VECTOR4* GetActorSecondPosition(int32_t index);
// In the camera mode camera slot 0's position, else player 0's actor's
// second position field.
const hxgl::S_VECTOR4* GetBoundSecondPosition();
// Status flag bits 4 and 5 both set.
bool AreActorStatusBits4And5Set(int32_t index);
// The unit strength ratio (Status slot 115 over slot 117) is at most 0.2;
// a maximum that is not above 0 (no unit) or no status answers false.
bool IsStatusLifeLow(CActModuleStatusBase* status);
bool IsActorStrengthLow(int32_t index);
bool IsPlayerStrengthLow(int32_t player);
// For unit kinds: sets (true) or clears status flag bit 28.
void SetActorStatusBit28(int32_t index, bool on);
// A player's actor: sets status flag bit 30 (true) or bit 29 (false).
void SetPlayerStatusBit30Or29(int32_t player, bool on);
// A player's actor: sets (true) or clears status flag bit 39.
void SetPlayerStatusBit39(int32_t player, bool on);
// Target handle 0 or 1 of the player link records: its actor index, -1
// when stale; whether that index is `index`; whether the handle is alive.
int32_t GetPlayerLinkTargetIndex(int32_t slot);
bool IsPlayerLinkTargetIndex(int32_t slot, int32_t index);
bool IsPlayerLinkTargetAlive(int32_t slot);
// Action slot 3 for a player's actor while its status flag bit 16 is clear.
void StartPlayerActorAction3(int32_t player);
// PostKind43BehaviorEvent on the global manager.
void PostKind43BehaviorEvent(int32_t index, const hxgl::S_VECTOR4* point);
// DamageActorStrength and DamageActorAndSetActionState on the global
// manager.
void DamageActorStrength(int32_t index, float amount);
void DamageActorAndSetActionState(int32_t index);
// SetActorInputParam on an explicit manager.
void SetActorInputParam(ActorManager* manager, int32_t index, float value);
// Model slot 119 with (0, -1): the reins event off.
void ClearActorReinsEvent(int32_t index);
// Model slot 95 (the model's point) of a player's actor; false, out
// untouched, without one.
bool GetPlayerModelPoint(int32_t player, hxgl::S_VECTOR4* out);
// The sound value: -1.0 for an empty slot and for kinds 49..56, else the
// float of Action slot 40.
float GetActorSoundValue(int32_t index);
// The current motion id (Action slot 33) of unit kinds; -1 otherwise.
int32_t GetUnitActorMotionId(int32_t index);
// Actor 0 is a mount (kinds 46, 47, 48 and 90; false when the slot is
// empty).
bool IsLeadActorMount();
// Battle unit 0..149 has bit 0x4 or 0x20 in its unit flag byte.
bool IsBattleUnitFlag4Or20(int32_t unit);
// The behaviour value of a player's actor: Behavior slot 29 when slot 27
// answers true, else -1.
int32_t GetPlayerBehaviorValue(int32_t player);
// For actor indices 0..149 in order, every occupied slot whose bit is set
// in `set` and clear in `cleared` (five words each, bit i of word i / 32)
// is listed; `count` ends as the number listed (at most 150).
void CollectFlaggedUnitActors(const uint32_t set[5], const uint32_t cleared[5], int32_t* count,
                              CActDataBase* list[150]);
// Four signed fixed-point values of four decimal places as a float4.
hxgl::S_VECTOR4 FixedPointToVector(const int16_t values[4]);
// Position slot 28 (the ground height) with the value; the event scenes
// set it. Empty slot: nothing.
void SetActorPositionParam(int32_t index, float value);
// Position slot 36 (the ground surface id) of a player's actor; -1
// without one.
int32_t GetPlayerGroundSurfaceId(int32_t player);
// Model slot 89 (the shadow matrix) of a player's actor; null without one.
const hxgl::S_MATRIX44* GetPlayerShadowMatrix(int32_t player);
// Status slot 74 (the awake count) of a player's actor; 0 without one.
int32_t GetPlayerAwakeCount(int32_t player);
// Motion slot 30 with 1 (the motion's root held in place). Empty slot:
// nothing.
void LockActorMotionRoot(int32_t index);
// Model slot 96 writes the model's head angles into `out`; false (out
// untouched) for an empty slot.
bool GetActorHeadAngles(int32_t index, hxgl::S_VECTOR4* out);
// Input slot 7 with the 64-bit input word (its two halves) while status
// flag bit 8 is clear. Empty slot: nothing.
void SetActorInputWord(int32_t index, uint64_t word);
// The word after the actor index in player 0 or 1's battle record (the
// mount id less 150); 0 without a record.
int32_t GetPlayerRecordMountWord(int32_t player);
// Action slots 45, 46 and 47 of a player's actor: the camera framing of
// its current action (two points; the two distance hints). False, the
// outputs untouched, without the player's actor or with nothing to frame.
bool GetPlayerFramingPoints(int32_t player, hxgl::S_VECTOR4* first, hxgl::S_VECTOR4* second);
bool GetPlayerFramingDistanceHint(int32_t player, float* out);
bool GetPlayerFramingDistanceHintB(int32_t player, float* out);

// Action slots 4 and 5 of actor i are StartActorActionB and
// StartActorActionC (act_module_action_base.h).
// The Position module's point after the second position field (the
// collision correction) of a player's actor; the zero point without one.
const hxgl::S_VECTOR4* GetPlayerCollisionCorrection(int32_t player);
// The actor's middle: its position raised by half its body height (Status
// slot 18).
hxgl::S_VECTOR4 ActorMiddlePoint(CActDataBase* actor);
// Effect entry `entry` spawned at the actor's middle, turned along its
// facing (the action code's directed spawn). Empty slot: nothing.
void SpawnActorEffectAtMiddle(int32_t index, int32_t entry);
// The actor's middle is seen by the current camera (view 0's culling
// test: its view, frustum and the stage's hiding objects). False for an
// empty slot.
bool IsActorVisible(int32_t index);

// ------------------------------------------------------------ actor links
// A record that keeps an actor by handle (ActorLink).

// The linked actor while its handle is alive; null when stale or empty.
CActDataBase* GetLinkedActor(const ActorLink* link);
// The record emptied: handle -1, no actor.
void ClearActorLink(ActorLink* link);
// The record takes the actor in slot `index` (its handle and pointer);
// false, the record emptied, for an empty slot.
bool LinkActorIndex(int32_t index, ActorLink* link);
// The index a 16-bit actor index field names: below 300 (the unit and
// event actors) only while the record's handle is alive, else -1; other
// indices as they are.
int32_t CheckedLinkIndex(int16_t index, const ActorLink* link);

// ------------------------------------------------- the operation value pool

inline constexpr int32_t kOperationValueCapacity = 100;
inline constexpr int32_t kOperationListSlots = 10;

struct ActorOperationEntry {
  hxgl::S_VECTOR4* value;  // null: unused
  uint8_t operation;
  uint8_t argument;
};

struct ActorOperationPool {
  hxgl::S_VECTOR4 values[kOperationValueCapacity];
  ActorOperationEntry entries[kOperationValueCapacity];
  int32_t used;  // taken only through TakeOperationEntry
  // The bone operations handed to Motion modules' lists (entry i holds
  // value i), alive until the model phase has collected them.
  ActorBoneOpRequest boneRequests[kOperationValueCapacity];
};

// A caller's record of ten entry slots.
struct ActorOperationList {
  ActorOperationEntry* slots[kOperationListSlots];
};

// Reserves the pool's next entry; -1 when it is used up. The action pass
// asks from several lanes at once, so the count moves in one atomic step
// and never passes the capacity.
int32_t TakeOperationEntry(ActorOperationPool* pool);
// Takes the first empty of the list's ten slots and fills it with a pool
// entry (operation 9) holding the rotation's quaternion. A full pool stores
// null in the slot; a list with all ten slots taken is left alone. False
// when nothing was stored.
bool AddActorAttachment(ActorOperationPool* pool, ActorOperationList* list, const hxgl::S_MATRIX44* rotation,
                        uint8_t argument);
// Every used entry back to (null, -1) and the count to 0.
void ClearActorOperationPool(ActorOperationPool* pool);
