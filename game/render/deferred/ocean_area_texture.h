#pragma once
// The ocean's area texture: the texture (from a context, by index) that
// the sea's shader lays over the stage's water area, and four floats that
// place it. The stage writes them when it builds its water surface.

#include <cstdint>

namespace hxgl {
class COcean;
class CDX9TexContext;
}  // namespace hxgl

// Stores the context (its reference taken before the previous one is
// released, so the same context stays alive), the index and the four
// floats. Nothing for a null ocean.
void SetOceanAreaTexture(hxgl::COcean* ocean, hxgl::CDX9TexContext* context, int32_t index, float f0, float f1,
                         float f2, float f3);
