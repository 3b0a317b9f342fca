#include "game/data/state/position_value_hook.h"

#include "game/data/state/state_services.h"

bool FillPositionValueInfo(int32_t position, int32_t level, PositionValueInfo* out) {
  if (out == nullptr) return false;
  const PositionValueQuery query = GetStateServices().positionValue;
  if (query == nullptr) return false;
  // The query writes into a copy so that a refusal leaves `out` untouched.
  PositionValueInfo info = *out;
  if (!query(position, level, &info)) return false;
  *out = info;
  return true;
}
