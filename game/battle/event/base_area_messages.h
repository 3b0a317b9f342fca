#pragma once
// The armies' arrivals at and departures from their side's bases, as a
// base's army count walks a side's armies: each army's current base word
// follows its current group, and the players hear of an army that comes
// to (row 4 of table A) or leaves (row 5) a base they stand at while it is
// under attack.
//
// Threads: the thread that steps the battle frame (the per-base step),
// outside the AI worker's step.

#include <cstdint>

#include "game/battle/mode/battle_data_block.h"

struct BattleEventSystem;

// Posts a side's message: text row `text` of table A as event `eventId`,
// with three tags (kind, value), in the colours of `side1` and `side2`,
// and a ping at grid cell (cell[0], cell[1]) first when `cell` is given.
// The shape of the side services' message poster.
using PostSideMessageCall = void (*)(int32_t side1, int32_t side2, int32_t text, int32_t eventId, int32_t kind1,
                                     int32_t value1, int32_t kind2, int32_t value2, const int32_t* cell,
                                     int32_t kind3, int32_t value3);

inline constexpr int32_t kBaseArrivalText = 4;
inline constexpr int32_t kBaseDepartureText = 5;
inline constexpr int32_t kBaseAreaMessageEventId = 4999;
// Message tag kinds: an officer, a base, no tag.
inline constexpr int32_t kSideMessageTagOfficer = 0;
inline constexpr int32_t kSideMessageTagBase = 1;
inline constexpr int32_t kSideMessageTagNone = 10;
// Army AI states in which nothing is told: the army is marching through
// (7), or holding a point (9: arrivals only).
inline constexpr int32_t kArmyAiStateMarching = 7;
inline constexpr int32_t kArmyAiStateHolding = 9;

// One base's count in progress: the base counted, the armies found in its
// area so far, the event system the messages go to and the message poster
// (null: nothing is told, the words are still kept).
struct BaseAreaCount {
  int32_t base = kBattleNoBase;
  int32_t count = 0;
  BattleEventSystem* system = nullptr;
  PostSideMessageCall postSideMessage = nullptr;
};

// The per-army step of a base's count for army record `army` (null, an
// army out of play (flag bits 0..2) or one of another block: nothing).
// The base of its current group's route node (20 none): inside base e it
// counts when e is the counted base; when its side holds e and e is not
// its current base word, e becomes that word (an arrival). Outside every
// base, a current base word naming a base of its side where none of its
// groups stands any more becomes 20 (a departure). Arrivals are told
// unless the army is a player's (second flag 0x100) or its AI state is 7
// or 9, departures unless it is a player's or in state 7, and either only
// while the event system is not busy, a player's current group stands on
// the base's first route node and the base is under attack.
void NoteArmyBaseArea(BattleArmyRecord* army, BaseAreaCount* count);
