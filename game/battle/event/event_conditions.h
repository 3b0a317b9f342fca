#pragma once
// The battle event conditions: packed records of little-endian 32-bit
// words (kind, negate flag, the kind's parameters; compound records: kind,
// negate flag, the number of sub-records, their total length in words,
// then the sub-records), evaluated into a player mask (bit 0 the first
// player or the battle, bit 1 the second; 3 both, 0 does not hold).
//
// The record lengths by kind bind the event file format; the kinds whose
// inputs have no owner yet read their services' defaults
// (event_conditions.cpp lists them).

#include <cstdint>

struct BattleEventSystem;

inline constexpr int32_t kConditionAllOf = 99998;
inline constexpr int32_t kConditionAnyOf = 99999;
// Compound records nest at most this deep; a deeper one does not hold.
inline constexpr int32_t kConditionMaxDepth = 32;

// The record length of `kind` in words (a compound's fixed part: 4); 0 for
// a kind not in the table.
int32_t EventConditionWords(int32_t kind);
// Comparison operators 0 <, 1 <=, 2 ==, 3 >=, 4 >; any other never holds.
bool CompareEventValue(int64_t value, int64_t reference, int32_t op);
// Whether the battle has two players (game-mode flag 0x1 or 0x800000).
bool EventBattleHasTwoPlayers();
// Kind 210: army 120 (the player's) is ready; armies 121..216, 250 and
// above never are; any other when it stands on a side and its actor's
// character resources are ready.
bool TestArmyReady(int32_t army);
// Kind 4000: only while the tally is shown (game-mode flag 0x2000000), the
// current tally counter (0 when no counter 0..28 is current) compared with
// `reference` by `op` (CompareEventValue).
bool CompareBattleTally(int32_t reference, int32_t op);

// Evaluates the record at `record` (whose words must lie before `end`)
// into `*result` and returns the record after it. An absent record (null)
// gives 3, cut to 1 with one player, and returns null. A kind not in the
// table leaves `*result` as it was and returns `record`. A record that
// runs past `end`, or a compound nested too deep, gives 0 and returns
// null.
const uint8_t* EvaluateEventCondition(BattleEventSystem* system, const uint8_t* record, const uint8_t* end,
                                      uint32_t* result);
