#include "game/battle/scene/battle_step_ops.h"

#include <cmath>
#include <limits>

#include "engine/core/math/vector4.h"
#include "engine/core/shared_random.h"
#include "game/battle/ai/army_services.h"
#include "game/battle/ai/battle_ai_services.h"
#include "game/battle/event/battle_event_system.h"
#include "game/battle/event/runtime_battle_events.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/scene/battle_data_setup.h"
#include "game/battle/scene/battle_player_block.h"
#include "game/battle/scene/route_preparation.h"
#include "game/battle/script/battle_event_script.h"
#include "game/battle/sim/army_act_check.h"
#include "game/battle/sim/army_ai_record.h"
#include "game/battle/sim/battle_distances.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/group_ai_record.h"
#include "game/battle/sim/route_table_build.h"
#include "game/battle/stratagem/stratagem_board.h"
#include "game/data/state/stratagem_effect_record.h"

namespace {

// ------------------------------------------------------------------ helpers

constexpr int32_t kSetupArmies = kBattleSideSetupEntries;
constexpr int32_t kNodeStrongControl = 85;
constexpr int32_t kNodeWeakControl = 20;
constexpr int32_t kNodeMostControl = 100;
constexpr int32_t kMostInfluence = 48;
constexpr int32_t kFramesPerSecond = 60;

// On a side and none of the first flags 0x1, 0x2, 0x4.
bool InPlay(const BattleArmyRecord& army) { return IsSide(army.side) && (army.flags & kArmyOutOfPlay) == 0; }

// The route node under the army's current group; 128 none.
int32_t ArmyNode(const BattleArmyRecord& army) {
  const BattleGroupRecord* group = GetGroupRecord(GetArmyCurrentGroup(army));
  if (group == nullptr || group->node < 0 || group->node >= kBattleRouteNodes) return kBattleNoRouteNode;
  return group->node;
}

const BattlePlayerRecord* Player(int32_t player) {
  const BattlePlayerBlock* players = GetCurrentBattlePlayerBlock();
  if (players == nullptr || player < 0 || player >= kBattlePlayerCount) return nullptr;
  return &players->players[player];
}

float BaseDistance(const BattleArmyRecord& army, const BattleBaseRecord& base) {
  const float point[4] = {base.position[0], base.position[1], base.position[2], 1.0f};
  return HorizontalDistance(army.position, point);
}

// A battle tuning parameter in thousandths; 0 without the table.
int32_t TuningParameter(int32_t entry) {
  int32_t value = 0;
  return GetBattleAiServices().tuningParameter(entry, &value) ? value : 0;
}

// Frames of a limit given in thousandths of seconds, whole seconds only.
int32_t LimitFrames(int32_t thousandths) { return thousandths / 1000 * kFramesPerSecond; }

// Calls `visit` for each army index of side `side`'s list; stops when it
// answers true.
template <typename Visit>
void ForEachListedArmy(int32_t side, Visit visit) {
  const BattleSideRecord* record = GetSideRecord(side);
  if (record == nullptr) return;
  const int32_t count = record->regularArmies.Size();
  for (int32_t i = 0; i < count; ++i) {
    if (visit(static_cast<int32_t>(record->regularArmies.entries[i]))) return;
  }
}

// ----------------------------------------------------------------- requests

// A request that names no policy, side, base or node: the army, its order
// and the target army (the stratagems' army request, of the same lifetime).
AiRequestRecord OrderRequest(int32_t army, int32_t order, int32_t targetArmy) {
  static_assert(kStratagemRequestLifetime == kStepRequestLifetime);
  AiRequestRecord request = StratagemArmyRequest(army, order, kBattleNoBase, 0);
  request.targetArmy = targetArmy;
  return request;
}

bool QueueRequest(const AiRequestRecord& request) {
  BattleSimBlock* sim = GetBattleSimBlock();
  return sim != nullptr && StoreReserveEntry(request, &sim->requests);
}

// The army's side has an influence to speak for it.
bool SideHasInfluence(const BattleArmyRecord& army) {
  const BattleSideRecord* side = GetSideRecord(army.side);
  return side != nullptr && side->commanderArmy >= 0 && side->commanderArmy <= kMostInfluence;
}

bool QueueMove(int32_t army) {
  BattleArmyRecord* record = GetArmyRecord(army);
  if (record == nullptr || !QueueRequest(OrderRequest(army, kMoveRequestOrder, kBattleNoArmy))) return false;
  record->orderWords[0] = kMoveOrderWord;
  return true;
}

}  // namespace

// ------------------------------------------------------------------ queries

bool SideHasArmyAtBase(int32_t side, int32_t base) {
  const BattleDataBlock* block = GetBattleDataBlock();
  if (block == nullptr || !IsSide(side) || base < 0 || base >= kBattleBases) return false;
  for (int32_t a = 0; a < kSetupArmies; ++a) {
    const BattleArmyRecord& army = block->armies[a];
    if (army.side != side || !InPlay(army)) continue;
    const int32_t node = ArmyNode(army);
    if (node != kBattleNoRouteNode && block->routeNodes[node].base == base) return true;
  }
  return false;
}

int32_t NearestArmyToBase(int32_t side, int32_t base) {
  const BattleBaseRecord* record = GetBaseRecord(base);
  if (record == nullptr) return kBattleNoArmy;
  int32_t nearest = kBattleNoArmy;
  float best = std::numeric_limits<float>::infinity();
  ForEachListedArmy(side, [&](int32_t army) {
    const BattleArmyRecord* candidate = GetArmyRecord(army);
    if (candidate == nullptr || !CanArmyAct(army, false, false)) return false;
    const float distance = BaseDistance(*candidate, *record);
    if (distance < best) {
      best = distance;
      nearest = army;
    }
    return false;
  });
  return nearest;
}

bool ArmyNearPlayer(int32_t army) {
  const BattleArmyRecord* record = GetArmyRecord(army);
  const BattlePlayerRecord* player = Player(0);
  if (record == nullptr || player == nullptr || (record->flags & (0x1u | 0x4u)) != 0) return false;
  const BattleArmyRecord* own = GetArmyRecord(player->army);
  return own != nullptr && HorizontalDistance(record->position, own->position) <= kNearPlayerDistance;
}

bool PositionNearSideArmy(const float position[4]) {
  if (position == nullptr) return false;
  bool near = false;
  for (int32_t side = 0; side < kBattleDataSides && !near; ++side) {
    ForEachListedArmy(side, [&](int32_t army) {
      const BattleArmyRecord* record = GetArmyRecord(army);
      if (record == nullptr) return false;
      near = std::fabs(record->position[0] - position[0]) < kNearPointHalfSide &&
             std::fabs(record->position[2] - position[2]) < kNearPointHalfSide;
      return near;
    });
  }
  return near;
}

bool NodeControlledBy(int32_t army, bool enemy, bool strongOnly) {
  const BattleArmyRecord* record = GetArmyRecord(army);
  const ArmyAiRecord* ai = GetArmyAiRecord(army);
  const BattleRouteNodeRecord* node = ai != nullptr ? GetRouteNodeRecord(ai->node) : nullptr;
  if (record == nullptr || node == nullptr || !IsSide(record->side)) return false;
  // Side 0 holds the positive values, side 1 the negative ones.
  const bool positive = (record->side == 0) != enemy;
  const int32_t c = positive ? node->control : -node->control;
  if (c >= kNodeStrongControl && c <= kNodeMostControl) return true;
  return !strongOnly && c >= kNodeWeakControl && c < kNodeStrongControl;
}

bool NodeHeldByOwnSide(int32_t army) { return NodeControlledBy(army, false, true); }
bool NodeHeldByEnemy(int32_t army) { return NodeControlledBy(army, true, false); }

bool SideHasAvailableOfficer(int32_t army) {
  const BattleArmyRecord* record = GetArmyRecord(army);
  const BattleSideRecord* side = record != nullptr ? GetSideRecord(record->side) : nullptr;
  if (side == nullptr) return false;
  bool found = false;
  ForEachListedArmy(record->side, [&](int32_t candidate) {
    // The act check with the side's key armies and order 7 left out.
    const BattleArmyRecord* other = GetArmyRecord(candidate);
    found = other != nullptr && ArmyHasOfficer(*other) && CanArmyAct(candidate, true, true);
    return found;
  });
  return found;
}

int32_t NearestDefenderGroup(int32_t rangeSide, float x, float z, int32_t sideKey) {
  constexpr int32_t kFirstDefender = 120;
  constexpr int32_t kDefenders = 20;
  const BattleDataBlock* block = GetBattleDataBlock();
  if (block == nullptr) return kBattleNoGroup;
  const float point[4] = {x, 0.0f, z, 1.0f};
  const float range =
      static_cast<float>(TuningParameter(rangeSide == 1 ? kSpecialDefenceRangeParameter : kDefenceRangeParameter)) /
      1000.0f;
  int32_t nearest = kBattleNoArmy;
  float best = 0.0f;
  for (int32_t a = kFirstDefender; a < kFirstDefender + kDefenders; ++a) {
    const BattleArmyRecord& army = block->armies[a];
    if (!InPlay(army) || army.side != sideKey) continue;
    const float distance = HorizontalDistance(army.position, point);
    if (distance > range || (nearest != kBattleNoArmy && distance >= best)) continue;
    nearest = a;
    best = distance;
  }
  if (nearest == kBattleNoArmy) return kBattleNoGroup;
  const BattleArmyRecord& army = block->armies[nearest];
  const int32_t count =
      army.groupCount < 0 ? 0 : (army.groupCount > kArmyGroupListCapacity ? kArmyGroupListCapacity : army.groupCount);
  int32_t group = kBattleNoGroup;
  for (int32_t i = 0; i < count; ++i) {
    const BattleGroupRecord* candidate = GetGroupRecord(army.groupList[i]);
    if (candidate == nullptr || (candidate->flags & (kGroupOut | kGroupLeaderless | kGroupEmpty)) != 0) continue;
    const float distance = HorizontalDistance(candidate->position, point);
    if (group != kBattleNoGroup && distance >= best) continue;
    group = army.groupList[i];
    best = distance;
  }
  return group;
}

bool UnitGroupHasFlag(int32_t unit) {
  const BattleUnitRecord* record = GetUnitRecord(unit);
  const BattleGroupRecord* group = record != nullptr ? GetGroupRecord(record->group) : nullptr;
  const BattleArmyRecord* army = group != nullptr ? GetArmyRecord(group->army) : nullptr;
  if (army == nullptr || record->detached != 0 || GetArmyCurrentGroup(*army) != record->group) return false;
  const GroupAiRecord* ai = GetGroupAiRecord(record->group);
  return ai != nullptr && (ai->flags & kGroupAiFlagTested) != 0;
}

namespace {

// In play for the tracker: also not held (0x8) and not a player's army.
bool Trackable(const BattleArmyRecord* army) {
  return army != nullptr && InPlay(*army) && (army->flags & 0x8u) == 0 && (army->flagsB & kPlayersArmy) == 0;
}

float TrackedDistance(int32_t army, const BattleArmyRecord& own) {
  const BattleArmyRecord* record = GetArmyRecord(army);
  return Trackable(record) ? HorizontalDistance(record->position, own.position)
                           : std::numeric_limits<float>::infinity();
}

}  // namespace

void TrackNearestArmies(int32_t player, NearestArmyTracker* tracker) {
  if (tracker == nullptr) return;
  const int32_t army = tracker->cursor >= 0 && tracker->cursor < kBattleArmies ? tracker->cursor : 0;
  tracker->cursor = (army + 1) % kBattleArmies;
  const BattlePlayerRecord* record = Player(player);
  const BattleArmyRecord* own = record != nullptr ? GetArmyRecord(record->army) : nullptr;
  if (own == nullptr) return;
  const BattleArmyRecord* candidate = GetArmyRecord(army);
  if (Trackable(candidate)) {
    const int32_t side = candidate->side;
    if (HorizontalDistance(candidate->position, own->position) < TrackedDistance(tracker->tracked[side], *own)) {
      tracker->tracked[side] = army;
    }
  }
  const float distances[2] = {TrackedDistance(tracker->tracked[0], *own), TrackedDistance(tracker->tracked[1], *own)};
  const int32_t ownSide = IsSide(own->side) ? own->side : 0;
  if (distances[ownSide] <= kFocusKeepDistance) {
    tracker->focusSide = ownSide;
  } else if (std::isfinite(distances[0]) || std::isfinite(distances[1])) {
    tracker->focusSide = distances[1 - ownSide] < distances[ownSide] ? 1 - ownSide : ownSide;
  }
}

// ----------------------------------------------------------------- requests

bool RequestArmyMove(int32_t army, int32_t target) {
  const BattleArmyRecord* record = GetArmyRecord(army);
  if (record == nullptr || GetArmyRecord(target) == nullptr || !SideHasInfluence(*record)) return false;
  if (!CanArmyAct(army, false, false)) return false;
  return QueueMove(army);
}

bool RequestArmyOrder(int32_t army, int32_t value) {
  BattleArmyRecord* record = GetArmyRecord(army);
  if (record == nullptr || !SideHasInfluence(*record) || !CanArmyAct(army, false, true)) return false;
  const int32_t target = GetArmyRecord(value) != nullptr ? value : kBattleNoArmy;
  if (!QueueRequest(OrderRequest(army, kOrderRequestOrder, target))) return false;
  record->orderWords[0] = 0;
  return true;
}

int32_t RequestAllArmies(int32_t side) {
  int32_t queued = 0;
  BattlePlayerBlock* players = GetCurrentBattlePlayerBlock();
  ForEachListedArmy(side, [&](int32_t army) {
    if (!CanArmyAct(army, false, false) || !QueueMove(army)) return false;
    ++queued;
    if (players != nullptr) {
      for (BattlePlayerRecord& player : players->players) {
        if (player.targetArmy == army) player.targetArmy = kBattleNoArmy;
      }
    }
    return false;
  });
  return queued;
}

// -------------------------------------------------------- the players' orders

bool AssignPlayerOrder(int32_t player, int32_t army) {
  BattlePlayerBlock* players = GetCurrentBattlePlayerBlock();
  const ArmyAiRecord* ai = GetArmyAiRecord(army);
  if (players == nullptr || player < 0 || player >= kBattlePlayerCount || ai == nullptr) return false;
  BattlePlayerRecord& record = players->players[player];
  const BattleArmyRecord* own = GetArmyRecord(record.army);
  const int32_t ownNode = own != nullptr ? ArmyNode(*own) : kBattleNoRouteNode;
  const BattleRouteNodeRecord* ownNodeRecord = GetRouteNodeRecord(ownNode);
  const int32_t ownBase = ownNodeRecord != nullptr ? ownNodeRecord->base : kBattleNoBase;
  const int32_t base = ai->orderTargetBase;

  int32_t kind = -1;
  int32_t targetArmy = kBattleNoArmy;
  int32_t code = kBattleNoBase;
  int32_t object = -1;
  int32_t limit = kOrderLimitParameter;
  switch (ai->order) {
    case 1:
    case 4:
      if (base < kBattleBases && base != ownBase) {
        kind = 1;
        code = base;
      }
      break;
    case 3: {
      const BattleArmyRecord* target = GetArmyRecord(ai->orderTargetArmy);
      if (target != nullptr && own != nullptr &&
          HorizontalDistance(target->position, own->position) <= kNearPlayerDistance) {
        kind = 0;
        targetArmy = ai->orderTargetArmy;
      }
      break;
    }
    case 6:
      if (base < kBattleBases && base != ownBase && own != nullptr && BordersSideBase(base, own->side)) {
        kind = 2;
        code = base;
        limit = kBaseOrderLimitParameter;
      }
      break;
    case 36: {
      hxgl::S_VECTOR4 point{};
      const int32_t entry = ai->orderBattleObject;
      if (own != nullptr && entry >= 0 && entry < kArmyAiNoBattleObject &&
          GetBattleAiServices().battleObjectPoint(entry, &point)) {
        const float at[4] = {point.x, point.y, point.z, 1.0f};
        if (HorizontalDistance(at, own->position) >= kNearPlayerDistance) {
          kind = 3;
          object = entry;
        }
      }
      break;
    }
    default:
      break;
  }
  if (kind < 0) return false;

  record.orderKind = kind;
  record.orderArmy = army;
  record.targetArmy = targetArmy;
  record.targetBase = code;
  record.orderWord = object;
  record.orderEndTick = GetModeFrameCounter() + static_cast<uint32_t>(LimitFrames(TuningParameter(limit)));
  record.orderFlags |= 0x1u;
  PostPlayerOrderEvent(GetBattleEventSystem(), player, kind, true, army, targetArmy, code, object);
  return true;
}

bool PlayerOrderExpired(int32_t player) {
  const BattlePlayerRecord* record = Player(player);
  if (record == nullptr || (record->orderKind >= 0 && record->orderKind <= 3)) return false;
  return GetModeFrameCounter() >= record->orderEndTick;
}

// ---------------------------------------------------------- mission targets

bool MissionTargetOfficer(int32_t player, MissionTarget* out) {
  const BattlePlayerRecord* record = Player(player);
  const BattleDataBlock* block = GetBattleDataBlock();
  const BattleArmyRecord* own = record != nullptr ? GetArmyRecord(record->army) : nullptr;
  if (out == nullptr || block == nullptr || own == nullptr || !IsSide(own->side)) return false;
  const int32_t from = ArmyNode(*own);
  if (from == kBattleNoRouteNode) return false;
  const RouteBuildState* routes = GetRouteTableState();
  int32_t chosen = kBattleNoArmy;
  uint32_t best = 0;
  ForEachListedArmy(1 - own->side, [&](int32_t army) {
    const BattleArmyRecord* candidate = GetArmyRecord(army);
    if (candidate == nullptr || !InPlay(*candidate) || !ArmyHasOfficer(*candidate)) return false;
    if (HorizontalDistance(candidate->position, own->position) < kNearPlayerDistance) return false;
    const int32_t node = ArmyNode(*candidate);
    if (node == kBattleNoRouteNode || block->routeNodes[node].control >= kNodeStrongControl) return false;
    const uint32_t distance = GetRouteNodeTableEntry(block, routes, from, node);
    if (chosen == kBattleNoArmy || distance < best) {
      chosen = army;
      best = distance;
    }
    return false;
  });
  if (chosen == kBattleNoArmy) return false;
  out->kind = 0;
  out->army = chosen;
  out->base = kBattleNoBase;
  out->timeLimit = LimitFrames(TuningParameter(kOrderLimitParameter));
  return true;
}

// ------------------------------------------------------------- route tables

void BuildRouteTablesNow(BattleDataBlock* block, RouteBuildState* state) {
  if (block == nullptr || state == nullptr) return;
  // Builds both tables from a cleared record, copies them for the readers,
  // marks them built and makes the base hop and distance tables.
  RebuildBattleRoutes(block, state);
  for (int32_t n = 0; n < kBattleRouteNodes; ++n) {
    uint8_t chosen[kNodeNearestBases];
    uint16_t costs[kNodeNearestBases];
    int32_t count = 0;
    for (int32_t b = 0; b < kBattleBases; ++b) {
      const BattleBaseRecord& base = block->bases[b];
      if (!IsBaseValid(base) || base.routeNodeCount <= 0 || base.routeNodes[0] >= kBattleRouteNodes) continue;
      const uint16_t cost = GetRouteNodeTableEntry(block, state, n, base.routeNodes[0]);
      if (cost == kRouteUnreachable) continue;
      // Insertion by cost; a later base never passes an equal one, so the
      // lower index stays first among equals.
      int32_t at = count;
      while (at > 0 && costs[at - 1] > cost) --at;
      if (at >= kNodeNearestBases) continue;
      for (int32_t i = (count < kNodeNearestBases ? count : kNodeNearestBases - 1); i > at; --i) {
        chosen[i] = chosen[i - 1];
        costs[i] = costs[i - 1];
      }
      chosen[at] = static_cast<uint8_t>(b);
      costs[at] = cost;
      if (count < kNodeNearestBases) ++count;
    }
    BattleRouteNodeRecord& node = block->routeNodes[n];
    for (int32_t i = 0; i < kNodeNearestBases; ++i) {
      node.linkedBases[i] = i < count ? chosen[i] : static_cast<uint8_t>(kBattleNoBase);
    }
  }
}

void CopyNodeLinkBytes(BattleDataBlock* block) {
  if (block == nullptr) return;
  for (BattleRouteNodeRecord& node : block->routeNodes) {
    for (uint8_t* link : node.links) {
      link[kRouteLinkOpenByte] = link[4];
      link[kRouteLinkKindByte] = link[5];
    }
  }
}

void FloodNodeDepth(int32_t index, int32_t node, int32_t depth) {
  constexpr int32_t kWalkableStates = 6;
  constexpr uint8_t kClosedMapByte = 3;
  BattleDataBlock* block = GetBattleDataBlock();
  if (block == nullptr || (index != 0 && index != 1) || node < 0 || node >= kBattleRouteNodes || depth < 0 ||
      depth >= kRouteNodeNoDepth) {
    return;
  }
  BattleRouteNodeRecord& record = block->routeNodes[node];
  const int32_t mark = record.depthMarks[index] < kRouteNodeNoDepth ? record.depthMarks[index] : kRouteNodeNoDepth;
  if (record.state >= kWalkableStates || depth >= mark) return;
  record.depthMarks[index] = static_cast<uint8_t>(depth);
  // Each node's mark only falls, at most eight times, so the flood stays
  // small whatever the links.
  for (const uint8_t* link : record.links) {
    const int32_t next = link[kRouteLinkNodeByte];
    if (next >= kBattleRouteNodes || link[kRouteLinkOpenByte] == 0 || link[kRouteLinkKindByte] == 0) continue;
    const BattleRouteNodeRecord& target = block->routeNodes[next];
    if (target.state >= kWalkableStates || target.mapByte == kClosedMapByte) continue;
    FloodNodeDepth(index, next, depth + 1);
  }
}

void ClearNodeDepthMarks(int32_t index) {
  BattleDataBlock* block = GetBattleDataBlock();
  if (block == nullptr || (index != 0 && index != 1)) return;
  for (BattleRouteNodeRecord& node : block->routeNodes) node.depthMarks[index] = kRouteNodeNoDepth;
}

bool ReleaseUnitIndex(int32_t unit) {
  BattleDataBlock* block = GetBattleDataBlock();
  return block != nullptr && ReleaseUnit(block, unit);
}

// ------------------------------------------------------------------ the stage

int32_t MapStageNumber(int32_t stageId, int32_t* second) {
  static constexpr int32_t kStageNumbers[24] = {110, 110, 115, 111, 116, 111, 116, 111, 116, 112, 111, 113,
                                                116, 113, 117, 112, 112, 116, 112, 113, 114, 114, 118, 119};
  if (second != nullptr) *second = 114;
  if (stageId >= 0 && stageId < 24) return kStageNumbers[stageId];
  if (stageId == 141) return 114;
  if (stageId >= 140 && stageId <= 149) return 113;
  return -1;
}

int32_t GetStageBand(int32_t stageId) {
  return (stageId >= 0 && stageId < 24) || (stageId >= 140 && stageId <= 149) ? 2 : 1;
}

// ------------------------------------------------------------ bases and sides

void ClearOutOfWorldBases(BattleDataBlock* block) {
  if (block == nullptr) return;
  for (BattleBaseRecord& base : block->bases) {
    if (!IsBaseValid(base)) base.baseFlags &= ~kBaseFlagInWorld;
  }
}

void SyncBaseAiRecords(BattleDataBlock* block) {
  BattleSimBlock* sim = GetBattleSimBlock();
  if (block == nullptr || sim == nullptr) return;
  for (int32_t b = 0; b < kBattleBases && b < kSimBases; ++b) {
    const BattleBaseRecord& base = block->bases[b];
    if (!IsBaseValid(base)) continue;
    BaseAiRecord& record = sim->bases[b];
    record.node = base.routeNodeCount > 0 ? base.routeNodes[0] : static_cast<uint8_t>(kBattleNoRouteNode);
    record.owner = static_cast<uint8_t>(base.owner >= 0 && base.owner <= kBattleNoSide ? base.owner : kBattleNoSide);
  }
}

void SumSideStratagemTotals(int32_t side) {
  constexpr int32_t kMostTotal = 30000;
  constexpr int32_t kStratagemRows = 112;
  BattleDataBlock* block = GetBattleDataBlock();
  BattleSideRecord* record = GetSideRecord(side);
  if (block == nullptr || record == nullptr) return;
  ForEachListedArmy(side, [&](int32_t army) {
    if (army >= kSetupArmies) return false;
    for (const int16_t stratagem : block->sideSetup[army].itemSlots) {
      if (stratagem < 0 || stratagem >= kStratagemRows) continue;
      const StratagemEffectRecord* row = GetStratagemRow(stratagem);
      if (row == nullptr) continue;
      for (int32_t i = 0; i < kSideStratagemLevels; ++i) {
        const int32_t sum = record->stratagemLevels[i] + row->values21[i];
        record->stratagemLevels[i] =
            static_cast<int16_t>(sum < -kMostTotal ? -kMostTotal : (sum > kMostTotal ? kMostTotal : sum));
      }
    }
    return false;
  });
}

int32_t PickSideEntryPoint(int32_t side, int32_t choice, float out[4]) {
  const BattleDataBlock* block = GetBattleDataBlock();
  if (block == nullptr || out == nullptr || !IsSide(side)) return kBattleNoBase;
  int32_t entries[kBattleBases];
  int32_t owned[kBattleBases];
  int32_t entryCount = 0;
  int32_t ownedCount = 0;
  for (int32_t b = 0; b < kBattleBases; ++b) {
    const BattleBaseRecord& base = block->bases[b];
    if (base.owner != side) continue;
    owned[ownedCount++] = b;
    if ((base.baseFlags & kBaseFlagEntryPoint) != 0) entries[entryCount++] = b;
  }
  int32_t chosen = kBattleNoBase;
  if (entryCount > 0) {
    chosen = choice >= 0 && choice <= 1 && choice < entryCount ? entries[choice]
                                                               : entries[RandomInt(static_cast<uint32_t>(entryCount))];
  } else if (ownedCount > 0) {
    chosen = owned[RandomInt(static_cast<uint32_t>(ownedCount))];
  } else {
    return kBattleNoBase;
  }
  const BattleBaseRecord& base = block->bases[chosen];
  const int32_t nodes =
      base.routeNodeCount < 0 ? 0 : (base.routeNodeCount > kBaseRouteNodes ? kBaseRouteNodes : base.routeNodeCount);
  const int32_t pick = nodes >= 2 ? static_cast<int32_t>(RandomInt(static_cast<uint32_t>(nodes))) : 0;
  const BattleRouteNodeRecord* node = pick > 0 ? GetRouteNodeRecord(base.routeNodes[pick]) : nullptr;
  if (node != nullptr) {
    out[0] = node->position[0];
    out[1] = node->position[1];
    out[2] = node->position[2];
  } else {
    // The facing is kept in degrees.
    const float angle = base.direction * 0.017453292f;
    out[0] = base.position[0] + kEntryPointReach * std::sin(angle);
    out[1] = base.position[1];
    out[2] = base.position[2] + kEntryPointReach * std::cos(angle);
  }
  out[3] = 1.0f;
  return chosen;
}

void PositionBounds(const float position[4], float angle, float outMin[3], float outMax[3]) {
  if (position == nullptr || outMin == nullptr || outMax == nullptr) return;
  static constexpr float kOffsets[2][2] = {{-500.0f, 0.0f}, {500.0f, 300.0f}};
  const float s = std::sin(angle);
  const float c = std::cos(angle);
  for (int32_t i = 0; i < 2; ++i) {
    // Turning (x, z) by the heading: +z goes to (sin a, cos a).
    const float x = position[0] + kOffsets[i][0] * c + kOffsets[i][1] * s;
    const float z = position[2] - kOffsets[i][0] * s + kOffsets[i][1] * c;
    if (i == 0 || x < outMin[0]) outMin[0] = x;
    if (i == 0 || x > outMax[0]) outMax[0] = x;
    if (i == 0 || z < outMin[2]) outMin[2] = z;
    if (i == 0 || z > outMax[2]) outMax[2] = z;
  }
  outMin[1] = outMax[1] = position[1];
}

// ------------------------------------------------------------------ lines

bool PostStandardLine(int32_t army, int32_t kind) {
  BattleEventSystem* system = GetBattleEventSystem();
  if (system == nullptr || system->script == nullptr ||
      (system->script->flagWord & kEventFlagSkipLowScriptEvents) != 0) {
    return false;
  }
  static constexpr int32_t kLines[4] = {29, -1, 30, 32};
  switch (kind) {
    case 1:
      return PostOfficerPairEvent(system, army, 4, army);
    case 0:
    case 2:
    case 3:
      return PostLineEvent(system, kLines[kind], kStandardLineEventId, army, false, false);
    default:
      return false;
  }
}
