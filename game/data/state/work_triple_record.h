#pragma once
// WorkTripleRecord: three 32-bit words. It has two constructors: the
// marked one starts the first word at 0x50000000, the plain one at 0.

#include <cstdint>

inline constexpr uint32_t kWorkTripleRecordMark = 0x50000000u;

struct WorkTripleRecord {
  uint32_t words[3];
};
static_assert(sizeof(WorkTripleRecord) == 12);

// First word 0x50000000, the others 0; nothing for null.
void ConstructMarkedWorkTripleRecord(WorkTripleRecord* record);
// All three words 0; nothing for null.
void ConstructWorkTripleRecord(WorkTripleRecord* record);
