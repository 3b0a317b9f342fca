#pragma once
// The realm progress record: the part of the realm calendar block that
// records how the player's realm went: the difficulty chosen at the start,
// the 100-bit set of command categories used (merged into the progress data
// with the realm's other unlocks), four bytes the achievements read (flag
// byte B1, counter byte B2, flag byte B3, counter byte B4) and the
// calendar's parity, which orders the residence turn's two exchange
// fetches.
//
// Sections: difficulty, the category set, the four bytes, parity.
//
// Without the calendar block every getter gives its none answer (-1 for the
// difficulty, 0 or false otherwise) and every writer changes and posts
// nothing.

#include <cstdint>

inline constexpr int32_t kRealmDifficultyMax = 5;
inline constexpr int32_t kRealmCategoryBits = 100;
inline constexpr int32_t kRealmCategoryEvent = 19;
inline constexpr int32_t kRealmCounterB4Event = 18;

// --------------------------------------------------------------- difficulty
// The calendar's turn-length class byte, signed: 0..5, -1 while it is not
// set (the stored 255) and without the record.
int32_t GetRealmDifficulty();
// Stores 0..5; other values change nothing.
void SetRealmDifficulty(int32_t difficulty);

// ------------------------------------------------------------ the category set
bool TestRealmCategory(int32_t category);  // 0..99
// A finished command of category c: when c is above 99 or its bit is clear,
// the bit is set (for c 0..99) and achievement event 19 is posted; a
// category already recorded posts nothing. Returns whether the event was
// posted.
bool RecordRealmCategory(int32_t category);

// ------------------------------------------------------------ the four bytes
enum REALM_PROGRESS_BYTE_ID : uint8_t {
  REALM_PROGRESS_B1,  // flag byte
  REALM_PROGRESS_B2,  // counter byte
  REALM_PROGRESS_B3,  // flag byte
  REALM_PROGRESS_B4,  // counter byte; its writers post achievement event 18
  REALM_PROGRESS_BYTE_COUNT,
};
// The byte unsigned; 0 for another id or without the record.
int32_t GetRealmProgressByte(REALM_PROGRESS_BYTE_ID id);
// Stores 0..255 (other values change nothing). B4's setter posts event 18
// whatever the value, as its counter does.
void SetRealmProgressByte(REALM_PROGRESS_BYTE_ID id, int32_t value);
// Sets bit 0..7 of a byte; nothing for another bit. Meant for the flag
// bytes B1 and B3.
void SetRealmProgressBit(REALM_PROGRESS_BYTE_ID id, int32_t bit);
bool TestRealmProgressBit(REALM_PROGRESS_BYTE_ID id, int32_t bit);
// Raises a counter byte by one, saturating at 255 (255 stays 255), and
// returns what it holds; B4 posts event 18 on every call, at 255 too. 0
// without the record.
int32_t IncrementRealmProgressCounter(REALM_PROGRESS_BYTE_ID id);

// ---------------------------------------------------------------- parity
// The calendar's parity: the month counter is odd. False without the record.
bool IsRealmCalendarParityOdd();
