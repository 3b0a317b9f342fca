#pragma once
// Layout helpers shared by the work channels, each of which keeps itself,
// its worker records and its buffers in one block from its allocator.

#include <cstdint>

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/align_up.h"

namespace hxgl {

// The tag of a channel's block and of its results.
inline constexpr AllocTag kWorkChannelTag = MakeAllocTag(ALLOC_KIND_WORK_CHANNEL);

}  // namespace hxgl
