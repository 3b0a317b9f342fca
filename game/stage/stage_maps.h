#pragma once
// The textures that lie on a stage's ground, as records: slot 2 of a stage
// set, the environment map (reflections and the physically based shaders'
// ambient-specular light); slot 3, the pattern map (a pattern texture
// projected over the stage by a top-down map camera); and the terrain's
// texture pair. Each holds one reference on each texture context it names.
// Their loading, map camera and release are in stage_ground_maps.h; the
// material shading (stage_material_shading.h) binds them to the stage's
// shaders.

#include <cstdint>

#include "engine/core/math/matrix44.h"

namespace hxgl {
class CDX9TexContext;
class IMemoryAllocator;
}  // namespace hxgl

struct StageEnvMap {
  hxgl::CDX9TexContext* context = nullptr;  // referenced
  int32_t word = 0;
  uint32_t textureCount = 0;  // the context's, once read
};

// The pattern map and its map camera: an orthographic view straight down
// (the camera looks along +y from the ground, -z up) over width x depth
// units of the stage, so that a pattern texture lies over the whole stage.
struct StagePatternMap {
  hxgl::CDX9TexContext* context = nullptr;  // referenced
  float width = 0.0f;
  float depth = 0.0f;
  hxgl::S_MATRIX44 view{};
  hxgl::S_MATRIX44 projection{};
  // view x projection: world positions to the map's clip space.
  hxgl::S_MATRIX44 worldToPattern{};
};

struct StageTexturePair {
  hxgl::CDX9TexContext* first = nullptr;    // referenced
  hxgl::CDX9TexContext* second = nullptr;   // referenced
  hxgl::IMemoryAllocator* owner = nullptr;  // the allocator the record came from
};
