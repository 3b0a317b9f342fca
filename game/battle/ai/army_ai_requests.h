#pragma once
// The AI requests an army takes: its own entry of the two secondary request
// tables, and what a claimed request writes into the army AI record.
//
// A claimed request lives for one handler step: the driver resets it to its
// empty values after the handler has run.

#include "game/battle/sim/battle_sim_block.h"

// For an army below 120: its own entry of the first secondary request
// table when that entry's assigned army is the army, else its own entry of
// the second secondary table when that one names it, becomes the context's
// claimed request. False (the context untouched) when neither does or
// there is no simulation block.
bool FindArmyOwnRequest(ArmyAiContext& context);

// What the claimed request says, copied into the army AI record: a policy
// (0..9) with its target and the order cleared, else an order (0..39) with
// its target, item slot (order 35) and timed reset; the state then ends
// with no target. A request with neither changes nothing; so does a
// context without a claimed request.
void ApplyAiRequest(ArmyAiContext& context);

// The open requests of the request area, in order: the first that names
// the army as its assigned army or its bidder becomes the context's
// claimed request (true). Before that, the first request of the army's
// side whose score is not 0 takes the army as its bidder when it has none
// or a lower bid, and the scan ends there (false) whether or not the bid
// won.
bool ClaimAiRequest(ArmyAiContext& context);
// 10000 less a tenth of the route distance from the army's node to the
// request's target node (integer division), never below 0. The target
// node is the target army's node, else the target base's node, else the
// request's node; an unbuilt route column is made ready first.
int32_t ScoreAiRequest(const ArmyAiRecord& record, const AiRequestRecord& request);
int32_t AiRequestTargetNode(const AiRequestRecord& request);
