#pragma once
// The player carry record: what a player's record hands from one battle to
// the next (516 bytes, copied whole). Two halves, one per player place,
// each led by its state word: a half in state 1 or 2 is carried (as 1),
// any other half starts again from its defaults (state 0). The words'
// roles beyond the state belong to the record's readers; their defaults
// are kept here.

#include <cstddef>
#include <cstdint>

inline constexpr int32_t kCarryHalfDataBytes = 130;
inline constexpr int32_t kCarryBlocks = 5;
inline constexpr int32_t kCarryBlockBytes = 32;
inline constexpr uint32_t kPlayerCarryRecordBytes = 516;

struct PlayerCarryHalf {
  int32_t state;  // 1 or 2 carried; 0 after a reset
  int32_t word;   // 0
  int32_t id;     // -1
  int32_t value;  // 3
  int32_t ids[2];  // -1
  int32_t lastWord;  // 0
  uint8_t data[kCarryHalfDataBytes];
  int16_t army;  // 250 none
};
static_assert(sizeof(PlayerCarryHalf) == 160);
static_assert(offsetof(PlayerCarryHalf, army) == 158);

struct PlayerCarryRecord {
  int32_t first;
  PlayerCarryHalf halves[2];
  int32_t word;   // 0
  int32_t total;  // 0
  int32_t army;   // 250 none
  int32_t id;     // -1
  int32_t unit;   // 150 none
  int32_t ids[2];  // -1
  int32_t lastWord;  // 0
  uint8_t blocks[kCarryBlocks][kCarryBlockBytes];
};
static_assert(sizeof(PlayerCarryRecord) == kPlayerCarryRecordBytes);
static_assert(offsetof(PlayerCarryRecord, halves) == 4);
static_assert(offsetof(PlayerCarryRecord, word) == 324);
static_assert(offsetof(PlayerCarryRecord, blocks) == 356);

// Every word its default, both halves in state 0. Nothing for null.
void ConstructPlayerCarryRecord(PlayerCarryRecord* record);
// The record becomes a copy of `source` (the whole 516 bytes; the two may
// be the same record), then each half in state 1 or 2 keeps what it holds
// with state 1 and every other half is reset to its defaults (state 0).
// False, nothing changed, for a null record or source.
bool CarryPlayerRecord(PlayerCarryRecord* record, const PlayerCarryRecord* source);
