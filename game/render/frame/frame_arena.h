#pragma once
// FrameArena: a fixed block handed out front to back within one frame and
// emptied by setting its fill back to 0. Its owner bumps `stamp` each time
// it empties the block for a new frame, so what was placed in the block can
// tell which frame it was written in.

#include <cstdint>

struct FrameArena {
  static constexpr uint32_t kAlignment = 16;

  uint8_t* base = nullptr;
  uint32_t used = 0;      // bytes handed out (the fill)
  uint32_t capacity = 0;  // 0 when the block could not be had
  uint32_t stamp = 0;     // the frame the block is being filled for

  // Raises the fill to the next multiple of 16 (null, fill unchanged, when
  // that passes the capacity), then hands out `size` bytes there (null,
  // fill kept aligned, when they do not fit).
  void* Alloc(uint32_t size);
  // True when Alloc(first) then Alloc(second) would both succeed.
  bool HasRoomFor(uint32_t first, uint32_t second) const;
  uint32_t FrameStamp() const { return stamp; }
  // True when `p` lies in the block's memory; addresses are compared as
  // numbers, so `p` may point into memory already handed back.
  bool Contains(const void* p) const;
};
