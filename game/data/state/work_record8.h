#pragma once
// WorkRecord8: the records of the realm's 100 x 8 work table (the
// 800-byte game-side block): four pairs of signed bytes, a pair in use
// when its first byte is not 255.

#include <cstdint>

struct WorkRecord8 {
  int8_t pairs[4][2];
};
static_assert(sizeof(WorkRecord8) == 8);

inline constexpr int32_t kWorkRecord8Count = 100;

struct WorkRecord8Table {
  WorkRecord8 records[kWorkRecord8Count];
};
static_assert(sizeof(WorkRecord8Table) == 800);

WorkRecord8Table* GetWorkRecord8Table();  // the singleton, or null
// Null for a null table or an index outside 0..99.
WorkRecord8* GetWorkRecord8(WorkRecord8Table* table, int32_t n);
const WorkRecord8* GetWorkRecord8(const WorkRecord8Table* table, int32_t n);

bool IsWorkRecord8FirstPairUsed(const WorkRecord8* record);  // false for null
int32_t CountWorkRecord8Pairs(const WorkRecord8* record);    // 0..4; 0 for null
// Byte 0 or 1 of pair 0..3, signed; -1 for null or a pair outside 0..3.
int32_t GetWorkRecord8First(const WorkRecord8* record, int32_t pair);
int32_t GetWorkRecord8Second(const WorkRecord8* record, int32_t pair);
