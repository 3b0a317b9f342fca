#include "game/battle/scene/unit_binding.h"

// Sections: helpers, the collection, one group slot, the spawn point, the
// binding, stats and mounts, the players.

#include <algorithm>
#include <cmath>

#include "engine/core/math/vector4.h"
#include "engine/core/shared_random.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/actor_factory.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_spawn.h"
#include "game/actor/core/actor_spawn_points.h"
#include "game/app/game_system.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/scene/army_task.h"
#include "game/battle/scene/battle_phase.h"
#include "game/battle/scene/battle_resume.h"
#include "game/battle/scene/battle_save_sections.h"
#include "game/battle/scene/route_preparation.h"
#include "game/battle/script/battle_tables.h"
#include "game/battle/sim/army_ai_record.h"
#include "game/battle/sim/battle_point_queries.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/group_ai_record.h"
#include "game/battle/sim/sort_group_unit_work.h"
#include "game/battle/sim/unit_runtime_setup.h"
#include "game/data/state/character_record.h"

namespace {

// ------------------------------------------------------------------ helpers ---

// Game-mode flags the binding reads (word A unless said).
constexpr uint32_t kCollectHoldA = 0x180000;
constexpr uint32_t kCollectHoldB = 0x1000;
constexpr uint32_t kNoSpawnA = 0x200000 | 0x1000;
constexpr uint32_t kNoRuntimeA = 0x1000;

// Army flagsB bits, and the army AI record's bit that keeps it from
// spawning.
constexpr uint32_t kArmySpecial = 0x2;
constexpr uint32_t kArmyHeld = 0x8;
constexpr uint32_t kArmyAiNoSpawn = 1u << 27;
// A group whose AI record holds either of these roams: its soldiers appear
// 500..2,000 units around its point.
constexpr uint32_t kGroupAiRoaming = 0x40002u;
constexpr float kRoamNearest = 500.0f;
constexpr float kRoamSpread = 1500.0f;
constexpr float kFullTurn = 6.2831853f;
// Rows of these classes stay at the group's point.
constexpr int32_t kStayingClasses[] = {2, 7};
constexpr uint32_t kArmyLeaderOnly = 0x80000;
// The players' horse armies and the first army that colours by its number.
constexpr int32_t kFirstHorseArmy = 140;
constexpr int32_t kLastHorseArmy = 141;
constexpr int32_t kFirstNumberColouredArmy = 100;
constexpr int32_t kColours = 3;

// Actor status: hidden from the sort-driven display, for kinds 0..46.
constexpr uint32_t kStatusSortHidden = 0x10000000u;
constexpr int32_t kLastSortStatusKind = 46;

constexpr int32_t kRingRadii[] = {100, 200, 300};
constexpr int32_t kRingPoints = 8;
constexpr float kRingStep = 0.7853982f;
constexpr int32_t kNearestNodeCells = 400;

constexpr int32_t kMountChoices = 128;
// Items a unit drops: 0..82.
constexpr int32_t kLastUnitItem = 82;
// Past any pool's strength, and within a 64-bit word.
constexpr float kLargestCut = 4.0e18f;

BattleDataBlock* Block() { return GetBattleDataBlock(); }

const CharacterRecord* Row(int32_t row) { return GetCharacterRecord(GetCharacterTable(), row); }

int32_t RowClass(int32_t row) { return GetCharacterField(Row(row), CHARACTER_BYTE32); }

// The unit's actor status when its kind is one the sort display hides.
CActModuleStatusBase* SortStatus(int32_t unit) {
  CActDataBase* actor = ActorAtIndex(GetActorManager(), unit);
  if (actor == nullptr) return nullptr;
  CActModuleStatusBase* status = actor->GetStatus();
  if (status == nullptr || status->kind < 0 || status->kind > kLastSortStatusKind) return nullptr;
  return status;
}

void SetSortHidden(int32_t unit, bool hidden) {
  CActModuleStatusBase* status = SortStatus(unit);
  if (status == nullptr) return;
  if (hidden) {
    status->SetFlags(kStatusSortHidden, 0);
  } else {
    status->ClearFlags(kStatusSortHidden, 0);
  }
}

// The display switch: mode 1 shows, mode 2 hides. Its step in the display
// belongs to the battle scene's HUD side; here the unit's slot state keeps
// whether it is hidden, which the next results read.
constexpr int32_t kSwitchOn = 1;
constexpr int32_t kSwitchOff = 2;
void SwitchUnitActor(SortGroupUnitWork* work, int32_t unit, int32_t mode) {
  uint16_t& state = work->units[unit].slotState;
  state = static_cast<uint16_t>(mode == kSwitchOff ? state | kSortSlotHidden : state & ~kSortSlotHidden);
}

bool IsUnitFree(const BattleUnitRecord& unit) {
  return unit.group >= kBattleNoGroup || unit.group < 0 || unit.side < 0 || unit.side > 1 ||
         (unit.flags & kUnitFlagFixed) != 0;
}

void ApplyUnitResult(SortGroupUnitWork* work, BattleDataBlock* block, uint32_t word) {
  const uint32_t unit = word & kSortResultIndexMask;
  if (unit >= static_cast<uint32_t>(kBattleUnits)) return;
  uint16_t& state = work->units[unit].slotState;
  if (IsUnitFree(block->units[unit])) state = 0;
  if ((state & kSortSlotActive) == 0) return;
  if ((word & kSortUnitRefresh) != 0) {
    // The AI refresh of a unit that allows it joins here with the battle
    // simulation's AI records.
    return;
  }
  const int32_t u = static_cast<int32_t>(unit);
  if ((word & kSortUnitShow) != 0 || (state & kSortSlotShown) != 0) {
    // A pinned unit keeps its status; an animated one would stop its
    // animation instead (the actors' animation stop joins here).
    if ((state & (kSortSlotPinned | kSortSlotAnimated)) == 0) SetSortHidden(u, false);
    SwitchUnitActor(work, u, kSwitchOn);
  } else if ((word & kSortUnitHide) != 0) {
    if ((state & kSortSlotHidden) != 0) return;
    SetSortHidden(u, true);
    SwitchUnitActor(work, u, kSwitchOff);
  } else if ((word & kSortUnitHideFar) != 0) {
    if ((state & kSortSlotFar) != 0 && (state & kSortSlotAnimated) == 0) SwitchUnitActor(work, u, kSwitchOff);
  }
}

// The unit's actor spawned at `position` facing `angle` with its mount
// (when `mountRow` names one: a player's reserved actor 151 or 153, any
// other unit a free actor 150..299) at `mountPosition` (the unit's own
// place when null); a player's record takes the mount's index, and with
// `runtime` the simulation takes the unit and its mount over.
void SpawnUnitActorWithMount(int32_t unit, const float position[4], float angle, int32_t player, int32_t mountRow,
                             int32_t group, const float* mountPosition, bool runtime) {
  int32_t mountActor = -1;
  if (mountRow >= 0) mountActor = TakeVehicleActorIndex(player >= 0 ? player : -1, 1);
  const hxgl::S_VECTOR4 at{position[0], position[1], position[2], 1.0f};
  const hxgl::S_VECTOR4 mountAt =
      mountPosition != nullptr ? hxgl::S_VECTOR4{mountPosition[0], mountPosition[1], mountPosition[2], 1.0f} : at;
  if (mountActor >= kFirstMountActor && mountActor <= kLastMountActor) {
    if (SpawnUnitMount(&mountAt, mountActor, unit, angle) == 0) mountActor = -1;
  } else {
    mountActor = -1;
  }
  SpawnBattleUnitActor(unit, &at, angle, mountActor);
  if (player >= 0) {
    if (BattlePlayerBlock* players = GetCurrentBattlePlayerBlock()) {
      // The mount index names the mount actor less 150; a walking player
      // has none (150), so nothing that stands at actor 150 counts as its
      // mount.
      BattlePlayerRecord& record = players->players[player];
      record.mountWord = mountActor >= 0 ? mountActor - kFirstMountActor : 0;
      record.mount = mountActor >= 0 ? mountActor - kFirstMountActor : kBattleNoUnit;
    }
  }
  if (runtime) InitUnitRuntimeWithTarget(unit, mountActor, mountRow, group);
}

// One group pair; false when a refusal ends the collection.
bool ApplyGroupResult(SortGroupUnitWork* work, BattleDataBlock* block, uint32_t word, uint32_t request,
                      int32_t* bound) {
  const uint32_t index = word & kSortResultIndexMask;
  if (index >= static_cast<uint32_t>(kBattleGroups)) return true;
  const int32_t g = static_cast<int32_t>(index);
  SortGroupEntry& entry = work->groups[g];
  const BattleGroupRecord& group = block->groups[g];
  if ((entry.slotState & kSortSlotActive) == 0 || GetArmyRecord(group.army) == nullptr) return true;
  const int32_t size = std::clamp(group.size, 0, kGroupSlots);
  entry.memberCount = static_cast<uint8_t>(size);
  entry.memberMasks[0] = group.occupiedMask & ~group.boundMask;
  entry.memberMasks[1] = group.occupiedMask & group.boundMask;
  if ((word & kSortGroupSlotsGiven) == 0) return true;
  const uint32_t wanted = entry.memberMasks[0] & request & kSortGroupSlotMask;
  for (int32_t slot = 0; slot < size; ++slot) {
    if ((wanted & (1u << slot)) == 0) continue;
    bool refused = false;
    const int32_t unit = SpawnGroupSlotUnit(g, slot, &refused);
    if (unit < kBattleUnits) {
      ++*bound;
      // The unit checks that keep a unit shown join here with the battle
      // data's unit tests; without them every hide request holds.
      if (slot > 0 && (word & kSortGroupHideMarked) != 0) {
        SetSortHidden(unit, true);
        SwitchUnitActor(work, unit, kSwitchOff);
      } else if (slot > 0 && (word & kSortGroupHide) != 0) {
        SwitchUnitActor(work, unit, kSwitchOff);
      }
    } else if (!refused) {
      return false;
    }
  }
  return true;
}

// The unit joins the group's member list (the group's entry pool): an
// entry of (unit, group, slot) is taken from the free list. A unit already
// listed is not listed twice; a full or damaged pool takes nothing.
void AddGroupMember(BattleGroupRecord* group, int32_t unit, int32_t groupIndex, int32_t slot) {
  const int32_t listed = std::clamp(group->indexCount, 0, kGroupPoolEntries);
  for (int32_t i = 0; i < listed; ++i) {
    const int32_t e = group->indexEntries[i];
    if (e >= 0 && e < kGroupPoolEntries && group->entries[e].words[0] == unit) {
      group->entries[e].words[2] = slot;
      return;
    }
  }
  AppendGroupPoolEntry(group, unit, groupIndex, slot);
}

// Whether the group is one of the players' groups.
bool IsPlayersGroup(int32_t group) {
  return IsPlayerSecondRef(group, GetCurrentBattlePlayerBlock());
}

bool PlacementAt(const float point[4], float out[4], int32_t* node) {
  float adjusted[4];
  int32_t at = kBattleNoRouteNode;
  if (!TestPointPlacement(point, &at, adjusted)) return false;
  for (int32_t i = 0; i < 4; ++i) out[i] = adjusted[i];
  if (node != nullptr) *node = at;
  return true;
}

}  // namespace

// ------------------------------------------------------------- the collection ---

void CollectSortResults(SortGroupUnitWork* work) {
  if (work == nullptr) work = GetSortGroupUnitWork();
  BattleDataBlock* block = Block();
  if (work == nullptr || block == nullptr) return;
  if (TestGameModeFlags(kCollectHoldA, kCollectHoldB)) {
    ClearSortResults(work);
    return;
  }
  for (int32_t i = 0; i < kBattleUnits; ++i) {
    const int32_t word = work->unitResults[i];
    if (word == kSortResultEnd) break;
    ApplyUnitResult(work, block, static_cast<uint32_t>(word));
  }
  int32_t bound = 0;
  for (int32_t i = 0; i < kBattleGroups; ++i) {
    const int32_t word = work->groupResults[2 * i];
    if (word == kSortResultEnd || bound > kUnitsBoundPerFrame) break;
    const auto request = static_cast<uint32_t>(work->groupResults[2 * i + 1]);
    if (!ApplyGroupResult(work, block, static_cast<uint32_t>(word), request, &bound)) return;
  }
}

// ------------------------------------------------------------- one group slot ---

int32_t SpawnGroupSlotUnit(int32_t group, int32_t slot, bool* refused) {
  bool local = false;
  if (refused == nullptr) refused = &local;
  *refused = true;
  BattleDataBlock* block = Block();
  BattleGroupRecord* record = GetGroupRecord(group);
  if (block == nullptr || record == nullptr || slot < 0 || slot >= kGroupSlots) return kBattleNoUnit;
  if (TestGameModeFlags(kNoSpawnA, 0)) return kBattleNoUnit;
  if ((record->flags & (kGroupOut | kGroupEmpty)) != 0) return kBattleNoUnit;
  const BattleArmyRecord* army = GetArmyRecord(record->army);
  if (army == nullptr) return kBattleNoUnit;
  // The officer row's check: the army must name a row of the master table.
  if (Row(army->masterRow) == nullptr) return kBattleNoUnit;
  if ((army->flagsB & kArmyKeepsAssignments) != 0) return kBattleNoUnit;
  if (const ArmyAiRecord* ai = GetArmyAiRecord(army->index); ai != nullptr && (ai->flags & kArmyAiNoSpawn) != 0) {
    return kBattleNoUnit;
  }
  if ((army->flagsB & kArmyLeaderOnly) != 0 && (army->group != group || slot != 0)) return kBattleNoUnit;
  if (UnitBudgetReached()) {
    *refused = false;
    return kBattleNoUnit;
  }
  const int32_t unit = PopUnitRing(&block->unitQueues);
  if (unit >= kBattleUnits) return kBattleNoUnit;
  float point[4];
  int32_t node = kBattleNoRouteNode;
  if (!FindUnitSpawnPoint(point, record->position, group, slot, &node)) {
    PushUnitRing(&block->unitQueues, unit);
    return kBattleNoUnit;
  }
  BindUnitToGroupSlot(point, unit, group, slot, node);
  *refused = false;
  return unit;
}

bool UnitBudgetReached() {
  const BattleDataBlock* block = Block();
  if (block == nullptr) return true;
  const int32_t free = CountFreeUnits(&block->unitQueues);
  if (!TestGameModeFlags(kModeTwoPlayers, 0)) return free == 0;
  return free == block->unitQueues.rings[kUnitQueueRing].capacity / 2;
}

// ------------------------------------------------------------- the spawn point ---

bool FindUnitSpawnPoint(float out[4], const float from[4], int32_t group, int32_t slot, int32_t* node) {
  const BattleGroupRecord* record = GetGroupRecord(group);
  BattleDataBlock* block = Block();
  if (out == nullptr || from == nullptr || record == nullptr || block == nullptr) return false;
  const BattleArmyRecord* army = GetArmyRecord(record->army);
  if (army == nullptr) return false;
  const float given[4] = {from[0], from[1], from[2], 1.0f};
  const int32_t rowClass = RowClass(GetGroupSlotRow(group, slot));
  if (rowClass == kUnplacedRowClass) {
    for (int32_t i = 0; i < 4; ++i) out[i] = given[i];
    if (node != nullptr) GetPointRouteNodes(given, node, nullptr);
    return true;
  }
  bool stays = slot == 0 || (army->flagsB & (kArmySpecial | kArmyHeld)) != 0;
  for (int32_t staying : kStayingClasses) stays = stays || rowClass == staying;
  const GroupAiRecord* ai = GetGroupAiRecord(group);
  if (!stays && !IsPlayersGroup(group) && ai != nullptr && ai->army != nullptr && (ai->flags & kGroupAiRoaming) != 0) {
    // Distance first, then the angle: the order of the draws is the rule's.
    const float distance = kRoamNearest + RandomFloat(kRoamSpread);
    const float angle = RandomFloatSigned(kFullTurn);
    const float point[4] = {given[0] + std::sin(angle) * distance, given[1], given[2] + std::cos(angle) * distance,
                            1.0f};
    if (PlacementAt(point, out, node)) return true;
  }
  // The slot's formation offset joins here with the formation table; until
  // then the slot's point is the given point.
  if (PlacementAt(given, out, node)) return true;
  for (int32_t radius : kRingRadii) {
    for (int32_t k = 0; k < kRingPoints; ++k) {
      const float angle = kRingStep * static_cast<float>(k);
      const float point[4] = {given[0] + std::sin(angle) * static_cast<float>(radius), given[1],
                              given[2] + std::cos(angle) * static_cast<float>(radius), 1.0f};
      if (PlacementAt(point, out, node)) return true;
    }
  }
  const BattleRouteNodeRecord* route = GetRouteNodeRecord(record->node);
  if (route == nullptr || record->node >= kBattleNoRouteNode || route->cells == nullptr) return false;
  const int32_t cellCount = std::clamp(route->cellCount, 0, route->cellCapacity);
  int32_t givenCell = 0;
  if (GetGridCellAt(given, &givenCell) == nullptr) givenCell = 0;
  const int32_t gx = givenCell % kBattleGridSide;
  const int32_t gz = givenCell / kBattleGridSide;
  // The nearest cells first (|dx| + |dz|, stable), 400 at most.
  int32_t order[kNearestNodeCells];
  int32_t distance[kNearestNodeCells];
  int32_t kept = 0;
  for (int32_t i = 0; i < cellCount; ++i) {
    const int32_t cell = route->cells[i];
    if (cell < 0 || cell >= kBattleGridCells) continue;
    const int32_t d = std::abs(cell % kBattleGridSide - gx) + std::abs(cell / kBattleGridSide - gz);
    int32_t at = kept;
    while (at > 0 && distance[at - 1] > d) --at;
    if (at >= kNearestNodeCells) continue;
    const int32_t last = std::min(kept, kNearestNodeCells - 1);
    for (int32_t j = last; j > at; --j) {
      order[j] = order[j - 1];
      distance[j] = distance[j - 1];
    }
    order[at] = cell;
    distance[at] = d;
    kept = std::min(kept + 1, kNearestNodeCells);
  }
  for (int32_t i = 0; i < kept; ++i) {
    const float point[4] = {static_cast<float>(order[i] % kBattleGridSide) * 1000.0f + 500.0f, given[1],
                            static_cast<float>(order[i] / kBattleGridSide) * 1000.0f + 500.0f, 1.0f};
    if (PlacementAt(point, out, node)) return true;
  }
  return false;
}

// ---------------------------------------------------------------- the binding ---

int32_t GetGroupSlotRow(int32_t group, int32_t slot) {
  const BattleGroupRecord* record = GetGroupRecord(group);
  if (record == nullptr || slot < 0 || slot >= kGroupSlots) return -1;
  if (slot == 0) return Row(record->masterRow) != nullptr ? record->masterRow : -1;
  if (record->weaponClass < 0 || record->weaponClass >= kGroupTypeRows) return -1;
  const int32_t row = GetBattleTables().groupTypes[record->weaponClass].words[kGroupTypeFirstOfficer + slot - 1];
  return Row(row) != nullptr ? row : -1;
}

int32_t PlayerOfRow(int32_t row) {
  for (int32_t player = 0; player < kBattlePlayerCount; ++player) {
    if (row == kPlayerUnitRows[player]) return player;
  }
  return -1;
}

void BindUnitToGroupSlot(const float position[4], int32_t unit, int32_t group, int32_t slot, int32_t node) {
  BattleDataBlock* block = Block();
  BattleGroupRecord* record = GetGroupRecord(group);
  if (block == nullptr || record == nullptr || position == nullptr) return;
  if (unit < 0 || unit >= kBattleUnits || slot < 0 || slot >= kGroupSlots) return;
  BattleArmyRecord* army = GetArmyRecord(record->army);
  if (army == nullptr) return;
  BattleUnitRecord& bound = block->units[unit];
  const int32_t row = GetGroupSlotRow(group, slot);
  const int32_t player = PlayerOfRow(row);
  const bool activeLeader = slot == 0 && army->group == group;

  if (slot == 0) {
    record->unit = unit;
    for (int32_t i = 0; i < 4; ++i) record->position[i] = position[i];
    record->node = std::clamp(node, 0, kBattleNoRouteNode - 1);
    if (activeLeader) {
      for (int32_t i = 0; i < 4; ++i) army->position[i] = position[i];
    }
  }
  const uint32_t bit = 1u << slot;
  record->occupiedMask |= bit;
  record->boundMask |= bit;
  AddGroupMember(record, unit, group, slot);

  bound.index = unit;
  bound.side = army->side;
  bound.group = group;
  bound.word30 = slot;
  bound.masterRow = row;
  // A unit index is used again after its unit was lost: the marks of its
  // earlier binding go.
  bound.flags &= static_cast<uint8_t>(~(kUnitFlagLeader | kUnitFlagPlayer | kUnitFlagHorseArmy));
  if (activeLeader) bound.flags |= kUnitFlagLeader;
  if (player >= 0) bound.flags |= kUnitFlagPlayer;
  if (army->index >= kFirstHorseArmy && army->index <= kLastHorseArmy) bound.flags |= kUnitFlagHorseArmy;

  float values[3];
  ComputeUnitStats(values, row, group);
  float scale = 1.0f;
  if (player >= 0) {
    // The player's own values from its record join here with the player
    // records' stats.
  } else if (slot == 0) {
    scale = static_cast<float>(std::clamp(record->leaderFactor, 0, kGroupMostLeaderFactor)) / 1000.0f;
  } else {
    scale = GroupStrengthScale(*record);
    const int32_t share = record->size > 1 ? record->strengthMax / (record->size - 1) : 0;
    // Kept in 64 bits: a pool near the top of its range would overflow
    // the record's word before the clamp.
    const float product = std::trunc(static_cast<float>(share) * scale);
    const auto cut = static_cast<int64_t>(std::clamp(product, -kLargestCut, kLargestCut));
    record->strength = static_cast<int32_t>(
        std::clamp<int64_t>(int64_t{record->strength} - cut, 0, std::max(record->strengthMax, 0)));
    record->reserveCount = std::clamp(record->reserveCount - 1, 0, kGroupMostReserve);
  }
  const float maximum = std::max(values[0] * scale, 1.0f);
  bound.maximumStrength = maximum;
  bound.strength = std::clamp(values[0] * scale, 0.0f, maximum);
  bound.previousStrength = bound.strength;
  bound.floats[0] = values[1];
  bound.floats[1] = values[2];

  bound.colour = kUnitNoColour;
  if (activeLeader && (army->index >= kFirstNumberColouredArmy || player < 0)) {
    bound.colour = static_cast<uint8_t>(army->index % kColours);
  }

  // A player's mount is its reserved actor (151 or 153); other units take
  // a free actor 150..299.
  const int32_t mountRow = GetUnitMountKind(group, slot);
  SpawnUnitActorWithMount(unit, position, army->angle, player, mountRow, group, nullptr,
                          !TestGameModeFlags(kNoRuntimeA, 0));
}

void RestoreSavedUnit(int32_t unit) {
  BattleDataBlock* block = Block();
  if (block == nullptr || unit < 0 || unit >= kBattleUnits) return;
  SavedUnitEntry saved;
  if (!GetResumeUnitEntry(unit, &saved) || saved.group < 0 || saved.group >= kBattleNoGroup) return;
  const BattleGroupRecord* group = GetGroupRecord(saved.group);
  const BattleArmyRecord* army = group != nullptr ? GetArmyRecord(group->army) : nullptr;
  BattleUnitRecord& record = block->units[unit];
  record.index = unit;
  record.side = army != nullptr ? army->side : kBattleNoSide;
  record.group = saved.group;
  record.word30 = saved.slot;
  record.masterRow = saved.modelRow;
  for (int32_t k = 0; k < 2; ++k) {
    record.itemSlots[k] = saved.items[k] >= 0 && saved.items[k] <= kLastUnitItem ? saved.items[k] : -1;
  }
  record.flags |= saved.flags;
  record.colour = saved.colour < kColours ? saved.colour : kUnitNoColour;
  const float maximum = std::max(saved.maximumStrength, 1.0f);
  record.maximumStrength = maximum;
  // A unit saved with less than one point left is down, not a sliver.
  record.strength = saved.strength < 1.0f ? 0.0f : std::min(saved.strength, maximum);
  record.previousStrength = record.strength;
  record.floats[0] = saved.values[0];
  record.floats[1] = saved.values[1];

  float position[4] = {saved.position[0], saved.position[1], saved.position[2], 1.0f};
  if (TestGameModeFlags(kModeSpecialRouteNodes, 0)) {
    // The closed ground may have moved since the save: except on whole
    // cells, the unit stands on what lies under it now.
    const BattleGridCell* cell = GetGridCellAt(position);
    if (cell != nullptr && cell->kind != kCellKindSpecial) {
      position[1] = StageGroundHeightAt(position[0], position[2]);
    }
  }
  const int32_t player = PlayerOfRow(saved.modelRow);
  BattlePlayerBlock* players = GetCurrentBattlePlayerBlock();
  int32_t mountRow = -1;
  SavedPlayerMount playerMount{};
  const float* mountPosition = nullptr;
  if (player >= 0) {
    if (players != nullptr) {
      players->players[player].unit = unit;
      players->players[player].actor = unit;
    }
    mountRow = GetPlayerMountRow(player);
    if (GetResumePlayerMount(player, &playerMount)) mountPosition = playerMount.position;
  } else {
    mountRow = GetUnitMountKind(saved.group, saved.slot);
  }
  SpawnUnitActorWithMount(unit, position, saved.heading, player, mountRow, saved.group, mountPosition, true);
}

// ---------------------------------------------------------- stats and mounts ---

void ComputeUnitStats(float values[3], int32_t row, int32_t group) {
  (void)group;
  // The land and level scaling (game-mode flag 0x800, the level table)
  // and the side factor come with the game data's battle tables: until
  // then the scale and the factor are 1.
  const float scale = 1.0f;
  const float sideFactor = 1.0f;
  const CharacterRecord* record = Row(row);
  auto stat = [&](int32_t n) { return record != nullptr ? static_cast<float>(record->stats[n]) : 0.0f; };
  values[0] = row == kFullStrengthRow ? kUnitValueCap : std::min(kUnitValueCap, scale * stat(0) * sideFactor);
  values[1] = std::min(kUnitValueCap, scale * stat(1));
  values[2] = row == kFullStrengthRow ? kUnitValueCap : std::min(kUnitValueCap, scale * stat(2));
}

int32_t GetUnitMountKind(int32_t group, int32_t slot) {
  const int32_t row = GetGroupSlotRow(group, slot);
  const int32_t player = PlayerOfRow(row);
  if (player >= 0 && TestGameModeFlags(kModeDemoBattle, 0)) return -1;
  if (slot != 0) return -1;
  if (player >= 0) return GetPlayerMountRow(player);
  // The group type's mount row (class 2) and the mounted weapon classes
  // come with the battle tables' class rows: until then no other unit
  // rides.
  return -1;
}

int32_t GetPlayerMountRow(int32_t player) {
  const BattlePlayerBlock* players = GetCurrentBattlePlayerBlock();
  if (players == nullptr || player < 0 || player >= kBattlePlayerCount) return -1;
  const int32_t choice = players->players[player].mountChoice;
  if (choice >= 0 && choice < kMountChoices && choice != kRealmOfficerMount) return choice;
  // The realm officer's own mount (choice 45) and the edit mounts join
  // here with the realm's and the edit mode's mount records.
  return -1;
}

// ---------------------------------------------------------------- the players ---

int32_t SpawnPlayerUnit(int32_t player) {
  BattleDataBlock* block = Block();
  BattlePlayerBlock* players = GetCurrentBattlePlayerBlock();
  if (block == nullptr || players == nullptr || player < 0 || player >= kBattlePlayerCount) return kBattleNoUnit;
  BattlePlayerRecord& record = players->players[player];
  const BattleGroupRecord* group = GetGroupRecord(record.group);
  if (group == nullptr) return kBattleNoUnit;
  // The begin step runs again after a stage switch: a player whose unit
  // still leads its group keeps it, since a second unit in that slot would
  // leave the first, with its actor, bound to nothing.
  if (record.unit >= 0 && record.unit < kBattleUnits && group->unit == record.unit) {
    const BattleUnitRecord& held = block->units[record.unit];
    if (held.group == record.group && held.word30 == 0) return record.unit;
  }
  const int32_t unit = PopUnitRing(&block->unitQueues);
  if (unit >= kBattleUnits) return kBattleNoUnit;
  float point[4];
  int32_t node = kBattleNoRouteNode;
  if (!FindUnitSpawnPoint(point, group->position, record.group, 0, &node)) {
    PushUnitRing(&block->unitQueues, unit);
    return kBattleNoUnit;
  }
  record.unit = unit;
  record.actor = unit;
  BindUnitToGroupSlot(point, unit, record.group, 0, node);
  return unit;
}

void SpawnPlayerUnits(BattlePlayerBlock* players) {
  if (players == nullptr) players = GetCurrentBattlePlayerBlock();
  if (players == nullptr) return;
  if (GameSystem* system = GetGameSystem(); system != nullptr && system->IsQuitting()) return;
  // A restored battle gives the players their saved units back; the
  // players' view slots (player 0's only with flag 0x800000) are cleared
  // here once the views keep them.
  if (TestGameModeFlags(kModeResume, 0)) return;
  const int32_t count = std::clamp(players->playerCount, 0, kBattlePlayerCount);
  for (int32_t player = 0; player < count; ++player) SpawnPlayerUnit(player);
}

bool AppendGroupPoolEntry(BattleGroupRecord* group, int32_t unit, int32_t groupIndex, int32_t slot) {
  const int32_t listed = std::clamp(group->indexCount, 0, kGroupPoolEntries);
  const int32_t e = group->freeHead;
  if (e < 0 || e >= kGroupPoolEntries || listed >= kGroupPoolEntries) return false;
  group->freeHead = group->next[e];
  group->next[e] = -1;
  group->entries[e].words[0] = unit;
  group->entries[e].words[1] = groupIndex;
  group->entries[e].words[2] = slot;
  group->indexEntries[listed] = e;
  group->indexCount = listed + 1;
  group->entryCount = std::clamp(group->entryCount + 1, 0, kGroupPoolEntries);
  return true;
}
