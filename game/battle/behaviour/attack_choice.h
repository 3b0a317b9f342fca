#pragma once
// The attack choice of a unit that faces its target: which close attack
// (kinds 76, 77, 79, 81), point attack (76) or ranged attack (103, 104,
// 105) it starts, by weighted draws over its category's reaction rates,
// its AI level and the game mode; the high-attack test; and the attacker
// list that limits how many units press one target.
//
// Every choice takes the unit runtime record it works on; a null record
// or a unit without a live target chooses 137 (no attack). Each draw
// steps the shared generator once and the order of draws is part of the
// behaviour.
//
// Threads: the thread that steps the battle frame, inside the unit step.

#include <cstdint>

struct SimList;
struct UnitRuntimeRecord;

// What the choices ask of the mount handlers' attack tests. A null member
// answers "no": a unit that is not known ready takes the plain attack
// instead of the charged one, and no unit takes the high attack at once.
struct AttackChoiceOps {
  // The readiness test of the mount handlers for the unit.
  bool (*isAttackReady)(const UnitRuntimeRecord& record) = nullptr;
  // The second weight test of the mount handlers for (AI level, category).
  bool (*passesWeightTest)(int32_t level, int32_t category) = nullptr;
};

// The tests joined so far, for the unit step.
const AttackChoiceOps& GetAttackChoiceOps();

// The close attack: 76, 77, 79, 81 or 137. A unit with a target point
// (below 40) takes ChoosePointAttack instead. Enters the unit into the
// target's attacker list where the target keeps one; a full list gives
// 137.
int32_t ChooseCloseAttack(UnitRuntimeRecord* unit, const AttackChoiceOps& ops);
int32_t ChooseCloseAttack(UnitRuntimeRecord* unit);
// The attack on a target point: 76 when RollModeTable(5) falls below the
// sum of the four weights at AI level 15 (one redraw at a mode selector
// above 2), else 137.
int32_t ChoosePointAttack(UnitRuntimeRecord* unit);
// Whether the unit may take the high attack (81) at its target now: by
// the target's events, a coin draw in easier modes, the facing test and
// the elevation toward the target.
bool AllowsHighAttack(UnitRuntimeRecord* unit);
// The ranged attack: 103, 104, 105 or 137.
int32_t ChooseRangedAttack(UnitRuntimeRecord* unit, const AttackChoiceOps& ops);
int32_t ChooseRangedAttack(UnitRuntimeRecord* unit);

// Enters unit `unit` with rank `rank` (0..2) into an attacker list whose
// entries are (unit index, rank) in the low and high 16 bits; true when
// the unit is (now) in the list. A full list makes room only for a higher
// rank: rank 1 takes the first rank-0 entry's place unless rank-0 entries
// are fewer than a third of the rank-1 entries while those exceed
// (capacity + 2) / 3; rank 2 takes the first entry below rank 2. The new
// entry goes to the end.
bool AddToAttackerList(SimList* list, int32_t unit, int32_t rank);
