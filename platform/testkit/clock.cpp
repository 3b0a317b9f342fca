#include "platform/testkit/clock.h"

namespace pf::testkit {

bool Clock::FixDate(uint16_t year, uint16_t month, uint16_t day, uint16_t hour, uint16_t minute,
                    uint16_t second) {
  os::SystemTime st{};
  st.year = year;
  st.month = month;
  st.day = day;
  st.hour = hour;
  st.minute = minute;
  st.second = second;
  os::FileTime ft = 0;
  if (!os::SystemTimeToFileTime(st, &ft)) return false;
  os::SetFixedSystemTime(ft);
  return true;
}

}  // namespace pf::testkit
