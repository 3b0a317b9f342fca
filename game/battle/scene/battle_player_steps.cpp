#include "game/battle/scene/battle_player_steps.h"

#include <algorithm>
#include <cmath>

#include "engine/core/shared_random.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/scene/battle_data_setup.h"
#include "game/battle/scene/battle_player_block.h"
#include "game/battle/scene/companion_tables.h"
#include "game/battle/scene/unit_strength.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/route_table_build.h"

namespace {

constexpr uint32_t kGainPeriodTicks = 30;
constexpr uint32_t kSecondTicks = 60;
constexpr uint32_t kMarkSettleTicks = 15;
constexpr float kFarFromMark = 1500.0f;
constexpr int32_t kOrderValueChosen = 40;
constexpr uint32_t kArmyOutFlag = 0x1u;
// The event bits a player's place raises.
constexpr uint32_t kEventBaseConnected = 113;
constexpr uint32_t kEventBaseGuarded = 114;
constexpr uint32_t kEventBaseKind3 = 116;
constexpr int32_t kBaseKindThree = 3;

int32_t PlayerCount(const BattlePlayerBlock& players) { return std::clamp(players.playerCount, 0, kBattlePlayerCount); }

bool MarkBitSet(uint32_t id) {
  const uint64_t bits = GetGameModeState()->markBits.load(std::memory_order_relaxed);
  return ((bits >> (id - 100u)) & 1u) != 0;
}

// The battle kinds in which a base of kind 3 raises its event bit.
bool BaseKind3Counts(int32_t battleKind) {
  switch (battleKind) {
    case 0:
    case 2:
    case 4:
    case 6:
    case 8:
    case 10:
    case 11:
      return true;
    default:
      return false;
  }
}

bool LockedUnitAllowed(const BattlePlayerRecord& player) {
  const BattleUnitRecord* unit = GetUnitRecord(player.lockedUnit);
  const BattleSideRecord* side = GetSideRecord(player.side);
  if (unit == nullptr || side == nullptr || unit->side < 0 || unit->side >= kBattleDataSides) return false;
  return ((side->relationMask >> unit->side) & 1u) != 0;
}

bool ValidOrderKind(int32_t kind) { return kind >= 0 && kind <= 3; }

struct ChosenOrder {
  int32_t kind = -1;
  int32_t base = kBattleNoBase;
  int32_t army = kBattleNoArmy;
};

using Chooser = bool (*)(const BattlePlayerRecord*, int32_t*, int32_t*, int32_t*);

bool TryChooser(Chooser chooser, const BattlePlayerRecord& player, ChosenOrder* order) {
  if (chooser == nullptr) return false;
  ChosenOrder tried = *order;
  if (!chooser(&player, &tried.kind, &tried.base, &tried.army) || !ValidOrderKind(tried.kind)) return false;
  *order = tried;
  return true;
}

}  // namespace

// ------------------------------------------------------------ the record steps

void CountPursuers(BattlePlayerBlock* players) {
  if (players == nullptr) return;
  int32_t counts[kBattlePlayerCount] = {0, 0};
  for (int32_t unit = 0; unit < kBattleUnits; ++unit) {
    const UnitRuntimeRecord* runtime = GetUnitRuntimeRecord(unit);
    const BattleUnitRecord* record = GetLiveUnitRecord(unit);
    if (runtime == nullptr || record == nullptr || (runtime->flags & kUnitRuntimeActive) == 0) continue;
    if (record->side != 1 || (record->flags & kUnitFlagFixed) != 0) continue;
    const GroupAiRecord* group = runtime->group;
    if (group == nullptr || (group->flags & kGroupAiActive) == 0 || (group->flags & kGroupAiUnitBound) == 0) continue;
    if (runtime->target == nullptr) continue;
    for (int32_t p = 0; p < PlayerCount(*players); ++p) {
      const int32_t playerUnit = players->players[p].unit;
      if (playerUnit >= 0 && playerUnit < kBattleUnits && runtime->target->unit == playerUnit) ++counts[p];
    }
  }
  for (int32_t p = 0; p < PlayerCount(*players); ++p) {
    if (players->players[p].pursuerCount != counts[p]) players->players[p].pursuerCount = counts[p];
  }
}

void MarkPlayerUnitHurt(BattlePlayerRecord* player) {
  if (player == nullptr || (player->flagWord & kPlayerFlagUnitHurt) != 0) return;
  const BattleUnitRecord* unit = GetLiveUnitRecord(player->unit);
  if (unit == nullptr) return;
  const BattleGroupRecord* group = GetGroupRecord(unit->group);
  const BattleArmyRecord* army = group != nullptr ? GetArmyRecord(group->army) : nullptr;
  const float percent = army != nullptr ? static_cast<float>(army->capPercent) : 0.0f;
  const float maximum = unit->maximumStrength;
  const float cap = std::max(maximum - maximum * percent / 100.0f, 1.0f);
  if (unit->strength != cap) player->flagWord = static_cast<uint16_t>(player->flagWord | kPlayerFlagUnitHurt);
}

void StepPlayerOrder(BattlePlayerRecord* player, const PlayerStepFrame& frame, const PlayerStepOps& ops) {
  if (player == nullptr || !ValidOrderKind(player->orderKind) || frame.tick < player->orderEndTick) return;
  if (player->orderKind == 2) {
    const bool idGone = player->orderWord < 0 || ops.orderIdLive == nullptr || !ops.orderIdLive(player->orderWord);
    if (ops.completeOrder != nullptr) ops.completeOrder(player, idGone);
    return;
  }
  if (ops.releaseOrderArmy != nullptr) ops.releaseOrderArmy(player->orderArmy);
  player->orderKind = -1;
  player->orderArmy = kBattleNoArmy;
  player->targetArmy = kBattleNoArmy;
  player->orderValue = 0;
  player->targetBase = kBattleNoBase;
  player->orderWord = -1;
}

void StepPlayerGains(BattlePlayerRecord* player, const PlayerStepFrame& frame) {
  if (player == nullptr || frame.tick % kGainPeriodTicks >= static_cast<uint32_t>(std::max(frame.frameTicks, 1))) {
    return;
  }
  if (frame.tick < player->gainEndTick) {
    if (const BattleUnitRecord* unit = GetLiveUnitRecord(player->unit)) {
      const float rate = static_cast<float>(player->gainRate) / 10000.0f + 1.0f;
      AddUnitStrength(player->unit, unit->maximumStrength * rate / 100.0f);
    }
  }
}

bool IsFarFromMark(const BattlePlayerRecord& player, uint32_t tick) {
  if (tick < player.markTick || tick - player.markTick < kMarkSettleTicks) return false;
  const UnitRuntimeRecord* runtime = GetUnitRuntimeRecord(player.unit);
  if (runtime == nullptr) return false;
  const float dx = runtime->position.x - player.markPosition[0];
  const float dz = runtime->position.z - player.markPosition[2];
  return std::sqrt(dx * dx + dz * dz) > kFarFromMark;
}

void StepPlayerWait(BattlePlayerRecord* player, const PlayerStepFrame& frame, const PlayerStepOps& ops) {
  if (player == nullptr || player->wait == 0) return;
  player->wait = std::max(0, player->wait - frame.frameTicks);
  if (player->wait > 0) {
    if (IsFarFromMark(*player, frame.tick)) return;
    if (ops.orderMoving != nullptr && ops.orderMoving(player->orderWord)) return;
  }
  player->wait = 0;
  player->waitCompanion = 0;
}

// --------------------------------------------------------- the players' update

void UpdatePlayerEventBits(const BattlePlayerRecord& player, const PlayerStepFrame& frame) {
  if (TestGameModeFlags(kPlayerEventBitsHoldFlag, 0)) return;
  if (MarkBitSet(kEventBaseGuarded) && MarkBitSet(kEventBaseKind3)) return;
  const UnitRuntimeRecord* runtime = GetUnitRuntimeRecord(player.unit);
  const BattleRouteNodeRecord* node = runtime != nullptr ? GetRouteNodeRecord(runtime->node) : nullptr;
  const BattleBaseRecord* base = node != nullptr ? GetBaseRecord(node->base) : nullptr;
  if (base == nullptr || base->owner != 1) return;
  if (base->connected != 0) SetGameModeMarkBit(kEventBaseConnected);
  const BattleArmyRecord* guard = GetArmyRecord(base->guardArmy);
  if (base->connected != 0 && guard != nullptr && guard->side >= 0 && guard->side < kBattleDataSides &&
      (guard->flags & kArmyOutFlag) == 0) {
    SetGameModeMarkBit(kEventBaseGuarded);
  }
  if (BaseKind3Counts(frame.battleKind) && base->kind == kBaseKindThree) SetGameModeMarkBit(kEventBaseKind3);
}

void UpdatePlayers(BattlePlayerBlock* players, const PlayerStepFrame& frame, const PlayerStepOps& ops) {
  if (players == nullptr) return;
  const int32_t count = PlayerCount(*players);
  const bool held = TestGameModeFlags(kPlayerStepsHoldFlag, 0);
  for (int32_t p = 0; p < count; ++p) {
    BattlePlayerRecord& player = players->players[p];
    if (player.lockedUnit < kBattleNoUnit && (held || !LockedUnitAllowed(player))) player.lockedUnit = kBattleNoUnit;
    if (ops.lockStep != nullptr) ops.lockStep(&player);
  }
  if (!held) {
    CountPursuers(players);
    for (int32_t p = 0; p < count; ++p) {
      BattlePlayerRecord& player = players->players[p];
      UpdatePlayerEventBits(player, frame);
      MarkPlayerUnitHurt(&player);
      StepPlayerOrder(&player, frame, ops);
      StepPlayerGains(&player, frame);
      StepPlayerWait(&player, frame, ops);
      player.delays[0] = std::max(0, player.delays[0] - frame.frameTicks);
      // The input step (the pad mode, the stratagems and the side and army
      // orders) joins here once the players' pad words and the stratagems
      // exist.
    }
  }
  if (frame.tick % kSecondTicks != 0) return;
  for (int32_t p = 0; p < count; ++p) {
    BattlePlayerRecord& player = players->players[p];
    if (ops.secondStep != nullptr) ops.secondStep(&player);
    player.delays[1] = std::max(0, player.delays[1] - frame.frameTicks);
  }
  if (ops.summaryStep != nullptr) ops.summaryStep(players);
}

// ------------------------------------------------------------ the order choice

bool FindEmplacementOrder(const BattlePlayerRecord& player, const EmplacementTable* table, int32_t orderSeconds,
                          const PlayerStepOps& ops, EmplacementOrder* out) {
  const BattleArmyRecord* army = GetArmyRecord(player.army);
  const BattleDataBlock* block = GetBattleDataBlock();
  if (table == nullptr || out == nullptr || army == nullptr || block == nullptr || ops.stageObjectReady == nullptr) {
    return false;
  }
  const BattleGroupRecord* group = GetGroupRecord(army->group);
  const int32_t from = group != nullptr && group->node >= 0 && group->node < kBattleNoRouteNode ? group->node : 0;
  int32_t best = -1;
  uint32_t bestValue = kRouteUnreachable;
  for (int32_t i = 0; i < kEmplacementLayerEntries; ++i) {
    const EmplacementEntry& entry = table->entries[i];
    if (entry.type < 0 || entry.type > kEmplacementMaxType || !ops.stageObjectReady(entry.stageObject)) continue;
    const float dx = entry.position[0] - army->position[0];
    const float dz = entry.position[2] - army->position[2];
    const float reach = static_cast<float>(entry.range);
    if (dx * dx + dz * dz > reach * reach) continue;
    const uint32_t value = GetRouteNodeTableEntry(block, GetRouteTableState(), from, entry.node);
    if (value < bestValue) {
      bestValue = value;
      best = i;
    }
  }
  if (best < 0) return false;
  out->kind = 3;
  out->target = best;
  out->duration = orderSeconds * static_cast<int32_t>(kSecondTicks);
  return true;
}

void ChooseArmyOrderTarget(BattlePlayerRecord* player, const EmplacementTable* table, int32_t orderSeconds,
                           const PlayerStepFrame& frame, const PlayerStepOps& ops) {
  if (player == nullptr) return;
  const int32_t duration = orderSeconds * static_cast<int32_t>(kSecondTicks);
  ChosenOrder order;
  bool chosen = TryChooser(ops.firstChooser, *player, &order) || TryChooser(ops.secondChooser, *player, &order);
  if (!chosen) {
    EmplacementOrder emplacement;
    if (FindEmplacementOrder(*player, table, orderSeconds, ops, &emplacement)) {
      order.kind = emplacement.kind;
      order.army = emplacement.target;
      chosen = true;
    }
  }
  if (!chosen) {
    const bool armyFirst = NextRandom() % 100u > 49u;
    const Chooser first = armyFirst ? ops.armyChooser : ops.baseChooser;
    const Chooser second = armyFirst ? ops.baseChooser : ops.armyChooser;
    chosen = TryChooser(first, *player, &order) || TryChooser(second, *player, &order);
  }
  if (!chosen) {
    player->orderArmy = kBattleNoArmy;
    return;
  }
  player->orderKind = order.kind;
  player->targetBase = order.base;
  player->targetArmy = order.army;
  player->orderValue = kOrderValueChosen;
  player->orderEndTick = frame.tick + static_cast<uint32_t>(std::max(duration, 0));
  player->orderFlags &= ~1u;
  if (ops.issueOrder != nullptr) ops.issueOrder(player);
}

// ------------------------------------------------------------------ the hints

void UpdateHints(int32_t timers[], int32_t* hintPlayer, const PlayerStepFrame& frame, const HintOps& ops) {
  if (timers == nullptr || hintPlayer == nullptr) return;
  GameModeState* state = GetGameModeState();
  for (int32_t type = 0; type < kBattleHintTimers; ++type) {
    if (timers[type] < 1) {
      *hintPlayer = kHintBothPlayers;
      const uint32_t last = state->lastHintTick.load(std::memory_order_relaxed);
      const bool quiet = frame.tick >= last && frame.tick - last < kHintQuietTicks;
      if (!quiet && ops.condition != nullptr && ops.condition(type, hintPlayer)) {
        state->lastHintTick.store(frame.tick, std::memory_order_relaxed);
        if (ops.showHint != nullptr) ops.showHint(type);
      }
    }
    if (timers[type] > 0) {
      timers[type] -= frame.frameTicks;
    } else {
      timers[type] = kHintRestartTicks;
    }
  }
}
