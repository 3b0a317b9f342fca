#include "game/battle/event/army_commands.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "engine/core/files/le_bytes.h"
#include "engine/core/math/math_constants.h"
#include "engine/core/shared_random.h"
#include "game/actor/core/actor_queries.h"
#include "game/battle/event/battle_event_services.h"
#include "game/battle/event/battle_event_system.h"
#include "game/battle/event/event_command_effects.h"
#include "game/battle/event/event_operands.h"
#include "game/battle/event/event_runner.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/battle_values.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/mode/officer_master_rows.h"
#include "game/battle/mode/route_node_queries.h"
#include "game/battle/sim/army_ai_record.h"
#include "game/battle/sim/army_group_queries.h"
#include "game/battle/sim/battle_point_queries.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/group_ai_record.h"
#include "game/battle/sim/unit_runtime_record.h"
#include "game/battle/sim/unit_runtime_setup.h"
#include "game/data/state/animal_record.h"
#include "game/data/state/character_record.h"
#include "game/data/state/item_record.h"
#include "game/data/state/battle_item_effects.h"

// Sections: operands and constants, army lookups, placements, AI
// requests, switches, the dispatch.

namespace {

// ---------------------------------------------------- operands and constants

// The first flag word's state bits: held at the deployment point, and in
// reserve (not yet deployed).
constexpr uint32_t kArmyHeld = 0x1;
constexpr uint32_t kArmyReserve = 0x4;
// The second flag word's fixed bit, and the bit a walk command sets.
constexpr uint32_t kArmyFixedB = 0x100;
constexpr uint32_t kArmyWalkingB = 0x400;
// AI record bits a walk command sets.
constexpr uint32_t kAiWalkBits = 0x200 | 0x80;
// Game-mode flag (first word): a resumed battle keeps its placements.
constexpr uint32_t kModeResumed = 0x20000;
constexpr uint32_t kModeDispatchHeld = 0x4;
constexpr uint32_t kModeTutorial = 0x2000000;
constexpr float kCellSize = 1000.0f;
constexpr float kCellCentre = 500.0f;
constexpr float kProbeHeight = 30000.0f;
// Requests the script stores: status open, a lifetime of 18,000 frames.
constexpr int32_t kRequestOpen = 0;
constexpr int32_t kRequestLifetime = 18000;
constexpr int32_t kOrderWalkToPoint = 2;
constexpr int32_t kOrderWalkToCell = 21;
constexpr int32_t kOrderNothing = 20;
// Orders whose target army gives the request its position and node.
constexpr int32_t kTargetPointOrders[] = {5, 15, 19};
constexpr int32_t kFirstUsableArea = 24;
constexpr int32_t kMostSpeed = 150;
constexpr int32_t kLeastSpeed = 50;
// The AI speed byte a script value asks for: under the least raised to it,
// anything outside 0..150 (a negative value too) the most.
int32_t ScriptSpeed(int32_t value) {
  if (value < 0 || value > kMostSpeed) return kMostSpeed;
  return std::max(value, kLeastSpeed);
}
constexpr int32_t kMostItem = 82;
constexpr int32_t kMostOfficerRow = 2269;
// Officers from this id on are not low officers.
constexpr int32_t kFirstHighOfficer = 100;
constexpr int32_t kFirstNonPerson = 2270;
// The officer bit set whose rows' situation voices are not played.
constexpr int32_t kMutedVoiceSet = 3;
constexpr int32_t kMostFormation = 2;
constexpr int32_t kMostEntryLevel = 9;
constexpr int32_t kMostStanceLevel = 4;
constexpr int32_t kFirstBehaviourKind = 4;
// An army deployed in mode 1 keeps its person when the script changes it.
constexpr int32_t kArmyModeKeepsPerson = 1;
// The second flag word's bit the script sets only on an army deployed in
// mode 0.
constexpr uint32_t kArmyModeGatedFlagB = 0x8000000;
// The master row's flag (its high flag byte) that lets an army without an
// officer take the script's formation; the army's out, held and reserve
// bits.
constexpr uint32_t kRowFormationFlag = 0x40;
constexpr uint32_t kArmyStateBits = 0x7;
constexpr uint32_t kModePreparing = 0x8000;
// A dispatch request whose point comes from its cell, not the side's list.
constexpr int8_t kDispatchNoPointIndex = 40;
constexpr int32_t kSideStratagemBits = 128;
// The side flag byte's bits of commands 890 (by `which`) and 900.
constexpr uint8_t kSideFlagsOf890[] = {0x10, 0x2, 0x20};
constexpr uint8_t kSideFlagOf900 = 0x4;
constexpr uint32_t kArmyStanceBits = 0x400 | 0x800 | 0x1000;
constexpr uint32_t kArmyStanceOf890 = 0x800;
constexpr uint32_t kSideAllArmiesOut = 0x1;

// --------------------------------------------------------------- army lookups

BattleArmyRecord* CommandArmy(const uint8_t* r, int32_t index, int32_t playerSlot, int32_t* outArmy) {
  const int32_t army = ResolveEventCommandArmy(Operand(r, index), playerSlot);
  *outArmy = army;
  return GetEventFieldArmy(army);
}

bool IsActive(const BattleArmyRecord& army) { return (army.flags & kArmyOutOfPlay) == 0; }
bool IsHeldOrReserve(const BattleArmyRecord& army) { return (army.flags & (kArmyHeld | kArmyReserve)) != 0; }
bool IsFixed(const BattleArmyRecord& army) { return (army.flagsB & kArmyFixedB) != 0; }

// A player leads the army: it is player 0's or player 1's.
bool IsPlayerArmy(int32_t army) {
  const BattleEventServices& services = GetBattleEventServices();
  return army != kBattleNoArmy && (services.playerArmy(0) == army || services.playerArmy(1) == army);
}

ArmyAiRecord* AiRecordOf(int32_t army) {
  BattleSimBlock* sim = GetBattleSimBlock();
  return sim != nullptr && army >= 0 && army < kSimArmies ? &sim->armies[army] : nullptr;
}

// The world point at the centre of cell (x, z), at the ground height.
void CellCentre(int32_t x, int32_t z, float fromHeight, float out[4]) {
  out[0] = static_cast<float>(x) * kCellSize + kCellCentre;
  out[2] = static_cast<float>(z) * kCellSize + kCellCentre;
  out[1] = GetBattleEventServices().groundHeight(out[0], out[2], fromHeight);
  out[3] = 1.0f;
}

// ------------------------------------------------------------------ placements

// PlaceArmy, or RedeployArmy for a reserve army.
void PlaceOrRedeploy(int32_t army, const BattleArmyRecord& record, const float* position, float heading,
                     int32_t escort) {
  const BattleEventServices& services = GetBattleEventServices();
  if ((record.flags & kArmyReserve) != 0) {
    services.redeployArmy(army, position, heading, escort);
  } else {
    services.placeArmy(army, position, heading, escort);
  }
}

void RunPlacement(int32_t kind, const uint8_t* r, int32_t playerSlot) {
  int32_t army = kBattleNoArmy;
  BattleArmyRecord* record = CommandArmy(r, 1, playerSlot, &army);
  if (record == nullptr) return;
  if (kind != 500 && TestGameModeFlags(kModeResumed, 0)) return;
  float point[4];
  switch (kind) {
    case 390:
      PlaceOrRedeploy(army, *record, nullptr, 0.0f, 1);
      // The side has an army on the field again: bit 0 of its list flags
      // (every listed army out, the side hidden from the lists) is cleared.
      if (BattleSideRecord* side = GetSideRecord(record->side)) side->listFlags &= ~kSideAllArmiesOut;
      break;
    case 400:
      if (!IsHeldOrReserve(*record)) return;
      CellCentre(Operand(r, 2), Operand(r, 3), 0.0f, point);
      PlaceOrRedeploy(army, *record, point, 0.0f, 1);
      break;
    case 410:
      CellCentre(Operand(r, 2), Operand(r, 3), 0.0f, point);
      PlaceOrRedeploy(army, *record, point, record->angle, 0);
      break;
    case 500:
      CellCentre(Operand(r, 2), Operand(r, 3), 0.0f, point);
      if ((record->flags & kArmyReserve) != 0) GetBattleEventServices().redeployArmy(army, point, 0.0f, 1);
      if ((record->flags & kArmyHeld) != 0) {
        GetBattleEventServices().placeArmy(army, point, 0.0f, 1);
      } else {
        SetArmyTargetPosition(point, army, record->angle);
      }
      break;
    case 1050: {
      int32_t target = kBattleNoArmy;
      const BattleArmyRecord* other = CommandArmy(r, 2, playerSlot, &target);
      const float* from = other != nullptr ? other->position : record->position;
      for (int32_t i = 0; i < 4; ++i) point[i] = from[i];
      PlaceOrRedeploy(army, *record, point, 0.0f, 1);
      break;
    }
    default: break;
  }
}

// ---------------------------------------------------------------- AI requests

AiRequestRecord NewRequest(int32_t army) {
  AiRequestRecord request;
  ResetAiRequest(&request);
  request.army = army;
  request.status = kRequestOpen;
  request.lifetime = kRequestLifetime;
  return request;
}

// Kinds 1120 and 1240: the army walks to a world point or a cell's centre.
void SendArmyWalking(int32_t kind, const uint8_t* r, int32_t playerSlot) {
  int32_t army = kBattleNoArmy;
  BattleArmyRecord* record = CommandArmy(r, 1, playerSlot, &army);
  if (record == nullptr || IsHeldOrReserve(*record) || !IsActive(*record) || IsFixed(*record)) return;
  AiRequestRecord request = NewRequest(army);
  const int32_t a = Operand(r, 2);
  const int32_t b = Operand(r, 3);
  float point[4];
  if (kind == 1120) {
    record->flagsB |= kArmyWalkingB;
    if (ArmyAiRecord* ai = AiRecordOf(army); ai != nullptr && !IsPlayerArmy(army)) ai->flags |= kAiWalkBits;
    point[0] = static_cast<float>(a);
    point[2] = static_cast<float>(b);
    point[1] = GetBattleEventServices().groundHeight(point[0], point[2], 0.0f);
    point[3] = 1.0f;
  } else {
    CellCentre(a, b, kProbeHeight, point);
  }
  request.position = hxgl::S_VECTOR4{point[0], point[1], point[2], 1.0f};
  // A request that gives a policy drops its order when the army takes it:
  // the attack policy, the destination its policy node, is what marches
  // the army there before it attacks on its own.
  request.policy = kArmyAiPolicyAttack;
  request.order = kind == 1120 ? kOrderWalkToPoint : kOrderWalkToCell;
  const int32_t cellX = kind == 1120 ? static_cast<int32_t>(point[0] / kCellSize) : a;
  const int32_t cellZ = kind == 1120 ? static_cast<int32_t>(point[2] / kCellSize) : b;
  request.targetNode = EventCellArea(cellX, cellZ, Operand(r, 4));
  request.heading = static_cast<float>(Operand(r, 5)) * 45.0f * hxgl::kDegToRad;
  GetBattleEventServices().storeAiRequest(request);
}

// Kinds 450 (a policy) and 460 (an order) with their optional target army,
// target base and destination.
void GiveArmyRequest(int32_t kind, const uint8_t* r, int32_t playerSlot) {
  int32_t army = kBattleNoArmy;
  BattleArmyRecord* record = CommandArmy(r, 1, playerSlot, &army);
  if (record == nullptr || IsHeldOrReserve(*record)) return;
  const int32_t value = Operand(r, 2);
  if (kind == 460 && value == kOrderNothing) return;
  AiRequestRecord request = NewRequest(army);
  if (kind == 450) {
    request.policy = value;
  } else {
    // The attack policy comes first here too (see SendArmyWalking).
    request.policy = kArmyAiPolicyAttack;
    request.order = value;
    request.heading = 0.0f;
  }
  if (Operand(r, 3) != 0) {
    int32_t target = kBattleNoArmy;
    const BattleArmyRecord* other = CommandArmy(r, 4, playerSlot, &target);
    // A held or reserve target stores nothing at all.
    if (other != nullptr && IsHeldOrReserve(*other)) return;
    bool pointOrder = false;
    for (int32_t order : kTargetPointOrders) pointOrder = pointOrder || (kind == 460 && value == order);
    if (!pointOrder) {
      request.targetArmy = target;
    } else if (other != nullptr) {
      const BattleGroupRecord* group = GetGroupRecord(GetArmyCurrentGroup(*other));
      const BattleRouteNodeRecord* node =
          group != nullptr && IsRouteNodeUsable(group->node) ? GetRouteNodeRecord(group->node) : nullptr;
      if (node != nullptr && node->state != 5 && node->state != 3 && node->state != 4 &&
          node->area >= kFirstUsableArea) {
        request.position = hxgl::S_VECTOR4{other->position[0], other->position[1], other->position[2], 1.0f};
        request.targetNode = group->node;
      }
    }
  }
  if (Operand(r, 5) != 0) request.targetBase = Operand(r, 6) & 0xFF;
  if (Operand(r, 7) != 0) {
    float point[4];
    CellCentre(Operand(r, 8), Operand(r, 9), 0.0f, point);
    request.position = hxgl::S_VECTOR4{point[0], point[1], point[2], 1.0f};
    request.targetNode = EventCellArea(Operand(r, 8), Operand(r, 9), Operand(r, 10));
  }
  GetBattleEventServices().storeAiRequest(request);
}

// ------------------------------------------------------------------ switches

struct ArmySwitch {
  uint8_t word;  // 0 the AI record's flags, 1 flag word 1, 2 flag word 2, 3 none
  uint8_t aiOnly;
  uint8_t tutorialOnly;
  uint32_t bit;
};
constexpr ArmySwitch kArmySwitches[] = {
    {0, 1, 0, 0x80},      {0, 1, 0, 0x100},      {0, 0, 0, 0x400},     {0, 1, 0, 0x200},
    {0, 1, 0, 0x800},     {0, 1, 0, 0x1000},     {2, 0, 0, 0x20000},   {2, 0, 0, 0x200},
    {3, 0, 0, 0},         {2, 0, 0, 0x800},      {2, 0, 0, 0x400},     {2, 0, 0, 0x80000},
    {2, 0, 0, 0x1000},    {1, 0, 0, 0x200},      {0, 0, 0, 0x10000},   {0, 0, 0, 0x8000},
    {3, 0, 0, 0},         {0, 0, 0, 0x20000},    {2, 0, 0, 0x100000},  {2, 0, 0, 0x40000},
    {2, 0, 0, 0x10000},   {0, 0, 0, 0x80000},    {0, 1, 1, 0x100000},  {0, 0, 1, 0x400000},
    {0, 0, 1, 0x800000},  {0, 0, 1, 0x200000},   {0, 0, 0, 0x1000000}, {2, 0, 0, 0x800000},
    {2, 0, 0, 0x1000000}, {0, 0, 0, 0x4000000},  {0, 0, 0, 0x10000000},
};
constexpr int32_t kSwitchCurrentGroup = 18;
constexpr uint8_t kGroupSwitchFlag = 0x8;
constexpr uint8_t kUnitSwitchFlag = 0x2;

void SetBits(uint32_t* word, uint32_t bits, bool on) { *word = on ? *word | bits : *word & ~bits; }

// Switch 16, on only: the army goes into combat as a group engagement
// starts one (the group AI's combat lock and lock counter raised by 30 on
// each of its groups that is not empty, the AI record's engaged flag 8 and
// its engagement timer of 60, the army's flag 0x200); not for a fixed army,
// one with flag word 2 bit 1, nor one whose officer row's model group is
// 198..204 or 208..217. The army's charge word, at most 30, waits for its
// field.
constexpr int32_t kSwitchBoost = 16;
constexpr uint32_t kGroupAiCombatLock = 0x2000;  // the group AI's combat lock
constexpr int32_t kBoostLockSeconds = 30;
constexpr uint32_t kAiEngaged = 0x8;
constexpr uint8_t kEngagementCountdown = 60;
constexpr uint32_t kArmyEngaged = 0x200;

// The master row (0..2359) of the character table; null out of range or
// without the table.
const CharacterRecord* MasterRow(int32_t row) { return GetCharacterRecord(GetCharacterTable(), row); }

bool IsBoostExemptModel(int32_t model) { return (model >= 198 && model <= 204) || (model >= 208 && model <= 217); }

void BoostArmy(int32_t army, BattleArmyRecord* record) {
  if (IsFixed(*record) || (record->flagsB & 0x2) != 0) return;
  const CharacterRecord* row = MasterRow(record->masterRow);
  if (row != nullptr && IsBoostExemptModel(row->model)) return;
  const int32_t count = std::clamp(record->groupCount, 0, kArmyGroupListCapacity);
  for (int32_t i = 0; i < count; ++i) {
    const BattleGroupRecord* group = GetGroupRecord(record->groupList[i]);
    GroupAiRecord* ai = group != nullptr && (group->flags & kGroupEmpty) == 0 ? GetGroupAiRecord(record->groupList[i]) : nullptr;
    if (ai == nullptr) continue;
    ai->flags |= kGroupAiCombatLock;
    ai->combatLockCounter = static_cast<uint8_t>(std::min(ai->combatLockCounter + kBoostLockSeconds, 255));
  }
  if (ArmyAiRecord* ai = AiRecordOf(army)) {
    ai->flags |= kAiEngaged;
    ai->minuteCountdown = kEngagementCountdown;
  }
  record->flags |= kArmyEngaged;
}

// Kind 560.
void SetArmySwitch(const uint8_t* r, int32_t playerSlot) {
  int32_t army = kBattleNoArmy;
  BattleArmyRecord* record = CommandArmy(r, 1, playerSlot, &army);
  const int32_t index = Operand(r, 2);
  if (record == nullptr || index < 0 || index >= static_cast<int32_t>(std::size(kArmySwitches))) return;
  const ArmySwitch& change = kArmySwitches[index];
  const bool on = Operand(r, 3) != 0;
  if (index == kSwitchBoost) {
    if (on) BoostArmy(army, record);
    return;
  }
  if (change.tutorialOnly != 0 && !TestGameModeFlags(kModeTutorial, 0)) return;
  // AI-only bits are only ever set on an army no player leads.
  if (change.aiOnly != 0 && on && IsPlayerArmy(army)) return;
  switch (change.word) {
    case 0:
      if (ArmyAiRecord* ai = AiRecordOf(army)) SetBits(&ai->flags, change.bit, on);
      break;
    case 1: SetBits(&record->flags, change.bit, on); break;
    case 2: SetBits(&record->flagsB, change.bit, on); break;
    default: return;
  }
  if (index == kSwitchCurrentGroup) {
    BattleGroupRecord* group = GetGroupRecord(GetArmyCurrentGroup(*record));
    if (group == nullptr) return;
    group->flags = static_cast<uint8_t>(on ? group->flags | kGroupSwitchFlag : group->flags & ~kGroupSwitchFlag);
    BattleUnitRecord* unit = group->size == 1 ? GetLiveUnitRecord(group->unit) : nullptr;
    if (unit != nullptr) {
      unit->flags = static_cast<uint8_t>(on ? unit->flags | kUnitSwitchFlag : unit->flags & ~kUnitSwitchFlag);
    }
  }
}

// ------------------------------------------------- strength, items, objects

constexpr int32_t kGroupValueMost = 1000;
constexpr uint8_t kGroupItemRefused = 0x7;  // out, leaderless or empty
constexpr int32_t kMostItemKind = 23;
constexpr int32_t kItemKindRaise = 0;
constexpr int32_t kItemKindFullRaise = 3;
// Item kinds that start the leader's timer byte before their effect.
constexpr int32_t kFirstTimedItemKind = 1;
constexpr int32_t kLastTimedItemKind = 3;
constexpr int32_t kFullRaise = 1000;
constexpr int32_t kMostLeaderLevel = 3;
constexpr uint8_t kLeaderLevelSubState = 30;

// The most a leaderless group's value may reach while its army carries
// `damage` percent: 1,000 less ten per cent point, at least 1.
float GroupValueBound(const BattleArmyRecord& army) {
  const int32_t damage = std::clamp(static_cast<int32_t>(army.capPercent), 0, 100);
  return static_cast<float>(std::max(1, kGroupValueMost - 10 * damage));
}

// Kinds 580 and 1180: the leader's strength, or the bound of a leaderless
// group's value.
void SetLeaderStrength(int32_t kind, const uint8_t* r, int32_t slot) {
  int32_t army = kBattleNoArmy;
  BattleArmyRecord* record = CommandArmy(r, 1, slot, &army);
  if (record == nullptr || (kind == 580 && !IsActive(*record))) return;
  if (kind == 1180) record->capPercent = static_cast<uint32_t>(100 - std::clamp(Operand(r, 2), 0, 100));
  BattleGroupRecord* group = GetGroupRecord(GetArmyCurrentGroup(*record));
  if (group == nullptr) return;
  if (const BattleUnitRecord* leader = GetLiveUnitRecord(group->unit)) {
    const float percent = static_cast<float>(kind == 580 ? std::clamp(Operand(r, 2), 1, 100) : 100);
    GetBattleEventServices().setUnitStrength(group->unit, leader->maximumStrength * percent / 100.0f);
    return;
  }
  group->value = std::min(group->value, GroupValueBound(*record));
}

// Kind 50006 with its revive operand: the group's absent member slots come
// back as reserve soldiers (occupied, not bound), each with its share of
// the pool's maximum, the present and reserve counts raised with them.
// One share is the maximum over the slots beside the leader's; a group of
// one slot takes the whole maximum.
void ReviveAbsentMembers(BattleGroupRecord* group) {
  const int32_t slots = std::clamp(group->size, 0, 32);
  const int32_t share = std::max(group->strengthMax, 0) / std::max(slots - 1, 1);
  for (int32_t i = 0; i < slots; ++i) {
    const uint32_t bit = 1u << i;
    if ((group->occupiedMask & bit) != 0) continue;
    group->occupiedMask |= bit;
    group->boundMask &= ~bit;
    group->strength = static_cast<int32_t>(
        std::min<int64_t>(int64_t{group->strength} + share, std::max(group->strengthMax, 0)));
    group->unitCount = std::min(group->unitCount + 1, slots);
    group->reserveCount = std::min(group->reserveCount + 1, kGroupMostReserve);
  }
}

// Kinds 550 and 50006: item `item` applied to the army's current group;
// 50006 with its revive operand then brings back the group's absent
// members for a raising item (kinds 0 and 3). Item kinds 1..3 first start
// the leader's timer byte (the sub-state byte 590 writes): 550 unless the
// army is fixed, 50006 unless the leader is bound to an actor, whose own
// action module keeps that byte.
void ApplyGroupItem(int32_t kind, const uint8_t* r, int32_t slot) {
  int32_t army = kBattleNoArmy;
  BattleArmyRecord* record = nullptr;
  if (kind == 550) {
    record = CommandArmy(r, 1, slot, &army);
  } else {
    army = Operand(r, 1);
    record = GetEventFieldArmy(army);
  }
  const int32_t item = Operand(r, 2);
  ItemTable* table = GetItemTable();
  const ItemRecord* row = item >= 0 && item <= kMostItem && table != nullptr ? GetItemRecord(table, item) : nullptr;
  if (record == nullptr || row == nullptr || row->index < 0 || row->index > kMostItem) return;
  const int32_t type = row->effectKind;
  if (type < 0 || type > kMostItemKind) return;
  BattleGroupRecord* group = GetGroupRecord(GetArmyCurrentGroup(*record));
  if (group == nullptr || (group->flags & kGroupItemRefused) != 0) return;
  if (group->unit != kBattleNoUnit) {
    if (group->unit < 0 || group->unit >= kBattleUnits) return;
    if (type >= kFirstTimedItemKind && type <= kLastTimedItemKind) {
      UnitRuntimeRecord* leader = GetUnitRuntimeRecord(group->unit);
      const bool starts = kind == 550 ? !IsFixed(*record) : !IsTargetActorBound(leader);
      if (leader != nullptr && starts) leader->kindScratch = kLeaderLevelSubState;
    }
    if (type >= 4 && type <= 6) {
      GetBattleEventServices().passItemToLeader(group->unit, item);
    } else {
      ApplyItemEffect(item, group->unit);
    }
  } else {
    int32_t raise = 0;
    if (type == kItemKindRaise) raise = row->amount;
    if (type == kItemKindFullRaise) raise = kFullRaise;
    if (raise != 0) {
      const float bound = GroupValueBound(*record);
      group->value = std::min(group->value + static_cast<float>(raise), bound);
    }
  }
  if (kind == 50006 && Operand(r, 3) != 0 && (type == kItemKindRaise || type == kItemKindFullRaise)) {
    ReviveAbsentMembers(group);
  }
}

// Kind 590: the level (at most 3) of the leader of the army's current
// group: a player's unit sets that player's current level byte; another
// unit's runtime record takes it as its sub-state byte (kindScratch), 30
// for a level, which the stance kinds count in seconds, 0 without.
void SetLeaderLevel(const uint8_t* r, int32_t slot) {
  int32_t army = kBattleNoArmy;
  const BattleArmyRecord* record = CommandArmy(r, 1, slot, &army);
  if (record == nullptr || !IsActive(*record)) return;
  const BattleGroupRecord* group = GetGroupRecord(GetArmyCurrentGroup(*record));
  if (group == nullptr || group->unit < 0 || group->unit >= kBattleUnits) return;
  const int32_t level = std::min(Operand(r, 2), kMostLeaderLevel);
  const BattleEventServices& services = GetBattleEventServices();
  for (int32_t p = 0; p < 2; ++p) {
    if (services.playerUnit(p) == group->unit) {
      services.setPlayerLevel(p, level);
      return;
    }
  }
  if (UnitRuntimeRecord* leader = GetUnitRuntimeRecord(group->unit)) {
    leader->kindScratch = level != 0 ? kLeaderLevelSubState : 0;
  }
}

// Kind 1250: a mount of type op4 for player op1 standing at the centre of
// cell (op2, op3), facing a random direction, when the player has none
// yet and its lock (bit 1 of its flag word) allows a given mount. The type
// is a row of the animal table naming a person whose own index is a row
// and whose flag byte has bit 0. Players 0 and 1 ride their own slots (150
// and 152); any other takes the manager's first free mount slot.
constexpr uint32_t kPlayerMountGiven = 0x2;

void GivePlayerMount(const uint8_t* r) {
  const BattleEventServices& services = GetBattleEventServices();
  const int32_t player = Operand(r, 1);
  const int32_t type = Operand(r, 4);
  if (player < 0 || player >= services.playerCount() || type < 0 || type >= kAnimalRecordCount) return;
  const AnimalRecord* row = GetAnimalRecord(GetAnimalTable(), type);
  if (row == nullptr || row->index < 0 || row->index >= kAnimalRecordCount || row->person < 0 ||
      row->person > kMostOfficerRow || (row->flags & 0x1) == 0) {
    return;
  }
  if (services.playerMount(player) < kBattleUnits || (services.playerFlagWord(player) & kPlayerMountGiven) == 0) return;
  UnitRuntimeRecord* unit = GetUnitRuntimeRecord(services.playerUnit(player));
  if (unit == nullptr) return;
  const int32_t actor = player < 2 ? kPlayerMountActors[player] : FindFreeActorIndex();
  if (actor < kMountSlotFirst || actor >= kMountSlotEnd) return;
  float point[4];
  CellCentre(Operand(r, 2), Operand(r, 3), kProbeHeight, point);
  int32_t degrees = static_cast<int32_t>(RandomInt(360));
  if (degrees > 180) degrees -= 360;
  const float heading = static_cast<float>(degrees) * hxgl::kDegToRad;
  if (!services.spawnMountActor(actor, type, heading, point)) return;
  // The mount's record is made as for a unit bound with its mount: it may
  // take an owner and joins the mounts the simulation steps.
  AssignRequestSlot(actor, unit, type);
}

// Kinds 530 and 1220: army 120 is the player army nearer to the point.
void AddArmyGuide(int32_t kind, const uint8_t* r, int32_t slot) {
  const BattleEventServices& services = GetBattleEventServices();
  const float x = static_cast<float>(Operand(r, 2));
  const float z = static_cast<float>(Operand(r, 3));
  int32_t army = Operand(r, 1);
  if (army == 120) {
    army = kBattleNoArmy;
    float nearest = 0.0f;
    // With one player, that player's army (the second record then names
    // no army of its own).
    const int32_t players = services.playerCount() >= 2 ? 2 : 1;
    for (int32_t p = 0; p < players; ++p) {
      const int32_t candidate = services.playerArmy(p);
      const BattleArmyRecord* record = GetEventFieldArmy(candidate);
      if (record == nullptr) continue;
      const float dx = record->position[0] - x;
      const float dz = record->position[2] - z;
      const float distance = dx * dx + dz * dz;
      if (army == kBattleNoArmy || distance < nearest) {
        army = candidate;
        nearest = distance;
      }
    }
  } else {
    army = ResolveEventCommandArmy(army, slot);
  }
  const BattleArmyRecord* record = GetEventFieldArmy(army);
  if (record == nullptr) return;
  if (kind == 530) {
    services.addGuide(x, z, army, record->side != 0 ? 3 : 2, 0);
  } else {
    services.addGuide(x, z, army, Operand(r, 4), Operand(r, 5));
  }
}

// Kind 1370: placed at a free point `distance` x 100 around the target,
// facing it; after eight tries at the target's own place and facing.
void PlaceAroundTarget(const uint8_t* r, int32_t slot) {
  int32_t army = kBattleNoArmy;
  int32_t target = kBattleNoArmy;
  BattleArmyRecord* record = CommandArmy(r, 1, slot, &army);
  const BattleArmyRecord* other = CommandArmy(r, 2, slot, &target);
  if (record == nullptr || other == nullptr || TestGameModeFlags(kModeResumed, 0)) return;
  const BattleEventServices& services = GetBattleEventServices();
  const float radius = static_cast<float>(Operand(r, 3)) * 100.0f;
  const int32_t start = static_cast<int32_t>(RandomInt(360));
  float point[4] = {other->position[0], other->position[1], other->position[2], 1.0f};
  float heading = other->angle;
  for (int32_t k = 0; k < 8; ++k) {
    const float angle = static_cast<float>(start + 45 * k) * hxgl::kDegToRad;
    const float candidate[4] = {other->position[0] + std::sin(angle) * radius, other->position[1],
                                other->position[2] + std::cos(angle) * radius, 1.0f};
    int32_t node = kBattleNoRouteNode;
    if (!services.freeStandingPoint(candidate, &node)) continue;
    const BattleRouteNodeRecord* nodeRecord = node >= 0 && node < kBattleRouteNodes ? GetRouteNodeRecord(node) : nullptr;
    if (nodeRecord == nullptr || nodeRecord->state == 5) continue;
    for (int32_t i = 0; i < 4; ++i) point[i] = candidate[i];
    heading = std::atan2(other->position[0] - point[0], other->position[2] - point[2]);
    break;
  }
  point[1] = services.groundHeight(point[0], point[2], 0.0f);
  PlaceOrRedeploy(army, *record, point, heading, 1);
}

// Kind 330: operands 2..6 are armies, 121..216 read as none.
void AddMapRecordEntry(int32_t kind, const uint8_t* r) {
  int32_t words[10];
  for (int32_t i = 0; i < 10; ++i) words[i] = Operand(r, i + 1);
  if (kind == 330) {
    for (int32_t i = 1; i <= 5; ++i) {
      if (words[i] >= 121 && words[i] <= 216) words[i] = kBattleNoArmy;
    }
  }
  GetBattleEventServices().addMapRecordEntry(words);
}

// Kind 1430: the first of the army's six item slots holding stratagem op2
// is cast at the centre of cell (x, z) when both are 0..999, else at the
// army's position.
void CastItemStratagem(const uint8_t* r, int32_t slot) {
  int32_t army = kBattleNoArmy;
  const BattleArmyRecord* record = CommandArmy(r, 1, slot, &army);
  BattleDataBlock* data = GetBattleDataBlock();
  if (record == nullptr || data == nullptr || army < 0 || army >= kBattleSideSetupEntries || IsFixed(*record) ||
      !IsActive(*record)) {
    return;
  }
  const SideSetupEntry& entry = data->sideSetup[army];
  const int32_t stratagem = Operand(r, 2);
  // An empty slot holds -1: only a stratagem id may match.
  if (stratagem < 0 || stratagem >= kSideStratagemBits) return;
  for (int32_t i = 0; i < kSideSetupItemSlots; ++i) {
    if (entry.itemSlots[i] != stratagem) continue;
    const int32_t x = Operand(r, 3);
    const int32_t z = Operand(r, 4);
    float point[4] = {record->position[0], record->position[1], record->position[2], 1.0f};
    if (x >= 0 && x <= 999 && z >= 0 && z <= 999) CellCentre(x, z, 0.0f, point);
    GetBattleEventServices().startItemStratagem(army, i, point);
    return;
  }
}

// The deployment entry of army `army` (entries 0..119) while it is in use
// (its side word not -1); null otherwise.
BattleOrderEntry* DeploymentEntryOf(int32_t army) {
  BattleDataBlock* data = GetBattleDataBlock();
  if (data == nullptr || army < 0 || army >= kBattleOrderEntries) return nullptr;
  BattleOrderEntry& entry = data->sideOrder.orders[army];
  return entry.side != -1 ? &entry : nullptr;
}

// Kinds 840 and 850: the deployment entry's behaviour pair (kind 4, 5 or 6
// with formation 0, 1 or 2; another operand changes nothing) and its
// stance level (clamped to 0..4), which the army is given when it is
// deployed from the entry.
void SetDeploymentBehaviour(int32_t kind, const uint8_t* r, int32_t slot) {
  BattleOrderEntry* entry = DeploymentEntryOf(ResolveEventCommandArmy(Operand(r, 1), slot));
  if (entry == nullptr) return;
  const int32_t value = Operand(r, 2);
  if (kind == 850) {
    *OrderEntryWordAt(entry, kOrderWordStanceLevel) = std::clamp(value, 0, kMostStanceLevel);
    return;
  }
  if (value < 0 || value > kMostFormation) return;
  *OrderEntryWordAt(entry, kOrderWordBehaviourKind) = kFirstBehaviourKind + value;
  *OrderEntryWordAt(entry, kOrderWordFormation) = value;
}

// Kind 1230: an officer's army (its master row names an officer) takes
// person op2 (0..2269) into its master row and its officer word, unless
// the army was deployed in mode 1.
void GiveArmyMasterPerson(const uint8_t* r, int32_t slot) {
  int32_t army = kBattleNoArmy;
  BattleArmyRecord* record = CommandArmy(r, 1, slot, &army);
  const int32_t person = Operand(r, 2);
  if (record == nullptr || person < 0 || person > kMostOfficerRow) return;
  if (!IsOfficerRow(record->masterRow) || record->modeWord == kArmyModeKeepsPerson) return;
  CharacterRecord* row = GetCharacterRecord(GetCharacterTable(), record->masterRow);
  SetCharacterField(row, CHARACTER_PERSON, person);
  ApplyPersonToArmy(record, person);
}

// Kind 1110: the marker byte of the master row of an army on the field
// that is not fixed: 1 when the operand is not 0, else 0.
void SetOfficerFlag(const uint8_t* r, int32_t slot) {
  int32_t army = kBattleNoArmy;
  const BattleArmyRecord* record = CommandArmy(r, 1, slot, &army);
  if (record == nullptr || IsFixed(*record)) return;
  SetCharacterMarker(GetCharacterRecord(GetCharacterTable(), record->masterRow), Operand(r, 2) != 0);
}

// Kind 830: on holds the army at its deployment point, off releases a held
// or reserve army where it stands; the entry's hold word takes the
// operand's low byte either way, except for an army to hold that is off
// the field.
void HoldAtDeploymentPoint(BattleEventSystem* system, const uint8_t* r, int32_t slot) {
  const int32_t army = ResolveEventCommandArmy(Operand(r, 1), slot);
  BattleOrderEntry* entry = DeploymentEntryOf(army);
  if (entry == nullptr) return;
  const bool on = OnOperand(r, 2);
  BattleArmyRecord* record = GetEventFieldArmy(army);
  if (on && record == nullptr) return;
  const bool preparing = TestGameModeFlags(kModePreparing, 0) && (system->script->flagWord & kEventBeginRun) == 0;
  const BattleEventServices& services = GetBattleEventServices();
  if (!preparing && on) {
    const int32_t count = std::clamp(record->groupCount, 0, kArmyGroupListCapacity);
    for (int32_t i = 0; i < count; ++i) {
      const BattleGroupRecord* group = GetGroupRecord(record->groupList[i]);
      if (group != nullptr && group->unit >= 0 && group->unit < kBattleUnits) {
        services.releaseGroupUnits(record->groupList[i]);
      }
    }
    const float x = static_cast<float>(*OrderEntryWordAt(entry, kOrderWordX));
    const float z = static_cast<float>(*OrderEntryWordAt(entry, kOrderWordZ));
    record->position[0] = x;
    record->position[1] = services.groundHeight(x, z, 0.0f);
    record->position[2] = z;
    record->position[3] = 1.0f;
    record->angle = static_cast<float>(*OrderEntryWordAt(entry, kOrderWordDirection)) * hxgl::kDegToRad;
    record->flags |= kArmyHeld;
    for (int32_t i = 0; i < count; ++i) {
      if (BattleGroupRecord* group = GetGroupRecord(record->groupList[i])) group->flags |= kGroupOut;
    }
  } else if (!preparing && record != nullptr && IsHeldOrReserve(*record)) {
    services.placeArmy(army, nullptr, 0.0f, 1);
  }
  entry->holdFlag = Operand(r, 2) & 0xFF;
}

// Kinds 430 and 440: what a clearing takes, an area (430; with `layer`
// the cells' first area byte, else their second) or a cell rectangle of
// one side or both (440).
struct ClearedGround {
  bool byArea;
  int32_t area;
  int32_t layer;
  int32_t x0, z0, x1, z1;
  int32_t side;  // 2 both
};

bool StandsOn(const ClearedGround& ground, const float point[4], int32_t side) {
  int32_t index = 0;
  const BattleGridCell* cell = GetGridCellAt(point, &index);
  if (cell == nullptr) return false;
  if (ground.byArea) return (ground.layer != 0 ? cell->routeNodes[0] : cell->routeNodes[1]) == ground.area;
  const int32_t x = index % kBattleGridSide;
  const int32_t z = index / kBattleGridSide;
  return x >= ground.x0 && x <= ground.x1 && z >= ground.z0 && z <= ground.z1 &&
         (ground.side == 2 || ground.side == side);
}

// The units standing there (on a group, on the field, not a player's) are
// released from their assignments, then the active armies whose current
// group stands there lose its leader (as 570). The runtime actors without
// a unit standing there (removed, a player's moved out) wait for the
// simulation's actor list.
void ClearGround(const ClearedGround& ground) {
  BattleDataBlock* data = GetBattleDataBlock();
  if (data == nullptr) return;
  const BattleEventServices& services = GetBattleEventServices();
  for (int32_t u = 0; u < kBattleUnits; ++u) {
    const BattleUnitRecord& unit = data->units[u];
    if (unit.group < 0 || unit.group >= kBattleGroups || (unit.side != 0 && unit.side != 1) ||
        (unit.flags & kUnitFlagPlayer) != 0) {
      continue;
    }
    const hxgl::S_VECTOR4* at = GetActorPosition(u);
    if (at == nullptr) continue;
    const float point[4] = {at->x, at->y, at->z, 1.0f};
    if (StandsOn(ground, point, unit.side)) services.releaseUnit(u);
  }
  for (int32_t a = 0; a < kBattleArmies; ++a) {
    const BattleArmyRecord* army = GetEventFieldArmy(a);
    if (army == nullptr || !IsActive(*army)) continue;
    const BattleGroupRecord* group = GetGroupRecord(GetArmyCurrentGroup(*army));
    if (group != nullptr && StandsOn(ground, group->position, army->side)) services.knockOutLeader(a);
  }
}

void ClearArea(const uint8_t* r) {
  // Indexes past the grid read cell 0, as the script's other cells do.
  const auto index = [](int32_t i) { return i >= 0 && i < kBattleGridSide ? i : 0; };
  const BattleGridCell* cell = GetGridCell(index(Operand(r, 2)), index(Operand(r, 1)));
  if (cell == nullptr) return;
  ClearedGround ground{};
  ground.byArea = true;
  ground.layer = Operand(r, 3);
  ground.area = ground.layer != 0 ? cell->routeNodes[0] : cell->routeNodes[1];
  // An area byte with bit 7 set names no area.
  if (ground.area >= kBattleRouteNodes) return;
  ClearGround(ground);
}

void ClearRectangle(const uint8_t* r) {
  ClearedGround ground{};
  ground.x0 = Operand(r, 1);
  ground.z0 = Operand(r, 2);
  ground.x1 = Operand(r, 3);
  ground.z1 = Operand(r, 4);
  ground.side = Operand(r, 5);
  if (ground.side < 0 || ground.side > 2) return;
  ClearGround(ground);
}

// Kind 800: the officer of the army's deployment entry (its first
// template group's master row, and the officer word beside it) becomes
// master row op2 (0..2359) when that differs from the entry's present row.
// While the battle begins (event block flag 8) only an entry whose row's
// officer id is below 100 changes (none without the character table), and the deployed army follows at once:
// its officer and master row, its current group's row, and the character
// resources of the old and the new officer.
void ReplaceEntryOfficer(BattleEventSystem* system, const uint8_t* r, int32_t slot) {
  const int32_t army = ResolveEventCommandArmy(Operand(r, 1), slot);
  BattleOrderEntry* entry = DeploymentEntryOf(army);
  const int32_t row = Operand(r, 2);
  if (entry == nullptr || row < 0 || row > kArmyMostMasterRow) return;
  int32_t* rowWord = OrderEntryWordAt(entry, kOrderWordFirstGroup);
  const int32_t present = std::clamp(*rowWord, 0, kArmyMostMasterRow);
  if (present == row) return;
  const bool following = (system->script->flagWord & kEventBeginRun) != 0;
  if (following) {
    const CharacterRecord* presentRow = MasterRow(present);
    if (presentRow == nullptr || presentRow->officer >= kFirstHighOfficer) return;
  }
  *rowWord = row;
  // The row's officer word; none (-1) from the person ids' end on.
  const CharacterRecord* newRow = MasterRow(row);
  const int32_t officer = newRow != nullptr && newRow->officer < kFirstNonPerson ? newRow->officer : -1;
  *OrderEntryWordAt(entry, kOrderWordOfficer) = officer;
  BattleArmyRecord* record = following ? GetArmyRecord(army) : nullptr;
  if (record == nullptr) return;
  const int32_t oldRow = record->masterRow;
  record->officer = officer;
  record->masterRow = row;
  if (BattleGroupRecord* group = GetGroupRecord(GetArmyCurrentGroup(*record))) group->masterRow = row;
  GetBattleEventServices().swapOfficerResources(army, oldRow, row);
}

// Kind 1380: a dispatch request on side op1's list, due now: one army
// holding stratagem op2 sent with order kind 0, at target army op3 (mode
// 1), target base op4 (mode 2) or the centre of cell (op5, op6) with its
// area (mode 3).
void AddDispatchRequest(const uint8_t* r) {
  const int32_t side = Operand(r, 1);
  BattleSimBlock* sim = GetBattleSimBlock();
  if (sim == nullptr || side < 0 || side >= kSimSideRequests || TestGameModeFlags(kModeDispatchHeld, 0)) return;
  SideRequestEntry request{};
  request.state = kSideRequestPending;
  request.dueTime = static_cast<int32_t>(GetModeFrameCounter());
  request.orderKind = 0;
  request.wanted = 1;
  const int32_t stratagem = Operand(r, 2);
  request.stratagem = static_cast<int16_t>(stratagem >= 0 && stratagem < kSideStratagemBits ? stratagem : -1);
  request.itemSlot = 255;
  request.targetArmy = static_cast<uint8_t>(kBattleNoArmy);
  request.targetBase = static_cast<uint8_t>(kBattleNoBase);
  request.area = static_cast<uint8_t>(kBattleNoRouteNode);
  request.pointIndex = kDispatchNoPointIndex;
  request.point = hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f};
  switch (Operand(r, 7)) {
    case 1: {
      const int32_t target = Operand(r, 3);
      if (target >= 0 && target < kBattleArmies) request.targetArmy = static_cast<uint8_t>(target);
      break;
    }
    case 2: {
      const int32_t base = Operand(r, 4);
      if (base >= 0 && base < kBattleBases) request.targetBase = static_cast<uint8_t>(base);
      break;
    }
    case 3: {
      float point[4];
      CellCentre(Operand(r, 5), Operand(r, 6), 0.0f, point);
      request.point = hxgl::S_VECTOR4{point[0], point[1], point[2], 1.0f};
      request.area = static_cast<uint8_t>(EventCellArea(Operand(r, 5), Operand(r, 6), 0));
      break;
    }
    default: break;
  }
  EnqueueSideRequest(&sim->sideRequests[side], request);
}

}  // namespace

bool EventCellAreaByte(int32_t x, int32_t z, int32_t layer, uint8_t* out) {
  if (GetBattleDataBlock() == nullptr) return false;
  *out = GetCellNodeByte(x, z, layer == 1);
  return true;
}

int32_t EventCellArea(int32_t x, int32_t z, int32_t layer) {
  uint8_t area = 0;
  return EventCellAreaByte(x, z, layer, &area) ? area : kBattleNoRouteNode;
}

bool RunArmyCommand(BattleEventSystem* system, int32_t playerSlot, int32_t kind, const uint8_t* r) {
  int32_t army = kBattleNoArmy;
  switch (kind) {
    case 390:
    case 400:
    case 410:
    case 500:
    case 1050: RunPlacement(kind, r, playerSlot); return true;
    case 1120:
    case 1240: SendArmyWalking(kind, r, playerSlot); return true;
    case 450:
    case 460: GiveArmyRequest(kind, r, playerSlot); return true;
    case 560: SetArmySwitch(r, playerSlot); return true;
    case 1420: {
      BattleSideRecord* side = GetSideRecord(Operand(r, 1));
      const int32_t bit = Operand(r, 2);
      if (side == nullptr || bit < 0 || bit >= kSideStratagemBits) return true;
      if (TestGameModeFlags(kModeDispatchHeld, 0)) return true;
      SetBits(&side->stratagemSet[bit / 32], 1u << (bit % 32), Operand(r, 3) != 0);
      return true;
    }
    case 570:
      if (BattleArmyRecord* record = CommandArmy(r, 1, playerSlot, &army); record != nullptr && IsActive(*record)) {
        GetBattleEventServices().knockOutLeader(army);
      }
      return true;
    case 580:
    case 1180: SetLeaderStrength(kind, r, playerSlot); return true;
    case 550:
    case 50006: ApplyGroupItem(kind, r, playerSlot); return true;
    case 430: ClearArea(r); return true;
    case 800: ReplaceEntryOfficer(system, r, playerSlot); return true;
    case 440: ClearRectangle(r); return true;
    case 1060:
      // Each voice word only from a voice 0..61.
      if (BattleArmyRecord* record = CommandArmy(r, 1, playerSlot, &army)) {
        for (int32_t i = 0; i < 2; ++i) {
          const int32_t voice = Operand(r, 2 + i);
          if (voice >= 0 && voice < kArmyNoLineVoice) record->lineWords[i] = voice;
        }
      }
      return true;
    case 610: {
      const int32_t item = Operand(r, 1);
      if (item < 0 || item > kMostItem) return true;
      float point[4];
      CellCentre(Operand(r, 2), Operand(r, 3), 0.0f, point);
      GetBattleEventServices().spawnItemDrop(item, point);
      return true;
    }
    case 1070: {
      const int32_t item = Operand(r, 1);
      const BattleArmyRecord* record = CommandArmy(r, 2, playerSlot, &army);
      if (record != nullptr && item >= 0 && item <= kMostItem) GetBattleEventServices().spawnItemDrop(item, record->position);
      return true;
    }
    case 530:
    case 1220: AddArmyGuide(kind, r, playerSlot); return true;
    case 1370: PlaceAroundTarget(r, playerSlot); return true;
    case 1250: GivePlayerMount(r); return true;
    case 1430: CastItemStratagem(r, playerSlot); return true;
    case 830: HoldAtDeploymentPoint(system, r, playerSlot); return true;
    case 1380: AddDispatchRequest(r); return true;
    case 320:
    case 330: AddMapRecordEntry(kind, r); return true;
    case 1310:
      GetBattleEventServices().mapRecordArea(Operand(r, 1), Operand(r, 2),
                                             EventCellArea(Operand(r, 3), Operand(r, 4), Operand(r, 5)),
                                             OnOperand(r, 6));
      return true;
    case 720: {
      const int32_t from = EventCellArea(Operand(r, 1), Operand(r, 2), Operand(r, 3));
      const int32_t to = EventCellArea(Operand(r, 4), Operand(r, 5), Operand(r, 6));
      if (GetBattleEventServices().linkAreas(from, to, Operand(r, 7), Operand(r, 8))) {
        if (BattleSimBlock* sim = GetBattleSimBlock()) ResetRouteCache(&sim->routeCache);
      }
      return true;
    }
    default: return false;
  }
}

// ------------------------------------------------------ the command effects

void EventCmdRowFlagForArmy(BattleEventSystem*, int32_t slot, const uint8_t* r) {
  // The fourth officer bit set (the muted situation voices) at the army's
  // master row, for an officer's army that is not fixed, on the field or
  // not.
  if (const BattleArmyRecord* record = GetArmyRecord(ResolveEventCommandArmy(Operand(r, 1), slot));
      record != nullptr && !IsFixed(*record) && ArmyHasOfficer(*record)) {
    SetEventOfficerBit(kMutedVoiceSet, record->masterRow, OnOperand(r, 2));
  }
}

void EventCmdSetArmyAiByte(BattleEventSystem*, int32_t slot, const uint8_t* r) {
  int32_t army = kBattleNoArmy;
  if (BattleArmyRecord* record = CommandArmy(r, 1, slot, &army); record != nullptr && !IsFixed(*record)) {
    if (ArmyAiRecord* ai = AiRecordOf(army)) ai->byte100 = static_cast<uint8_t>(ScriptSpeed(Operand(r, 2)));
  }
}

void EventCmdSetArmyValue(BattleEventSystem*, int32_t slot, const uint8_t* r) {
  int32_t army = kBattleNoArmy;
  if (BattleArmyRecord* record = CommandArmy(r, 1, slot, &army)) record->reservedItem = Operand(r, 2);
}

void EventCmdSetLeaderLevel(BattleEventSystem*, int32_t slot, const uint8_t* r) { SetLeaderLevel(r, slot); }

void EventCmdSetArmyMoveTarget(BattleEventSystem*, int32_t slot, const uint8_t* r) {
  // The deployment point in map units (hundreds of world units) and a
  // direction in steps of 45 degrees, folded as the battle files' are.
  const int32_t entryIndex = ResolveEventCommandArmy(Operand(r, 1), slot);
  BattleDataBlock* data = GetBattleDataBlock();
  if (data == nullptr || entryIndex < 0 || entryIndex >= kBattleOrderEntries) return;
  BattleOrderEntry& entry = data->sideOrder.orders[entryIndex];
  const auto world = [](int32_t units) {
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{units} * 100, 0, 127999));
  };
  *OrderEntryWordAt(&entry, kOrderWordX) = world(Operand(r, 2));
  *OrderEntryWordAt(&entry, kOrderWordZ) = world(Operand(r, 3));
  int32_t degrees = static_cast<int32_t>(std::clamp<int64_t>(int64_t{Operand(r, 4)} * 45, 0, 360));
  if (degrees > 180) degrees -= 360;
  *OrderEntryWordAt(&entry, kOrderWordDirection) = degrees;
}

void EventCmdSetArmySpeed(BattleEventSystem*, int32_t slot, const uint8_t* r) {
  // The entry's level, which the deployment gives the army.
  if (BattleOrderEntry* entry = DeploymentEntryOf(ResolveEventCommandArmy(Operand(r, 1), slot))) {
    entry->level = std::clamp(Operand(r, 2), 0, kMostEntryLevel);
  }
}

void EventCmdSetArmyFormationKind(BattleEventSystem*, int32_t slot, const uint8_t* r) {
  SetDeploymentBehaviour(840, r, slot);
}

void EventCmdSetArmyStance(BattleEventSystem*, int32_t slot, const uint8_t* r) { SetDeploymentBehaviour(850, r, slot); }

void EventCmdSetSideFlag(BattleEventSystem*, int32_t, const uint8_t* r) {
  BattleSideRecord* side = GetSideRecord(Operand(r, 1));
  const int32_t which = Operand(r, 2);
  if (side == nullptr || which < 0 || which > 2) return;
  const bool on = Operand(r, 3) != 0;
  side->turnFlag = static_cast<uint8_t>(on ? side->turnFlag | kSideFlagsOf890[which]
                                           : side->turnFlag & ~kSideFlagsOf890[which]);
  if (which != 2) return;
  for (int32_t i = 0; i < side->regularArmies.Size(); ++i) {
    if (BattleArmyRecord* record = GetArmyRecord(side->regularArmies.entries[i])) {
      record->flags &= ~kArmyStanceBits;
      if (on) record->flags |= kArmyStanceOf890;
    }
  }
}

void EventCmdSetSideFlag4(BattleEventSystem*, int32_t, const uint8_t* r) {
  if (BattleSideRecord* side = GetSideRecord(Operand(r, 1))) {
    side->turnFlag = static_cast<uint8_t>(OnOperand(r, 2) ? side->turnFlag | kSideFlagOf900
                                                          : side->turnFlag & ~kSideFlagOf900);
  }
}

void EventCmdSetArmyPerson(BattleEventSystem*, int32_t slot, const uint8_t* r) {
  int32_t army = kBattleNoArmy;
  const int32_t person = Operand(r, 2);
  BattleArmyRecord* record = CommandArmy(r, 1, slot, &army);
  if (record != nullptr && person >= 0 && person <= kMostOfficerRow) record->officer = person;
}

void EventCmdSetOfficerFlag(BattleEventSystem*, int32_t slot, const uint8_t* r) { SetOfficerFlag(r, slot); }

void EventCmdSetArmyMasterPerson(BattleEventSystem*, int32_t slot, const uint8_t* r) { GiveArmyMasterPerson(r, slot); }

void EventCmdSetArmyFlag2Bit27(BattleEventSystem*, int32_t slot, const uint8_t* r) {
  // The mode-gated flag: only an army deployed in mode 0.
  int32_t army = kBattleNoArmy;
  if (BattleArmyRecord* record = CommandArmy(r, 1, slot, &army);
      record != nullptr && !IsFixed(*record) && record->modeWord == 0) {
    SetBits(&record->flagsB, kArmyModeGatedFlagB, OnOperand(r, 2));
  }
}

void EventCmdSetArmyStance2(BattleEventSystem*, int32_t slot, const uint8_t* r) {
  // Only an officer's army (on the field or not) or one whose master row
  // carries the formation flag; its leader follows unless the army is out,
  // held or in reserve.
  const int32_t mode = Operand(r, 2);
  BattleArmyRecord* record = GetArmyRecord(ResolveEventCommandArmy(Operand(r, 1), slot));
  if (record == nullptr || mode < 0 || mode > kMostFormation) return;
  const CharacterRecord* row = MasterRow(record->masterRow);
  if (!IsOfficerRow(record->masterRow) && (GetCharacterFlagByte(row, CHARACTER_HIGH_FLAGS) & kRowFormationFlag) == 0) {
    return;
  }
  record->formation = mode;
  if ((record->flags & kArmyStateBits) != 0) return;
  const BattleGroupRecord* group = GetGroupRecord(GetArmyCurrentGroup(*record));
  if (BattleUnitRecord* unit = group != nullptr ? GetLiveUnitRecord(group->unit) : nullptr) {
    unit->formation = static_cast<uint8_t>(mode);
  }
}
