#pragma once
// The ground textures' records (stage_maps.h: the environment map of slot
// 2 of a stage set, the pattern map with its top-down map camera of slot
// 3, and the terrain's texture pair): loading, each from a "GT1G" texture
// container held in memory, the map camera, binding to shaders, release.
// The active set's records are GetCurStageSetSlot2 and 3 (stage_root.h).

#include <cstdint>

#include "engine/core/math/matrix44.h"
#include "game/stage/stage_maps.h"

namespace hxgl {
class CShader;
class IMemoryAllocator;
}  // namespace hxgl

// ------------------------------------------------------------------ loading

// Each reads a texture context from `count` bytes (none for null bytes) and
// returns false for a count of 0 (the record unchanged). The record's
// previous context is dropped first.
// The env map takes the context (null when unreadable) and its texture
// count; true.
bool LoadStageEnvMap(uint32_t count, const void* bytes, StageEnvMap* envMap);
// The pattern map takes the context the same way and is fitted to the
// active stage (FitPatternMapToStage); true.
bool LoadStagePatternMap(uint32_t count, const void* bytes, StagePatternMap* patternMap);
// The context becomes the pair's second texture; true when one was read.
bool LoadSecondPairTexture(uint32_t count, const void* bytes, StageTexturePair* pair);

// ------------------------------------------------------------- map camera

// Stores the size; view = look-at from (width/2, 0, depth/2) towards
// (width/2, 1, depth/2) with up (0, 0, -1); an orthographic projection of
// width x depth over the stage's heights (near 0, far 30,000); and their
// product. Nothing for null.
void SetUpMapCamera(StagePatternMap* map, float width, float depth);
// The map camera over the active stage: e = the larger of the active
// layout's extents (128,000 without a layout), e x e.
void FitPatternMapToStage(StagePatternMap* patternMap);
// The active pattern map's world-to-pattern matrix into `out`; identity
// without a pattern map.
void GetPatternMapMatrix(hxgl::S_MATRIX44* out);

// -------------------------------------------------------- binding to shaders

// The texture a map's context gives a physically based shader: the last
// for a context of 1 or 2 textures, else the second (index 1).
int32_t MapTextureIndex(uint32_t textureCount);
// Texture MapTextureIndex of the map camera's context bound to the shader
// (the context texture resource). The map's size and half size wait for a
// shader parameter that takes them. Nothing for a null map or shader or a
// map without a context.
void BindMapTexture(const StagePatternMap* map, hxgl::CShader* shader);
// Texture 0 of the active env map's context bound to the shader; nothing
// without an active env map or shader.
void BindStageEnvMap(hxgl::CShader* shader);
// Texture MapTextureIndex of the env map's context bound to the physically
// based shader; nothing without a context or shader.
void BindStageEnvMapPbr(const StageEnvMap* envMap, hxgl::CShader* shader);

// ------------------------------------------------------------------ release

// The env map's context dropped, the word and count cleared.
void ReleaseStageEnvMap(StageEnvMap* envMap);
// The pattern map's context dropped; the camera stays.
void ReleaseStagePatternMap(StagePatternMap* patternMap);
// Both textures dropped and the three words cleared.
void ClearStageTexturePair(StageTexturePair* pair);
// Cleared, then owned by `owner`.
void ResetStageTexturePair(StageTexturePair* pair, hxgl::IMemoryAllocator* owner);
// Cleared and its block given back to `allocator`; nothing for null.
void ReleaseStageTexturePair(StageTexturePair* pair, hxgl::IMemoryAllocator* allocator);

// The graphics detail option's test of a range: never at detail 0, always
// at detail 2, otherwise when a + b <= limit.
bool TestDetailSettingRange(float limit, float a, float b);
