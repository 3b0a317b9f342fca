#pragma once
// FrameArena: a fixed block handed out front to back within one frame and
// emptied by setting its fill back to 0.

#include <cstdint>

struct FrameArena {
  static constexpr uint32_t kAlignment = 16;

  uint8_t* base = nullptr;
  uint32_t used = 0;      // bytes handed out (the fill)
  uint32_t capacity = 0;  // 0 when the block could not be had

  // Raises the fill to the next multiple of 16 (null, fill unchanged, when
  // that passes the capacity), then hands out `size` bytes there (null,
  // fill kept aligned, when they do not fit).
  void* Alloc(uint32_t size);
  // True when Alloc(first) then Alloc(second) would both succeed.
  bool HasRoomFor(uint32_t first, uint32_t second) const;
};
