#pragma once
// The battle's own short events: a header and one command list, posted
// into the queue of their id like any run-time event.

#include <cstdint>

struct BattleEventSystem;

inline constexpr int32_t kPlayerDefeatedEventId = 7000;
inline constexpr int32_t kBattleTimeUpEventId = 5999;
inline constexpr int32_t kKillMilestoneEventId = 1000;
// Command kinds of the notices: the flag word record and the battle end
// with its outcome.
inline constexpr int32_t kNoticeCommandFlag = 300;
inline constexpr int32_t kNoticeCommandEndBattle = 310;
// The map cell a notice points at and its message (a text row with three
// tagged values and three colours).
inline constexpr int32_t kNoticeCommandCell = 70;
inline constexpr int32_t kNoticeCommandMessage = 50000;
inline constexpr int32_t kKillMilestoneText = 39;
// Message tag kinds: an officer, a number, no tag.
inline constexpr int32_t kNoticeTagOfficer = 0;
inline constexpr int32_t kNoticeTagNumber = 4;
inline constexpr int32_t kNoticeTagNone = 10;
// A base name and a side's leader name.
inline constexpr int32_t kNoticeTagBase = 1;
inline constexpr int32_t kNoticeTagSide = 2;
// Game-mode flag (first word) under which player 1's milestones are not
// told.
inline constexpr uint32_t kModeSecondPlayerQuiet = 0x800000u;
// The most command words one notice carries.
inline constexpr int32_t kNoticeMostWords = 40;
// Game-mode flag (second word) of the battles whose player defeat reads as
// a withdrawal.
inline constexpr uint32_t kModeDefeatWithdraws = 0x200u;

// The most words an event built at run time carries in its condition
// list and in its command list.
inline constexpr int32_t kBuiltEventMostConditionWords = 32;
inline constexpr int32_t kBuiltEventMostCommandWords = 128;

// Posts an event of `eventId` built at run time: its start conditions
// (`conditionWords` words, none when 0) after its command list 0
// (`commandCount` commands in `commandWords` words). False, nothing
// posted, without a system, for a list longer than its most, or when the
// queue or the allocator refuse it.
bool PostBuiltEvent(BattleEventSystem* system, int32_t eventId, const int32_t* conditions, int32_t conditionWords,
                    const int32_t* commands, int32_t commandWords, int32_t commandCount);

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
// Posts that player `player` (officer id `officer`, -1 none) reached
// `kills`, pointing at grid cell (cellX, cellZ). Nothing for player 1
// while kModeSecondPlayerQuiet holds. False when nothing was posted.
bool PostKillMilestoneEvent(BattleEventSystem* system, int32_t player, int32_t officer, int32_t cellX, int32_t cellZ,
                            int32_t kills);

// The outcome t a battle of `battleType` ends with when its time runs out:
// types 1, 3, 5, 7 and 9 end with 6 while `withdraws` holds, else 2; types
// 12 and above with 4; the others with 5 while `withdraws` holds, else 4.
// A type below 0 (no settings record) reads as the others.
int32_t BattleTimeUpOutcome(int32_t battleType, bool withdraws);
// Posts the end of the battle by time (310: t, the game-mode flag
// kModeDefeatWithdraws read), then clears the event block's held-posted
// bit. False when nothing was posted.
bool PostBattleTimeUpEvent(BattleEventSystem* system, int32_t battleType);

// ------------------------------------------------ side and army messages
// A message event naming up to two sides: cell (x, z) when both are 0..127
// puts a map ping before the message; sides 0 and 1 give their colours,
// other sides the neutral colour 3. The tags are (kind, value) pairs.
inline constexpr int32_t kNoticeNeutralColour = 3;
struct SideMessage {
  int32_t side1 = 2;
  int32_t side2 = 2;
  int32_t text = 0;
  int32_t eventId = 0;
  int32_t kinds[3] = {kNoticeTagNone, kNoticeTagNone, kNoticeTagNone};
  int32_t values[3] = {0, 0, 0};
  int32_t cellX = -1;  // -1: no ping
  int32_t cellZ = -1;
};
// False when nothing was posted (no system, the queue or allocator full).
bool PostSideMessage(BattleEventSystem* system, const SideMessage& message);

// An army withdrawing: event 3000, text 83 (84 when it left the field),
// naming the army's officer. False for an army outside 0..249, without a
// battle or when nothing was posted.
inline constexpr int32_t kArmyWithdrawEventId = 3000;
inline constexpr int32_t kArmyWithdrawText = 83;
inline constexpr int32_t kArmyWithdrawnOutText = 84;
bool PostArmyWithdrawMessage(BattleEventSystem* system, int32_t army);
