#include "game/ui/list_sort/list_sort.h"

#include <utility>

#include "engine/core/shared_random.h"

void ShuffleIds(int32_t count, int32_t* ids) {
  if (ids == nullptr || count < 2) return;
  for (int32_t n = count; n >= 2; --n) {
    const int32_t j = static_cast<int32_t>(NextRandom() % static_cast<uint32_t>(n));
    std::swap(ids[n - 1], ids[j]);
  }
}
