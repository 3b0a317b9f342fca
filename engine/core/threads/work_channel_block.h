#pragma once
// Layout helpers shared by the work channels, each of which keeps itself,
// its worker records and its buffers in one block from its allocator.

#include <cstdint>

#include "engine/core/memory/alloc_tag.h"

namespace hxgl {

// The tag of a channel's block and of its results.
inline constexpr AllocTag kWorkChannelTag = MakeAllocTag(ALLOC_KIND_WORK_CHANNEL);

// `offset` rounded up to `alignment` (a power of two).
constexpr uint64_t AlignBlockOffset(uint64_t offset, uint64_t alignment) {
  return (offset + alignment - 1) & ~(alignment - 1);
}

}  // namespace hxgl
