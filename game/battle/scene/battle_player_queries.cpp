/*
 * Answers questions about a player by following the ids in the player's record into the battle
 * data: the group to its route node and base, the side to its home base and relation mask, the
 * mount to its position. Most queries start from GetTakingPartPlayerRecord, so a player who is not
 * taking part yields the none value, false or 0. The score and the two link fields are also
 * written here. The link setters work on the block the caller passes, while the score uses the
 * current one.
 */
#include "game/battle/scene/battle_player_queries.h"

#include <algorithm>

#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/officer_master_rows.h"
#include "game/battle/scene/battle_player_block.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/mount_record.h"

namespace {

const BattleRouteNodeRecord* PlayerNodeRecord(int32_t player) {
  const int32_t node = GetPlayerNode(player);
  return node != kBattleNoRouteNode ? GetRouteNodeRecord(node) : nullptr;
}

}  // namespace

// A player has no position on the route of its own; it counts as standing where its group stands.
// A missing record, a missing group or a node out of range all give the same none value, so
// callers need only one test.
int32_t GetPlayerNode(int32_t player) {
  const BattlePlayerRecord* record = GetTakingPartPlayerRecord(player);
  const BattleGroupRecord* group = record != nullptr ? GetGroupRecord(record->group) : nullptr;
  if (group == nullptr || group->node < 0 || group->node >= kBattleRouteNodes) return kBattleNoRouteNode;
  return group->node;
}

int32_t GetPlayerNodeBase(int32_t player) {
  const BattleRouteNodeRecord* node = PlayerNodeRecord(player);
  return node != nullptr ? node->base : kBattleNoBase;
}

int32_t FindPlayerAtNode(int32_t side, int32_t node) {
  // Rejecting such a node first matters because GetPlayerNode answers with a none value, which a
  // bad argument could otherwise equal and so match a player who stands nowhere.
  if (node < 0 || node >= kBattleRouteNodes) return -1;
  for (int32_t p = 0; p < CurrentBattlePlayerCount(); ++p) {
    const BattlePlayerRecord* record = GetTakingPartPlayerRecord(p);
    if (record != nullptr && record->side == side && GetPlayerNode(p) == node) return p;
  }
  return -1;
}

bool AnyPlayerAtBase(int32_t base) {
  const BattleBaseRecord* record = GetBaseRecord(base);
  // Keeps a base without a valid route node from matching players whose own node is the none
  // value.
  if (record == nullptr || record->routeNode >= kBattleRouteNodes) return false;
  for (int32_t p = 0; p < CurrentBattlePlayerCount(); ++p) {
    if (GetPlayerNode(p) == record->routeNode) return true;
  }
  return false;
}

// The position is that of the home base of the player's side, not of the base the player stands
// at; GetPlayerNodeBase gives the latter. IsSide must pass before the side is used as an index.
bool GetPlayerBasePosition(int32_t player, float out[4]) {
  const BattlePlayerRecord* record = GetTakingPartPlayerRecord(player);
  const BattleDataBlock* block = GetBattleDataBlock();
  if (record == nullptr || block == nullptr || out == nullptr || !IsSide(record->side)) return false;
  const BattleBaseRecord* base = GetBaseRecord(block->sides[record->side].homeBase);
  if (base == nullptr) return false;
  out[0] = base->position[0];
  out[1] = base->position[1];
  out[2] = base->position[2];
  out[3] = 1.0f;
  return true;
}

bool GetPlayerLinkedActorPosition(int32_t player, float outPosition[4], float* outValue) {
  const BattlePlayerRecord* record = GetTakingPartPlayerRecord(player);
  if (record == nullptr || outPosition == nullptr || outValue == nullptr) return false;
  const MountRecord* mount = GetMountRecord(record->mount);
  // A mount counts only while this flag is set; otherwise the answer is false and both outputs
  // keep their old contents.
  if (mount == nullptr || (mount->flags & kMountMayTakeOwner) == 0) return false;
  outPosition[0] = mount->position.x;
  outPosition[1] = mount->position.y;
  outPosition[2] = mount->position.z;
  outPosition[3] = mount->position.w;
  *outValue = mount->facing;
  return true;
}

bool TestPlayerSideBit(int32_t player, int32_t bit) {
  const BattlePlayerRecord* record = GetTakingPartPlayerRecord(player);
  const BattleDataBlock* block = GetBattleDataBlock();
  // The bit range is checked because shifting a 32-bit value by 32 or more, or by a negative
  // amount, is undefined. With a mask of 0x5, bit 2 answers true and bit 1 false.
  if (record == nullptr || block == nullptr || !IsSide(record->side) || bit < 0 || bit > 31) return false;
  return (block->sides[record->side].relationMask & (1u << bit)) != 0;
}

void AddPlayerScore(int32_t player, int32_t amount) {
  BattlePlayerBlock* block = GetCurrentBattlePlayerBlock();
  if (block == nullptr || player < 0 || player >= PlayerCountOf(*block)) return;
  int32_t& score = block->players[player].score;
  // Added in 64 bits so that a large amount cannot overflow before the clamp. A negative amount
  // lowers the score, but not below 0.
  score = static_cast<int32_t>(std::clamp<int64_t>(int64_t{score} + amount, 0, kPlayerScoreMost));
}

int32_t GetPlayerScore(int32_t player) {
  const BattlePlayerRecord* record = GetTakingPartPlayerRecord(player);
  return record != nullptr ? record->score : 0;
}

bool LinkPlayerToUnit(int32_t actor, int32_t unit, BattlePlayerBlock* block) {
  const BattleDataBlock* data = GetBattleDataBlock();
  if (block == nullptr || data == nullptr || unit < 0 || unit >= kBattleUnits) return false;
  const int32_t player = FindPlayerIndexByActor(actor, block);
  if (player < 0) return false;
  const int32_t byteA = GetMasterRowByte53(data->units[unit].masterRow);
  // The unit's master row decides whether it can be held: its byte must equal one single value or
  // lie in an inclusive range. Nothing has been written yet, so a refused unit leaves the earlier
  // link in place.
  if (byteA != kLinkableUnitByteA && (byteA < kLinkableUnitByteAFirst || byteA > kLinkableUnitByteALast)) return false;
  block->players[player].linkUnit = unit;
  // The two links exclude each other: setting one clears the other here and in SetPlayerLinkValue.
  block->players[player].linkNext = -1;
  return true;
}

// Accepts either record whatever the player count. `value` is stored unchecked, and passing -1
// leaves the player with no link at all.
void SetPlayerLinkValue(int32_t player, int32_t value, BattlePlayerBlock* block) {
  if (block == nullptr || player < 0 || player >= kBattlePlayerCount) return;
  block->players[player].linkNext = value;
  block->players[player].linkUnit = kBattleNoUnit;
}

bool GetPlayerSideInfo(int32_t player, int32_t out[3], int32_t value) {
  const BattlePlayerRecord* record = GetTakingPartPlayerRecord(player);
  const BattleDataBlock* block = GetBattleDataBlock();
  if (record == nullptr || block == nullptr || out == nullptr || !IsSide(record->side)) return false;
  // The caller's `value` is passed straight through as the first word; only the other two come
  // from battle state.
  out[0] = value;
  out[1] = block->sides[record->side].sideIndex;
  out[2] = record->value;
  return true;
}
