/*
 * Passes the context to the ocean through its setter, then writes the texture index and the four
 * floats straight into the ocean's fields.
 */
#include "game/render/deferred/ocean_area_texture.h"

#include "engine/scene/nature/statistical_ocean.h"

void SetOceanAreaTexture(hxgl::COcean* ocean, hxgl::CDX9TexContext* context, int32_t index, float f0, float f1,
                         float f2, float f3) {
  if (ocean == nullptr) return;
  ocean->SetAnimatedTextures(context);
  ocean->textureIndex = index;
  ocean->animation[0] = f0;
  ocean->animation[1] = f1;
  ocean->animation[2] = f2;
  ocean->animation[3] = f3;
}
