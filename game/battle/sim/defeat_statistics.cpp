/*
 * Turns one army's defeat into increments of capped counters in the battle data block. Flag bytes
 * choose the counters, and the ground flag also leads from the army's active group to its route
 * node, whose base owner or front value names a side. The counters are raised independently, so
 * one defeat can count in several.
 */
#include "game/battle/sim/defeat_statistics.h"

#include "game/battle/mode/battle_data_block.h"
#include "game/battle/sim/army_group_queries.h"

namespace {

constexpr int32_t kSharedFlagByte = 22;  // counted with byte 21
constexpr int32_t kGroundFlagByte = 27;
constexpr int32_t kKind23FlagByte = 23;
constexpr int32_t kFirstRingArmy = 120;
constexpr int32_t kLastRingArmy = 139;
// The front byte from which a node of no base counts as one side's ground.
constexpr int32_t kFrontLeast = 20;

void Raise(int32_t* counter) {
  if (*counter < kBattleStatsCap) ++*counter;
}

// The side whose ground counter the defeat raises: 0, 1, or -1 for none.
int32_t GroundSide(int32_t army) {
  int32_t node = GetActiveGroupRouteNode(GetArmyRecord(army));
  if (node < 0 || node >= kBattleRouteNodes) node = 0;
  const BattleRouteNodeRecord* record = GetRouteNodeRecord(node);
  if (record == nullptr) return -1;
  if (record->base >= kBattleBases) {
    // Front 20 gives side 0, -20 gives side 1, and 19 gives neither.
    if (record->front >= kFrontLeast) return 0;
    if (record->front <= -kFrontLeast) return 1;
    return -1;
  }
  const BattleBaseRecord* base = GetBaseRecord(record->base);
  if (base == nullptr) return -1;
  // The credit goes to the opponent of the base's owner.
  if (base->owner == 0) return 1;
  if (base->owner == 1) return 0;
  return -1;
}

}  // namespace

void AddDefeatStatistics(int32_t army, const DefeatFlagRecord* flags) {
  BattleDataBlock* block = GetBattleDataBlock();
  if (block == nullptr || flags == nullptr) return;
  BattleStatsRecord& stats = block->stats;
  const uint8_t* bytes = flags->bytes;
  Raise(&stats.total);
  for (int32_t i = 0; i < kBattleStatsFlagKinds; ++i) {
    const int32_t byte = kDefeatCountedFlags[i];
    // Bytes 21 and 22 share one counter, which rises once even when both are set.
    const bool set = bytes[byte] != 0 || (byte == kDefeatCountedFlags[5] && bytes[kSharedFlagByte] != 0);
    if (set) Raise(&stats.flagCounts[i]);
  }
  const bool ground = bytes[kGroundFlagByte] != 0;
  if (ground) {
    const int32_t side = GroundSide(army);
    // Side -1 means no credit and must not index sideCounts.
    if (side >= 0) Raise(&stats.sideCounts[side]);
  }
  if (bytes[kKind23FlagByte] != 0) {
    Raise(&stats.kind23Count);
    if (ground) Raise(&stats.kind23With27Count);
  }
  if (army >= kFirstRingArmy && army <= kLastRingArmy) Raise(&stats.firstRingArmyCount);
}
