#pragma once
// PlayerLinkRecords (the tether record): each player's target, link state and the effects that
// show the link; 23 words, kept at 92 bytes because the battle snapshot
// stores the record whole.

#include <cstddef>
#include <cstdint>

struct PlayerLinkRecords {
  uint32_t touchFlags;         // [0] bit 0 player 0, bit 1 player 1
  uint32_t targetHandle[2];    // [1], [2] -1: none
  int32_t state[2];            // [3], [4] 0..3
  float timer[2][2];           // [5..8] {start value, remaining}
  uint32_t linkEffect[2][2];   // [9..12]
  uint32_t actionEffect[2][4]; // [13..20]
  uint32_t partnerHandle[2];   // [21], [22]
};
static_assert(sizeof(PlayerLinkRecords) == 92);
static_assert(offsetof(PlayerLinkRecords, linkEffect) == 9 * 4);
static_assert(offsetof(PlayerLinkRecords, partnerHandle) == 21 * 4);

// Side 0 or 1's link effects stopped and its action effects ended, each
// handle then 0; another side does nothing.
void ClearPlayerLinkEffects(PlayerLinkRecords* records, int32_t side);
// Handles -1, states 0, the link effects stopped and the action effects
// ended (then cleared).
void ResetPlayerLinkRecords(PlayerLinkRecords* records);
