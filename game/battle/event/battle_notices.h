#pragma once
// The battle's own short events: a header and one command list, posted
// into the queue of their id like any run-time event.

#include <cstdint>

struct BattleEventSystem;

inline constexpr int32_t kPlayerDefeatedEventId = 7000;
// Command kinds of the notices: the flag word record and the battle end
// with its outcome.
inline constexpr int32_t kNoticeCommandFlag = 300;
inline constexpr int32_t kNoticeCommandEndBattle = 310;
// The most command words one notice carries.
inline constexpr int32_t kNoticeMostWords = 40;
// Game-mode flag (second word) of the battles whose player defeat reads as
// a withdrawal.
inline constexpr uint32_t kModeDefeatWithdraws = 0x200u;

// Posts an event of `eventId` whose command list 0 is `commandCount`
// commands laid out in `words` (each its kind then its operands). False,
// nothing posted, without a system, for more than kNoticeMostWords words,
// or when the queue or the allocator refuse it.
bool PostNoticeEvent(BattleEventSystem* system, int32_t eventId, const int32_t* words, int32_t wordCount,
                     int32_t commandCount);

// The two operands of a player's defeat: the flag value g and the outcome
// m. g = 1 and m = the player, except in battles of type 0, 2, 4, 6, 8,
// 10 or 11 while `withdraws` holds: g = 0 and m = 5.
void PlayerDefeatedOperands(int32_t player, int32_t battleType, bool withdraws, int32_t* g, int32_t* m);
// Posts the defeat of player `player` (0 or 1) in a battle of `battleType`
// (the game-mode flag kModeDefeatWithdraws is read) and then clears the
// event block's held-posted bit. False when nothing was posted.
bool PostPlayerDefeatedEvent(BattleEventSystem* system, int32_t player, int32_t battleType);
