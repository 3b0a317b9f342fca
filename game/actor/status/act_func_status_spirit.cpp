#include "game/actor/status/act_func_status_spirit.h"

#include <cmath>

void CActFuncStatusSpirit::Add(float amount, bool keepOne) {
  const int32_t floor = keepOne && value != 0 ? 100 : 0;
  // The change in hundredths, truncated toward zero. It is clamped in
  // double precision before the conversion: a huge amount or a NaN must not
  // reach an integer conversion it does not fit.
  double change = std::trunc(static_cast<double>(amount * -100.0f));
  if (std::isnan(change)) change = 0.0;
  const double next = static_cast<double>(value) - change;
  if (next < floor) {
    value = floor;
  } else if (next > kSpiritFull) {
    value = kSpiritFull;
  } else {
    value = static_cast<int32_t>(next);
  }
}
