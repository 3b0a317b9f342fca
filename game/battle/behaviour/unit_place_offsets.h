#pragma once
// Where a unit stands in its army's formation: the offset of a group's
// slot in its army's formation and of a unit's slot in its group's type,
// both turned to a heading. The offsets are 4-float vectors with w 0;
// table values are in hundreds of world units.

#include <cstdint>

struct ArmyAiRecord;
struct GroupAiRecord;

// The unit slot `slot` (0..29) of the group's type row (its x and z lists),
// times 100, turned about the vertical axis by `angle`. Zero for a group
// without a battle record or type row, or a slot outside 0..29.
void GetGroupPlaceOffset(const GroupAiRecord* group, int32_t slot, float out[4], float angle);
// The group slot `slot` (0..5, the group's place in its army) of the army
// battle record's formation row, times 100, turned by `angle`; slot 0
// while the army stands on moving ground (node state 5). Zero for an army
// without a battle record.
void GetArmyFormationOffset(const ArmyAiRecord* army, int32_t slot, float out[4], float angle);
