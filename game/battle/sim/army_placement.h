#pragma once
// Army and group placement: the route node a group takes at a point, a
// group's target, the creation of an army's groups in their formation
// slots, the refill of a group, and the army pool's release of a record.
// SetArmyTargetPosition (battle_point_queries.h) moves a whole army with
// these.
//
// Sections: route nodes, group targets, group creation, army records.
//
// Threads: the thread that steps the battle frame, outside the AI
// worker's step; the worker reads the records written here on its next
// step.
//
// Not built, for their owners: the cost tables (game data):
// every master row and soldier type counts as unlisted (cost 0 + 30). The
// scatter points ask the free-point search and the ground height through
// BattleSimServices (installed by the battle scene).

#include <cstdint>

#include "engine/core/math/vector4.h"
#include "game/battle/mode/battle_data_block.h"

// A group slot of a template: the master row (0..2359) and soldier type
// (0..38) after clamping.
struct TemplateGroupSlot {
  int32_t masterRow;
  int32_t soldierType;
};

inline constexpr int32_t kLastMasterRow = 2359;
inline constexpr int32_t kLastSoldierType = 38;
inline constexpr int32_t kGroupMostMembers = 30;
// A group flag byte with either of these bits is not moved.
inline constexpr uint8_t kGroupUnmovable = kGroupOut | kGroupEmpty;
// A route node in this state is moving ground (a deck): groups there stand
// at their army's point.
inline constexpr int32_t kRouteNodeMovingGround = 5;
// The cost word of a group whose master row and soldier type no cost
// table lists.
inline constexpr int32_t kUnlistedGroupCost = 30;

// ------------------------------------------------------------ route nodes

// The route node of a point's part of its grid cell (the first node when
// the point lies in the cell's half, else the second); 128 outside the
// battle bounds.
int32_t RouteNodeAtPoint(const float point[4]);
// Whether route node `node` (0..127) is in state 5.
bool IsMovingGroundNode(int32_t node);
// The route node a group of node `preferred` takes at `point`: the node
// of the point's part when the cell is split and its first node is the
// preferred one on the point's part, else the cell's second node when it
// is the preferred one; else a node of the cell the group may enter from
// the preferred one (the part's node when the point lies on it, then the
// main node): the cell free for that node, opening onto its link toward
// the preferred node, with a crossing around it, and the preferred node
// linked to it; else 128 (also outside the battle bounds).
int32_t ChooseRouteNodeAt(const float point[4], int32_t preferred);

// ------------------------------------------------------------ group targets

// `out` = the offset of group slot `slot` (0..5) of formation kind `kind`
// (0..2, clamped) from the army's point, rotated by `heading`.
void GetArmyFormationOffset(int32_t kind, int32_t slot, float heading, float out[4]);
// Unless the group's flag byte has bit 0 or 2: its target, heading and
// route node (127 for 128 or more), and its AI record's position, heading
// and node, with the stage surface under the target and the target's
// offset from its anchor (the AI record's sixth point) when the node is
// moving ground (while the stage's surfaces are in use), else none and
// (0, 0, 0, 1). A
// group whose soldiers are all still without units stops there; a
// player's group places its player at the target (BattleSimServices);
// any other group's units leave the battle, to enter again at the target.
void SetGroupTarget(const float point[4], int32_t group, int32_t node, float heading);
// The group's AI record made anew from the group: inactive, and for a group
// of an army that is not out (flag bits 0 and 2 clear) active at the
// group's target and node, tied to its army's AI record.
void ResetGroupAiRecord(int32_t group);

// ------------------------------------------------------------ group creation

// Group `group` made slot `slot` of army `army` (see the source for every
// field): master row and soldier type clamped, strength per mille 1,000
// (slot 0: less the army's loss percent, 1 when that leaves nothing), the
// type's member count as maximum and count, the target at the slot's
// formation place around `point` (the point itself on moving ground) and
// its route node (on 128 the point and `node`), the army's heading, all
// members present and none bound. Nothing for an index out of range.
void InitArmyGroup(const float point[4], int32_t army, int32_t group, int32_t slot, const TemplateGroupSlot& desc,
                   int32_t node);
// The cost word of a group of `masterRow` and `soldierType`.
int32_t GroupCost(int32_t masterRow, int32_t soldierType);
// A lone group of army `army` (slot 0, soldier type 0) of master row
// `masterRow` at `point` facing `heading`, on the point's route node, all
// members present.
void InitStandaloneGroup(int32_t masterRow, int32_t army, int32_t group, float heading, const float point[4]);
// The group back at full strength with every member present, its AI
// record made anew.
void RefillGroup(int32_t group);

// ------------------------------------------------------------ army records

// The army at its current group: position (and the shown copy) at that
// group's target, master row from it, the strength words 0 and its groups'
// member counts times 100, second flag bit 16 for master-row classes 8
// and 23.
void FinishArmySpawn(int32_t army);
// The army record reset and its index given back to `ring` (nothing more
// when the ring is full).
void ReleaseArmyRecord(BattleArmyRing* ring, int32_t army);
// Unless the group belongs to no army (it is free already), its army is a
// player's (second flag word 0x100) or the group is out or empty: each
// member unit released (BattleSimServices::releaseUnit),
// then the group reset, taken out of its army's list and given back to
// the free-group ring; an army left without groups is out of play (flag
// bit 0). False when nothing was released.
bool ReleaseGroupMembers(int32_t group);

// ------------------------------------------------------------ scatter points

// A point 1000 from army `army` to scatter to: from a random direction,
// eight tries 45 degrees apart, each a free point of the army's current
// node off moving ground; a player's army tries around its camera's view
// (FindPlayerScatterPoint). True with the point, false with the army's own
// position (also for an army without a side); the height is the ground's.
bool FindScatterPoint(int32_t army, hxgl::S_VECTOR4* out);
// The same for player 0's or 1's army: eight tries within 60 degrees of
// the direction from the player's camera to the army, then eight behind
// and beside it. False for a player without an army.
bool FindPlayerScatterPoint(int32_t player, hxgl::S_VECTOR4* out);

// --------------------------------------------------------------- base lists

// The bases in play held by the side other than `otherSide` (0 or 1), in
// base order; with `interiorOnly`, none that neighbours a base of
// `otherSide` in the battle world. The count.
int32_t ListInPlayBasesOfSide(int32_t out[kBattleBases], int32_t otherSide, bool interiorOnly);
// A base of the side other than `otherSide` just behind its front: a
// random one of the bases (of state other than 1) that neighbour a front
// base, weighted by how many front bases they neighbour; else a random
// front base (one neighbouring `otherSide`); 20 when there is no front.
// One draw at most, none for a single candidate.
int32_t ChooseBaseBehindFront(int32_t otherSide);
