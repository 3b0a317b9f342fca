/*
 * Hands out pieces of a fixed block front to back. The sums are done in 64 bits, so a size near
 * the 32-bit limit fails the capacity test instead of wrapping round.
 */
#include "game/render/frame/frame_arena.h"

namespace {

uint64_t AlignUp(uint64_t v) { return (v + FrameArena::kAlignment - 1) & ~uint64_t{FrameArena::kAlignment - 1}; }

}  // namespace

void* FrameArena::Alloc(uint32_t size) {
  const uint64_t aligned = AlignUp(used);
  if (aligned > capacity) return nullptr;
  used = static_cast<uint32_t>(aligned);
  if (aligned + size > capacity) return nullptr;
  used = static_cast<uint32_t>(aligned + size);
  return base + aligned;
}

bool FrameArena::HasRoomFor(uint32_t first, uint32_t second) const {
  // The second piece starts on its own multiple of 16: with used 20, first 10 and second 16 the
  // pieces start at 32 and 48 and end at 64.
  const uint64_t end = AlignUp(AlignUp(used) + first) + second;
  return AlignUp(used) + first <= capacity && end <= capacity;
}

bool FrameArena::Contains(const void* p) const {
  if (base == nullptr) return false;
  const uintptr_t at = reinterpret_cast<uintptr_t>(p);
  const uintptr_t start = reinterpret_cast<uintptr_t>(base);
  return at >= start && at - start < capacity;
}
