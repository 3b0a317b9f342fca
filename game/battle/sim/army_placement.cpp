/*
 * Puts groups and armies onto the battle map and takes them off again, then picks nearby points
 * for armies and bases for a side. A point is turned into a route node through the grid cell under
 * it, and group creation stores that node and position in the battle record. ResetGroupAiRecord
 * copies them into the AI record, and FinishArmySpawn sums up the army, so both need groups that
 * are already filled. All of it works on the shared battle tables, where a missing record ends the
 * call early, while units, players and ground heights are reached through the battle services.
 */
#include "game/battle/sim/army_placement.h"

// Sections: helpers, route nodes, group targets, group creation, army
// records.

#include <algorithm>
#include <cmath>

#include "engine/core/math/math_constants.h"
#include "engine/core/math/vector_rotation.h"
#include "engine/core/shared_random.h"
#include "game/battle/mode/battle_values.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/mode/route_node_queries.h"
#include "game/battle/script/battle_tables.h"
#include "game/battle/sim/army_ai_record.h"
#include "game/battle/sim/battle_point_queries.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/battle_sim_services.h"
#include "game/battle/sim/group_ai_record.h"
#include "game/battle/sim/route_node_cells.h"
#include "game/data/state/character_record.h"

namespace {

// ------------------------------------------------------------------ helpers ---

constexpr uint32_t kArmyBSpecialClass = 0x10000u;
// Game-mode flag (word A): the stage's moving surfaces are in use.
constexpr uint32_t kModeStageSurfaces = 0x4000u;
constexpr int32_t kSpecialClasses[] = {8, 23};
// The largest index a group's node may hold; bad or missing nodes are stored as this one, so later
// table reads stay in range.
constexpr int32_t kLastRouteNode = kBattleNoRouteNode - 1;

// The units of the group's member list, read whole before any of them
// leaves: a removal takes the unit's entry out of the list walked.
int32_t ListMemberUnits(const BattleGroupRecord& group, int32_t members[kGroupPoolEntries]) {
  // The clamp keeps the walk inside indexEntries and the caller's array whatever count the record
  // holds.
  const int32_t listed = std::clamp(group.indexCount, 0, kGroupPoolEntries);
  int32_t count = 0;
  for (int32_t i = 0; i < listed; ++i) {
    // The list holds positions in the entry pool, not units; the unit is word 0 of the entry.
    // Entries or units out of range are dropped, so the result can be smaller than the stored
    // count.
    const int32_t e = group.indexEntries[i];
    if (e < 0 || e >= kGroupPoolEntries) continue;
    const int32_t unit = group.entries[e].words[0];
    if (unit >= 0 && unit < kBattleUnits) members[count++] = unit;
  }
  return count;
}

// The soldier type's member count (0..30) and strength value.
int32_t TypeMembers(int32_t type) {
  if (type < 0 || type >= kGroupTypeRows) return 0;
  return std::clamp(GetBattleTables().groupTypes[type].words[kGroupTypeLevel], 0, kGroupMostMembers);
}
int32_t TypeStrength(int32_t type) {
  if (type < 0 || type >= kGroupTypeRows) return 0;
  return GetBattleTables().groupTypes[type].words[kGroupTypeValueA];
}

// The class byte that FinishArmySpawn compares with kSpecialClasses.
int32_t RowClass(int32_t row) {
  return GetCharacterField(GetCharacterRecord(GetCharacterTable(), row), CHARACTER_BYTE32);
}

// Slot 0 carries the army's losses: 1000 less ten times its loss percent,
// 1 when that is not within 1..1000.
int32_t LeadStrengthPerMille(const BattleArmyRecord& army) {
  // Worked in 64 bits so that ten times a large percent cannot overflow. A loss of 30 gives 700; a
  // loss of 100 gives 0 and a negative loss gives more than 1000, and both of those become 1.
  const int64_t perMille = 1000 - int64_t{10} * army.capPercent;
  return perMille >= 1 && perMille <= 1000 ? static_cast<int32_t>(perMille) : 1;
}

// Sets the lowest `count` bits, so 5 gives 0x1F. Counts from 32 up are handled apart because
// shifting a 32-bit value by 32 is undefined.
uint32_t MembersMask(int32_t count) {
  if (count <= 0) return 0u;
  return count >= 32 ? ~0u : (1u << count) - 1u;
}

// The group's members: count present of maximum, none bound, the reserve
// counter one less than the type's count (at most 29; a type of no members
// has no reserve rather than a negative one).
void FillMembers(BattleGroupRecord* group, int32_t maximum, int32_t typeCount) {
  // A type of 12 with maximum 12 gives 12 units, a reserve of 11 and mask 0xFFF. A type of 0 comes
  // in with maximum 1 and gives one slot, no units, no reserve and an empty mask. Clearing
  // boundMask marks the soldiers as not yet units, which SetGroupTarget relies on.
  group->size = maximum;
  group->unitCount = std::min(maximum, typeCount);
  group->reserveCount = std::clamp(typeCount - 1, 0, kGroupMostReserve);
  group->occupiedMask = MembersMask(group->unitCount);
  group->boundMask = 0;
}

}  // namespace

// -------------------------------------------------------------- route nodes ---

int32_t RouteNodeAtPoint(const float point[4]) {
  // A cell carries two nodes, one for each half, and the entry is returned as stored. It may
  // itself be the none value, so callers must be ready for that even when a cell was found.
  const BattleGridCell* cell = GetGridCellAt(point);
  if (cell == nullptr || point[0] < 0.0f || point[2] < 0.0f) return kBattleNoRouteNode;
  return IsPointInCellHalf(point, *cell) ? cell->routeNodes[0] : cell->routeNodes[1];
}

// The none value answers false whatever record the lookup returns for it.
bool IsMovingGroundNode(int32_t node) {
  const BattleRouteNodeRecord* record = GetRouteNodeRecord(node);
  return node < kBattleNoRouteNode && record != nullptr && record->state == kRouteNodeMovingGround;
}

namespace {

// Whether the cell at (x, z) may be entered by node `c` on its way toward
// node `p`: the cell is free for c, c's first link slot to p is one the
// cell's part of c opens onto, and a crossing cell lies around it.
bool IsCellEnterableToward(const BattleGridCell& cell, int32_t x, int32_t z, int32_t c, int32_t p) {
  const BattleSimBlock* work = GetBattleSimBlock();
  const BattleRouteNodeRecord* record = GetRouteNodeRecord(c);
  if (work == nullptr || record == nullptr || c < 0 || c >= kBattleNoRouteNode) return false;
  if (!IsCellFreeForNode(x, z, *work, c, false)) return false;
  const int32_t slot = FindSlotByKindByte(record, p);
  if (slot == kRouteNoLinkSlot) return false;
  // Each of the cell's two nodes has its own byte of link bits, where bit n means that this part
  // opens onto link slot n; slot 3 tests 0x08. A node that is not the first is taken to be the
  // second, so `c` must be one of the cell's two nodes.
  const uint8_t mask = cell.routeNodes[0] == c ? cell.baseBytes[0] : cell.baseBytes[1];
  if ((mask & (1u << slot)) == 0) return false;
  // The crossing cell's coordinates are written here but not used; only whether one was found
  // matters.
  int32_t ax = x;
  int32_t az = z;
  return FindSplitCellAround(*work, x, z, &ax, &az, c, p, false, false);
}

// Whether preferred node `p` has an open link slot toward node `c`.
bool PreferredLinksTo(int32_t p, int32_t c) {
  // The opposite direction to IsCellEnterableToward, which looks for a slot from c to p.
  // ChooseRouteNodeAt asks for both, so a link open one way only is refused.
  const BattleRouteNodeRecord* record = GetRouteNodeRecord(p);
  return record != nullptr && p >= 0 && p < kBattleNoRouteNode && FindPairedSlot(*record, c) < kRouteNodeLinks;
}

}  // namespace

// The preferred node wins where the cell carries it. Otherwise a node of the cell is taken only
// when it links with the preferred one in both directions, and the none value tells the caller to
// fall back on a place of its own.
int32_t ChooseRouteNodeAt(const float point[4], int32_t preferred) {
  if (point == nullptr || !IsInsideBattleWorld(point)) return kBattleNoRouteNode;
  const BattleGridCell* cell = GetGridCellAt(point);
  if (cell == nullptr) return kBattleNoRouteNode;
  const bool split = cell->kind != 0;
  const bool inHalf = IsPointInCellHalf(point, *cell);
  if (split && cell->routeNodes[0] == preferred && inHalf) return RouteNodeAtPoint(point);
  // No test of the halves here: a cell whose second node is the preferred one answers with it
  // wherever in the cell the point lies.
  if (cell->routeNodes[1] == preferred) return cell->routeNodes[1];
  // A cell of neighbouring nodes: the node of the point's part when the
  // group may enter it from the preferred node, else the cell's main node.
  const int32_t x = static_cast<int32_t>(point[0] / 1000.0f);
  // Cells are 1000 units across, so a coordinate of 45300 falls in index 45.
  const int32_t z = static_cast<int32_t>(point[2] / 1000.0f);
  const int32_t c = cell->routeNodes[0];
  if (c < kBattleNoRouteNode && inHalf && IsCellEnterableToward(*cell, x, z, c, preferred) &&
      PreferredLinksTo(preferred, c)) {
    return c;
  }
  // The second node is tried for a point in either half, also after the first node was refused.
  const int32_t d = cell->routeNodes[1];
  if (d < kBattleNoRouteNode && IsCellEnterableToward(*cell, x, z, d, preferred) && PreferredLinksTo(preferred, d)) {
    return d;
  }
  return kBattleNoRouteNode;
}

// ------------------------------------------------------------ group targets ---

void GetArmyFormationOffset(int32_t kind, int32_t slot, float heading, float out[4]) {
  // A table row holds the x values of all slots first, then the z values in the same slot order,
  // both in hundreds of units. Values 3 and -5 give (300, 0, -500) before the turn by the heading.
  // Kinds and slots out of range use the nearest valid one, and without a data block the offset is
  // zero.
  const BattleDataBlock* block = GetBattleDataBlock();
  const int32_t k = std::clamp(kind, 0, kArmyFormationKinds - 1);
  const int32_t s = std::clamp(slot, 0, kArmyGroupListCapacity - 1);
  const int32_t x = block != nullptr ? block->armyFormations[k][s] : 0;
  const int32_t z = block != nullptr ? block->armyFormations[k][kArmyGroupListCapacity + s] : 0;
  const hxgl::S_VECTOR4 offset{100.0f * static_cast<float>(x), 0.0f, 100.0f * static_cast<float>(z), 0.0f};
  hxgl::S_VECTOR4 turned{};
  RotateVectorAboutY(&turned, &offset, heading);
  out[0] = turned.x;
  out[1] = turned.y;
  out[2] = turned.z;
  out[3] = turned.w;
}

// Both records get the target first; only then are the soldiers dealt with, in one of three ways:
// left alone when none is a unit yet, placed directly for a player's army, or taken out of the
// battle.
void SetGroupTarget(const float point[4], int32_t group, int32_t node, float heading) {
  BattleGroupRecord* record = GetGroupRecord(group);
  if (record == nullptr || point == nullptr || (record->flags & kGroupUnmovable) != 0) return;
  // A bad node is stored as the last real node, but the moving ground test below looks at `node`
  // as passed, so a replaced node does not attach the group to a surface.
  const int32_t kept = node >= 0 && node < kBattleNoRouteNode ? node : kLastRouteNode;
  for (int32_t i = 0; i < 4; ++i) record->position[i] = point[i];
  record->heading = heading;
  record->node = kept;
  const BattleSimServices& services = GetBattleSimServices();
  const hxgl::S_VECTOR4 at{point[0], point[1], point[2], point[3]};
  if (GroupAiRecord* ai = GetGroupAiRecord(group)) {
    ai->position = at;
    ai->heading = heading;
    ai->node = static_cast<uint8_t>(kept);
    // Reset before the surface test, so a group that rode a surface earlier lets go of it unless
    // the new target finds a surface with an anchor.
    ai->surface = kGroupAiNoSurface;
    ai->sixthPoint = {0.0f, 0.0f, 0.0f, 1.0f};
    // A group sent onto moving ground rides the surface under its target,
    // keeping its offset from the surface's anchor.
    if (node >= 0 && node < kBattleNoRouteNode && IsMovingGroundNode(node) &&
        TestGameModeFlags(kModeStageSurfaces, 0)) {
      const int32_t surface = services.surfaceUnder(at);
      hxgl::S_VECTOR4 anchor{};
      if (surface != kGroupAiNoSurface && services.surfaceAnchor(surface, &anchor)) {
        ai->surface = surface;
        // With the target at x 5200 and the anchor at x 5000 the stored offset is 200; w is a
        // difference too, not 1.
        ai->sixthPoint = {at.x - anchor.x, at.y - anchor.y, at.z - anchor.z, at.w - anchor.w};
      }
    }
  }
  // Soldiers that are no units yet simply appear at the target.
  if (record->occupiedMask != 0 && record->boundMask == 0) return;
  for (int32_t player = 0; player < 2; ++player) {
    // The second test keeps a group without an army from matching a player whose army is the none
    // value.
    if (services.playerArmy(player) != record->army || record->army >= kBattleNoArmy) continue;
    services.placePlayerAt(player, at, heading);
    return;
  }
  // The group's units leave the battle and enter again at the new target.
  int32_t members[kGroupPoolEntries];
  const int32_t count = ListMemberUnits(*record, members);
  for (int32_t i = 0; i < count; ++i) services.removeUnitFromBattle(members[i]);
}

// Reads army, node, position, heading and flags from the battle record, so those must be written
// before the call. Without an army AI record, or for an unmovable group, the AI record stays as
// initialised: not active and with no army.
void ResetGroupAiRecord(int32_t group) {
  GroupAiRecord* ai = GetGroupAiRecord(group);
  const BattleGroupRecord* record = GetGroupRecord(group);
  if (ai == nullptr || record == nullptr) return;
  InitGroupAiRecord(ai, group);
  ArmyAiRecord* army = GetArmyAiRecord(record->army);
  if (army == nullptr || (record->flags & kGroupUnmovable) != 0) return;
  ai->flags |= kGroupAiActive;
  // The upper bound here is the none value itself, unlike in SetGroupTarget, so a group without a
  // node keeps that state in the AI record.
  const uint8_t node = static_cast<uint8_t>(std::clamp(record->node, 0, kBattleNoRouteNode));
  // Every node and point on the AI side starts at the group's own place, so no movement is
  // pending.
  ai->node = ai->moveTargetNode = ai->stepNode = ai->formationNode = ai->goalNode = node;
  const hxgl::S_VECTOR4 at{record->position[0], record->position[1], record->position[2], record->position[3]};
  ai->position = ai->moveTarget = ai->stepPoint = ai->formationGoal = ai->goalPoint = at;
  ai->heading = record->heading;
  ai->army = army;
}

// ----------------------------------------------------------- group creation ---

void InitArmyGroup(const float point[4], int32_t army, int32_t group, int32_t slot, const TemplateGroupSlot& desc,
                   int32_t node) {
  // The army's formation, angle, lead group, loss percent and flags must be set before its groups
  // are made, because all of them are read here. The lead's node decides whether the formation
  // applies, so the lead has to be placed before the groups that follow it.
  BattleArmyRecord* owner = GetArmyRecord(army);
  BattleGroupRecord* record = GetGroupRecord(group);
  if (owner == nullptr || record == nullptr || point == nullptr) return;
  record->army = army;
  record->slot = slot;
  record->masterRow = std::clamp(desc.masterRow, 0, kLastMasterRow);
  record->leaderFactor = slot >= 1 ? kGroupMostLeaderFactor : LeadStrengthPerMille(*owner);
  record->weaponClass = std::clamp(desc.soldierType, 0, kLastSoldierType);
  const int32_t typeCount = TypeMembers(record->weaponClass);
  // A type of no members still makes a group: one slot, nobody in it.
  FillMembers(record, std::max(typeCount, 1), typeCount);
  float target[4] = {point[0], point[1], point[2], 1.0f};
  const BattleGroupRecord* lead = GetGroupRecord(owner->group);
  // With the lead on moving ground the formation offset is skipped and the group aims at the given
  // point itself.
  if (lead == nullptr || !IsMovingGroundNode(lead->node)) {
    float offset[4];
    GetArmyFormationOffset(owner->formation, slot, owner->angle, offset);
    for (int32_t i = 0; i < 3; ++i) target[i] += offset[i];
  }
  // The formation may push a group into a cell its node does not link to. The group then drops the
  // offset and takes the caller's point and node, both unchecked; the clamp below still keeps the
  // stored node a real one.
  int32_t at = ChooseRouteNodeAt(target, node);
  if (at >= kBattleNoRouteNode) {
    for (int32_t i = 0; i < 3; ++i) target[i] = point[i];
    at = node;
  }
  for (int32_t i = 0; i < 4; ++i) record->position[i] = target[i];
  record->node = std::clamp(at, 0, kLastRouteNode);
  record->heading = owner->angle;
  record->strength = record->strengthMax = TypeStrength(record->weaponClass);
  // Clears the kGroupOut bits and takes over the army's bit 0x1 in one step, so a group made for
  // an army with that bit gets it as well. Group bits outside the two are kept.
  record->flags = static_cast<uint8_t>((record->flags & ~kGroupOut) | (owner->flags & 0x1u));
}

int32_t GroupCost(int32_t masterRow, int32_t soldierType) {
  // The cost tables list neither: the master row adds 0, the type 30.
  (void)masterRow;
  (void)soldierType;
  return kUnlistedGroupCost;
}

// Unlike InitArmyGroup this takes soldier type 0 and slot 0, uses the point without a formation
// offset and leaves the flags alone. The army may be missing; the leader factor is then the full
// one.
void InitStandaloneGroup(int32_t masterRow, int32_t army, int32_t group, float heading, const float point[4]) {
  BattleGroupRecord* record = GetGroupRecord(group);
  if (record == nullptr || point == nullptr) return;
  const BattleArmyRecord* owner = GetArmyRecord(army);
  record->army = std::min(army, kBattleNoArmy);
  record->slot = 0;
  record->masterRow = std::clamp(masterRow, 0, kLastMasterRow);
  record->leaderFactor = owner != nullptr ? LeadStrengthPerMille(*owner) : kGroupMostLeaderFactor;
  record->weaponClass = 0;
  const int32_t typeCount = TypeMembers(0);
  FillMembers(record, std::max(typeCount, 1), typeCount);
  record->strength = record->strengthMax = TypeStrength(0);
  for (int32_t i = 0; i < 4; ++i) record->position[i] = point[i];
  record->heading = heading;
  // A point off the grid yields the none value, which is lowered to the last real node.
  record->node = std::min(RouteNodeAtPoint(point), kLastRouteNode);
}

void RefillGroup(int32_t group) {
  BattleGroupRecord* record = GetGroupRecord(group);
  if (record == nullptr) return;
  // Must come before ResetGroupAiRecord at the end, which reads these flags and leaves an
  // unmovable group without its army link.
  record->flags = static_cast<uint8_t>(record->flags & ~0x7u);
  record->strength = record->strengthMax;
  record->leaderFactor = kGroupMostLeaderFactor;
  record->size = std::clamp(record->size, 0, kGroupMostMembers);
  // Size, not the soldier type, sets the refill: a size of 12 gives 12 units, a reserve of 11 and
  // mask 0xFFF. boundMask is not touched, so slots already tied to units stay tied.
  record->unitCount = record->size;
  record->reserveCount = std::clamp(record->size - 1, 0, kGroupMostReserve);
  record->occupiedMask = MembersMask(record->size);
  ResetGroupAiRecord(group);
}

// ------------------------------------------------------------- army records ---

void FinishArmySpawn(int32_t army) {
  // Needs the group list and its groups filled in, since position, master row and strength all
  // come from them. Without a lead group the army keeps its own position and row.
  BattleArmyRecord* record = GetArmyRecord(army);
  if (record == nullptr) return;
  const BattleGroupRecord* lead = GetGroupRecord(record->group);
  if (lead != nullptr) {
    for (int32_t i = 0; i < 4; ++i) record->position[i] = record->shownPosition[i] = lead->position[i];
    record->masterRow = lead->masterRow;
  }
  int32_t members = 0;
  for (int32_t i = 0; i < std::clamp(record->groupCount, 0, kArmyGroupListCapacity); ++i) {
    if (const BattleGroupRecord* group = GetGroupRecord(record->groupList[i])) members += group->unitCount;
  }
  record->strengthWords[0] = 0;
  // One hundred for each unit present, so groups of 12 and 8 units give 2000.
  record->strengthWords[1] = members * 100;
  // Read after the lead's master row was copied above, so the class is that of the lead. The flag
  // is only ever set here, not cleared.
  const int32_t rowClass = RowClass(record->masterRow);
  for (int32_t special : kSpecialClasses) {
    if (rowClass == special) record->flagsB |= kArmyBSpecialClass;
  }
}

// Resets the record first and then offers the index for reuse; without a ring only the reset
// happens. Groups are not released here, and ReleaseGroupMembers edits the army's group list, so
// it belongs before this call.
void ReleaseArmyRecord(BattleArmyRing* ring, int32_t army) {
  BattleArmyRecord* record = GetArmyRecord(army);
  if (record == nullptr) return;
  SetupBattleArmyRecord(army, record);
  if (ring != nullptr) ring->Push(army);
}

// True only when the group was really given back. A missing or unmovable group, one without an
// army and one of an army flagged kPlayersArmy are refused before anything is changed.
bool ReleaseGroupMembers(int32_t group) {
  BattleDataBlock* block = GetBattleDataBlock();
  BattleGroupRecord* record = GetGroupRecord(group);
  if (block == nullptr || record == nullptr || (record->flags & kGroupUnmovable) != 0) return false;
  // A group of no army is free already (a released group is reset to army
  // 250): giving it to the ring again would hand it out twice.
  BattleArmyRecord* army = GetArmyRecord(record->army);
  if (army == nullptr || (army->flagsB & kPlayersArmy) != 0) return false;
  int32_t members[kGroupPoolEntries];
  // The units are copied out and released before the group record is reset, as the reset would
  // lose the list that names them.
  const int32_t memberCount = ListMemberUnits(*record, members);
  for (int32_t i = 0; i < memberCount; ++i) GetBattleSimServices().releaseUnit(members[i]);
  // After this the record no longer names its army, so the code below works through the `army`
  // pointer fetched earlier.
  SetupBattleGroupRecord(record, group);
  block->freeGroups.Push(group);
  if (GroupAiRecord* ai = GetGroupAiRecord(group)) InitGroupAiRecord(ai, group);
  const int32_t count = std::clamp(army->groupCount, 0, kArmyGroupListCapacity);
  int32_t kept = 0;
  // Closes the gap and keeps the order: releasing 9 from 4, 9, 7 leaves 4, 7, and the freed places
  // are set to the none value.
  for (int32_t i = 0; i < count; ++i) {
    if (army->groupList[i] != group) army->groupList[kept++] = army->groupList[i];
  }
  for (int32_t i = kept; i < kArmyGroupListCapacity; ++i) army->groupList[i] = kBattleNoGroup;
  army->groupCount = kept;
  // Pulls the position back when the list has become shorter than it: position 2 of three groups
  // becomes 1 once two are left. The army's active group is then read again from the list.
  army->groupPosition = std::clamp(army->groupPosition, 0, std::max(kept - 1, 0));
  army->group = kept > 0 ? army->groupList[army->groupPosition] : kBattleNoGroup;
  // An army that loses its last group is marked with flag 0x1, which also makes it unavailable to
  // IsArmyAvailableForSide.
  if (kept == 0) army->flags |= 0x1u;
  return true;
}

// ----------------------------------------------------------- scatter points ---

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kScatterDistance = 1000.0f;
constexpr float kScatterProbeHeight = 30000.0f;
// With cells of 1000 units, a coordinate clamped to this still falls inside cell 127.
constexpr float kLastWorldCoordinate = 127999.0f;
constexpr int32_t kScatterTries = 8;
constexpr uint32_t kModeSecondView = 0x800000u;

float WrapRadians(float angle) {
  // Infinity would never leave the loops below, since taking a turn off it changes nothing. Finite
  // angles come out above -pi and up to pi, so 350 degrees becomes -10.
  if (!std::isfinite(angle)) return 0.0f;
  while (angle > kPi) angle -= 2.0f * kPi;
  while (angle <= -kPi) angle += 2.0f * kPi;
  return angle;
}

// One try: the point 1000 from the army toward `degrees`, searched for a
// free point of the army's current node that does not lie on moving
// ground.
bool TryScatter(const BattleArmyRecord& army, float degrees, hxgl::S_VECTOR4* out) {
  // Bearing 0 points along +z and 90 along +x, which matches the atan2(dx, dz) in
  // FindPlayerScatterPoint.
  const float a = WrapRadians(degrees * hxgl::kDegToRad);
  hxgl::S_VECTOR4 candidate{army.position[0] + kScatterDistance * std::sin(a), army.position[1],
                            army.position[2] + kScatterDistance * std::cos(a), 1.0f};
  // Near the edge of the world the candidate is pulled inward and so lies closer to the army than
  // 1000.
  candidate.x = std::clamp(candidate.x, 0.0f, kLastWorldCoordinate);
  candidate.y = std::clamp(candidate.y, 0.0f, kLastWorldCoordinate);
  candidate.z = std::clamp(candidate.z, 0.0f, kLastWorldCoordinate);
  const BattleGroupRecord* lead = GetGroupRecord(GetArmyCurrentGroup(army));
  const int32_t node = lead != nullptr ? lead->node : kBattleNoRouteNode;
  int32_t found = kBattleNoRouteNode;
  if (!GetBattleSimServices().findFreePointFrom(candidate, node, out, &found)) return false;
  // A point found without a valid node is accepted; only moving ground is refused. `out` may then
  // already hold the refused point, which the next try or FinishScatter replaces.
  return found >= kBattleNoRouteNode || found < 0 || !IsMovingGroundNode(found);
}

// The found point (or the army's own) on the ground; true when found.
bool FinishScatter(const BattleArmyRecord& army, bool found, hxgl::S_VECTOR4* out) {
  // After failed tries this overwrites whatever they left in `out`. In both cases the height comes
  // from a ground probe, not from the army or the search.
  if (!found) *out = {army.position[0], army.position[1], army.position[2], 1.0f};
  const hxgl::S_VECTOR4 probe{out->x, kScatterProbeHeight, out->z, 1.0f};
  out->y = GetBattleSimServices().groundHeight(probe);
  out->w = 1.0f;
  return found;
}

}  // namespace

bool FindScatterPoint(int32_t army, hxgl::S_VECTOR4* out) {
  const BattleArmyRecord* record = GetArmyRecord(army);
  if (record == nullptr || out == nullptr) return false;
  // An army without a side gets its own position back with no search and no ground probe.
  if (record->side != 0 && record->side != 1) {
    *out = {record->position[0], record->position[1], record->position[2], 1.0f};
    return false;
  }
  const BattleSimServices& services = GetBattleSimServices();
  for (int32_t player = 0; player < 2; ++player) {
    // A player's army is searched relative to the camera instead of by a free bearing.
    if (services.playerArmy(player) == army) return FindPlayerScatterPoint(player, out);
  }
  // Eight steps of 45 degrees cover the full circle once from a random start: 100 goes on to 145
  // and up to 325, then 10 and 55.
  uint32_t r = NextRandom() % 360u;
  for (int32_t i = 0; i < kScatterTries; ++i) {
    if (TryScatter(*record, static_cast<float>(r), out)) return FinishScatter(*record, true, out);
    r = (r + 45u) % 360u;
  }
  return FinishScatter(*record, false, out);
}

bool FindPlayerScatterPoint(int32_t player, hxgl::S_VECTOR4* out) {
  if (out == nullptr) return false;
  const BattleSimServices& services = GetBattleSimServices();
  const BattleArmyRecord* record = GetArmyRecord(services.playerArmy(player));
  if (record == nullptr) return false;
  // The reference heading: from the player's camera toward the army.
  const int32_t view = TestGameModeFlags(kModeSecondView, 0) && player != 0 ? 1 : 0;
  // Starts at the army's own position, so if the service leaves it unwritten both differences are
  // 0 and the heading is 0.
  hxgl::S_VECTOR4 camera{record->position[0], record->position[1], record->position[2], 1.0f};
  services.viewPosition(view, &camera);
  const float dx = record->position[0] - camera.x;
  const float dz = record->position[2] - camera.z;
  // Differences of 500 in x and 0 in z give 90 degrees; the zero case is set apart to give a fixed
  // heading.
  const float h = dx == 0.0f && dz == 0.0f ? 0.0f : std::atan2(dx, dz) / hxgl::kDegToRad;
  // First the 120 degrees centred on the line from camera to army: r of 0..119 less 60 gives
  // -60..59 around it, and eight steps of 15 cover that sector once.
  uint32_t r = NextRandom() % 120u;
  for (int32_t i = 0; i < kScatterTries; ++i) {
    if (TryScatter(*record, h + static_cast<float>(r) - 60.0f, out)) return FinishScatter(*record, true, out);
    r = (r + 15u) % 120u;
  }
  // Then the other 240 degrees: e plus 60 gives 60..299, and values above 180 turn into -179..-61.
  // Eight steps of 30 go round this part once without entering the first sector.
  uint32_t e = NextRandom() % 240u;
  for (int32_t i = 0; i < kScatterTries; ++i) {
    int32_t offset = static_cast<int32_t>(e) + 60;
    if (offset > 180) offset -= 360;
    if (TryScatter(*record, h + static_cast<float>(offset), out)) return FinishScatter(*record, true, out);
    e = (e + 30u) % 240u;
  }
  return FinishScatter(*record, false, out);
}

// --------------------------------------------------------------- base lists ---

namespace {

// A base in this state gets class 3 in ChooseBaseBehindFront and counts neither as front nor as
// behind it.
constexpr int32_t kBaseBehindFrontState = 1;

// Whether one of the base's neighbours stands in the battle world and is
// held by `side`.
bool FacesSide(const BattleDataBlock& block, const BattleBaseRecord& base, int32_t side) {
  // A neighbour value of kBattleBases or more names no base and is skipped before the table is
  // read.
  for (uint8_t neighbour : base.neighbours) {
    if (neighbour < kBattleBases && IsBaseValid(block.bases[neighbour]) && block.bases[neighbour].owner == side) {
      return true;
    }
  }
  return false;
}

}  // namespace

// The argument is the opposing side: passing 1 lists the bases of side 0. Indices come out in
// ascending order, and `out` needs room for kBattleBases entries.
int32_t ListInPlayBasesOfSide(int32_t out[kBattleBases], int32_t otherSide, bool interiorOnly) {
  const BattleDataBlock* block = GetBattleDataBlock();
  if (block == nullptr || out == nullptr || (otherSide != 0 && otherSide != 1)) return 0;
  const int32_t own = 1 - otherSide;
  int32_t n = 0;
  for (int32_t b = 0; b < kBattleBases; ++b) {
    const BattleBaseRecord& base = block->bases[b];
    if (base.owner != own || base.connected == 0) continue;
    if (interiorOnly && FacesSide(*block, base, otherSide)) continue;
    out[n++] = b;
  }
  return n;
}

int32_t ChooseBaseBehindFront(int32_t otherSide) {
  const BattleDataBlock* block = GetBattleDataBlock();
  if (block == nullptr || (otherSide != 0 && otherSide != 1)) return kBattleNoBase;
  const int32_t own = 1 - otherSide;
  // Class 1: behind the front; class 2: on it; class 3: left out.
  int32_t kind[kBattleBases] = {};
  // All classes must be settled before the second loop, which looks up neighbours that may have
  // higher indices.
  for (int32_t b = 0; b < kBattleBases; ++b) {
    const BattleBaseRecord& base = block->bases[b];
    if (base.owner != own) continue;
    if (base.state == kBaseBehindFrontState) {
      kind[b] = 3;
    } else {
      kind[b] = FacesSide(*block, base, otherSide) ? 2 : 1;
    }
  }
  // A: each base behind the front once for every front base it neighbours.
  int32_t behind[kBattleBases * kBaseNeighbours];
  int32_t behindCount = 0;
  int32_t front[kBattleBases];
  int32_t frontCount = 0;
  for (int32_t b = 0; b < kBattleBases; ++b) {
    if (kind[b] == 2) front[frontCount++] = b;
    if (kind[b] != 1) continue;
    for (uint8_t neighbour : block->bases[b].neighbours) {
      if (neighbour < kBattleBases && kind[neighbour] == 2) behind[behindCount++] = b;
    }
  }
  // Repeats act as weights: with base 3 beside two front bases and base 7 beside one, the list is
  // 3, 3, 7 and base 3 holds two of the three places.
  if (behindCount > 0) return behind[RandomInt(static_cast<uint32_t>(behindCount))];
  // Used when no base behind the front touches a front base. If there is no front base either, the
  // answer is kBattleNoBase, even when the side holds other bases.
  if (frontCount > 0) return front[RandomInt(static_cast<uint32_t>(frontCount))];
  return kBattleNoBase;
}
