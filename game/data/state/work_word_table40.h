#pragma once
// WorkWordTable40: 40 signed 16-bit words of the realm rules, read by
// entry number.

#include <cstdint>

inline constexpr int32_t kWorkWordTable40Count = 40;

struct WorkWordTable40 {
  int16_t words[kWorkWordTable40Count];
};
static_assert(sizeof(WorkWordTable40) == 80);

// Entry 0..39, signed; -1 for a null table or another entry.
int32_t GetWorkWordTable40Entry(const WorkWordTable40* table, int32_t entry);
