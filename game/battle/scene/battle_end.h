#pragma once
// The battle's end: how its outcome is classified (codes 2..6, read by the
// result screens), the result message that ends it through the event
// system (its end-of-battle command hands the outcome to the game-mode
// state), and the bookkeeping of the end (armies stood down, the battle
// over flag, the objectives settled).
//
// The battle type is the battle set-up's (none without a set-up record).
// Not built here, their steps left for their owners: the end frame and
// the players' result values and words in the battle request, the HUD
// result words, the achievements, the progress record's cleared stages and
// the players' result values in the scene record.

#include <cstdint>

#include "game/battle/event/battle_notices.h"

struct BattleDataBlock;
struct BattleEventSystem;
struct BattleRequest;

// Outcome codes.
inline constexpr int32_t kBattleOutcomeWon = 2;
inline constexpr int32_t kBattleOutcomeLost = 3;
inline constexpr int32_t kBattleOutcomeDrawn = 4;
inline constexpr int32_t kBattleOutcomeHeld = 5;
inline constexpr int32_t kBattleOutcomeLostHeld = 6;
// Game-mode flags: the first word's battle-over bit, set when the end is
// booked; the second word's bit that turns a loss into a hold (the flag a
// player's defeat reads as a withdrawal, and a special base's fall sets).
inline constexpr uint32_t kModeBattleOver = 0x4u;
inline constexpr uint32_t kModeOutcomeHeld = kModeDefeatWithdraws;
// Result message commands and texts.
inline constexpr int32_t kResultEventWon = 3000;
inline constexpr int32_t kResultEventOther = 5000;
inline constexpr int32_t kResultTextSides = 41;
inline constexpr int32_t kResultTextWon = 43;
inline constexpr int32_t kResultTextLost = 44;
// The base flags the result counts read: a base counts with the first
// and without the second.
inline constexpr uint32_t kResultBaseFlag = 0x2u;
inline constexpr uint32_t kResultBaseExcluded = 0x20u;
// The AI flags an army stood down at the end gets.
inline constexpr uint32_t kArmyAiStoodDown = 0x80u | 0x100000u;

// The outcome code for `selector` (0..3; any other reads 3).
int32_t ClassifyBattleOutcome(int32_t selector);

// Ends the battle with `sideOneWon` (the winner flag: false side 0 won,
// true side 1 won): classifies the outcome, books the end (a loss when the
// code is 3 or 6), then posts the result message, which names the winner
// first and ends the battle with the code. Returns the code; the message
// is not posted without a system.
int32_t PostBattleResult(BattleEventSystem* system, bool sideOneWon);

// Ends the battle by time when its clock reaches the limit: books the end
// first (a loss for the outcome code 6, the odd battle types while the loss
// is held), then posts the end by time (PostBattleTimeUpEvent). Returns
// whether the event was posted; the end is booked without a system too.
bool PostBattleTimeUp(BattleEventSystem* system);

// The battle request's result base counts: the bases inside the battle
// world with kResultBaseFlag and without kResultBaseExcluded, and how many
// of them side 0 owns. Nothing without a request.
void CountBattleResultBases(const BattleDataBlock& block, BattleRequest* request);

// The battle's results handed back through the request when the battle
// scene finishes: the game-mode state's outcome word; a held second player
// is let go (the byte cleared, the player count 1). Nothing without a
// request.
void StoreBattleEndResults(BattleRequest* request);

// Whether the end sequence's victory cannot be played: the battle info
// record blocks it (BattleSceneServices::battleInfoBlocksResult), or the
// battle sound manager's speech is busy (IsBattleSpeechBusy) while the
// event scene's voice test holds (BattleSceneServices::
// eventSceneVoiceBusy). The sequence then leaves the battle at once.
bool IsBattleVictoryMusicBlocked();

// The end's bookkeeping. Every army of a side that takes part, unless it
// is a player's, out of play or either player's own, is stood down; the
// battle-over flag is requested and the request's result base counts
// written (CountBattleResultBases). Unless `defeat`, each open objective
// is settled done or failed by its kind. Returns the objectives done.
int32_t BookBattleEnd(bool defeat);

