#pragma once
// The army AI's situation tests that may interrupt an army's task before
// its handler step, and the reactions that answer them with a new order
// when the army has none (order 0).
//
// Sections: the situation tests, the reactions, helpers.
//
// Runs on the "ThreadUpdateAlgo" worker inside the army AI driver
// (army_ai_driver.h), which runs the tests in its fixed order and resets
// order and state when one holds. Some tests and reactions step the shared
// random generator (the break-off roll, the retake's base scores).

#include <cstdint>

#include "game/battle/ai/battle_ai_services.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/sim/battle_sim_block.h"

// Army AI record flag bits the reactions set (see army_ai_record.h for the
// others).
inline constexpr uint32_t kArmyAiCalledPlayer = 0x20u;
// Flags of the army battle record's first word the reactions set.
inline constexpr uint32_t kArmyCalledByAi = 0x200u;
// The army event kind that tells a player an army comes for him.
inline constexpr int32_t kArmyEventChasePlayer = 2;

// ------------------------------------------------------ the situation tests

// Go and recover (code 4): a weak army that may withdraw and break off
// has an own base to fall back to, not under attack, over an open way.
// Steps the shared generator through BreakOffRoll.
bool NeedsArmyRecovery(const ArmyAiRecord& record);
// Chase a player (code 5): a strong army that may break off fights a
// player's army in the field that no regular army attacks yet.
bool ShouldChasePlayer(const ArmyAiRecord& record);
// Base cut off (code 6): in a campaign battle, an army taking (order 4) or
// retaking (order 39) a base other than its side's main base, none of
// whose listed neighbours (up to the first empty slot) is its side's and
// in play.
bool IsOrderBaseCutOff(const ArmyAiRecord& record);

// ------------------------------------------------------------ the reactions

// Each reports whether it acted (set an order).
// Code 1: while the army's retreat flag is set, order 9 to its retreat
// slot's node, else to the side's retreat node near it.
bool ReactWithRetreat(ArmyAiContext& context);
// Code 4: order 8 (withdraw) while an own base can be reached safely.
bool ReactWithWithdrawal(ArmyAiContext& context);
// Code 5: order 3 on the player's army it fights, and the call to that
// player once the army is near enough to engage but still apart.
bool ReactWithPlayerChase(ArmyAiContext& context);
// Code 6: order 39 on a base to retake (see the source for the choice).
bool ReactWithRetake(ArmyAiContext& context);

// ----------------------------------------------------------------- helpers

// The running realm game's battle is a campaign battle (its battle kind
// 0..11); false without one.
bool IsCampaignBattle();
// Player 0 or 1 whose army `army` is (the battle scene's player records),
// -1 for none; `out` gets that player's record when given.
int32_t FindPlayerOfArmy(int32_t army, AiPlayerRecord* out);
// The base of the army's set-up entry (armies 0..41), 20 for none.
int32_t ArmySetupHomeBase(int32_t army);
// Whether one of the base's neighbours is owned by a side (0, 1) other
// than `side` and in play.
bool HasOtherSideNeighbourInPlay(const BattleBaseRecord& base, int32_t side);
// The base of side `side` (in play, not excluded by flag 0x8) with the
// best score of half its route distance from `referenceBase` (0 without
// one) less its route distance from node `from` (halved for the side's
// main base at the front, where another side's base in play borders it)
// scaled by (50 + r) / 100, r a fresh draw mod 50 per reachable base;
// integer arithmetic, the first of equal scores. 20 when none.
int32_t ChooseScoredBase(int32_t side, int32_t from, int32_t referenceBase);
