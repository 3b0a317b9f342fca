#pragma once
// WorkRecord24: the records of the realm's 32 x 24 work table, held in
// the 768-byte game-side block.

#include <cstddef>
#include <cstdint>

struct WorkRecord24 {
  int8_t byteA;  // 0..4
  int8_t byteB;  // 0..3
  int16_t wordA;
  uint16_t values[4];
  uint16_t flags;   // bits 0..9
  int16_t links[5];  // 0..99
};
static_assert(sizeof(WorkRecord24) == 24);
static_assert(offsetof(WorkRecord24, wordA) == 2);
static_assert(offsetof(WorkRecord24, values) == 4);
static_assert(offsetof(WorkRecord24, flags) == 12);
static_assert(offsetof(WorkRecord24, links) == 14);

inline constexpr int32_t kWorkRecord24Count = 32;

struct WorkRecord24Table {
  WorkRecord24 records[kWorkRecord24Count];
};
static_assert(sizeof(WorkRecord24Table) == 768);

WorkRecord24Table* GetWorkRecord24Table();  // the singleton, or null
// Null for a null table or an index outside 0..31.
WorkRecord24* GetWorkRecord24(WorkRecord24Table* table, int32_t n);
const WorkRecord24* GetWorkRecord24(const WorkRecord24Table* table, int32_t n);

enum WORK_RECORD24_FIELD_ID : uint8_t {
  WORK_RECORD24_BYTE_A,  // 0..4, else -1
  WORK_RECORD24_BYTE_B,  // 0..3, else -1
  WORK_RECORD24_WORD_A,
  WORK_RECORD24_VALUE,   // element 0..3, unsigned; -1 for another element
  WORK_RECORD24_LINK,    // element 0..4: 0..99, else -1; -1 for another element
  WORK_RECORD24_FIELD_COUNT,
};
// -1 for a null record.
int32_t GetWorkRecord24Field(const WorkRecord24* record, WORK_RECORD24_FIELD_ID id,
                             int32_t element = 0);
bool TestWorkRecord24Flag(const WorkRecord24* record, int32_t bit);  // 0..9
