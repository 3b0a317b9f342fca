#pragma once
// WorkRecord96: the records of the realm's 256 x 96 work table (the
// 24,576-byte game-side block), each eight entries of 12 bytes.

#include <cstddef>
#include <cstdint>

struct WorkRecord96Entry {
  int8_t bytes[3];
  uint8_t pad3;
  int16_t words[3];
  int8_t last;
  uint8_t pad11;
};
static_assert(sizeof(WorkRecord96Entry) == 12);
static_assert(offsetof(WorkRecord96Entry, words) == 4);
static_assert(offsetof(WorkRecord96Entry, last) == 10);

struct WorkRecord96 {
  WorkRecord96Entry entries[8];
};
static_assert(sizeof(WorkRecord96) == 96);

inline constexpr int32_t kWorkRecord96Count = 256;

struct WorkRecord96Table {
  WorkRecord96 records[kWorkRecord96Count];
};
static_assert(sizeof(WorkRecord96Table) == 24576);

WorkRecord96Table* GetWorkRecord96Table();  // the singleton, or null
// Null for a null table or an index outside 0..255.
WorkRecord96* GetWorkRecord96(WorkRecord96Table* table, int32_t n);
const WorkRecord96* GetWorkRecord96(const WorkRecord96Table* table, int32_t n);
// Entry 0..7; null for a null record or another entry.
const WorkRecord96Entry* GetWorkRecord96Entry(const WorkRecord96* record, int32_t entry);

enum WORK_RECORD96_ENTRY_FIELD_ID : uint8_t {
  WORK_RECORD96_ENTRY_BYTE,  // element 0..2
  WORK_RECORD96_ENTRY_WORD,  // element 0..2
  WORK_RECORD96_ENTRY_LAST,
  WORK_RECORD96_ENTRY_FIELD_COUNT,
};
// As stored; -1 for a null entry or an element outside the field.
int32_t GetWorkRecord96EntryField(const WorkRecord96Entry* entry, WORK_RECORD96_ENTRY_FIELD_ID id,
                            int32_t element = 0);
