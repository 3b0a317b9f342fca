/*
 * Turns a UTC file time into local calendar fields in two platform steps, returning the
 * zero-initialised record early when either step fails, and keeping nothing finer than seconds.
 */
#include "engine/core/files/file_info.h"

namespace hxgl {

PackedTime ToPackedTime(pf::os::FileTime utc) {
  PackedTime packed{};
  pf::os::FileTime local = 0;
  pf::os::SystemTime st{};
  if (!pf::os::FileTimeToLocalFileTime(utc, &local) || !pf::os::FileTimeToSystemTime(local, &st)) {
    return packed;
  }
  packed.year = st.year;
  packed.month = static_cast<uint8_t>(st.month);
  packed.day = static_cast<uint8_t>(st.day);
  packed.hour = static_cast<uint8_t>(st.hour);
  packed.minute = static_cast<uint8_t>(st.minute);
  packed.second = static_cast<uint8_t>(st.second);
  return packed;
}

}  // namespace hxgl
