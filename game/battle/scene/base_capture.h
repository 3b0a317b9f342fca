#pragma once
// A base changing hands, on the thread that steps the battle frame:
// `CaptureBase` carries out the change itself (holder, strength,
// garrisons, the stratagem claim, defenders, every base's in-play and
// exposed flags, held-base counters, key-base rules), `StepBaseCapture`
// decides from the per-base step whether a base falls and then adds what
// the battle tells and settles (notices, players' base commands, the
// battle's end when a main base falls), and `ChangeBaseOwner` gives a base
// away outside that step (event commands, stratagem effects).
//
// A base the old holder's gathering stratagem marked cancels that
// gathering (CancelSideStratagem); kept defenders go over to the new
// holder (ChangeArmySide); the capture step recomputes a held base's
// strength total (RecomputeBaseStrength) before it weighs it.
//
// Not built here, their calls left for their owners: the stage's
// banner, the side base lists' rebuild with the base-change marker, the
// held-base count notices and the key-base event.

#include <cstdint>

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
// Base b's garrison armies: 142 + b for side 0, 162 + b otherwise.
inline constexpr int32_t kFirstSideZeroGarrison = 142;
inline constexpr int32_t kFirstSideOneGarrison = 162;

// The garrison army of base `base` for holder `side`.
int32_t GarrisonArmyOf(int32_t base, int32_t side);
// Every army of `side` assigned to `base` (its target base) is assigned to
// none (20).
void ClearArmyBaseAssignments(int32_t side, int32_t base);

// Gives base `base` to side `side` (0, 1, or another value for nobody).
// Returns true when a stratagem of the old holder was bound to the base
// (its cancel is the stratagems' own); false at once, nothing changed, for
// a base already held by `side`, a base outside 0..19 or without a block.
// With `releaseDefenders` the base's defending army is disbanded and the
// base left without one; without it the army stays and goes over to the
// new holder. The new strength (current and maximum) is the class's base
// strength and step by level from `kinds` (the base kind table's rows);
// without the table the base is restored to its maximum. A special base's
// fall is told through the running battle's event system.
bool CaptureBase(int32_t base, int32_t side, bool releaseDefenders, const BaseKindRow* kinds = nullptr);

// The capture part of the per-base step: `counts` are the armies of side 0
// and side 1 in the base's area. A held base whose strength total (just
// recomputed) is 0 or less, or a base held by nobody whose durability is 0
// or less, falls to the side other than its holder when that side has an
// army there (a base held by nobody to side 0 first, then side 1). Returns the
// side the base fell to, or -1 when it held (also for a bad index, no
// block or no counts).
int32_t StepBaseCapture(BattleEventSystem* system, int32_t base, const int32_t counts[2]);

// The hand-over outside the capture step: the base goes to `side` as in
// CaptureBase (defenders kept), the players' commands on it are settled, and when the base was the old
// holder's main base the main-base notice of the side that took it (the
// side other than the old holder) is posted. False when nothing changed.
bool ChangeBaseOwner(BattleEventSystem* system, int32_t base, int32_t side);
