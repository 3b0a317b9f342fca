#pragma once
// Whether a base is linked to its side's home base: the chain of bases of
// one owner that the opening deployment and the capture rules read
// through each base's `connected` byte.
//
// Two bases are neighbours when a route node of one's node list is, or
// has a link slot to, a route node of the other's. A base is connected
// when its owner (side 0 or 1) has a valid home base that it reaches
// through neighbours of the same owner; the home base is connected to
// itself.

#include <cstdint>

#include "game/battle/mode/battle_data_block.h"

// Sets base `base`'s `connected` byte (1 linked, 0 not; 0 also without an
// owner side, without a valid home base or for an index outside the
// bases) on `block`.
void UpdateBaseConnection(BattleDataBlock* block, int32_t base);
// Whether bases a and b of `block` are neighbours (see above).
bool AreBasesNeighbours(const BattleDataBlock& block, int32_t a, int32_t b);
