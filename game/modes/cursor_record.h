#pragma once
// The front end's cursor records and the shared cursor table they start
// from: the table holds the two positions (x, y) where a freshly reset
// cursor stands; a screen moves its own record from there.
//
// Threads: the thread that steps the screens.

#include <cstdint>

inline constexpr int32_t kCursorPositionPairs = 2;

struct CursorPosition {
  float x = 0.0f;
  float y = 0.0f;
};

struct SharedCursorTable {
  CursorPosition positions[kCursorPositionPairs];
};

// The process-wide table; its positions are 0 until a screen stores them.
SharedCursorTable* GetSharedCursorTable();

inline constexpr int32_t kCursorRecordBlockBytes = 16;
inline constexpr int32_t kCursorModeReset = 1;

struct CursorRecord {
  uint8_t block[kCursorRecordBlockBytes] = {};
  int32_t word = 0;
  int32_t words[2] = {};
  int32_t mode = 0;
  CursorPosition positions[kCursorPositionPairs];
};

// The block and the three words cleared, mode 1, both positions taken from
// the shared table. Nothing for a null record.
void ResetCursorRecord(CursorRecord* record);
