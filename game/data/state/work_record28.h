#pragma once
// WorkRecord28: the records of the realm's 256 x 28 work table (a
// game-side singleton that starts zeroed; the realm master file fills it).

#include <cstddef>
#include <cstdint>

struct WorkRecord28 {
  int16_t wordA;
  uint8_t bytes2[2];
  int32_t valueA;
  int32_t valueB;
  uint16_t flags;  // bits 0..9
  int16_t values[5];
  int16_t kind;  // 0..4
  uint8_t bytes26[2];
};
static_assert(sizeof(WorkRecord28) == 28);
static_assert(offsetof(WorkRecord28, valueA) == 4);
static_assert(offsetof(WorkRecord28, flags) == 12);
static_assert(offsetof(WorkRecord28, values) == 14);
static_assert(offsetof(WorkRecord28, kind) == 24);

inline constexpr int32_t kWorkRecord28Count = 256;

struct WorkRecord28Table {
  WorkRecord28 records[kWorkRecord28Count];
};
static_assert(sizeof(WorkRecord28Table) == 256 * 28);

WorkRecord28Table* GetWorkRecord28Table();  // the singleton, or null
// Null for a null table or an index outside 0..255.
WorkRecord28* GetWorkRecord28(WorkRecord28Table* table, int32_t n);
const WorkRecord28* GetWorkRecord28(const WorkRecord28Table* table, int32_t n);

enum WORK_RECORD28_FIELD_ID : uint8_t {
  WORK_RECORD28_WORD_A,
  WORK_RECORD28_VALUE_A,
  WORK_RECORD28_VALUE_B,
  WORK_RECORD28_VALUE,  // element 0..4; -1 for another element
  WORK_RECORD28_KIND,   // 0..4, else -1
  WORK_RECORD28_FIELD_COUNT,
};
// -1 for a null record.
int32_t GetWorkRecord28Field(const WorkRecord28* record, WORK_RECORD28_FIELD_ID id,
                             int32_t element = 0);
bool TestWorkRecord28Flag(const WorkRecord28* record, int32_t bit);  // 0..9
bool HasWorkRecord28Flag(const WorkRecord28* record);  // any bit of the word set
