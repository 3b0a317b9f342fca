#pragma once
// WorkStaticRecord: the one program-wide record of a flag byte and two
// 32-bit words that the realm rules keep outside the game state.

#include <cstddef>
#include <cstdint>

struct WorkStaticRecord {
  uint8_t flag;
  uint8_t pad1[3];
  uint32_t words[2];
};
static_assert(sizeof(WorkStaticRecord) == 12);
static_assert(offsetof(WorkStaticRecord, words) == 4);

// The record (zero at start-up).
WorkStaticRecord* GetWorkStaticRecord();
// Clears the flag and both words, and returns the record.
WorkStaticRecord* ResetWorkStaticRecord();
