#pragma once
// WorkRecord36: the records of the realm's 24 x 36 work table. A new
// table has the first 12 bytes of every record cleared (the game-side
// block starts zeroed as a whole).

#include <cstddef>
#include <cstdint>

struct WorkRecord36 {
  uint8_t head[12];
  uint8_t byte12;
  int8_t five[5];
  int8_t four[4];
  int8_t three[3];
  int8_t two[2];
  uint8_t pad27;
  int16_t words[4];
};
static_assert(sizeof(WorkRecord36) == 36);
static_assert(offsetof(WorkRecord36, byte12) == 12);
static_assert(offsetof(WorkRecord36, five) == 13);
static_assert(offsetof(WorkRecord36, four) == 18);
static_assert(offsetof(WorkRecord36, three) == 22);
static_assert(offsetof(WorkRecord36, two) == 25);
static_assert(offsetof(WorkRecord36, words) == 28);

inline constexpr int32_t kWorkRecord36Count = 24;

struct WorkRecord36Table {
  WorkRecord36 records[kWorkRecord36Count];
};
static_assert(sizeof(WorkRecord36Table) == 24 * 36);

WorkRecord36Table* GetWorkRecord36Table();  // the singleton, or null
// Null for a null table or an index outside 0..23.
WorkRecord36* GetWorkRecord36(WorkRecord36Table* table, int32_t n);
const WorkRecord36* GetWorkRecord36(const WorkRecord36Table* table, int32_t n);
// Clears the first 12 bytes.
void InitWorkRecord36(WorkRecord36* record);

enum WORK_RECORD36_FIELD_ID : uint8_t {
  WORK_RECORD36_BYTE12,  // unsigned
  WORK_RECORD36_FIVE,    // element 0..4
  WORK_RECORD36_FOUR,    // element 0..3
  WORK_RECORD36_THREE,   // element 0..2
  WORK_RECORD36_TWO,     // element 0..1
  WORK_RECORD36_WORD,    // element 0..3
  WORK_RECORD36_FIELD_COUNT,
};
// As stored; -1 for a null record or an element outside the field.
int32_t GetWorkRecord36Field(const WorkRecord36* record, WORK_RECORD36_FIELD_ID id,
                             int32_t element = 0);
