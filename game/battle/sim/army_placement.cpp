#include "game/battle/sim/army_placement.h"

// Sections: helpers, route nodes, group targets, group creation, army
// records.

#include <algorithm>
#include <cmath>

#include "engine/core/math/vector_rotation.h"
#include "game/battle/script/battle_tables.h"
#include "game/battle/sim/army_ai_record.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/battle_sim_services.h"
#include "game/battle/sim/group_ai_record.h"
#include "game/data/state/character_record.h"

namespace {

// ------------------------------------------------------------------ helpers ---

constexpr uint32_t kArmyBSpecialClass = 0x10000u;
constexpr int32_t kSpecialClasses[] = {8, 23};
constexpr int32_t kLastRouteNode = kBattleNoRouteNode - 1;

// The soldier type's member count (0..30) and strength value.
int32_t TypeMembers(int32_t type) {
  if (type < 0 || type >= kGroupTypeRows) return 0;
  return std::clamp(GetBattleTables().groupTypes[type].words[kGroupTypeLevel], 0, kGroupMostMembers);
}
int32_t TypeStrength(int32_t type) {
  if (type < 0 || type >= kGroupTypeRows) return 0;
  return GetBattleTables().groupTypes[type].words[kGroupTypeValueA];
}

int32_t RowClass(int32_t row) {
  return GetCharacterField(GetCharacterRecord(GetCharacterTable(), row), CHARACTER_BYTE32);
}

// Slot 0 carries the army's losses: 1000 less ten times its loss percent,
// 1 when that is not within 1..1000.
int32_t LeadStrengthPerMille(const BattleArmyRecord& army) {
  const int64_t perMille = 1000 - int64_t{10} * army.capPercent;
  return perMille >= 1 && perMille <= 1000 ? static_cast<int32_t>(perMille) : 1;
}

uint32_t MembersMask(int32_t count) {
  if (count <= 0) return 0u;
  return count >= 32 ? ~0u : (1u << count) - 1u;
}

// The group's members: count present of maximum, none bound, the reserve
// counter one less than the type's count (at most 29; a type of no members
// has no reserve rather than a negative one).
void FillMembers(BattleGroupRecord* group, int32_t maximum, int32_t typeCount) {
  group->size = maximum;
  group->unitCount = std::min(maximum, typeCount);
  group->reserveCount = std::clamp(typeCount - 1, 0, kGroupMostReserve);
  group->occupiedMask = MembersMask(group->unitCount);
  group->boundMask = 0;
}

}  // namespace

// -------------------------------------------------------------- route nodes ---

int32_t RouteNodeAtPoint(const float point[4]) {
  const BattleGridCell* cell = GetGridCellAt(point);
  if (cell == nullptr || point[0] < 0.0f || point[2] < 0.0f) return kBattleNoRouteNode;
  return IsPointInCellHalf(point, *cell) ? cell->routeNodes[0] : cell->routeNodes[1];
}

bool IsMovingGroundNode(int32_t node) {
  const BattleRouteNodeRecord* record = GetRouteNodeRecord(node);
  return node < kBattleNoRouteNode && record != nullptr && record->state == kRouteNodeMovingGround;
}

int32_t ChooseRouteNodeAt(const float point[4], int32_t preferred) {
  if (point == nullptr || !IsInsideBattleWorld(point)) return kBattleNoRouteNode;
  const BattleGridCell* cell = GetGridCellAt(point);
  if (cell == nullptr) return kBattleNoRouteNode;
  const bool split = cell->kind != 0;
  if (split && cell->routeNodes[0] == preferred && IsPointInCellHalf(point, *cell)) return RouteNodeAtPoint(point);
  if (cell->routeNodes[1] == preferred) return cell->routeNodes[1];
  return kBattleNoRouteNode;
}

// ------------------------------------------------------------ group targets ---

void GetArmyFormationOffset(int32_t kind, int32_t slot, float heading, float out[4]) {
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

void SetGroupTarget(const float point[4], int32_t group, int32_t node, float heading) {
  BattleGroupRecord* record = GetGroupRecord(group);
  if (record == nullptr || point == nullptr || (record->flags & kGroupUnmovable) != 0) return;
  const int32_t kept = node >= 0 && node < kBattleNoRouteNode ? node : kLastRouteNode;
  for (int32_t i = 0; i < 4; ++i) record->position[i] = point[i];
  record->heading = heading;
  record->node = kept;
  if (GroupAiRecord* ai = GetGroupAiRecord(group)) {
    ai->position = {point[0], point[1], point[2], point[3]};
    ai->heading = heading;
    ai->node = static_cast<uint8_t>(kept);
    ai->surface = kGroupAiNoSurface;
  }
}

void ResetGroupAiRecord(int32_t group) {
  GroupAiRecord* ai = GetGroupAiRecord(group);
  const BattleGroupRecord* record = GetGroupRecord(group);
  if (ai == nullptr || record == nullptr) return;
  InitGroupAiRecord(ai, group);
  ArmyAiRecord* army = GetArmyAiRecord(record->army);
  if (army == nullptr || (record->flags & kGroupUnmovable) != 0) return;
  ai->flags |= kGroupAiActive;
  const uint8_t node = static_cast<uint8_t>(std::clamp(record->node, 0, kBattleNoRouteNode));
  ai->node = ai->moveTargetNode = ai->stepNode = ai->formationNode = ai->goalNode = node;
  const hxgl::S_VECTOR4 at{record->position[0], record->position[1], record->position[2], record->position[3]};
  ai->position = ai->moveTarget = ai->stepPoint = ai->formationGoal = ai->goalPoint = at;
  ai->heading = record->heading;
  ai->army = army;
}

// ----------------------------------------------------------- group creation ---

void InitArmyGroup(const float point[4], int32_t army, int32_t group, int32_t slot, const TemplateGroupSlot& desc,
                   int32_t node) {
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
  if (lead == nullptr || !IsMovingGroundNode(lead->node)) {
    float offset[4];
    GetArmyFormationOffset(owner->formation, slot, owner->angle, offset);
    for (int32_t i = 0; i < 3; ++i) target[i] += offset[i];
  }
  int32_t at = ChooseRouteNodeAt(target, node);
  if (at >= kBattleNoRouteNode) {
    for (int32_t i = 0; i < 3; ++i) target[i] = point[i];
    at = node;
  }
  for (int32_t i = 0; i < 4; ++i) record->position[i] = target[i];
  record->node = std::clamp(at, 0, kLastRouteNode);
  record->heading = owner->angle;
  record->strength = record->strengthMax = TypeStrength(record->weaponClass);
  record->flags = static_cast<uint8_t>((record->flags & ~kGroupOut) | (owner->flags & 0x1u));
}

int32_t GroupCost(int32_t masterRow, int32_t soldierType) {
  // The cost tables list neither: the master row adds 0, the type 30.
  (void)masterRow;
  (void)soldierType;
  return kUnlistedGroupCost;
}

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
  record->node = std::min(RouteNodeAtPoint(point), kLastRouteNode);
}

void RefillGroup(int32_t group) {
  BattleGroupRecord* record = GetGroupRecord(group);
  if (record == nullptr) return;
  record->flags = static_cast<uint8_t>(record->flags & ~0x7u);
  record->strength = record->strengthMax;
  record->leaderFactor = kGroupMostLeaderFactor;
  record->size = std::clamp(record->size, 0, kGroupMostMembers);
  record->unitCount = record->size;
  record->reserveCount = std::clamp(record->size - 1, 0, kGroupMostReserve);
  record->occupiedMask = MembersMask(record->size);
  ResetGroupAiRecord(group);
}

// ------------------------------------------------------------- army records ---

void FinishArmySpawn(int32_t army) {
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
  record->strengthWords[1] = members * 100;
  const int32_t rowClass = RowClass(record->masterRow);
  for (int32_t special : kSpecialClasses) {
    if (rowClass == special) record->flagsB |= kArmyBSpecialClass;
  }
}

void ReleaseArmyRecord(BattleArmyRing* ring, int32_t army) {
  BattleArmyRecord* record = GetArmyRecord(army);
  if (record == nullptr) return;
  SetupBattleArmyRecord(army, record);
  if (ring != nullptr) ring->Push(army);
}

bool ReleaseGroupMembers(int32_t group) {
  constexpr uint32_t kPlayersArmy = 0x100u;
  BattleDataBlock* block = GetBattleDataBlock();
  BattleGroupRecord* record = GetGroupRecord(group);
  if (block == nullptr || record == nullptr || (record->flags & kGroupUnmovable) != 0) return false;
  // A group of no army is free already (a released group is reset to army
  // 250): giving it to the ring again would hand it out twice.
  BattleArmyRecord* army = GetArmyRecord(record->army);
  if (army == nullptr || (army->flagsB & kPlayersArmy) != 0) return false;
  // The members are read before any is released: a release takes the
  // unit's entry out of the list it walks.
  const int32_t listed = std::clamp(record->indexCount, 0, kGroupPoolEntries);
  int32_t members[kGroupPoolEntries];
  int32_t memberCount = 0;
  for (int32_t i = 0; i < listed; ++i) {
    const int32_t e = record->indexEntries[i];
    if (e < 0 || e >= kGroupPoolEntries) continue;
    const int32_t unit = record->entries[e].words[0];
    if (unit >= 0 && unit < kBattleUnits) members[memberCount++] = unit;
  }
  for (int32_t i = 0; i < memberCount; ++i) GetBattleSimServices().releaseUnit(members[i]);
  SetupBattleGroupRecord(record, group);
  block->freeGroups.Push(group);
  if (GroupAiRecord* ai = GetGroupAiRecord(group)) InitGroupAiRecord(ai, group);
  const int32_t count = std::clamp(army->groupCount, 0, kArmyGroupListCapacity);
  int32_t kept = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (army->groupList[i] != group) army->groupList[kept++] = army->groupList[i];
  }
  for (int32_t i = kept; i < kArmyGroupListCapacity; ++i) army->groupList[i] = kBattleNoGroup;
  army->groupCount = kept;
  army->groupPosition = std::clamp(army->groupPosition, 0, std::max(kept - 1, 0));
  army->group = kept > 0 ? army->groupList[army->groupPosition] : kBattleNoGroup;
  if (kept == 0) army->flags |= 0x1u;
  return true;
}
