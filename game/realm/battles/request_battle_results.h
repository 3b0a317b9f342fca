#pragma once
// The result of a request battle (set-up type 12): the request board slot
// the battle was fought for is settled. A lost battle voids the request; a
// won one pays its reward to the player, pleases the requesting officer,
// moves the land's value and, for the kinds aimed at an officer, punishes
// him. Either way the slot is emptied.
//
// Threads: the thread that steps the result screen.

#include <cstdint>

struct BattleResultText;

// Request kinds whose battle is fought against an officer, and the slot
// role that marks him on side 1 of the set-up.
inline constexpr int32_t kRequestKindPunishFirst = 39;
inline constexpr int32_t kRequestKindPunishLast = 41;
inline constexpr uint8_t kRequestTargetRole = 20;

// Nothing unless the set-up exists, its type is 12 and its request slot is
// 0..191. `text` (may be null) receives the first text of the outcome and
// display mode 0 when the outcome has one.
void ApplyRequestBattleResult(BattleResultText* text);

// Officer `officer` (0..2102) loses his place: a ruler hands his
// influence on, an officer with an influence is released from it; then he
// is removed from play when executions are allowed, else his own purse is
// emptied. Nothing for the player's officer, his partners, his second
// officer, officer 1700 or an officer outside 0..2102.
void PunishRequestTarget(int32_t officer, BattleResultText* text);
