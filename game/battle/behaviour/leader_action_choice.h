#pragma once
// The action choice of a computer-steered unit (controller 1): one ordered
// chain of 49 rules, the first that holds giving the kind (137: the
// current kind's own choice decides). The chain asks the kind choice
// tests (kind_choice.h) where a rule is one of them, and the rules below
// for the rest.
//
// Rules that draw from the shared generator (the level chance, the near
// player's chance, the free actor's chance, the partner's chance and the
// unused draw after the hold-range rule) draw each time they are asked,
// so the order of the chain fixes every later roll of the battle.
//
// Threads: the thread that steps the battle frame (the unit step); a rule
// changes only the current unit's record and the generator.

#include <cstdint>

struct BehaviourContext;
struct KindChoiceOps;
struct UnitTargetOps;
struct UnitRuntimeRecord;

// Second flag word bits the chain reads.
inline constexpr uint32_t kUnitExtraRules = 1u << 18;
inline constexpr uint32_t kUnitShortGuardHold = 1u << 21;
// Army AI flag bits the chain reads.
inline constexpr uint32_t kArmyAiAlternateRules = 1u << 23;
inline constexpr uint32_t kArmyAiFixed = 1u << 25;

// The kind for the context's unit, 0..137; see the source for the chain.
int32_t ChooseLeaderActionKind(BehaviourContext* context, const KindChoiceOps& kinds, const UnitTargetOps& targets);
// The same with the joined services.
int32_t ChooseLeaderActionKind(BehaviourContext* context);

// Rule 43 (kind 39): with a guard point and the hold-range conditions, the
// unit 2500 (500 with second flag bit 21) or more from it, or, while its
// target is active and bound to an actor, 20000 (5000 with army flag bit
// 19; never with bit 24); else the unit standing on the route node of the
// base of its army's map slot.
bool IsTargetBeyondHoldRange(BehaviourContext* context, const UnitTargetOps& targets);
// Rule 14 (kind 33): a turn limit within [-pi, pi] with flag bit 5.
bool IsFacingFlagged(const UnitRuntimeRecord* unit);
// Rule 26 (kind 6): the army under order 9 (retreat) and the unit's flag
// bit 23 clear.
bool IsArmyKind9Engage(const UnitRuntimeRecord* unit);
// Rule 29 (kind 37): role 3, and the army not in state 10 unless it is one
// of the escorted armies 100..139.
bool IsRole3Ready(const UnitRuntimeRecord* unit);
// Rule 47 (kind 61): the counter byte of the route node the unit stands on
// (its node byte, 128 or more read as node 0) is below 24, the target is
// not an active actor-bound unit, and the army is neither under order 9
// (retreat) nor fixed (army flag bit 25).
bool IsRouteCellOpen(const UnitRuntimeRecord* unit);
