/*
 * Hands out blocks by advancing one offset, aligning the real address rather than the offset, so
 * the base itself needs no alignment.
 */
#include "engine/physics/ik/ik_scratch_region.h"

namespace hxgl {

void* IkScratchRegion::Take(uint32_t n) {
  if (base == nullptr || used > capacity) return nullptr;
  const uintptr_t here = reinterpret_cast<uintptr_t>(base) + used;
  const uint32_t gap = static_cast<uint32_t>(((here + 15u) & ~uintptr_t{15}) - here);
  // Comparing with the room left, not adding first, keeps a huge n from wrapping around.
  if (gap > capacity - used) return nullptr;
  used += gap;
  if (n > capacity - used) return nullptr;
  uint8_t* block = base + used;
  used += n;
  return block;
}

}  // namespace hxgl
