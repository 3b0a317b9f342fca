/*
 * Reads the local clock into a seven-field record and widens part of it for the five-word form.
 */
#include "engine/core/local_date_time.h"

#include "pf/os/time.h"

void ReadLocalDateTime(LocalDateTime* out) {
  if (out == nullptr) return;
  pf::os::SystemTime now{};
  pf::os::GetLocalTime(&now);
  *out = {now.year, now.month, now.day, now.hour, now.minute, now.second, now.milliseconds};
}

void StoreLocalDateTime(DateTimeWords* out) {
  if (out == nullptr) return;
  LocalDateTime now{};
  ReadLocalDateTime(&now);
  CopyDateTime(out, &now);
}

void CopyDateTime(DateTimeWords* out, const LocalDateTime* from) {
  if (out == nullptr || from == nullptr) return;
  // Seconds and milliseconds are dropped, not rounded: 12:34:56 is kept as 12:34.
  out->year = from->year;
  out->month = from->month;
  out->day = from->day;
  out->hour = from->hour;
  out->minute = from->minute;
}
