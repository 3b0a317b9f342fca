/*
 * Binds the engine's binned heap to a carved region, refusing empty ones.
 */
#include "game/actor/resource/act_memory_allocator.h"

bool CActMemoryAllocator::SetUpOver(void* region, uint32_t bytes) {
  if (region == nullptr || bytes == 0) return false;
  if (!InitOver(region, bytes)) return false;
  Reset();
  return true;
}
