#pragma once
// The AI records brought up to date on the main thread, once a frame
// before the units step: the army and group AI records take their battle
// record's place and route node, the unit runtime records take their
// actor's position, facing and node, the units' counters run down, their
// attacker lists are pruned, stuck units are marked and units that lost
// their area are brought back with their group or taken out of the
// battle. Also the unit's target link and its attacker list.
//
// Sections: army and group records, unit records, lost units, targets and
// attackers.
//
// Threads: the thread that steps the battle frame, inside the simulation
// phase; the "ThreadUpdateAlgo" worker reads what is written here between
// the scene's kick and wait, never at the same time.

#include <cstdint>

#include "engine/core/math/vector4.h"
#include "game/battle/mode/route_node_queries.h"

struct ArmyAiRecord;
struct GroupAiRecord;
struct UnitRuntimeRecord;
struct SimList;

// Flag bits of the unit runtime record used here.
inline constexpr uint32_t kUnitRuntimeSettledBit21 = 0x200000u;
// Army AI flag: the army's units are released when their actors are done.
inline constexpr uint32_t kArmyAiReleaseRequest = 0x2000000u;
// Second flag word: the unit's attacker list is kept.
inline constexpr uint32_t kUnitRuntimeKeepsAttackers = 0x8u;
// Second flag word: the unit may claim its target for its army.
inline constexpr uint32_t kUnitRuntimeClaimsTarget = 0x4u;
// An attacker list entry: the unit index in the low half, a count in the
// high half; an emptied entry names unit 150 with count 3.
inline constexpr int32_t kAttackerEntryCount = 3;
inline constexpr int32_t kAttackerEmptyEntry = 150 | (kAttackerEntryCount << 16);

// ---------------------------------------------------- army and group records

// Army AI record `record` against its battle army: a disabled army (no
// record, side 2 or more, or army flag 0x1 or 0x4) only loses the active
// bit. Otherwise the record is active and takes the position and route
// node of the army's current group (the group at the army's list
// position, group 0 past the list's end); a route node that is not usable
// moves the place to the nearest cell of a main area (FindCellWithAreaNear)
// or else the nearest usable area (FindNearestAreaPosition), with the route
// node under it. Unless the simulation is
// suspended, flag 0x4000 is cleared on ticks that are multiples of 72 and
// a non-zero minute countdown falls by 1 on multiples of 60.
void SyncArmyAiRecord(ArmyAiRecord* record, uint32_t tick);

// Group AI record `record` against its battle group: a group without an
// army (250 or more) or with flag byte bit 0 or 2 becomes inactive;
// otherwise it becomes active and takes the group's position and route
// node (moved as the army's when the node is not usable); a group whose
// position does not lie in that node takes its cell's main area, and its
// battle record too (at most 127). Unless the simulation is suspended its tick countdown falls by
// `frameTicks`, not below 0.
void SyncGroupAiRecord(GroupAiRecord* record, int32_t frameTicks);

// The centre (y 0) of the first grid cell, in the 37-offset spiral around
// the position's cell, whose main area is 1..127; false when none is.
bool FindCellWithAreaNear(const hxgl::S_VECTOR4& position, hxgl::S_VECTOR4* out);
// The position of the nearest area (1..127, state below 6) on the x/z
// plane; false when none is.
bool FindNearestAreaPosition(const hxgl::S_VECTOR4& position, hxgl::S_VECTOR4* out);

// ------------------------------------------------------------- unit records

// Once per 60 ticks per active unit: unless the simulation is suspended the
// age rises by 1 (up to 255) and the cool-down falls by `frameTicks` (not
// below 0); then the attacker list is emptied when the unit's actor accepts
// action event 9 or 0, else pruned.
void AgeUnitRecord(UnitRuntimeRecord* record, int32_t frameTicks);

// The unit takes its actor's position (each component clamped to
// [0, 127999], w 1) and facing, and the route node of its grid cell part.
// Without an actor (none placed yet, or gone), or for a record whose unit
// index lies outside 0..149, the record keeps all three. The ageing and
// the standing check below read no actor for such a record either.
void SyncUnitFromActor(UnitRuntimeRecord* record);

// Once per 30 ticks per active unit. A unit that is not both active and
// bound to an actor is released (the simulation's releaseUnit) and checked
// no further when its actor's Status flags hold bits 4 and 5, the
// simulation is not suspended and its army AI record has flag 0x2000000.
// Otherwise, unless the simulation is suspended, such a unit that stands
// on no area (0, or 128 and above) while its actor does not accept action
// event 29 is relocated (RelocateLostUnit) when it belongs to a battle
// group (InBattleGroup), else taken out of the battle; and one in a closed
// area (state 5) off any surface is put down on the deployment height
// under it (its mount when it rides one), or taken out of the battle when
// it belongs to no battle group; either ends the check.
// Then the stuck test: bit 18 is cleared;
// while the unit keeps turning towards the same limit it settled on (within
// 0.049087387 rad) it counts as stuck (bit 18) when it moved less than a
// threshold on the x/z plane since the last check: 40 units, 10 when its
// actor accepts action event 0, none when event 7, 120 when event 15, none
// with flag bit 21 and event 34; never while event 21 is accepted or the
// pad words are (0, 16); a unit of a battle group scales the threshold by
// its army's speed percentage. Then the settled limit is cleared (2 pi) and the
// last position taken; an idle pad (both words 0) whose actor accepts event
// 34 and whose turn limit lies within 60 degrees of the heading settles on
// the turn limit.
void CheckUnitStanding(UnitRuntimeRecord* record);

// --------------------------------------------------------------- lost units

// Whether the record is active, holds its group's target (second flag
// bit 0) and its group is in play in an army: the units whose army's
// place and speed count for them.
bool InBattleGroup(const UnitRuntimeRecord& record);

// A lost unit's way back: inside the battle world, the first of the eight
// cells around the position's cell (rows z-1..z+1, columns x-1..x+1 within
// them, cells off the grid skipped) whose main area is 1..127 gives its
// centre and area; with game-mode flag 0x2000 a closed area (state 5) with
// a stage surface over the cell centre is passed over. Without one, the
// target position of the first player's army (army 0 without players) and
// its current group's area. Then MoveUnitGroupTo.
void RelocateLostUnit(int32_t unit, const hxgl::S_VECTOR4& position);
// Moves unit `unit`'s army and group to `point` in `area`: the battle
// army's target position, the army AI record's place and area, the battle
// group's place and area (at most 127) and the group AI record's; a
// closed area (state 5) with a stage surface under the point makes that
// surface the group's exit and the point's offset from its anchor the exit
// vector (else 999 and (0, 0, 0, 1)); the surface miss counter is
// cleared. Then the unit is taken out of the battle so that it enters
// again there. Nothing for a unit without a battle unit or group.
void MoveUnitGroupTo(const hxgl::S_VECTOR4& point, int32_t area, int32_t unit);

// ------------------------------------------------------- targets and attackers

// Removes from the unit's attacker list every entry whose unit is above
// 149, whose battle unit has no group or no side, or whose runtime record
// is inactive or has no target (the rest shift left).
void PruneAttackerList(UnitRuntimeRecord* record);
// Removes the first entry naming unit `unit` (the count half is not
// compared); false when none does.
bool RemoveFromAttackerList(SimList* list, int32_t unit);
// Empties the list: every entry of its storage becomes kAttackerEmptyEntry
// and its count 0. Nothing for null.
void EmptyAttackerList(SimList* list);
// Adds `delta` to the attacker count of the player whose unit `target`
// is; nothing for a unit of no player.
void CountPlayerAttacker(const UnitRuntimeRecord& target, int32_t delta);

// Makes `target` (may be null) the unit's target: when it changes and the
// old target is active, the unit leaves the old target's attacker list
// (when that target keeps one), a player's unit it targeted (active and
// bound to its actor) loses one attacker when the unit's role is 0, and
// its cool-down becomes 0. A new target that is a player's unit gains one
// attacker on the same terms. Always: the
// has-target bit is set, the target stored and the target point cleared
// (40). An active unit that claims targets (second flag 0x4) writes its
// army into a new target that is not both active and re-evaluating.
void SetUnitTarget(UnitRuntimeRecord* record, UnitRuntimeRecord* target);
