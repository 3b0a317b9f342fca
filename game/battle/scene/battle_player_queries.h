#pragma once
// The battle's questions about its players beside the sides and bases:
// which player stands on a route node, whether one stands at a base, the
// base of a player's node, a player's home base position and the relation
// bits of a player's side.
//
// Players are those taking part (index below the current block's player
// count); another index, or no current block, answers false, -1, 20 or
// nothing.
//
// Threads: the thread that steps the frame and the AI thread, without
// locks.

#include <cstdint>

// The route node of player `player`'s group; 128 none.
int32_t GetPlayerNode(int32_t player);
// The base (`base` byte) of the route node of the player's group; 20 none.
int32_t GetPlayerNodeBase(int32_t player);
// The first player on side `side` whose group stands on route node
// `node`; -1 when none.
int32_t FindPlayerAtNode(int32_t side, int32_t node);
// Some player's group stands on base `base`'s route node.
bool AnyPlayerAtBase(int32_t base);
// `out` (x, y, z, w 1) = the position of the home base of the player's
// side; false, `out` untouched, without a side or a valid home base.
bool GetPlayerBasePosition(int32_t player, float out[4]);
// Bit `bit` (0..31) of the relation mask of the player's side; false
// without a side.
bool TestPlayerSideBit(int32_t player, int32_t bit);

// The highest score a player reaches.
inline constexpr int32_t kPlayerScoreMost = 9999999;
// The player's score moved by `amount`, kept within 0..9,999,999.
void AddPlayerScore(int32_t player, int32_t amount);
// The player's score; 0 for a player not taking part.
int32_t GetPlayerScore(int32_t player);
