#pragma once
// IkScratchRegion: a caller's scratch memory that the pose operations take
// 16-byte-aligned blocks from, front to back. Nothing is ever given back;
// the caller resets `used` when it is done.

#include <cstdint>

namespace hxgl {

struct IkScratchRegion {
  uint8_t* base = nullptr;
  uint32_t used = 0;      // bytes taken, alignment gaps included
  uint32_t capacity = 0;  // bytes from base

  // A block of n bytes at the next 16-byte boundary. The gap up to the
  // boundary is taken first: when it does not fit, nothing is taken; when
  // the block then does not fit, the gap stays taken. Null in both cases.
  void* Take(uint32_t n);
};

}  // namespace hxgl
