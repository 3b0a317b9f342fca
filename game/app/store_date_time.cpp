/*
 * Wraps the platform's clock, sleep and exit services for the store code, widening milliseconds to
 * microseconds.
 */
#include "game/app/store_date_time.h"

#include <cstdlib>

#include "engine/core/local_date_time.h"

int32_t GetLocalDateTime(StoreDateTime* out) {
  if (out == nullptr) return -1;
  LocalDateTime now{};
  ReadLocalDateTime(&now);
  *out = StoreDateTime{now.year, now.month, now.day, now.hour, now.minute, now.second,
                       uint32_t{now.milliseconds} * 1000u};
  return 0;
}

uint64_t GetSystemFileTime() { return pf::os::GetSystemTimeAsFileTime(); }

void ConvertDateTime(StoreDateTime* out, const pf::os::SystemTime* source) {
  if (out == nullptr || source == nullptr) return;
  *out = StoreDateTime{source->year, source->month, source->day, source->hour, source->minute,
                       source->second, uint32_t{source->milliseconds} * 1000u};
}

// Added in 64 bits so that the 999 cannot wrap for a large us: 1 and 1,000 both sleep 1 ms, 1,001
// sleeps 2 ms.
void SleepMicroseconds(uint32_t us) { pf::os::Sleep(static_cast<uint32_t>((uint64_t{us} + 999) / 1000)); }

// Skips static destructors and atexit handlers.
void ExitProcessNow() { std::_Exit(0); }
