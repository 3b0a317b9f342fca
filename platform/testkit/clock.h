#pragma once
// Test control of pf time: the clock mode, manual advances, the switch that
// removes the high-resolution counter and a pinned date.

#include <cstdint>

#include "pf/os/time.h"

namespace pf::testkit {

class Clock {
 public:
  static void SetMode(ClockMode mode) { os::SetClockMode(mode); }
  static void Advance(uint64_t microseconds) { os::AdvanceClock(microseconds); }
  static void AdvanceMs(uint32_t ms) { os::AdvanceClock(uint64_t{ms} * 1000); }
  // One tick of the game's 60 Hz frame clock, in counter units rounded to
  // whole microseconds (16,667 us).
  static void AdvanceTick() { os::AdvanceClock(16'667); }
  static void SetHighResolutionAvailable(bool available) {
    os::SetHighResolutionAvailable(available);
  }
  // Pins the wall clock to the given UTC date and time.
  static bool FixDate(uint16_t year, uint16_t month, uint16_t day, uint16_t hour = 0,
                      uint16_t minute = 0, uint16_t second = 0);
};

}  // namespace pf::testkit
