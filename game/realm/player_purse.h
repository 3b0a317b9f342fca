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
// A reward of three amounts added to the player's purse (AddWithHistory),
// then every amount brought within 0..999,999. Nothing without a purse or
// for a null reward.
void AddRewardToPlayerPurse(const CounterBlock* reward);

// ------------------------------------------------------------ reward grants
// The player comes to own weapon 0..4,943 (reported as achievement event
// 10), equipment item 0..127 (event 11), or learns stratagem 0..127 (his
// officer's stratagem set). Other ids, or no player record or officer,
// change nothing.
void GrantPlayerWeapon(int32_t weapon);
void GrantPlayerEquipItem(int32_t item);
void GrantPlayerStratagem(int32_t stratagem);

// The purse of influence `influence` (0..39); null for
// another id or without the influence table.
CounterBlock* GetInfluencePurse(int32_t influence);

// ------------------------------------------------------------ action costs
// The cost of action type 0..3 in purse amount 0..2, a realm parameter
// row read in whole units: type 0 row 46 in amount 0, type 1 row 47 in
// amount 2, type 2 row 48 in amount 1, type 3 row 49 in every amount. 0
// for another type, amount or combination.
int32_t GetActionCost(int32_t actionType, int32_t amountIndex);
// Every amount of the player's purse covers the action's cost (a cost
// amount outside -999,999..999,999 counts as 0). False without a player
// purse: there is nothing to pay from.
bool CanAffordAction(int32_t actionType);
// The start purse of a created influence: realm parameter rows 162, 163
// and 164 as stored (thousandths) by resource type 0, 1, 2, that is purse
// amounts 0, 2 and 1; the answer CreateForce asks for through
// StateServices::initialResources. False, nothing written, while the
// parameter files are not loaded or for a null array.
bool ReadNewInfluencePurse(int32_t thousandths[3]);
// The value of kind row 54 (kinds 0..3), 55 (4, 5), 56 (6, 7), 57 (8, 9)
// or 58 (10, 11) in whole units; 0 for any other kind.
int32_t GetKindRowValue(int32_t kind);
