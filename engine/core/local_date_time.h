#pragma once
// The local date and time (the seven fields the shell's date-time reader
// gives, read here straight from pf), and the five-word form (year, month,
// day, hour, minute) that game records keep.

#include <cstddef>
#include <cstdint>

// Filled from the local time of the process's time zone.
struct LocalDateTime {
  uint16_t year;
  uint16_t month;   // 1..12
  uint16_t day;     // 1..31
  uint16_t hour;
  uint16_t minute;
  uint16_t second;
  uint16_t milliseconds;
};
static_assert(sizeof(LocalDateTime) == 14);
static_assert(offsetof(LocalDateTime, minute) == 8);

struct DateTimeWords {
  int32_t year;
  int32_t month;
  int32_t day;
  int32_t hour;
  int32_t minute;
};
static_assert(sizeof(DateTimeWords) == 20);
static_assert(offsetof(DateTimeWords, minute) == 16);

// Fills `out` from the local time; null is ignored.
void ReadLocalDateTime(LocalDateTime* out);

// Takes the local date and time and stores its first five fields widened to
// 32 bits; null is ignored.
void StoreLocalDateTime(DateTimeWords* out);

// The same widening copy from a date-time record; nothing when either is
// null.
void CopyDateTime(DateTimeWords* out, const LocalDateTime* from);
