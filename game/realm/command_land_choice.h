#pragma once
// Which lands the land step of a command lets the player choose, by the
// step's mode, and why it refuses the others. Lands are given as a 24-bit
// set (bit l: land l may be chosen). The player is the realm player's
// officer; "the player's influence" is the influence it serves, and the
// player's position its position byte.
//
// Modes: 0 the player's land; 1 it and its neighbours; 2 its neighbours;
// 3 (4) those held (not held) by the player's influence; 5 the lands of
// the player's influence (positions 0..3) or of the player (position 4);
// 6 the lands of the player's influence, 7 without the player's land; 8
// every land; 9 the lands not held by the player's influence; 10 the
// campaign targets; 11 the lands to defend; 12 the fronts the player may
// support; 13 the lands open to an order; 14 the neighbours of the
// influence chosen before; 15 every land but the player's; 16 the
// player's influence's lands whose holder is away; 17 the lands without a
// front against them.
//
// Threads: the thread that steps the realm.

#include <cstdint>

inline constexpr int32_t kCommunityModes = 18;

// The lands mode `mode` lets the player choose. Mode 14 reads
// `previousInfluence` (the influence chosen in the step before); mode 17
// gives `current` back unchanged for a player outside positions 0..4, and
// a mode outside 0..17 gives it back as well.
uint32_t GetCommunityLands(int32_t mode, int32_t previousInfluence, uint32_t current);

// The system text row that tells why mode `mode` refuses `land`; -1 when
// the mode explains nothing.
int32_t ExplainCommunityLandRefusal(int32_t mode, int32_t land);

// The lands that a raised front starts from or aims at (mode 10 leaves
// them out).
uint32_t GetCampaignFrontLands();

// The two development levels the land step's gauges show for land 0..23:
// the level now, and the level after the command. A command that changes
// the level (`developGain`, the definition's signed change) reaches the
// level plus the change, not below 0; one that leaves it shows what the
// next step of the front aiming at the land would make of it
// (ProjectedLandLevel), or the level itself when no front counts. Both 0
// for a land outside 0..23.
struct CommunityLandLevels {
  int32_t now = 0;
  int32_t after = 0;
};
CommunityLandLevels GetCommunityLandLevels(int32_t land, int32_t developGain);
