#pragma once
// The purse the player spends from, and the player's income and spending
// through it. A purse is a CounterBlock (counter_block.h): AddPlayerGold
// works on amount 0; the money that upkeep, shops and officer costs take is
// amount 2 (counter2), which the realm screens show beside pictogram 11.

#include <cstdint>

struct CounterBlock;

// The player officer's own purse while its position is 9 (without
// influence), else the purse of the influence it serves. Null without a
// player record, for a player officer outside 0..2102, or for an officer
// with a position below 9 that serves no influence (or has no person).
CounterBlock* GetPlayerPurse();

// Adds a signed amount to amount 0 of the player's purse as the clamped
// adder does, then keeps the stored money within 0..999,999 (a negative
// result becomes 0). Nothing without a purse.
void AddPlayerGold(int32_t amount);
// The same on amount 2 (counter2), the money officer appointments cost.
void AddToPlayerPurseThird(int32_t amount);

// The purse of influence `influence` (0..39); null for
// another id or without the influence table.
CounterBlock* GetInfluencePurse(int32_t influence);
