#pragma once
// Moving a group's members to another group: a full garrison group becomes
// a detachment's group or refills a support army's spent group, and a
// garrison's reserve group is refilled with the members another group
// lacks. The leader and the soldiers move with their member entries
// (unit, group, slot), masks, counts and strength.
//
// Sections: member entries, copies, moves, recruits.
//
// Words of a group record as these services name them: the first mask
// (`occupiedMask`, bit i: member i present), the second (`boundMask`, bit
// i: member i is a unit with a member entry, "pending"), the member count
// (`unitCount`), the member counter (`reserveCount`), the strength words
// (`strength`, `strengthMax`), the strength per mille (`leaderFactor`)
// and the soldier type (`weaponClass`).
//
// Threads: the thread that steps the battle frame, outside the AI
// worker's step.

#include <cstdint>

#include "engine/core/math/vector4.h"
#include "game/battle/mode/battle_data_block.h"

struct UnitDefeatScope;

// A group's flag byte keeps only this bit when it becomes a recruit.
inline constexpr uint8_t kGroupKeptOnRecruit = 0x80;
// The flag byte a group gets while it waits for members: leaderless and
// spent.
inline constexpr uint8_t kGroupWaiting = kGroupLeaderless | kGroupEmpty;
// The unit runtime flag a unit loses when its group is handed over.
inline constexpr uint32_t kUnitRuntimeHandedOver = 0x20u;
// The master row a recruited leader of master-row class 1 takes.
inline constexpr int32_t kRecruitLeaderRow = 2082;
// A route node's first cell of this kind lies on a moving surface.
inline constexpr uint8_t kGridCellSurface = 5;
// Random cells tried for a spawn point.
inline constexpr int32_t kSpawnPointTries = 10;

// What the transfers reach outside the battle records. A null member is
// skipped as its comment says.
struct GroupTransferOps {
  // Whether grid cell (x, z) has an occupant. Null: no occupant is known,
  // so the first random cell of a node is taken.
  bool (*isCellOccupied)(int32_t x, int32_t z) = nullptr;
};

// ------------------------------------------------------------ member entries

// The member entry of group `group` at slot `slot`: its unit, or 150 when
// the group lists none there.
int32_t FindGroupMemberUnit(const BattleGroupRecord& group, int32_t slot);

// ------------------------------------------------------------------ copies

// `target` takes `source`'s target position, masks, heading, member
// maximum and count, soldier type, master row, strength per mille and
// words, army, route node, flag byte, member counter and cost word; its
// own index and slot stay, its unit becomes 150 and its member list is
// emptied.
void CopyGroupState(int32_t target, int32_t source);

// ------------------------------------------------------------------- moves

// One member entry (of unit `unit`) from group `source`'s slot
// `sourceSlot` to group `target`'s slot `targetSlot`: the source loses the
// slot's bits and the entry (count lowered, not below 0); the target gets
// both bits, the entry, its spent bit cleared and its count raised (never
// past its maximum), and its AI record made anew unless active; the
// unit's group and slot and its runtime record's group follow. False,
// nothing moved, for a bad group, slot or unit, or a source that lists no
// such entry.
bool MoveMember(int32_t source, int32_t unit, int32_t target, int32_t targetSlot, int32_t sourceSlot);
// The source's leader (present, not leaderless) with its entry to the
// target's slot 0, then each present soldier with an entry into a free
// slot of the target whose soldier class is the soldier's, while the
// target has room.
void MoveGroupSoldiers(int32_t source, int32_t target);
// The source's leader when present without an entry (with its master row
// and strength per mille), then as many reserve soldiers as the target has
// room for and the source has, with their share of strength.
void MoveLeaderAndMembers(int32_t source, int32_t target);
// Target `target` takes source `source`'s contents for army `army`: the
// source's state, its soldiers with entries, then its leader and reserve
// when none came with an entry. A source left without its leader is
// defeated (`scope`); one left empty and not spent gets the group AI's
// after-loss step.
void TransferGroupContents(const UnitDefeatScope& scope, int32_t army, int32_t target, int32_t source);

// ---------------------------------------------------------------- recruits

// A spawn point of route node `node`: the node's position when its first
// cell lies on a moving surface; else the centre of the first of up to ten
// random cells of the node without an occupant; else the node's position.
// (0, 0, 0, 1) for a node outside 0..127.
hxgl::S_VECTOR4 PickNodeSpawnPoint(const GroupTransferOps& ops, int32_t node);
// Target `target` made the complement of source `source` at a spawn point
// of `node`: the members the source lacks (and its leader when the source
// has none) become the target's, without units. Returns the members so
// created. 0, nothing changed, for a bad group.
int32_t RecruitMissingMembers(const GroupTransferOps& ops, int32_t source, int32_t target, int32_t node);
