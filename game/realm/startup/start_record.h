#pragma once
// StartRecord: the choices of a new realm game's configuration (the
// difficulty, seven options, six start bonuses), made when the set-up
// frame is entered and freed when it is left; the realm rules read it
// through GetStartRecord while the frame lives.
//
// Sections: the record, its life, the bonus costs.
//
// Threads: the main thread (the set-up frame's steps).

#include <cstdint>

// ----------------------------------------------------------------- the record

inline constexpr int32_t kStartRecordWords = 24;  // 96 bytes, words 0..13 used
inline constexpr int32_t kStartOptions = 8;       // options 1..7 (index 0 unused)
inline constexpr int32_t kStartBonuses = 6;

enum START_RECORD_WORD_ID : int32_t {
  START_WORD_DIFFICULTY = 0,
  START_WORD_OPTION1 = 1,  // 1 - option 1
  START_WORD_OPTION2 = 2,
  START_WORD_OPTION7 = 7,
  START_WORD_BONUS0 = 8,
  START_WORD_BONUS5 = 13,
};

struct StartRecord {
  int32_t words[kStartRecordWords];
};
static_assert(sizeof(StartRecord) == 96);

// What the configuration window holds when it confirms.
struct StartConfigChoice {
  int32_t difficulty = 2;                // 0..4
  int32_t options[kStartOptions] = {};   // options 1..7 at 1..7
  int32_t bonuses[kStartBonuses] = {};   // 0..1 (0..3), 0..3 for bonuses 4 and 5
};

// ----------------------------------------------------------------- its life

// Made on the program heap with word 0 = -1, word 1 = 1, the others 0; one
// made before is freed first. False when the heap has no room.
bool CreateStartRecord();
// Null outside CreateStartRecord .. FreeStartRecord.
StartRecord* GetStartRecord();
void FreeStartRecord();

// Words 0..13 from the choice; the difficulty (when 0..5) becomes the
// realm's difficulty. Nothing without a record.
void WriteStartRecord(const StartConfigChoice& choice);

// ------------------------------------------------------------ the bonus costs

// The privilege points the six bonuses cost; each value is taken within
// its range (0..1 for bonuses 0..3, 0..3 for bonuses 4 and 5).
int32_t StartBonusCost(const int32_t bonuses[kStartBonuses]);
// The points cover the cost.
bool IsBonusAffordable(const int32_t bonuses[kStartBonuses], int32_t points);
