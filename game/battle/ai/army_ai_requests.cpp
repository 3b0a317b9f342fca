/*
 * Lets an army take up a request from the simulation block and copies that request into its AI
 * record. A request reaches the context by one of two routes: the army's own entry in the
 * secondary tables, or the open list, where the army first bids and only finds itself named as
 * bidder on a later scan. Applying works from the claimed pointer in the context, so a successful
 * find or claim has to come first. The result is either a new policy or a new order, and both end
 * with the army in state 0.
 */
#include "game/battle/ai/army_ai_requests.h"

#include "game/battle/ai/army_ai_goals.h"
#include "game/battle/ai/army_ai_queries.h"
#include "game/battle/ai/battle_ai_services.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/sim/battle_sim_services.h"
#include "game/battle/sim/route_table_build.h"
#include "game/battle/sim/sim_constants.h"

namespace {

// A bid is 10000 less a tenth of the route distance to the request's
// target, never below 0.
constexpr int32_t kMostRequestScore = 10000;
// Integer division: a distance of 2345 scores 10000 - 234 = 9766. From 100000 upward the score is
// 0, which ClaimAiRequest treats as no bid at all.
constexpr int32_t kRequestDistanceDivisor = 10;

// The request's policy / order when it names one, else -1.
int32_t RequestedPolicy(const AiRequestRecord& request) {
  return request.policy >= 0 && request.policy < kArmyAiNoPolicy ? request.policy : -1;
}

int32_t RequestedOrder(const AiRequestRecord& request) {
  return request.order >= 0 && request.order < kSimNoRequestOrder ? request.order : -1;
}

void ApplyRequestedPolicy(ArmyAiRecord* record, const AiRequestRecord& request, int32_t policy) {
  // Targets are tried as army, then base, then node, and the first one in range wins. A request
  // naming both an army and a base goes to the army.
  if (request.targetArmy >= 0 && request.targetArmy < kSimArmies) {
    // Initialising drops any policy target, so the new one has to be written afterwards.
    InitArmyAiRecord(record, policy);
    record->policyTargetArmy = request.targetArmy;
  } else if (request.targetBase >= 0 && request.targetBase < kSimBases) {
    SetArmyPolicyAtBase(record, policy, request.targetBase);
  } else if (request.targetNode >= 0 && request.targetNode < kSimRouteNodes) {
    SetArmyPolicyAtPoint(policy, request.targetNode, record, request.position);
  } else {
    InitArmyAiRecord(record, policy);
  }
  // The order left from before is cleared so that the new policy picks the next one.
  SetArmyOrder(0, record);
}

void ApplyRequestedOrder(ArmyAiRecord* record, const AiRequestRecord& request, int32_t order) {
  // The slot is cut to its low byte and stored signed, so 255 becomes -1, which the cast order
  // reads as no slot.
  if (order == kArmyAiOrderCastStratagem) record->itemSlot = static_cast<int8_t>(request.itemSlot & 0xFF);
  if (request.targetArmy >= 0 && request.targetArmy < kSimArmies) {
    SetArmyOrderOnArmy(order, record, request.targetArmy);
  } else if (request.targetBase >= 0 && request.targetBase < kSimBases) {
    SetArmyOrderAtBase(order, record, request.targetBase);
  } else if (request.targetNode >= 1 && request.targetNode < kSimRouteNodes) {
    // Node 0 does not count as a target here, unlike in ApplyRequestedPolicy; it falls through to
    // the order without a target.
    SetArmyOrderAtPoint(order, record, request.targetNode, request.position, request.heading);
  } else {
    SetArmyOrder(order, record);
  }
  // The reset time is absolute: a delay of 90 at frame 1000 stores 1090. A delay of 0 requests no
  // timed reset.
  if (request.delay != 0) {
    record->flags |= kArmyAiTimedResetPending;
    record->resetTime = GetModeFrameCounter() + static_cast<uint32_t>(request.delay);
  }
}

}  // namespace

bool FindArmyOwnRequest(ArmyAiContext& context) {
  BattleSimBlock* block = GetBattleSimBlock();
  if (block == nullptr || context.record == nullptr) return false;
  const int32_t army = context.record->army;
  // The secondary tables have one entry per army up to this limit; armies beyond it have no entry
  // of their own.
  if (army < 0 || army >= kSimSecondaryRequests) return false;
  AiRequestRecord* first = &block->requests.firstSecondary[army];
  AiRequestRecord* second = &block->requests.secondSecondary[army];
  if (first->army == army) {
    context.claimedRequest = first;
  } else if (second->army == army) {
    context.claimedRequest = second;
  } else {
    return false;
  }
  return true;
}

void ApplyAiRequest(ArmyAiContext& context) {
  ArmyAiRecord* record = context.record;
  const AiRequestRecord* request = context.claimedRequest;
  if (record == nullptr || request == nullptr) return;
  // The policy is tested first, so when a request carries both, its order is ignored.
  if (const int32_t policy = RequestedPolicy(*request); policy >= 0) {
    ApplyRequestedPolicy(record, *request, policy);
  } else if (const int32_t order = RequestedOrder(*request); order >= 0) {
    ApplyRequestedOrder(record, *request, order);
  } else {
    return;
  }
  EnterArmyState(0, record);
}

int32_t AiRequestTargetNode(const AiRequestRecord& request) {
  if (const ArmyAiRecord* army = GetArmyAiRecord(request.targetArmy); army != nullptr) return army->node;
  const BattleSimBlock* block = GetBattleSimBlock();
  if (block != nullptr && request.targetBase >= 0 && request.targetBase < kSimBases) {
    return block->bases[request.targetBase].node;
  }
  return request.targetNode;
}

int32_t ScoreAiRequest(const ArmyAiRecord& record, const AiRequestRecord& request) {
  BattleDataBlock* data = GetBattleDataBlock();
  if (data == nullptr) return 0;
  // A node at or past the end of the table is measured from node 0, which keeps the index inside
  // routeNodes.
  const int32_t from = record.node < kSimRouteNodes ? record.node : 0;
  const int32_t distance = ReadFirstRouteTableEntry(data, GetBattleSimServices().routeTableState(),
                                                    &data->routeNodes[from], AiRequestTargetNode(request), true);
  const int32_t tenth = distance / kRequestDistanceDivisor;
  return kMostRequestScore - (tenth < kMostRequestScore ? tenth : kMostRequestScore);
}

bool ClaimAiRequest(ArmyAiContext& context) {
  BattleSimBlock* block = GetBattleSimBlock();
  ArmyAiRecord* record = context.record;
  if (block == nullptr || record == nullptr) return false;
  const BattleArmyRecord* army = GetArmyRecord(record->army);
  // An army without a battle record gets no side: it can still claim a request that names it, but
  // it cannot bid.
  const int32_t side = army != nullptr ? army->side : kBattleNoSide;
  for (AiRequestRecord& request : block->requests.requests) {
    // This comes before the side test, so a request naming the army is claimed whatever side it
    // belongs to. A bid won below is claimed here on a later call, and until then another army can
    // replace it with a higher bid.
    if (request.army == record->army || request.bidder == record->army) {
      context.claimedRequest = &request;
      return true;
    }
    // Only a live side's armies bid: an empty request names side 2.
    if ((side != 0 && side != 1) || request.side != side) continue;
    const int32_t score = ScoreAiRequest(*record, request);
    if (score == 0) continue;
    // The comparison is strict, so on equal scores the earlier bidder keeps the request.
    if (request.bidder >= kSimArmies || request.bid < score) {
      request.bidder = record->army;
      request.bid = score;
    }
    return false;
  }
  return false;
}
