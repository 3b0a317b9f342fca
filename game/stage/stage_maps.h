#pragma once
// Slots 2 and 3 of a stage set: the environment map (reflections and the
// physically based shaders' ambient-specular light) and the pattern map (a
// pattern texture projected through a world-to-pattern matrix). The
// material shading (stage_material_shading.h) binds them to the stage's
// shaders; the set loading fills them.

namespace hxgl {
class CDX9TexContext;
class CSafeResource;
}  // namespace hxgl

struct StageEnvMap {
  hxgl::CDX9TexContext* textures = nullptr;  // referenced
  hxgl::CSafeResource* second = nullptr;     // referenced
};

struct StagePatternMap {
  hxgl::CDX9TexContext* textures = nullptr;  // referenced
  float worldToPattern[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};
