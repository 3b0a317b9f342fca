#pragma once
// Date and time helpers of the store exchanges: the local date-time record
// their scores are made from, and the small process services beside them.

#include <cstdint>

#include "pf/os/time.h"

struct StoreDateTime {
  uint16_t year;
  uint16_t month;
  uint16_t day;
  uint16_t hour;
  uint16_t minute;
  uint16_t second;
  uint32_t microseconds;  // milliseconds x 1,000
};
static_assert(sizeof(StoreDateTime) == 16);

// From the local time; -1 for null, else 0.
int32_t GetLocalDateTime(StoreDateTime* out);
// UTC, 100-ns units since 1601.
uint64_t GetSystemFileTime();
// Copies a system-time record (its day of the week skipped); nothing for null.
void ConvertDateTime(StoreDateTime* out, const pf::os::SystemTime* source);
// Sleeps, rounded up to whole milliseconds.
void SleepMicroseconds(uint32_t us);
[[noreturn]] void ExitProcessNow();
