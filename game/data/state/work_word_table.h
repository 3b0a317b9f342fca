#pragma once
// WorkWordTable: 40 signed 16-bit words of the realm rules, read by
// entry number.

#include <cstdint>

inline constexpr int32_t kWorkWordTableCount = 40;

struct WorkWordTable {
  int16_t words[kWorkWordTableCount];
};
static_assert(sizeof(WorkWordTable) == 80);

// Entry 0..39, signed; -1 for a null table or another entry.
int32_t GetWorkWordTableEntry(const WorkWordTable* table, int32_t entry);
