#pragma once
// The outcome of a realm battle of the player by its battle type: which
// lands change hands, which influences rise or fall and where the officers
// go, read from the battle context. The result screen runs, in this order,
// LordsBreakAwayAfterBattle, ApplyRealmBattleOutcome, DestroyFallenInfluence,
// its own bookkeeping and the result texts (battle_result_text.h).
//
// Types 0, 1, 4, 5 and 10 are conquests; 2 and 3 a rebellion of the
// attacker commander; 6, 7 and 8 the player's own rise against an
// influence; type 9 changes nothing.
//
// Random decisions step the one shared generator.
//
// Threads: the thread that steps the result screen.

#include <cstdint>

struct BattleResultText;

// On a capital fall (not for types 6 and 7, and not with the set-up's
// no-break-away flag) each lord of the beaten influence who came through
// the battle with a follower breaks away one time in two, founding an
// influence of his own.
void LordsBreakAwayAfterBattle();
// The outcome by the set-up's type; the texts of a conquest go to `text`
// when it is given.
void ApplyRealmBattleOutcome(BattleResultText* text);
void ApplyConquestOutcome(BattleResultText* text);
void ApplyRebellionOutcome();
void ApplyType6Outcome();
void ApplyType7Outcome();
// `influence`: the influence the attacker commander joins on a win.
void ApplyType8Outcome(int32_t influence);
// On a capital fall the beaten influence is destroyed; when it was the
// player's, the fall enters his chronicle.
void DestroyFallenInfluence();
// A new vagabond band led by `leader` from `land`, with `member` as its
// first member; its influence, or -1 when none could be made.
int32_t FoundVagabondBand(int32_t leader, int32_t member, int32_t land);
