#pragma once
// How many items of first..last a list filter keeps with `parameter`.

#include <cstdint>

namespace edit_lists {

using FilterFn = bool (*)(int32_t, int32_t);

inline int32_t CountKept(FilterFn filter, int32_t first, int32_t last, int32_t parameter) {
  int32_t kept = 0;
  for (int32_t item = first; item <= last; ++item) kept += filter(item, parameter) ? 1 : 0;
  return kept;
}

}  // namespace edit_lists
