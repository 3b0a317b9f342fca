#pragma once
// The player tethers' effects of one side: two beams (effect 47) from the
// player's model to the target's, one at nodes 19 and one at nodes 20, and
// a spark (effect 48) on each of the four end nodes. The manager's tether
// step (FinishPlayerLinks) decides when a side starts; it reaches this
// through ActorServices::startLinkEffects. Runs in the finish phase on the
// actor manager's thread.

#include <cstdint>

struct ActorServices;
struct PlayerLinkRecords;

inline constexpr int32_t kTetherBeamEffect = 47;
inline constexpr int32_t kTetherNodeEffect = 48;

enum class TetherStart : int32_t {
  kStarted = 0,    // the six effects requested (each refused one keeps handle 0)
  kBadSide = 1,    // a side other than 0 or 1: nothing read or written
  kNoPlayer = 2,   // the side's player actor is missing: nothing changed
  kNoTarget = 3,   // the side's target handle names no live actor: nothing changed
};

// Starts the effects of side `side` (0 or 1) of the record: the beam
// handles into linkEffect[side], the node handles (player 19, player 20,
// target 19, target 20) into actionEffect[side], and partnerHandle[side]
// takes the target handle they were started for. Effects a previous start
// left in the side's fields are stopped or ended first, so none is left
// running unowned. The other side is not touched.
TetherStart StartPlayerTetherEffects(PlayerLinkRecords* records, int32_t side);

// This file's ActorServices member: the link-effect start of the player
// links.
void InstallPlayerTetherServices(ActorServices* services);
