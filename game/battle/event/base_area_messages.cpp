/*
 * Keeps an army's current base word in step with the ground its groups stand on and turns a change
 * of that word into a side message. NoteArmyBaseArea resolves the current group to a route node
 * and the node to a base, then takes the arrival or departure branch, while Tell applies the
 * remaining conditions for posting. The word is written before Tell runs, so a message held back
 * there is dropped, not retried on the next call.
 */
#include "game/battle/event/base_area_messages.h"

#include <algorithm>

#include "game/battle/event/battle_event_system.h"
#include "game/battle/event/event_runner.h"
#include "game/battle/mode/battle_values.h"
#include "game/battle/sim/army_ai_record.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/battle_sim_services.h"

namespace {

int32_t BaseOfNode(const BattleDataBlock& block, int32_t node) {
  if (node < 0 || node >= kBattleRouteNodes) return kBattleNoBase;
  const int32_t base = block.routeNodes[node].base;
  return base < kBattleBases ? base : kBattleNoBase;
}

int32_t GroupNode(const BattleDataBlock& block, int32_t group) {
  return group >= 0 && group < kBattleGroups ? block.groups[group].node : kBattleNoRouteNode;
}

// A player's current group stands on the base's first route node.
bool PlayerAtBaseEntry(const BattleDataBlock& block, const BattleBaseRecord& base) {
  if (base.routeNodeCount <= 0) return false;
  const int32_t first = base.routeNodes[0];
  const BattleSimServices& services = GetBattleSimServices();
  const int32_t players = std::clamp(services.playerCount(), 0, 2);
  for (int32_t p = 0; p < players; ++p) {
    if (GroupNode(block, services.playerGroup(p)) == first) return true;
  }
  return false;
}

// Whether none of the army's groups stands on a node of `base`.
bool ArmyLeftBase(const BattleDataBlock& block, const BattleArmyRecord& army, int32_t base) {
  // An army with no groups skips the loop and counts as having left.
  for (int32_t i = 0; i < std::clamp(army.groupCount, 0, kArmyGroupListCapacity); ++i) {
    if (BaseOfNode(block, GroupNode(block, army.groupList[i])) == base) return false;
  }
  return true;
}

void Tell(const BattleDataBlock& block, const BattleArmyRecord& army, int32_t base, int32_t text,
          const BaseAreaCount& count) {
  const BattleBaseRecord& record = block.bases[base];
  if (count.postSideMessage == nullptr || (record.baseFlags & kBaseFlagUnderAttack) == 0) return;
  if (count.system != nullptr && IsEventPaused(*count.system)) return;
  if (!PlayerAtBaseEntry(block, record)) return;
  // World units become grid cells by dropping the fraction: 12750.0 gives cell 12.
  const int32_t cell[2] = {static_cast<int32_t>(record.position[0] / 1000.0f),
                           static_cast<int32_t>(record.position[2] / 1000.0f)};
  count.postSideMessage(army.side, army.side, text, kBaseAreaMessageEventId, kSideMessageTagOfficer, army.officer,
                        kSideMessageTagBase, base, cell, kSideMessageTagNone, 0);
}

}  // namespace

void NoteArmyBaseArea(BattleArmyRecord* army, BaseAreaCount* count) {
  BattleDataBlock* block = GetBattleDataBlock();
  if (army == nullptr || count == nullptr || block == nullptr) return;
  if (army < block->armies || army >= block->armies + kBattleArmies) return;
  if ((army->flags & kArmyOutOfPlay) != 0) return;
  const int32_t index = static_cast<int32_t>(army - block->armies);
  const ArmyAiRecord* ai = GetArmyAiRecord(index);
  // An army without an AI record gets state 0, which is neither marching nor holding, so its
  // messages stay allowed.
  const int32_t state = ai != nullptr ? ai->state : 0;
  const bool players = (army->flagsB & kPlayersArmy) != 0;
  const int32_t at = BaseOfNode(*block, GroupNode(*block, GetArmyCurrentGroup(*army)));
  if (at < kBattleBases) {
    // Counting comes before the owner test, so armies standing in a base their side does not hold
    // are counted too.
    if (at == count->base) ++count->count;
    if (block->bases[at].owner != army->side || at == army->currentBase) return;
    // Moving straight from one held base to another overwrites the word here, and no departure is
    // told for the old base.
    army->currentBase = at;
    if (!players && state != kArmyAiStateMarching && state != kArmyAiStateHolding) {
      Tell(*block, *army, at, kBaseArrivalText, *count);
    }
    return;
  }
  const int32_t last = army->currentBase;
  if (last < 0 || last >= kBattleBases) return;
  // One group still on a node of the base keeps the word, even when the current group has moved
  // outside.
  if (block->bases[last].owner != army->side || !ArmyLeftBase(*block, *army, last)) return;
  army->currentBase = kBattleNoBase;
  if (!players && state != kArmyAiStateMarching) Tell(*block, *army, last, kBaseDepartureText, *count);
}
