#include "game/battle/ai/algorithm_tick.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "engine/core/frame_timer.h"
#include "game/battle/ai/ai_messages.h"
#include "game/battle/ai/army_ai_driver.h"
#include "game/battle/ai/group_ai.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/sim/battle_distances.h"
#include "game/battle/sim/battle_sim_services.h"
#include "game/battle/sim/route_table_build.h"
#include "game/battle/sim/sim_constants.h"
#include "game/data/state/character_record.h"

// Sections: helpers, the tick, base scans, node side masks, the count grid
// and the spawn spots, escorts and requests.

namespace {

// ------------------------------------------------------------------ helpers

constexpr uint32_t kNodeMaskPeriod = 128;
constexpr int32_t kClosedNodeState = 6;
constexpr int32_t kSideArmyLists = 6;
// The summoned armies a side may field (its list 4).
constexpr int32_t kFirstSummonedArmy = 242;
constexpr int32_t kLastSummonedArmy = 249;
constexpr int32_t kSpawnPhasePeriod = 60;
// The behaviour kinds the spawn census counts, by family.
bool IsSpawnFamilyA(int32_t kind) { return kind == 15 || kind == 18 || kind == 21; }
bool IsSpawnFamilyB(int32_t kind) { return kind == 16 || kind == 19 || kind == 22; }
constexpr int32_t kSpawnFamilyCKind = 4;
constexpr uint8_t kSpawnFirstRequestBelow = 5;
constexpr int32_t kSpawnFirstRequestCount = 5;
constexpr int32_t kSpawnFirstRequestValue = 50;
constexpr int32_t kSpawnSecondRequestCount = 1;
constexpr int32_t kSpawnSecondRequestValue = 60;
// A base whose first entrance names no map slot is not watched for
// threats.
constexpr int32_t kThreatEntranceLimit = 64;

bool IsSuspended() { return TestGameModeFlags(kSimSuspendFlagsA, kSimSuspendFlagsB); }

// Ticks per frame as the counter's rounding reads them: below 2 is 1.
uint32_t StepTicks(int32_t ticksPerFrame) { return ticksPerFrame < 2 ? 1u : static_cast<uint32_t>(ticksPerFrame); }

// The base of the node the army stands in: the cell under its battle
// record's position names up to two nodes; the AI record's node picks the
// cell's base of the same part (`pair`, which the opening deployment
// fills; bytes 2 and 3 are the parts' link masks, not bases). 20 for a
// node outside 1..127 or another node.
int32_t ArmyNodeBase(const BattleArmyRecord& army, const ArmyAiRecord& ai) {
  if (ai.node < 1 || ai.node >= kBattleNoRouteNode) return kBattleNoBase;
  const BattleGridCell* cell = GetGridCellAt(army.position);
  if (cell == nullptr) {
    // A position outside the grid reads cell 0, as every grid reader does.
    cell = GetGridCell(0, 0);
    if (cell == nullptr) return kBattleNoBase;
  }
  if (ai.node == cell->routeNodes[1]) return cell->pair[1];
  if (ai.node == cell->routeNodes[0]) return cell->pair[0];
  return kBattleNoBase;
}

bool HasNoBaseHoldKind(int32_t masterRow) {
  const CharacterTable* table = GetCharacterTable();
  const CharacterRecord* row = table != nullptr ? GetCharacterRecord(table, masterRow) : nullptr;
  return row != nullptr && row->kind == kCharacterKindNoBaseHold;
}

// Whether army `army` qualifies as standing at the record's base.
bool IsArmyAtBase(const BaseAiRecord& record, int32_t army) {
  const ArmyAiRecord* ai = GetArmyAiRecord(army);
  const BattleArmyRecord* battle = GetArmyRecord(army);
  if (ai == nullptr || battle == nullptr || (ai->flags & kArmyAiActive) == 0) return false;
  if ((battle->flags & kArmyOutOfPlay) != 0) return false;
  // The record the AI record names is asked for the retreat: the two are
  // the same army unless the AI record was given another.
  const BattleArmyRecord* named = GetArmyRecord(ai->army);
  if (named != nullptr && (named->flags & kArmyRetreating) != 0) return false;
  if (army >= kFirstGarrisonArmy && army <= kLastGarrisonArmy) {
    const BattleGroupRecord* group = GetGroupRecord(GetArmyCurrentGroup(*battle));
    if (group == nullptr || group->unitCount == 0) return false;
  }
  if (HasNoBaseHoldKind(battle->masterRow)) return false;
  return ArmyNodeBase(*battle, *ai) == record.base;
}

// Side bit of an active group's army, or -1 when the group has no side or
// its army is in the order that does not mark nodes.
int32_t MarkingSideOfGroup(const GroupAiRecord& group) {
  if ((group.flags & kGroupAiActive) == 0) return -1;
  const BattleGroupRecord* battleGroup = GetGroupRecord(group.group);
  const BattleArmyRecord* army = battleGroup != nullptr ? GetArmyRecord(battleGroup->army) : nullptr;
  if (army == nullptr || !IsSide(army->side)) return -1;
  if (group.army != nullptr && group.army->order == kArmyOrderNotMarking) return -1;
  return army->side;
}

int32_t MarkingSideOfUnit(const UnitRuntimeRecord& unit) {
  if ((unit.flags & kUnitRuntimeActive) == 0) return -1;
  const BattleUnitRecord* battleUnit = GetUnitRecord(unit.unit);
  if (battleUnit == nullptr || !IsSide(battleUnit->side)) return -1;
  if (unit.group != nullptr && unit.group->army != nullptr && unit.group->army->order == kArmyOrderNotMarking) {
    return -1;
  }
  return battleUnit->side;
}

// A grid index of a world coordinate, -1 outside [0, 128000) or not a
// number (never an undefined conversion).
int32_t GridIndexOf(float coordinate) {
  if (!(coordinate >= 0.0f) || !(coordinate < kBattleRecordWorldExtent)) return -1;
  return std::min(static_cast<int32_t>(coordinate / 1000.0f), kSimGridSide - 1);
}

void RenewSpotRequests(SpawnSpot* spot) {
  if (spot->nearCountB == 0) {
    spot->secondRequestCount = kSpawnSecondRequestCount;
    spot->secondRequestValue = kSpawnSecondRequestValue;
  }
  if (spot->nearCountA < kSpawnFirstRequestBelow) {
    spot->firstRequestCount = kSpawnFirstRequestCount;
    spot->firstRequestValue = kSpawnFirstRequestValue;
  }
}

void AgeRequest(AiRequestRecord* request) {
  if (request->status == kAiRequestEmpty) return;
  if (request->age < request->lifetime) {
    ++request->age;
  } else {
    ResetAiRequest(request);
  }
}

}  // namespace

// ------------------------------------------------------------------ the tick

void UpdateAlgoTick(BattleSimBlock* block, RouteBuildState* routes, int32_t ticksPerFrame) {
  if (block == nullptr) return;
  const bool suspended = IsSuspended();
  if (!suspended) {
    const uint32_t n = static_cast<uint32_t>(std::clamp(ticksPerFrame, 1, kAlgoMostTicksPerFrame));
    const uint32_t tick = block->tick;
    // With the counter a multiple of n every record comes round once in
    // 20 ticks; an odd counter (restored from a save) visits fewer.
    const uint32_t count = n - tick % n;
    uint32_t index = tick % kAlgoBaseScanPeriod;
    for (uint32_t visited = 0; visited < count; ++visited) {
      BaseAiRecord& record = block->bases[index];
      if (record.node >= 1 && record.node < kBattleNoRouteNode) {
        ScanBasePresence(&record);
        ScanBaseThreat(&record);
      }
      index = (index + 1) % kAlgoBaseScanPeriod;
    }
    if (tick % kAlgoCountGridPeriod == 0) RefillGroupCountGrid(block);
    const int32_t node = static_cast<int32_t>(tick % kNodeMaskPeriod);
    UpdateNodeSideMask(block, routes, node);
    if (ticksPerFrame == 2) UpdateNodeSideMask(block, routes, node ^ 1);
    for (ArmyAiRecord& army : block->armies) UpdateArmyAi(&block->armyContext, &army);
    block->groupContext.routes = routes;
    for (GroupAiRecord& group : block->groups) UpdateGroupAi(block->groupContext, &group);
  }
  // The players' groups keep mirroring into their armies while suspended.
  block->groupContext.routes = routes;
  for (GroupAiRecord& group : block->groups) StepGroupEngagement(block->groupContext, &group);
  CensusSpawnSpots(block, ticksPerFrame);
  if (!IsSuspended()) {
    StepEscortRecords(&block->escorts, ticksPerFrame);
    ExpireAiRequests(&block->requests);
    DispatchAiMessageQueue(GetAiMessageQueue());
  }
  const uint32_t m = StepTicks(ticksPerFrame);
  block->tick = block->tick - block->tick % m + m;
}

void UpdateAlgoTick(BattleSimBlock* block, RouteBuildState* routes) {
  UpdateAlgoTick(block, routes, GetCurrentTicksPerFrame());
}

// ---------------------------------------------------------- cadence helpers

bool IsPhaseDue(uint32_t tick, uint32_t phase, uint32_t period, int32_t ticksPerFrame) {
  if (period == 0) return false;
  const uint32_t now = tick % period;
  if (phase % period == now) return true;
  return ticksPerFrame == 2 && (phase ^ 1u) % period == now;
}

// ---------------------------------------------------------------- base scans

int32_t CollectSideArmyList(int32_t side, int32_t list, uint8_t* out, int32_t capacity) {
  const BattleSideRecord* record = GetSideRecord(side);
  if (record == nullptr || out == nullptr || capacity <= 0 || list < 0 || list >= kSideArmyLists) return 0;
  int32_t count = 0;
  auto copy = [&](const uint8_t* entries, int32_t size) {
    for (int32_t i = 0; i < size && count < capacity; ++i) out[count++] = entries[i];
  };
  switch (list) {
    case 0: copy(record->regularArmies.entries, record->regularArmies.Size()); break;
    case 1: copy(record->specialArmies.entries, record->specialArmies.Size()); break;
    case 4:
      for (int32_t army = kFirstSummonedArmy; army <= kLastSummonedArmy && count < capacity; ++army) {
        const BattleArmyRecord* battle = GetArmyRecord(army);
        if (battle != nullptr && battle->side == side) out[count++] = static_cast<uint8_t>(army);
      }
      break;
    default: break;  // the auxiliary and detachment lists: not held yet
  }
  return count;
}

bool FindArmyAtBase(BaseAiRecord* record, const uint8_t* armies, int32_t count) {
  if (record == nullptr || armies == nullptr) return false;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t army = armies[i];
    if (!IsArmyAtBase(*record, army)) continue;
    const BattleArmyRecord* battle = GetArmyRecord(army);
    if (IsSide(battle->side)) record->presenceMask |= static_cast<uint8_t>(1u << battle->side);
    if (IsBattlePlayerArmy(army)) record->presenceMask |= kBasePresencePlayer;
    return true;
  }
  return false;
}

void ScanBasePresence(BaseAiRecord* record) {
  if (record == nullptr) return;
  record->presenceMask = 0;
  constexpr int32_t kPresenceLists[] = {0, 1, 4};
  uint8_t armies[kBattleArmies];
  for (int32_t side = 0; side < kBattleDataSides; ++side) {
    for (int32_t list : kPresenceLists) {
      const int32_t count = CollectSideArmyList(side, list, armies, kBattleArmies);
      if (FindArmyAtBase(record, armies, count)) break;
    }
  }
}

void ScanBaseThreat(BaseAiRecord* record) {
  if (record == nullptr) return;
  const BattleBaseRecord* base = GetBaseRecord(record->base);
  if (base == nullptr || !IsSide(base->owner) || base->entrances[0] >= kThreatEntranceLimit) return;
  // Whether the other side threatens the base is kept by nothing, so the
  // scan does not search for it: the cleared word is its only effect.
  record->threatWord = 0;
}

// ------------------------------------------------------------ node side masks

void UpdateNodeSideMask(BattleSimBlock* block, const RouteBuildState* routes, int32_t node) {
  const BattleDataBlock* data = GetBattleDataBlock();
  if (block == nullptr || data == nullptr || node < 0 || node >= kSimRouteNodes) return;
  if (data->routeNodes[node].state >= kClosedNodeState) return;
  uint8_t mask = 0;
  for (const GroupAiRecord& group : block->groups) {
    const int32_t side = MarkingSideOfGroup(group);
    if (side < 0 || (mask & (1u << side)) != 0) continue;
    if (IsNodeNear(data, routes, node, group.node)) mask |= static_cast<uint8_t>(1u << side);
  }
  for (const UnitRuntimeRecord& unit : block->units) {
    const int32_t side = MarkingSideOfUnit(unit);
    if (side < 0 || (mask & (1u << side)) != 0) continue;
    if (IsNodeNear(data, routes, node, unit.node)) mask |= static_cast<uint8_t>(1u << side);
  }
  block->nodeSideMasks[node] = mask;
}

// ------------------------------------------- the count grid and spawn spots

void RefillGroupCountGrid(BattleSimBlock* block) {
  if (block == nullptr) return;
  std::fill(std::begin(block->groupCountGrid), std::end(block->groupCountGrid), uint8_t{0});
  const BattleSimServices& services = GetBattleSimServices();
  for (const GroupAiRecord& group : block->groups) {
    if ((group.flags & kGroupAiActive) == 0 || services.isPlayerGroup(group.group)) continue;
    const int32_t x = GridIndexOf(group.goalPoint.x);
    const int32_t z = GridIndexOf(group.goalPoint.z);
    if (x < 0 || z < 0) continue;
    uint8_t& counter = block->groupCountGrid[x * kSimGridSide + z];
    if (counter < 255) ++counter;
  }
}

void CountUnitsNearSpot(const BattleSimBlock& block, SpawnSpot* spot) {
  spot->nearCountA = spot->nearCountB = spot->nearCountC = 0;
  for (const UnitRuntimeRecord& unit : block.units) {
    if ((unit.flags & kUnitRuntimeActive) == 0) continue;
    uint8_t* counter = nullptr;
    if (IsSpawnFamilyA(unit.kind)) {
      counter = &spot->nearCountA;
    } else if (IsSpawnFamilyB(unit.kind)) {
      counter = &spot->nearCountB;
    } else if (unit.kind == kSpawnFamilyCKind) {
      counter = &spot->nearCountC;
    } else {
      continue;
    }
    // A position that is not a number is nowhere near.
    if (!(HorizontalDistance(unit.position, spot->position) <= kSpawnSpotNearDistance)) continue;
    if (*counter < 255) ++*counter;
  }
}

void CensusSpawnSpots(BattleSimBlock* block, int32_t ticksPerFrame) {
  if (block == nullptr) return;
  const uint32_t t = block->tick % kSpawnPhasePeriod;
  const uint32_t ticks = StepTicks(ticksPerFrame);
  for (SpawnSpot& spot : block->spawnSpots) {
    if (spot.area >= kSimNoNode) continue;
    // The stage object index read unsigned: -1 has phase 15.
    const uint32_t phase = static_cast<uint32_t>(spot.stageObject) % kSpawnPhasePeriod;
    bool due = false;
    for (uint32_t value = t; value < t + ticks && value < kSpawnPhasePeriod; ++value) {
      if (value == phase) due = true;
    }
    if (!due) continue;
    CountUnitsNearSpot(*block, &spot);
    RenewSpotRequests(&spot);
  }
}

// ---------------------------------------------------- escorts and requests

void StepEscortRecords(EscortTable* table, int32_t ticksPerFrame) {
  if (table == nullptr) return;
  const uint32_t ticks = static_cast<uint32_t>(std::max(ticksPerFrame, 0));
  if (table->stepCounter < kAlgoEscortStepTicks) {
    table->stepCounter += ticks;
    return;
  }
  const int32_t cursor = table->cursor >= 0 && table->cursor < kSimEscortRecords ? table->cursor : 0;
  EscortRecord& record = table->records[cursor];
  if (record.kind != 0) {
    const BattleArmyRecord* army = GetArmyRecord(kSimEscortFirstArmy + cursor);
    if (army != nullptr && (army->flags & kArmyOutOfPlay) != 0) ResetEscortRecord(table, cursor);
    if (record.kind == 1) record.kind = 2;
    for (EscortRecord& running : table->records) {
      if (running.kind == 2) running.progress = std::min(running.progress + kEscortProgressStep, kEscortProgressFull);
    }
  }
  table->stepCounter = table->stepCounter % kAlgoEscortStepTicks + ticks;
  table->cursor = (cursor + 1) % kSimEscortRecords;
}

void ExpireAiRequests(AiRequestArea* area) {
  if (area == nullptr) return;
  for (AiRequestRecord& request : area->requests) AgeRequest(&request);
  for (int32_t i = 0; i < kSimSecondaryRequestsUsed; ++i) AgeRequest(&area->firstSecondary[i]);
  for (int32_t i = 0; i < kSimSecondaryRequestsUsed; ++i) AgeRequest(&area->secondSecondary[i]);
}
