#pragma once
// A base changing hands, on the thread that steps the battle frame:
// `CaptureBase` carries out the change itself (holder, strength,
// garrisons, the stratagem claim, defenders, every base's in-play and
// exposed flags, held-base counters, key-base rules), `ResolveBaseCapture`
// decides from the per-base step whether a base falls and carries the fall
// out with what the battle tells and settles (players' captures, notices,
// the battle's end when a headquarters falls), and `ChangeBaseOwner` gives a base
// away outside that step (event commands, stratagem effects).
//
// A base the old holder's gathering stratagem marked cancels that
// gathering (CancelSideStratagem); kept defenders go over to the new
// holder (ChangeArmySide); the capture step recomputes a held base's
// strength total (RecomputeBaseStrength) before it weighs it.
//
// The held-base count notices (side 0 reaching five bases of a counted
// type, or falling back to four) are side 0's report on that type
// (PostBaseCountNotice).
//
// After the links, both sides' base lists are rebuilt
// (RebuildSideBaseList); last, the key-base event: in the even key battles
// fought from one side with the battle's event bit 0, a base guarded by
// the key base that side 0 holds joined to its lines raises the rear
// threat (PostRearThreatEvent).
//
// The stage banner of the taken base changes with its holder through the
// scene services (BattleSceneServices::setBaseBanner; the step's ops).

#include <cstdint>

#include "game/battle/mode/side_base_queries.h"  // GarrisonArmyOf

struct BattleDataBlock;
struct BattleEventSystem;
struct BaseKindRow;

// Base classes.
inline constexpr int32_t kBaseClassPlain = 0;
inline constexpr int32_t kBaseClassHeadquarters = 1;
inline constexpr int32_t kBaseClassSpecial = 3;
// The base types counted per side start at this type (3, 4, 5).
inline constexpr int32_t kFirstCountedBaseType = 3;
inline constexpr int32_t kCountedBaseTypes = 3;
inline constexpr int32_t kMostKeyBaseTally = 3;
// Battle types whose headquarters raise or keep the key-base tally.
inline constexpr int32_t kBattleTypeTallyKept = 11;
inline constexpr int32_t kBattleTypeTallyRaised = 10;

// The first taking-part player (0 or 1, in the player block's order) of
// `side` whose current group stands on one of base `base`'s route nodes;
// -1 when none, without players or for a bad base.
int32_t FindCapturingPlayer(int32_t base, int32_t side);
// Every army of `side` assigned to `base` (its target base) is assigned to
// none (20).
void ClearArmyBaseAssignments(int32_t side, int32_t base);
// Base `base`'s pending placement (its bound stratagem and caster) is
// given up: the caster's item slots bound to the base are bound to none
// (20) and the pair becomes -1 and 250. The caster's own target base is
// another matter and stays. Nothing for a bad base.
void ReleaseBasePlacement(BattleDataBlock& block, int32_t base);

// The held-base count notice of `side` for counted base type `type`
// (3..5): `mode` 1 when the side came to hold five of them, told in full
// (the type's own report), 0 when it fell back to four (the plain report,
// text 86). False for another type or side, or when nothing was posted.
bool PostBaseCountNotice(BattleEventSystem* system, int32_t side, int32_t type, int32_t mode);

// Gives base `base` to side `side` (0, 1, or another value for nobody).
// Returns true when a stratagem of the old holder was bound to the base
// (its cancel is the stratagems' own); false at once, nothing changed, for
// a base already held by `side`, a base outside 0..19 or without a block.
// With `releaseDefenders` the base's defending army is disbanded and the
// base left without one; without it the army stays and goes over to the
// new holder. The new strength (current and maximum) is the class's base
// strength and step by level from `kinds` (the base kind table's rows),
// else from the scene's table (BattleSceneServices::baseKindRows); without
// either the base is restored to its maximum. A special base's fall and
// the key-base event (the scene record's side byte from the scene
// services) are told through the running battle's event system; the
// stage banner is the scene services' (setBaseBanner).
bool CaptureBase(int32_t base, int32_t side, bool releaseDefenders, const BaseKindRow* kinds = nullptr);

// What the capture resolution reaches outside the battle records. A null
// member is skipped as its comment says.
struct BaseCaptureOps {
  // The base kind table's rows (kBaseKinds). Null: the scene's table
  // (BattleSceneServices::baseKindRows), and without it a taken base is
  // restored to its maximum.
  const BaseKindRow* kinds = nullptr;
  // The battle scene record's side byte. Null: no record, so a fallen
  // headquarters always settles the battle and no key-base event is
  // raised (the step's scope installs BattleSceneServices::sceneSideByte).
  int32_t (*sceneSideByte)() = nullptr;
  // The players' captures added up past 9: the battle notice record's flag
  // 0x20 unless a player's slot is busy. Null: not noted.
  void (*noteCaptureMilestone)() = nullptr;
  // The held-base count notice of side 0 for counted base type `type`
  // (3..5): `mode` 1 when its count reached five, 0 when it fell back to
  // four. Null: nothing is told (the battle's step installs
  // PostBaseCountNotice).
  void (*postBaseCountNotice)(int32_t side, int32_t type, int32_t mode) = nullptr;
  // The stage banner of `base`: 0 for side 0, 2 otherwise. Null: unchanged
  // (the step's scope installs BattleSceneServices::setBaseBanner).
  void (*setBaseBanner)(int32_t base, int32_t banner) = nullptr;
  // A player whose army is its side's key army took a base. Null: nothing.
  void (*playerCapturedKeyBase)(int32_t player) = nullptr;
  // Side `side`'s held bases counted again after a player's capture (the
  // taking side). Null: nothing (the step's scope installs
  // CountSideBaseKinds).
  void (*recountSideBases)(int32_t side) = nullptr;
};

// The capture decision of the per-base step: `pressure` are the armies of
// side 0 and side 1 pressing on the base. A held base falls to the other
// side only when its strength total (made anew first) is 0, that side
// presses on it and, for a headquarters, one of its linked bases is held
// by that side and joined to its lines; a base held by nobody falls to
// side 0, then side 1, once its durability is 0 or less. What follows the
// fall: the old holder's claims and bound stratagem, its garrison told to
// leave, the new strength, the players' captures and notices, the new
// garrison, the defenders released, the links, the held-base counters and
// the key-base rules (a fallen headquarters settles the battle). Returns
// the side the base fell to, or -1 when it held (also for a bad index, no
// block or no pressure).
int32_t ResolveBaseCapture(BattleEventSystem* system, int32_t base, const int32_t pressure[2],
                           const BaseCaptureOps& ops = {});
// A fallen headquarters settles the battle: capturing kind 1 (side 1)
// wins, 0 loses for side 1.
void ResolveHeadquartersFall(BattleEventSystem* system, int32_t capturingKind);

// The hand-over outside the capture step: the base goes to `side` as in
// CaptureBase (defenders kept), the players' commands on it are settled, and when the base was the old
// holder's main base the main-base notice of the side that took it (the
// side other than the old holder) is posted. False when nothing changed.
bool ChangeBaseOwner(BattleEventSystem* system, int32_t base, int32_t side);
