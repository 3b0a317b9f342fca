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

struct BattlePlayerBlock;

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
// The position and the facing of the mount record the player is linked to
// (its mount index below 150), while that record's position holds for the
// player (flag 0x8000): true. False, leaving the outs alone, for no link,
// a record without the flag, a player not taking part or no simulation
// block.
bool GetPlayerLinkedActorPosition(int32_t player, float outPosition[4], float* outValue);
// Bit `bit` (0..31) of the relation mask of the player's side; false
// without a side.
bool TestPlayerSideBit(int32_t player, int32_t bit);

// The highest score a player reaches.
inline constexpr int32_t kPlayerScoreMost = 9999999;
// The player's score moved by `amount`, kept within 0..9,999,999.
void AddPlayerScore(int32_t player, int32_t amount);
// The player's score; 0 for a player not taking part.
int32_t GetPlayerScore(int32_t player);

// ------------------------------------------------------------------ links

// The officer master row bytes A (GetMasterRowByte53) of the units a
// player's character takes hold of: 1 and 15..19.
inline constexpr int32_t kLinkableUnitByteA = 1;
inline constexpr int32_t kLinkableUnitByteAFirst = 15;
inline constexpr int32_t kLinkableUnitByteALast = 19;
// When `actor` is player 0's character actor (else player 1's) and unit
// `unit` (0..149) is led by a master row of a linkable byte A: that
// player's `linkUnit` = unit and `linkNext` = -1. True when a link was
// made; false, nothing changed, for a null block, an actor that is no
// player's (a negative one never is), a unit out of range or another byte.
// Both records are searched whatever the player count, as the actors hold
// their indices before the count is set.
bool LinkPlayerToUnit(int32_t actor, int32_t unit, BattlePlayerBlock* block);
// Player 0 or 1 struck battle object `value`: its `linkNext` = value and
// `linkUnit` = 150. Nothing for another player or a null block.
void SetPlayerLinkValue(int32_t player, int32_t value, BattlePlayerBlock* block);
// `out` = {value, the player's side index word, the player's value word};
// false, `out` untouched, for a player not taking part, without a side or
// for a null `out`.
bool GetPlayerSideInfo(int32_t player, int32_t out[3], int32_t value);
