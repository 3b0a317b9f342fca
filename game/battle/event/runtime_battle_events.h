#pragma once
// The events the battle builds while it runs: messages and voice lines
// about officers, armies, bases and the players' orders. Each builder
// writes one event (start conditions and command list 0 of the battle
// event format) and posts it into the queue of its id; it then runs like
// any other event and leaves its queue and the event allocator once run.
//
// Common parts:
// - the head for army b: an all-of condition over "army b is in play on
//   its side" (kind 10000 for an army below 120, 10002 from 120 on);
// - an army entry: a ping of the army (kind 60 below 120, 50008 from 120
//   on), not forced;
// - the officer gate of an army: its officer row 0..2359 with an officer
//   id of 2,102 or less, the row's mark in the officer mark set clear.
// In the values the builders hand their commands, an army's colour (and
// side influence) is its side, and an army's word its officer row.
//
// Every builder returns whether an event was posted: a gate that fails or
// an allocator without room posts nothing.
//
// Threads: the thread that steps the scene.

#include <cstdint>

struct BattleEventSystem;

inline constexpr int32_t kArmyEventId = 3000;
inline constexpr int32_t kOfficerEventId = 1000;
inline constexpr int32_t kArmyLineEventId = 4999;
inline constexpr int32_t kAnnouncementEventId = 0;

// Army a released (kind 390) and, when b is below 250, army b; pings, the
// situation line 12 of a's officer and the message of a's side (texts 74
// and 75). Event 3000.
bool PostArmyEvent(BattleEventSystem* system, int32_t a, int32_t b);
// Player `player`'s officer speaks to army b's (line 0 of group 0) unless
// b's officer is marked; b's group gets item 0 with revive when b is one
// of its side's leader armies. Needs b's officer id 2,102 or less and b in
// play (flag 0x1 clear). Event 1000.
bool PostOfficerEvent(BattleEventSystem* system, int32_t player, int32_t b);
// Army c's line by `mode` (0 none; 2 and 3 the army's line words 0 and 1,
// codes 4 and 5; others voice 62 and code 3; a marked officer voice 62 and
// code 33), then message 30 naming c's officer. Nothing while c has flag
// 0x200. Event 4999.
bool PostArmyLine(BattleEventSystem* system, int32_t a, int32_t b, int32_t c, int32_t mode);
// Line `value` of b's fourth voice set, naming a's officer. Event 3000.
bool PostOfficerValueEvent(BattleEventSystem* system, int32_t a, int32_t value, int32_t b);
// Line `value` of group 0 between b's and a's officers. Event 1000.
bool PostOfficerPairEvent(BattleEventSystem* system, int32_t a, int32_t value, int32_t b);
// Line `value` of b's third-set group, when c stands within 3,000 units
// of b. Event 1000.
bool PostNearOfficerEvent(BattleEventSystem* system, int32_t value, int32_t b, int32_t c);
// Situation line `line` of b's officer with event id `eventId`, pinged
// when `withArmy`; with `nearPlayer` only while b stands near a player.
bool PostLineEvent(BattleEventSystem* system, int32_t line, int32_t eventId, int32_t b, bool withArmy,
                   bool nearPlayer);
// Common text `code` (tag kind `value`, tag value `word`) in side `side`'s
// colour (3 for another side), pinged at grid cell (cellX, cellZ) when
// both are 0..127. Event 0.
bool PostBattleAnnouncement(BattleEventSystem* system, int32_t side, int32_t code, int32_t value, int32_t word,
                            int32_t cellX, int32_t cellZ);
// What player `player` ordered army a: kind 0 attack target army, 1 and 2
// go to target base, 3 go to target record; another kind a plain
// acknowledgement. `flag` picks the line of the army's officer. Nothing
// for a target that names none. Event 3000.
bool PostPlayerOrderEvent(BattleEventSystem* system, int32_t player, int32_t kind, bool flag, int32_t a,
                          int32_t targetArmy, int32_t targetBase, int32_t targetRecord);
// The neighbours of player 0's side's main base that stand in the world
// and the side does not own, pinged, with text 69. Nothing when there is
// none. Event 1000.
bool PostOpenLinksEvent(BattleEventSystem* system);
// Army a's notice: code 13 (with its officer's situation line 13) when
// the HUD is free and a's set-up entry has mode 1, else code 33.
// Event 1000.
bool PostArmyNoticeEvent(BattleEventSystem* system, int32_t a);

// The route zone command for a side's owner: kind 730 on zone 0 with mode 2
// (owner code 0), 1 (owner code 1) or 0 (any other code), `value` and
// `secondValue`; no start condition. Event 3000 (68 bytes).
bool QueueSideOwnerEvent(BattleEventSystem* system, int32_t ownerCode, int32_t value, int32_t secondValue);
// A player's follow army reached: common text 82 naming army a's officer
// (0 for an army of 250 or more), a ping of the army (kind 60, or 50008
// from army 120 on) and its officer's third-set voice line 4. No start
// condition. Event 3000 (116 bytes).
bool QueuePlayerArmyEvent(BattleEventSystem* system, int32_t a);

// The opening line of a battle by its set-up type and the two sides'
// totals: types 8 and 9 line 11, type 10 line 15, type 11 none; other
// types line 24 when side 1's total exceeds side 0's by more than 20,000,
// line 25 the other way round, else none. -1 none.
int32_t BattleOpeningLine(int32_t setupType, int64_t sideTotal0, int64_t sideTotal1);
// Posts the opening line (PostLineEvent, event 3000, with a ping, only
// near a player) spoken by army b's officer. False when the battle has
// none or the line event is not built.
bool PostBattleOpeningLine(BattleEventSystem* system, int32_t setupType, int64_t sideTotal0, int64_t sideTotal1,
                           int32_t b);
