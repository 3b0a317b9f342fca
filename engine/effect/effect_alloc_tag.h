#pragma once
// EffectAllocTag: the tag of every allocation of the effect system, its
// images, objects, emitters and heaps, all made zero-filled.

#include "engine/core/memory/alloc_tag.h"

inline constexpr AllocTag EffectAllocTag = MakeAllocTag(ALLOC_KIND_ENGINE_EFFECT);
