#include "game/battle/sim/army_deployment.h"

// Sections: helpers, templates, the army's set-up, deployment,
// reinforcements, garrisons.

#include <algorithm>

#include "engine/core/math/math_constants.h"
#include "engine/core/shared_random.h"
#include "game/battle/mode/battle_grid_queries.h"
#include "game/battle/mode/battle_record_accessors.h"
#include "game/battle/mode/battle_values.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/sim/army_ai_record.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/battle_sim_services.h"
#include "game/battle/mode/officer_master_rows.h"

namespace {

// ------------------------------------------------------------------ helpers ---

constexpr int32_t kLastOfficerId = 2269;
constexpr int32_t kMostLevelA = kArmyMostLevelA;
constexpr int32_t kMostLevelB = kArmyMostLevelB;
constexpr int32_t kMostAiLevel = 9;
constexpr int32_t kPlayerAiLevel = 1;
constexpr int32_t kRecalledAiLevel = 1;
constexpr int32_t kDefenderAiLevel = 4;
constexpr uint32_t kAiStationary = 0x1000u;
constexpr int32_t kRedeployMode = 2;
constexpr int32_t kLastCommanderArmy = 48;
constexpr int32_t kMostSideValue = 999;
constexpr int32_t kArmiesWithTemplate = kBattleOrderEntries;
constexpr int32_t kDefenderModeWord = 2;
// The officer whose master row links to 2050 is the battle's special
// officer: a computer army of his keeps to its post, never engages on its
// own, and its records carry his marks.
constexpr int32_t kSpecialOfficerLink = 2050;
constexpr uint32_t kAiSpecialOfficer = 0x200u;
constexpr uint32_t kAiNoOwnEngagement = 0x80u;
constexpr uint32_t kArmySpecialOfficer = 0x200u;
constexpr uint32_t kArmyBSpecialOfficer = 0x20200u;

int32_t Word(const BattleOrderEntry& entry, int32_t word) {
  return *OrderEntryWordAt(&entry, word);
}
void SetWord(BattleOrderEntry* entry, int32_t word, int32_t value) { *OrderEntryWordAt(entry, word) = value; }

// The army's position (and shown copy) and its AI record's position.
void SetArmyPosition(BattleArmyRecord* army, const float point[4]) {
  for (int32_t i = 0; i < 3; ++i) army->position[i] = army->shownPosition[i] = point[i];
  army->position[3] = army->shownPosition[3] = 1.0f;
  if (ArmyAiRecord* ai = GetArmyAiRecord(army->index)) ai->position = {point[0], point[1], point[2], 1.0f};
}

// The army joins a side's officer list once (an army raised again is
// still listed), while the list has room.
void JoinSideArmyList(BattleSideRecord* side, int32_t army) {
  if (side != nullptr && !side->regularArmies.Contains(army)) side->regularArmies.Add(army);
}

int32_t LevelOrSide(int32_t value, int32_t most, int32_t side) {
  return value >= 0 && value <= most ? value : side;
}

// A group taken from the free ring, set up and listed on the army before
// it is made; none when the list is full or the ring is empty.
int32_t TakeArmyGroup(BattleDataBlock* block, BattleArmyRecord* record) {
  if (record->groupCount >= kArmyGroupListCapacity) return kBattleNoGroup;
  const int32_t group = block->freeGroups.Pop();
  if (group >= kBattleGroups) return kBattleNoGroup;
  SetupBattleGroupRecord(&block->groups[group], group);
  record->groupList[record->groupCount++] = group;
  return group;
}

}  // namespace

// ---------------------------------------------------------------- templates ---

int32_t CountTemplateGroups(const BattleOrderEntry& entry) {
  int32_t n = 0;
  while (n < kTemplateGroupSlots && Word(entry, kOrderWordFirstGroup + 2 * n) != -1) ++n;
  return n;
}

TemplateGroupSlot GetTemplateGroup(const BattleOrderEntry& entry, int32_t slot) {
  const int32_t s = std::clamp(slot, 0, kTemplateGroupSlots - 1);
  return {std::clamp(Word(entry, kOrderWordFirstGroup + 2 * s), 0, kLastMasterRow),
          std::clamp(Word(entry, kOrderWordFirstGroup + 2 * s + 1), 0, kLastSoldierType)};
}

int32_t GetTemplateKind(const BattleOrderEntry& entry) {
  const int32_t kind = Word(entry, kOrderWordKind);
  return kind == 1 ? 1 : 0;
}

// ---------------------------------------------------------- the army's set-up ---

void SetupArmyFromTemplate(int32_t side, int32_t army, const BattleOrderEntry& entry, int32_t kind) {
  BattleArmyRecord* record = GetArmyRecord(army);
  if (record == nullptr) return;
  SetupBattleArmyRecord(army, record);
  const int32_t s = std::clamp(side, 0, 1);
  const BattleSideRecord& own = GetBattleDataBlock()->sides[s];
  record->side = s;
  const bool hasGroups = CountTemplateGroups(entry) > 0;
  record->masterRow = hasGroups ? GetTemplateGroup(entry, 0).masterRow : -1;
  // A named officer is kept within the officer ids; only -1 names none,
  // and then the lead row's own officer leads (none when the row names
  // none within the ids).
  int32_t officer = Word(entry, kOrderWordOfficer);
  if (officer != -1) {
    officer = std::clamp(officer, 0, kLastOfficerId);
  } else if (hasGroups) {
    officer = GetCharacterOfficerIndex(record->masterRow);
    if (officer < 0 || officer > kLastOfficerId) officer = -1;
  }
  record->officer = officer;
  if (kind == 1) {
    SetArmyLevelWordsClamped(record, own.sideParamA, own.sideParamB);
  } else {
    record->levelWords[0] = LevelOrSide(Word(entry, kOrderWordLevelA), kMostLevelA, own.sideParamA);
    record->levelWords[1] = LevelOrSide(Word(entry, kOrderWordLevelB), kMostLevelB, own.sideParamB);
  }
  SetArmyFormationClamped(record, Word(entry, kOrderWordFormation));
  record->modeWord = std::clamp(Word(entry, kOrderWordMode), 0, kArmyMostModeWord);
  record->level = std::clamp(entry.level, 0, kMostAiLevel);
  if (entry.holdFlag != 0) record->flags |= kDeployArmyHeld;
  const float place[4] = {static_cast<float>(Word(entry, kOrderWordX)), 0.0f,
                          static_cast<float>(Word(entry, kOrderWordZ)), 1.0f};
  for (int32_t i = 0; i < 4; ++i) record->position[i] = record->shownPosition[i] = place[i];
  record->angle = static_cast<float>(Word(entry, kOrderWordDirection)) * hxgl::kDegToRad;
}

void CreateArmyGroups(int32_t node, int32_t army, const BattleOrderEntry& entry, bool withLeadingGroup) {
  BattleDataBlock* block = GetBattleDataBlock();
  BattleArmyRecord* record = GetArmyRecord(army);
  if (block == nullptr || record == nullptr) return;
  const float point[4] = {record->position[0], record->position[1], record->position[2], 1.0f};
  int32_t first = node >= 0 && node < kBattleNoRouteNode ? node : RouteNodeAtPoint(point);
  const int32_t n = CountTemplateGroups(entry);
  for (int32_t i = 0; i < n; ++i) {
    const int32_t group = TakeArmyGroup(block, record);
    if (group >= kBattleGroups) return;
    BattleGroupRecord& made = block->groups[group];
    const TemplateGroupSlot slot = GetTemplateGroup(entry, i);
    InitArmyGroup(point, army, group, i, slot, first);
    made.cost = GroupCost(slot.masterRow, slot.soldierType);
    if (i == 0) {
      // The lead group is made before it leads: its own slot takes the
      // formation place, and the rest follow its node.
      record->group = group;
      record->groupPosition = 0;
      first = made.node;
    }
  }
  if (!withLeadingGroup) return;
  const int32_t group = TakeArmyGroup(block, record);
  if (group >= kBattleGroups) return;
  // The leading group: one slot, nobody in it yet, no strength.
  BattleGroupRecord& lead = block->groups[group];
  lead.army = army;
  lead.slot = n;
  lead.size = 1;
  lead.flags = kGroupLeaderless | kGroupEmpty;
  for (int32_t i = 0; i < 4; ++i) lead.position[i] = point[i];
  lead.node = std::clamp(first, 0, kBattleNoRouteNode - 1);
  record->flagsB |= kDeployArmyBLeadingGroup;
}

void StartArmy(int32_t node, int32_t army, const BattleOrderEntry& entry, int32_t start) {
  // The start value tells how the army's entry began (1 at the battle's
  // opening and for recalls and garrisons, 0 for reinforcements); the
  // groups are made the same way for every value.
  (void)start;
  CreateArmyGroups(node, army, entry, false);
}

void RefreshArmyGroups(int32_t army) {
  BattleArmyRecord* record = GetArmyRecord(army);
  if (record == nullptr) return;
  FinishArmySpawn(army);
  for (int32_t i = 0; i < std::clamp(record->groupCount, 0, kArmyGroupListCapacity); ++i) {
    ResetGroupAiRecord(record->groupList[i]);
  }
}

void ApplyArmyOrders(const BattleArmyOrderRecord& orders, ArmyAiRecord* ai) {
  if (ai == nullptr) return;
  ai->policy = orders.level;
  ai->order = orders.kind;
  // Each level's target is the last valid of its army, base and battle
  // record; the others stay none.
  int32_t* armies[2] = {&ai->policyTargetArmy, &ai->orderTargetArmy};
  uint8_t* bases[2] = {&ai->policyTargetBase, &ai->orderTargetBase};
  uint8_t* records[2] = {&ai->policyBattleObject, &ai->orderBattleObject};
  hxgl::S_VECTOR4* goals[2] = {&ai->policyGoal, &ai->orderGoal};
  uint8_t* goalNodes[2] = {&ai->policyGoalNode, &ai->orderGoalNode};
  for (int32_t k = 0; k < 2; ++k) {
    *armies[k] = kBattleNoArmy;
    *bases[k] = kBattleNoBase;
    *records[k] = kArmyAiNoBattleObject;
    if (orders.targetRecords[k] < kArmyAiNoBattleObject) {
      *records[k] = orders.targetRecords[k];
    } else if (orders.targetBases[k] < kBattleNoBase) {
      *bases[k] = orders.targetBases[k];
    } else if (orders.targetArmies[k] >= 0 && orders.targetArmies[k] < kBattleNoArmy) {
      *armies[k] = orders.targetArmies[k];
    }
    if ((orders.nodes[k] & 0x80u) == 0) {
      const float* p = orders.points[k];
      *goals[k] = {p[0], p[1], p[2], p[3]};
      *goalNodes[k] = orders.nodes[k];
    }
  }
}

void ResetDeployedArmyAi(int32_t army) {
  ArmyAiRecord* ai = GetArmyAiRecord(army);
  const BattleArmyRecord* record = GetArmyRecord(army);
  if (ai == nullptr || record == nullptr) return;
  ResetArmyAiRecord(ai, army);
  const hxgl::S_VECTOR4 at{record->position[0], record->position[1], record->position[2], 1.0f};
  ai->position = ai->policyGoal = ai->orderGoal = ai->stateGoal = ai->moveGoal = at;
  ai->heading = ai->moveGoalHeading = record->angle;
  const BattleGroupRecord* lead = GetGroupRecord(record->group);
  ai->node = static_cast<uint8_t>(lead != nullptr ? std::clamp(lead->node, 0, kBattleNoRouteNode) : kBattleNoRouteNode);
  if ((record->flags & (kDeployArmyHeld | kDeployArmyWithdrawn)) == 0) ai->flags |= kArmyAiActive;
}

// --------------------------------------------------------------- deployment ---

bool DeployArmyAt(int32_t army, int32_t side, const BattleOrderEntry& entry, int32_t start, const int32_t* place) {
  BattleArmyRecord* record = GetArmyRecord(army);
  if (record == nullptr || side < 0 || side > 1) return false;
  SetupArmyFromTemplate(side, army, entry, GetTemplateKind(entry));
  if (place != nullptr) {
    const float point[4] = {static_cast<float>(place[0]), 0.0f, static_cast<float>(place[1]), 1.0f};
    for (int32_t i = 0; i < 4; ++i) record->position[i] = record->shownPosition[i] = point[i];
  }
  StartArmy(kBattleNoRouteNode, army, entry, start);
  RefreshArmyGroups(army);
  if (TestGameModeFlags(kDeployModeResumed, 0)) return true;
  ResetDeployedArmyAi(army);
  if (ArmyAiRecord* ai = GetArmyAiRecord(army)) {
    ai->policy = std::clamp(entry.level, 0, kMostAiLevel);
    if (GetCharacterOfficerIndex(record->masterRow) == kSpecialOfficerLink) {
      if (!IsPlayersArmy(*record)) ai->flags |= kAiSpecialOfficer | kAiNoOwnEngagement | kAiStationary;
      record->flags |= kArmySpecialOfficer;
      record->flagsB |= kArmyBSpecialOfficer;
    }
    if (TestGameModeFlags(kDeployModePlayerAi, 0) && IsPlayersArmy(*record)) {
      ai->flags |= kDeployAiPlayerDriven;
      ai->policy = kPlayerAiLevel;
    }
  }
  return true;
}

bool DeployArmyFromTemplate(int32_t army, int32_t side, const BattleOrderEntry& entry,
                            const BattleArmyOrderRecord& orders, int32_t start, int32_t kind, int32_t node) {
  BattleDataBlock* block = GetBattleDataBlock();
  BattleArmyRecord* record = GetArmyRecord(army);
  if (block == nullptr || record == nullptr || side < 0 || side > 1) return false;
  if ((record->flags & kDeployArmyWithdrawn) != 0 && (record->flags & kDeployArmyDisbanded) == 0) {
    GetBattleSimServices().releaseArmy(army, 0);
  }
  if (block->freeGroups.count < CountTemplateGroups(entry)) return false;
  SetupArmyFromTemplate(side, army, entry, kind == 2 ? GetTemplateKind(entry) : kind);
  StartArmy(node, army, entry, start);
  RefreshArmyGroups(army);
  if (TestGameModeFlags(kDeployModeResumed, 0)) return true;
  ResetDeployedArmyAi(army);
  ApplyArmyOrders(orders, GetArmyAiRecord(army));
  return true;
}

bool RedeployArmyAt(int32_t army, const float point[4]) {
  BattleDataBlock* block = GetBattleDataBlock();
  BattleArmyRecord* record = GetArmyRecord(army);
  if (block == nullptr || record == nullptr || army >= kArmiesWithTemplate) return false;
  const BattleOrderEntry& own = block->sideOrder.orders[army];
  if (block->freeGroups.count < CountTemplateGroups(own) + 1) return false;
  if (record->side < 0 || record->side > 1) return false;
  const int32_t side = record->side;
  BattleOrderEntry copy = own;
  SetWord(&copy, kOrderWordLevelA, record->levelWords[0]);
  SetWord(&copy, kOrderWordLevelB, record->levelWords[1]);
  copy.holdFlag = 1;
  SetWord(&copy, kOrderWordMode, kRedeployMode);
  if ((record->flags & kDeployArmyDisbanded) == 0) GetBattleSimServices().releaseArmy(army, 0);
  DeployArmyAt(army, side, copy, 1, nullptr);
  record->flags |= kDeployArmyRecalled;
  record->flagsB |= 0x1u;
  const BattleBaseRecord* home = GetBaseRecord(block->sides[side].homeBase);
  if (point != nullptr) {
    SetArmyPosition(record, point);
  } else if (home != nullptr) {
    const float at[4] = {home->position[0], home->position[1], home->position[2], 1.0f};
    SetArmyPosition(record, at);
  }
  if (ArmyAiRecord* ai = GetArmyAiRecord(army)) ai->policy = kRecalledAiLevel;
  // The side's value climbs toward the larger value of the sides that
  // count for it, at least 10 and at most 40 at a time.
  BattleSideRecord& own_side = block->sides[side];
  int32_t d = 0;
  for (int32_t s = 0; s < kBattleDataSides; ++s) {
    const BattleSideRecord& other = block->sides[s];
    const bool leads = other.commanderArmy >= 0 && other.commanderArmy <= kLastCommanderArmy;
    if (leads && (own_side.relationMask & (1u << s)) != 0) d = std::max(d, other.rating);
  }
  const int32_t v = std::clamp(own_side.rating, 0, kMostSideValue);
  const int32_t g = std::clamp((d - v) / 2 + 10, 10, 40);
  own_side.rating = std::min(v + g, kMostSideValue);
  return true;
}

// ----------------------------------------------------------- reinforcements ---

void ResetArmyPool(BattleDataBlock* block) {
  if (block == nullptr) return;
  block->freeArmies.head = block->freeArmies.count = 0;
  for (int32_t i = 0; i < kReinforcementArmies; ++i) block->freeArmies.Push(kFirstReinforcementArmy + i);
}

namespace {

// The drawn reinforcement army is disbanded: on the field it gives its
// groups back until it is out of play; then whatever it still lists goes
// back with it (an army that was not in play, a held one included) and its
// record returns to the pool. An army already off the field comes back
// too, so the pool never runs dry for good.
void TakeBackReinforcement(BattleDataBlock* block, int32_t army) {
  BattleArmyRecord& record = block->armies[army];
  const bool inPlay = (record.side == 0 || record.side == 1) && (record.flags & kDeployArmyHeld) == 0;
  if (inPlay) {
    int32_t groups[kArmyGroupListCapacity];
    const int32_t count = std::clamp(record.groupCount, 0, kArmyGroupListCapacity);
    for (int32_t i = 0; i < count; ++i) groups[i] = record.groupList[i];
    for (int32_t i = 0; i < count; ++i) {
      ReleaseGroupMembers(groups[i]);
      if ((record.flags & kDeployArmyHeld) != 0) break;
    }
  }
  if (record.groupCount > 0 && (record.flags & kDeployArmyDisbanded) == 0) {
    GetBattleSimServices().releaseArmy(army, 0);
  }
  ReleaseArmyRecord(&block->freeArmies, army);
}

}  // namespace

int32_t SpawnReinforcement(int32_t side, int32_t kind, float x, float y, float z, float w) {
  BattleDataBlock* block = GetBattleDataBlock();
  if (block == nullptr || kind < 0 || kind >= kReinforcementKinds) return kBattleNoArmy;
  int32_t army = block->freeArmies.Pop();
  if (army >= kBattleArmies) {
    TakeBackReinforcement(block, kFirstReinforcementArmy + static_cast<int32_t>(RandomInt(kReinforcementArmies)));
    army = block->freeArmies.Pop();
    if (army >= kBattleArmies) return kBattleNoArmy;
  }
  BattleOrderEntry entry = block->templates.reinforcements[kind];
  const BattleArmyOrderRecord orders = block->templates.reinforcementOrders[kind];
  SetWord(&entry, kOrderWordX, static_cast<int32_t>(x));
  SetWord(&entry, kOrderWordZ, static_cast<int32_t>(z));
  // The node of the point's own part of its cell: on a cell split by a
  // walkable surface, the point's height decides between the surface and
  // the ground beneath.
  const int32_t node = GetGridCellInfluence(hxgl::S_VECTOR4{x, y, z, w});
  if (!DeployArmyFromTemplate(army, side, entry, orders, 0, 2, node)) {
    block->freeArmies.Push(army);
    return kBattleNoArmy;
  }
  JoinSideArmyList(&block->sides[side], army);
  return army;
}

// ----------------------------------------------------------------- garrisons ---

void DeployBaseGarrison(int32_t node, int32_t base, int32_t sideFlag, const float point[4]) {
  BattleDataBlock* block = GetBattleDataBlock();
  const BattleBaseRecord* record = GetBaseRecord(base);
  if (block == nullptr || record == nullptr) return;
  const int32_t side = sideFlag != 0 ? 1 : 0;
  const int32_t army = kFirstGarrisonArmies[side] + base;
  if (army >= kBattleArmies) return;
  if (node >= kBattleNoRouteNode || node < 0) {
    node = record->routeNode < kBattleNoRouteNode
               ? record->routeNode
               : (record->routeNodeCount > 0 ? record->routeNodes[0] : kBattleNoRouteNode);
  }
  const int32_t holder = record->owner;
  if (holder < 0 || holder > 1) return;
  BattleOrderEntry entry = block->templates.garrison;
  const BattleArmyOrderRecord orders = block->templates.garrisonOrders;
  const float* at = point != nullptr ? point : record->position;
  SetWord(&entry, kOrderWordX, static_cast<int32_t>(at[0]));
  SetWord(&entry, kOrderWordZ, static_cast<int32_t>(at[2]));
  if (holder != side) SetWord(&entry, kOrderWordRule, 1);
  if (DeployArmyFromTemplate(army, side, entry, orders, 1, base & 1, node)) {
    // The side record keeps no garrison list yet, and the officer list is
    // not one: the hints, the info menu and the base walks would take the
    // garrison for an officer's army.
    block->armies[army].flagsB |= kDeployArmyBGarrison;
  }
}

void RedeployBaseGarrison(int32_t army, int32_t base) {
  const BattleArmyRecord* record = GetArmyRecord(army);
  if (record == nullptr) return;
  const int32_t g0 = std::clamp(record->groupCount, 0, kArmyGroupListCapacity);
  GetBattleSimServices().releaseArmy(army, 1);
  DeployGarrisonAtBase(1, army, base, g0 > 0 ? (army + base) % g0 : 0);
}

void DeployGarrisonAtBase(int32_t keep, int32_t army, int32_t base, int32_t start) {
  BattleDataBlock* block = GetBattleDataBlock();
  BattleBaseRecord* place = GetBaseRecord(base);
  BattleArmyRecord* record = GetArmyRecord(army);
  if (block == nullptr || place == nullptr || record == nullptr || keep == 0) return;
  const BattleBasePath& path = place->path;
  const int32_t points = std::clamp(path.count, 0, kBaseGatherPoints);
  if (points == 0 || !IsInsideBattleWorld(path.points[0])) return;
  const int32_t holder = place->owner;
  if (holder < 0 || holder > 1 || block->freeGroups.count < kBaseGatherPoints) return;
  if ((record->flags & kDeployArmyWithdrawn) != 0) GetBattleSimServices().releaseArmy(army, 0);
  // Not listed: the defenders' own list is not in the side record yet
  // (the officer list would give them to both sides once they go over).
  SetupBattleArmyRecord(army, record);
  const BattleSideRecord& side = block->sides[holder];
  record->side = holder;
  record->modeWord = kDefenderModeWord;
  record->officer = kDefenderOfficer;
  SetArmyLevelWordsClamped(record, side.sideParamA, side.sideParamB);
  record->flagsB |= 0x2u;
  const float heading = place->direction * hxgl::kDegToRad;
  for (int32_t i = 0; i < points && IsInsideBattleWorld(path.points[i]); ++i) {
    const int32_t group = TakeArmyGroup(block, record);
    if (group >= kBattleGroups) break;
    InitStandaloneGroup(kDefenderGroupRow, army, group, heading, path.points[i]);
  }
  const int32_t g = record->groupCount;
  if (g == 0) return;
  record->group = record->groupList[0];
  record->groupPosition = 0;
  const BattleGroupRecord& lead = block->groups[record->group];
  for (int32_t i = 0; i < 4; ++i) record->position[i] = record->shownPosition[i] = lead.position[i];
  record->angle = lead.heading;
  record->masterRow = lead.masterRow;
  int32_t members = 0;
  for (int32_t i = 0; i < g; ++i) members += block->groups[record->groupList[i]].unitCount;
  record->strengthWords[1] = members * 100;
  record->flagsB |= kDeployArmyBDefender;
  for (int32_t i = 0; i < g; ++i) ResetGroupAiRecord(record->groupList[i]);
  if (!TestGameModeFlags(kDeployModeResumed, 0)) {
    ResetDeployedArmyAi(army);
    if (ArmyAiRecord* ai = GetArmyAiRecord(army)) {
      ai->policy = kDefenderAiLevel;
      if (!IsPlayersArmy(*record)) ai->flags |= kAiStationary;
    }
  }
  place->guardArmy = army;
  // All but k groups go again, in ring order from the first released.
  const int32_t k = start > 5 ? std::max(keep, 1) : 1;
  if (k >= g) return;
  const int32_t first =
      start > 5 ? static_cast<int32_t>(RandomInt(static_cast<uint32_t>(g))) : ((start + 1) % g + g) % g;
  int32_t groups[kArmyGroupListCapacity];
  for (int32_t i = 0; i < g; ++i) groups[i] = record->groupList[i];
  for (int32_t j = 0; j < g - k; ++j) ReleaseGroupMembers(groups[(first + j) % g]);
}
