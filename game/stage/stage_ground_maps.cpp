/*
 * Loads, binds and releases the texture contexts of a stage's ground maps, and builds the matrix
 * that takes world positions into the pattern map. Contexts are both stored and dropped through
 * AdoptTexContext, with null meaning a drop. Loading a pattern map also refits its camera from the
 * active layout, so that layout has to be in place beforehand. The binding functions only read a
 * record and leave the shader alone when its context is null.
 */
#include "game/stage/stage_ground_maps.h"

#include <cstring>

#include "engine/core/math/matrix_product.h"
#include "engine/core/memory/i_memory_allocator.h"
#include "engine/gfx/dx9_tex_context.h"
#include "engine/gfx/shader.h"
#include "engine/gfx/shader_family.h"
#include "game/render/frame/render_frame_services.h"
#include "game/stage/stage_layout.h"
#include "game/stage/stage_root.h"
#include "pf/dx.h"

namespace {

// The map camera sees the stage's heights, which are clamped to this.
constexpr float kMapCameraFar = 30000.0f;

// The context read from the bytes, or null (an empty stream reads none).
hxgl::CDX9TexContext* ReadContext(uint32_t count, const void* bytes) {
  return bytes != nullptr ? hxgl::LoadTexContextFromMemory(bytes, count) : nullptr;
}

void Identity(hxgl::S_MATRIX44* m) {
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) m->m[r][c] = r == c ? 1.0f : 0.0f;
  }
}

}  // namespace

bool LoadStageEnvMap(uint32_t count, const void* bytes, StageEnvMap* envMap) {
  if (count == 0 || envMap == nullptr) return false;
  // The new context is read before the old one is replaced. Null bytes with a non-zero count
  // therefore still clear the record, and the call returns true.
  hxgl::AdoptTexContext(&envMap->context, ReadContext(count, bytes));
  envMap->textureCount = envMap->context != nullptr ? envMap->context->GetSlotCount() : 0;
  return true;
}

bool LoadStagePatternMap(uint32_t count, const void* bytes, StagePatternMap* patternMap) {
  if (count == 0 || patternMap == nullptr) return false;
  hxgl::AdoptTexContext(&patternMap->context, ReadContext(count, bytes));
  // Runs even when no context could be read, since the camera depends on the stage's extent and
  // not on the texture.
  FitPatternMapToStage(patternMap);
  return true;
}

bool LoadSecondPairTexture(uint32_t count, const void* bytes, StageTexturePair* pair) {
  if (count == 0 || pair == nullptr) return false;
  hxgl::AdoptTexContext(&pair->second, ReadContext(count, bytes));
  // Unlike the two loaders above, this reports whether a context was read; on false the former
  // second texture is already gone.
  return pair->second != nullptr;
}

void SetUpMapCamera(StagePatternMap* map, float width, float depth) {
  if (map == nullptr) return;
  map->width = width;
  map->depth = depth;
  // Looking straight up from the ground's centre, -z up.
  const pf::dx::Vector3 eye{width * 0.5f, 0.0f, depth * 0.5f};
  const pf::dx::Vector3 at{width * 0.5f, 1.0f, depth * 0.5f};
  const pf::dx::Vector3 up{0.0f, 0.0f, -1.0f};
  pf::dx::Matrix view;
  pf::dx::MatrixLookAtRH(&view, &eye, &at, &up);
  static_assert(sizeof(view) == sizeof(map->view));
  std::memcpy(&map->view, &view, sizeof view);
  // Right-handed orthographic projection of width x depth, depth 0..far.
  hxgl::S_MATRIX44& p = map->projection;
  Identity(&p);
  // A zero size gives scale 0 instead of a division by zero, which flattens that axis.
  p.m[0][0] = width != 0.0f ? 2.0f / width : 0.0f;
  p.m[1][1] = depth != 0.0f ? 2.0f / depth : 0.0f;
  // View z is minus the height here, so the negative scale brings heights 0..30000 to depth 0..1:
  // height 15000 has view z -15000 and depth 0.5.
  p.m[2][2] = 1.0f / (0.0f - kMapCameraFar);
  p.m[3][2] = 0.0f;
  hxgl::MatrixProduct(&map->worldToPattern, &map->view, &map->projection);
}

void FitPatternMapToStage(StagePatternMap* patternMap) {
  float x = 0.0f, z = 0.0f;
  GetStageExtent(&x, &z);
  // A square keeps one scale on both axes: extents of 64000 x 128000 give a camera of 128000 x
  // 128000.
  const float e = x > z ? x : z;
  SetUpMapCamera(patternMap, e, e);
}

void GetPatternMapMatrix(hxgl::S_MATRIX44* out) {
  if (out == nullptr) return;
  const StagePatternMap* map = GetCurStageSetSlot3();
  if (map != nullptr) {
    *out = map->worldToPattern;
  } else {
    Identity(out);
  }
}

// Counts 1 and 2 give index 0 and 1; a count of 5 gives 1, as does 0.
int32_t MapTextureIndex(uint32_t textureCount) {
  return textureCount == 1 || textureCount == 2 ? static_cast<int32_t>(textureCount) - 1 : 1;
}

void BindMapTexture(const StagePatternMap* map, hxgl::CShader* shader) {
  if (map == nullptr || shader == nullptr || map->context == nullptr) return;
  hxgl::SetShaderTextureFromContext(map->context, MapTextureIndex(map->context->GetSlotCount()), shader);
}

void BindStageEnvMap(hxgl::CShader* shader) {
  const StageEnvMap* envMap = GetCurStageSetSlot2();
  if (envMap == nullptr || shader == nullptr || envMap->context == nullptr) return;
  hxgl::SetShaderTextureFromContext(envMap->context, 0, shader);
}

void BindStageEnvMapPbr(const StageEnvMap* envMap, hxgl::CShader* shader) {
  if (envMap == nullptr || shader == nullptr || envMap->context == nullptr) return;
  hxgl::SetShaderTextureFromContext(envMap->context, MapTextureIndex(envMap->context->GetSlotCount()), shader);
}

// The count is cleared with the context so that it does not outlive the textures it describes.
void ReleaseStageEnvMap(StageEnvMap* envMap) {
  if (envMap == nullptr) return;
  hxgl::AdoptTexContext(&envMap->context, nullptr);
  envMap->word = 0;
  envMap->textureCount = 0;
}

void ReleaseStagePatternMap(StagePatternMap* patternMap) {
  if (patternMap != nullptr) hxgl::AdoptTexContext(&patternMap->context, nullptr);
}

void ClearStageTexturePair(StageTexturePair* pair) {
  if (pair == nullptr) return;
  hxgl::AdoptTexContext(&pair->first, nullptr);
  hxgl::AdoptTexContext(&pair->second, nullptr);
  pair->owner = nullptr;
}

void ResetStageTexturePair(StageTexturePair* pair, hxgl::IMemoryAllocator* owner) {
  if (pair == nullptr) return;
  // Clearing also nulls the owner, so the new owner must be stored afterwards.
  ClearStageTexturePair(pair);
  pair->owner = owner;
}

void ReleaseStageTexturePair(StageTexturePair* pair, hxgl::IMemoryAllocator* allocator) {
  if (pair == nullptr) return;
  // The textures go first because their pointers live in the block being freed. The pair's own
  // owner is not consulted: the caller passes the allocator, and with null the block stays
  // allocated, merely cleared.
  ClearStageTexturePair(pair);
  if (allocator != nullptr) allocator->Free(pair);
}

bool TestDetailSettingRange(float limit, float a, float b) {
  // The detail option follows the "Fog" quality, whose far-plane scale
  // the render frame services answer: 1.0 at 0, 0.5 at 1, 0.25 at 2.
  const float scale = GetRenderFrameServices().resolutionScale();
  if (scale >= 1.0f) return false;
  if (scale <= 0.25f) return true;
  // Reached only for scales between the two bounds, such as 0.5: a = 3000 and b = 1500 pass a
  // limit of 4500, since equality counts.
  return a + b <= limit;
}
