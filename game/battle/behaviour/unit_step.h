#pragma once
// One unit's step on the main thread, once a frame for every active unit
// runtime record steered by the computer (controller 1) or attached to a
// player (controller 2), and the services it uses besides the behaviour
// kinds' own handlers: the upkeep of the unit's derived fields, the kind
// choice of attached units, the storing of a new kind, the wait before the
// next choice and the hand-over of the unit's virtual pad to its actor.
//
// Sections: the handlers of other owners, the step, kinds and waits, the
// pad, the choice of attached units, the upkeep.
//
// Every service works on the context's current record, which the step
// sets first.
//
// Not built here (the upkeep runs without them): the route flags' crowd
// test of the next area (no route-node record keeps that counter) and the
// near-player engage flag (bit 22) of an army in AI state 4, which needs
// the army's area choice; the unit's removal from the battle is reached
// through UnitStepOps.
// The side value word the AI level reads comes through the simulation's
// services.
//
// Threads: the thread that steps the battle frame, inside the simulation
// phase. The "ThreadUpdateAlgo" worker reads the records between the
// scene's kick and wait, never at the same time.

#include <cstdint>

#include "game/battle/sim/battle_distances.h"
#include "game/battle/sim/unit_behaviour_states.h"

struct BehaviourContext;
struct CharacterRecord;
struct UnitRuntimeRecord;

// Flag bits of UnitRuntimeRecord::flags used by the step.
inline constexpr uint32_t kUnitKindDestinationFine = 0x8u;
inline constexpr uint32_t kUnitKindDestinationCoarse = 0x10u;
inline constexpr uint32_t kUnitPadTurnHeld = kBehaviourTurning;
inline constexpr uint32_t kUnitPadKeepButtons = kBehaviourKeepRequest;
inline constexpr uint32_t kUnitKindDone = 0x800u;
inline constexpr uint32_t kUnitKindBits = 0x1000u | 0x2000u;
inline constexpr uint32_t kUnitChoiceBlockedA = 0x20000u;
inline constexpr uint32_t kUnitStopRequest = 0x100000u;
inline constexpr uint32_t kUnitFacingResetPending = 0x4000000u;
inline constexpr uint32_t kUnitKeepKindParameter = 0x10000000u;
inline constexpr uint32_t kUnitChoiceBlockedB = 0x20000000u;

// ------------------------------------------------- the handlers of other owners

// What the step calls of owners built elsewhere: the behaviour kinds'
// table (its transition and action handlers), the controller-1 kind
// choice and the steps around it, the behaviour state's reset, the unit's
// removal from the battle and the actor's status query. A member left null
// is not called: the choice it would make keeps the unit's current kind.
struct UnitStepOps {
  // The kind choice of a computer-steered unit (ChooseLeaderActionKind):
  // its ordered rules, 137 when none holds.
  int32_t (*chooseLeaderActionKind)(BehaviourContext* context) = nullptr;
  // The target upkeep run before the kind choice of both controllers
  // (PreChooseStep).
  void (*preChooseStep)(BehaviourContext* context) = nullptr;
  // The step of a computer-steered unit bound to an actor
  // (StepActorBoundUnit), run after its upkeep instead of the choice.
  void (*stepActorBoundUnit)(BehaviourContext* context) = nullptr;
  // The transition handler of kind `kind` (the behaviour kinds' table):
  // the kind to take next, its own to stay. A computer-steered unit whose
  // choice found nothing takes it.
  int32_t (*transitionHandler)(BehaviourContext* context, int32_t kind) = nullptr;
  // The same for the attached units' fallback choice, which also reaches
  // the transitions of kinds 135 and 136.
  int32_t (*attachedTransitionHandler)(BehaviourContext* context, int32_t kind) = nullptr;
  // The action handler of the current kind (the behaviour kinds'
  // dispatch), run after the kind is stored.
  void (*dispatchBehaviour)(BehaviourContext* context) = nullptr;
  // The reset of the unit's behaviour fields (ReleaseBehaviourState).
  void (*releaseBehaviourState)(BehaviourContext* context) = nullptr;
  // Takes unit `unit` out of the battle (RemoveUnitFromBattle).
  void (*removeUnitFromBattle)(int32_t unit) = nullptr;
  // The yes/no query of the actor's Status module (QueryActorStatus);
  // true for an absent actor.
  bool (*queryActorStatus)(int32_t actor) = nullptr;
};

// ------------------------------------------------------------------- the step

// The frame of unit `record` (controller 1 or 2), in this order: the
// context's current record set; a unit without an active group AI record
// is released (and nothing else), a unit of an army whose AI record has
// flag 0x8000000 leaves the battle (and nothing else); controller 1 bound
// to an actor runs its upkeep and the actor-bound step (unless game-mode
// flag 2) and nothing else; the wait timer falls by `frameTicks` and the
// pad is reset for waiting; at wait 0 and without the two blocking flags
// the choice runs (upkeep, pre-choice step, the controller's choice, 137
// replaced by the current kind's transition or the attached fallback),
// SetUnitActionKind and the kind's dispatch; SetUnitWaitAfterAction; last,
// every frame, PushUnitPadState.
//
// StepLeaderUnitBehaviour is that frame for a computer-steered unit
// (controller 1), StepTroopUnitBehaviour for one attached to a player
// (controller 2: no actor-bound shortcut); StepUnitRuntime picks by the
// record's controller (any other than 1 takes the attached form).
//
// False, with nothing done (not even the context's current record set),
// for a missing context or record and for a record whose unit index is
// outside 0..149; true for a record that was stepped, also when its step
// stopped early.
bool StepLeaderUnitBehaviour(BehaviourContext* context, UnitRuntimeRecord* record, int32_t frameTicks,
                             const UnitStepOps& ops);
bool StepTroopUnitBehaviour(BehaviourContext* context, UnitRuntimeRecord* record, int32_t frameTicks,
                            const UnitStepOps& ops);
bool StepUnitRuntime(BehaviourContext* context, UnitRuntimeRecord* record, int32_t frameTicks,
                     const UnitStepOps& ops);

// ----------------------------------------------------------- kinds and waits

// Stores `kind` as the current kind. The same kind while not done is only
// stored again; otherwise the kind's entry tick is the simulation's tick,
// its counter 0, its parameter -1 (unless flag 0x10000000 asked to keep it,
// which is then cleared), no pending kind, flags 0x800, 0x1000, 0x2000,
// 0x8 and 0x10 cleared, and the scratch byte cleared unless the kind is 11
// or 12.
void SetUnitActionKind(BehaviourContext* context, int32_t kind);

// The wait before the next choice: kind 5 12 frames; kind 32 done 2; a
// unit that does not hold its group's target (second flag 0x1) 36 with no
// or an inactive target, 24 with a target not bound to an actor; otherwise
// by the nearest player's actor: beyond 2,000 12 (re-evaluating units) or
// 24, within it 6 (re-evaluating units, roles 25 and 26, or second flag
// 0x100 without role 14) or 12; a 6 becomes 2 in mode 5 for an officer
// below id 100.
void SetUnitWaitAfterAction(BehaviourContext* context);

// The pad reset while a unit waits is EndBehaviourStep of the behaviour
// states.

// ---------------------------------------------------------------- the pad

// Hands the unit's pad to its actor (the actor with the unit's index):
// unless the actor's Status flag bit 8 is set, the Input module's
// direction (turn limit, 14400) and then, Status flags read again, its
// input word (the two pad words, the first in the low half). Then a
// pending facing reset (flag 0x4000000) is cleared and, for a unit whose
// army is in play on the unit's own side without its second flag 0x2, the
// actor faces 0.
void PushUnitPadState(BehaviourContext* context);

// ------------------------------------------------ the choice of attached units

// The next kind of a unit attached to a player, first match wins: role 23
// 135; current kind 1 1; role 22 of an army under order 17 (halt) on an
// arms actor (kinds 43, 44) with Status flag 0x1000 1; action event 9
// accepted 2; held back 135; a stop request 135; current kind 6 137; an
// army under order 9 (retreat) without flag 0x800000 6; else 137.
int32_t ChooseActionController2(BehaviourContext* context);
// The unit's actor is an arms actor (kinds 43, 44) with Status flag
// 0x1000.
bool IsActorStatusFlagged(const UnitRuntimeRecord* record);
// Game-mode flags 0x180000 / 0x1000; or army AI flag 0x100000 with
// game-mode flag 0x2000000 or 4; or a side-0 unit whose army's second flag
// word holds both 0x40000 and 0x2.
bool IsUnitHeldBack(BehaviourContext* context);
// A stop request (flag 0x100000) is cleared; true unless game-mode flag 4.
bool ConsumeUnitStopRequest(BehaviourContext* context);
// Kinds 1, 2, 6, 36, 135 and 136: the transition handler of the kind;
// any other kind resets the behaviour state and gives 135.
int32_t ChooseFallbackActionController2(BehaviourContext* context, const UnitStepOps& ops);

// A unit that had a target drops its behaviour state (the behaviour
// state's reset); then its target point becomes `point` (40 none).
void ClearUnitTargetForPoint(BehaviourContext* context, int32_t point, const UnitStepOps& ops);

// ------------------------------------------------------------------ the upkeep

// A master row's class byte that names no class.
inline constexpr int32_t kUnitNoClassByte = 255;
// The unit's master row (0..2359); null without a battle unit record or
// with a row outside that range.
const CharacterRecord* GetUnitMasterRow(const UnitRuntimeRecord& record);
// The signed class byte of the unit's master row, 255 without a row or
// outside 0..49 (such a row has no class).
int32_t GetUnitClassByte(const UnitRuntimeRecord& record);
// The unit's master row has type code 189: the shooter rows, which shoot
// at enemy groups from idle and carry what they grab. False without a row.
bool IsShooterRowUnit(const UnitRuntimeRecord& record);

// The officer category from the signed class byte c of the unit's master
// row: 0 without a row or for c outside 0..49; 13 (c 4) or 12 when c is
// not 2 and the actor accepts action event 15; else c, but 1 and 14 keep
// the previous category.
void UpdateUnitOfficerCategory(BehaviourContext* context);
// The unit's role (see the table in the source): 24 for a player's unit
// outside game-mode flag 2; 23 (and the behaviour state reset) for a unit
// with no battle record or no strength; 12 or 7 when the actor accepts
// action event 15; else by the master row's class byte.
void UpdateUnitRole(BehaviourContext* context, const UnitStepOps& ops);
// The AI level (0..15) and reaction interval (100..65534) of a computer-
// steered unit: level 15 for an actor-bound unit under game-mode flag 2
// or a capped unit (unit flag 0x10) of an army with flag 0x1000, and
// nothing else. Otherwise, with s, w13 and w16 the game-mode words 12, 13
// and 16: u = {1, 1, 3, 5, 7, 7}[s] + w16 / 2 + {-3, -1, 0, 1, 3}[the
// army's grade]; from w13 = 5 on at least 7 on a player's side, at most 7
// on the other; the level is 15 for an active unit with second flag bit 3,
// else u + the side's value / 2000 within 0..15, truncated. The interval
// is 1200 - 10 w16 - 3 (side value) / 200, at least 100, kept only below
// 65535.
void UpdateUnitLevelAndInterval(BehaviourContext* context);
// Role 26 drops the rival; a rival out of reach is dropped; with none,
// PickUnitRival, whose find sets the rival flag.
void UpdateUnitRival(BehaviourContext* context);
// One draw; 90 in 100 nothing. Else a second draw gives the start, and the
// units start + 1, start + 2, ... (mod 150, at most 150) are tried; the
// first in reach becomes the rival. True when one was found.
bool PickUnitRival(BehaviourContext* context);
// The candidate exists, is active, is on another side (battle unit
// records) and lies within 3,000 on the x/z plane (6,000 with its second
// flag 0x400).
bool IsRivalInReach(int32_t candidate, const UnitRuntimeRecord& unit);
// An escorted unit that is inactive is dropped; for role 2 also one on the
// other side, one that may not engage now (CanEngageNow) or one farther
// than 2,000.
void CheckUnitEscort(BehaviourContext* context);
// Flag 0x8 cleared when the unit stands in its destination cell or neither
// route node of that cell is the destination area; flag 0x10 likewise for
// the 250-unit coarse cell, whose grid cell is read as 0 on an axis past
// the grid.
void UpdateUnitDestinationFlags(BehaviourContext* context);
// The unit's mount link: while the unit's actor is not riding (action
// event 15), a mount that may take an owner (flag 0x8000) and has none
// becomes the unit's; one owned by the unit stays; any other link (or
// one to no mount record) becomes 150.
void CheckUnitMountLink(BehaviourContext* context);
// Flag bit 16 (on a stage surface): cleared; with stage surfaces (game-
// mode flag 0x4000) set again when the deployment height under the unit
// (probed from 30,000) is found and the unit's y + 200 reaches it.
void UpdateUnitSurfaceFlag(BehaviourContext* context);
// Flag bit 7 (off the group's route): set when the group AI record's node
// is not near the unit's area (IsNodeNear), else cleared. Flag bit 23 (no
// next area): cleared; then, unless game-mode flag 4, for a unit of a
// retreating army (order 9) set when the unit does not follow the group's
// route (second flag bit 17) or has no way toward the group's next node
// (HasWayTowardArea). Flag bit 22 (engage anyway) is cleared; setting it
// for an army in AI state 4 waits for the army's area choice.
void UpdateUnitRouteFlags(BehaviourContext* context);
// Whether a unit in area `area` can move on toward area `next`: it is
// there already, a link of `area` toward `next` is open, or an open link
// leads to an area nearer to `next` in route table B (the column of
// `next` made ready while the tables are being built). False for `next`
// 128 or more, for `area` off the nodes, and when `next` cannot be
// reached from `area`.
bool HasWayTowardArea(int32_t area, int32_t next);
// The unit index of the player whose actor is nearest on the x/z plane
// (150 when no player has a unit), with its distance in `distance` when
// given (a large value without one).
int32_t FindNearestPlayerUnit(const UnitRuntimeRecord& record, float* distance = nullptr);
// Controller 1: the mount link, the surface, route and destination
// flags, the escort, the rival and the nearest player. Controller 2: the
// surface flag, the rival and the nearest player.
void UpkeepUnitController1(BehaviourContext* context);
void UpkeepUnitController2(BehaviourContext* context);
