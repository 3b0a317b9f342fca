#pragma once
// The allocation tag of the nature objects (grass, wind, ocean, sky, clouds
// and stars share kind 27).

#include "engine/core/memory/alloc_tag.h"

namespace hxgl {

inline constexpr AllocTag kNatureAllocTag = MakeAllocTag(ALLOC_KIND_TREE_WIND);

}  // namespace hxgl
