/*
 * Defines the grass shader's parameter table, its default values and the feed of wind values, and
 * creates the plain and physically based shaders from a data blob. ValidateMaterial fills the
 * shader's own register block; SetWind later overwrites the wind entries there. UpdateWindCache
 * reads direction, power and attribute back from that block to derive the two cache entries, so
 * inputs must be stored before it runs.
 */
#include "engine/scene/nature/grass_shader.h"

#include <cstring>

#include "engine/gfx/physically_based_shader_impl.h"
#include "engine/gfx/shader_decorator.h"
#include "engine/scene/nature/nature_shader_support.h"

namespace hxgl {

// Explicit instantiation places the template's code for the grass shader in this translation unit,
// so other users can link to it without the implementation header.
template class CPhysicallyBasedShaderBase<CGrassShader>;
template uint32_t SetAmbientSpecularMapFromContext<CGrassShader>(CDX9TexContext*,
                                                                 CPhysicallyBasedShaderBase<CGrassShader>*);
template uint32_t ResetAmbientSpecularMapFromContext<CGrassShader>(CDX9TexContext*,
                                                                   CPhysicallyBasedShaderBase<CGrassShader>*);

namespace {

// Returns zeros for a missing block or an entry beyond its count; a negative index becomes a huge
// unsigned one and is refused too. Sixteen bytes are copied whatever the entry's type, so callers
// reading a scalar use x only.
S_VECTOR4 EntryVec4(const ShaderRegisterBlock* block, int32_t i) {
  S_VECTOR4 v{};
  if (block != nullptr && static_cast<uint32_t>(i) < block->entryCount) {
    std::memcpy(&v, block->Entries()[i].value, 16);
  }
  return v;
}

}  // namespace

const S_SHADER_REG_NAME_NODE* CGrassShader::ParameterNames() {
  // A name's position is its entry number, so the order must match GRASS_PARAM_ID.
  static const S_SHADER_REG_NAME names[GRASS_PARAM_COUNT] = {
      {"g_vWindCurrentDir", 3, SHADER_REG_FLOAT4, 0}, {"g_fWindCurrentPower", 3, SHADER_REG_FLOAT, 0},
      {"g_vEyePosition", 3, SHADER_REG_FLOAT4, 0},    {"g_fFarClipBegin", 3, SHADER_REG_FLOAT, 0},
      {"g_fFarClipEnd", 3, SHADER_REG_FLOAT, 0},      {"g_fNearClip", 3, SHADER_REG_FLOAT, 0},
      {"g_fFarScaleBegin", 3, SHADER_REG_FLOAT, 0},   {"g_fFarScaleEnd", 3, SHADER_REG_FLOAT, 0},
      {"g_fWidthScale", 3, SHADER_REG_FLOAT, 0},      {"g_fHeightScale", 3, SHADER_REG_FLOAT, 0},
      {"g_fPhase", 3, SHADER_REG_FLOAT, 0},           {"g_fOscPhase", 3, SHADER_REG_FLOAT, 0},
      {"g_vAttribute", 3, SHADER_REG_FLOAT4, 0},      {"g_vAttCache0", 3, SHADER_REG_FLOAT4, 0},
      {"g_fAttCache1", 3, SHADER_REG_FLOAT, 0}};
  static const S_SHADER_REG_NAME_NODE node{nullptr, 0, GRASS_PARAM_COUNT, names};
  return &node;
}

const float* GrassWindCacheDefault() {
  static const float cache[4] = {7.0f, 0.0f, 60.0f, 0.0f};
  return cache;
}

CGrassShader::~CGrassShader() {
  ReleaseRegisterBlock(dummyBlock);
  dummyBlock = nullptr;
}

// Only the dummy block decides the result; the default writes before it are not checked.
bool CGrassShader::ValidateMaterial() {
  ShaderRegisterBlock* b = ownBlock;
  const float windDirection[4] = {1, 0, 0, 0};
  const float zero[4] = {0, 0, 0, 0};
  const float attribute[4] = {10.0f, 0.7f, 6.0f, 0.5f};
  SetCachedVec4(b, GRASS_WIND_DIR, windDirection);
  SetCachedFloat(b, GRASS_WIND_POWER, 1.0f);
  SetCachedVec4(b, GRASS_EYE_POSITION, zero);
  SetCachedFloat(b, GRASS_FAR_CLIP_BEGIN, 10000.0f);
  SetCachedFloat(b, GRASS_FAR_CLIP_END, 20000.0f);
  SetCachedFloat(b, GRASS_NEAR_CLIP, 1000.0f);
  SetCachedFloat(b, GRASS_FAR_SCALE_BEGIN, 1000.0f);
  SetCachedFloat(b, GRASS_FAR_SCALE_END, 2000.0f);
  SetCachedFloat(b, GRASS_WIDTH_SCALE, 0.0f);
  SetCachedFloat(b, GRASS_HEIGHT_SCALE, 0.0f);
  SetCachedFloat(b, GRASS_PHASE, 0.0f);
  SetCachedFloat(b, GRASS_OSC_PHASE, 0.0f);
  SetCachedVec4(b, GRASS_ATTRIBUTE, attribute);
  SetCachedVec4(b, GRASS_ATT_CACHE0, GrassWindCacheDefault());
  SetCachedFloat(b, GRASS_ATT_CACHE1, 0.5f);
  return TakeDummyParameterBlock(this, &dummyBlock);
}

// The first two components scale with wind power, the last two do not, and the direction's y is
// unused. Power 2, direction (0.6, 0, 0.8) and attribute (10, 0.7, 6, 0.5) give (8.4, 11.2, 48,
// -36) in entry 13 and 0.5 in entry 14.
void CGrassShader::UpdateWindCache() {
  const S_VECTOR4 d = EntryVec4(ownBlock, GRASS_WIND_DIR);
  const float P = EntryVec4(ownBlock, GRASS_WIND_POWER).x;
  const S_VECTOR4 a = EntryVec4(ownBlock, GRASS_ATTRIBUTE);
  const float cache[4] = {P * a.x * a.y * d.x, P * d.z * a.y * a.x, a.z * d.z * a.x, -d.x * a.z * a.x};
  SetCachedVec4(ownBlock, GRASS_ATT_CACHE0, cache);
  SetCachedFloat(ownBlock, GRASS_ATT_CACHE1, a.w);
}

void CGrassShader::SetWind(const S_GRASS_WIND_VALUES& wind, CGrassShader* shader) {
  if (shader == nullptr) return;
  ShaderRegisterBlock* b = shader->ownBlock;
  SetCachedFloat(b, GRASS_WIND_POWER, wind.power);
  shader->UpdateWindCache();
  SetCachedVec4(b, GRASS_WIND_DIR, &wind.direction.x);
  shader->UpdateWindCache();
  SetCachedVec4(b, GRASS_ATTRIBUTE, &wind.attribute.x);
  // The earlier cache updates still mix new inputs with old ones; only after this one do both
  // cache entries match all three new values.
  shader->UpdateWindCache();
  // Both phase entries receive the same value. The cache does not depend on it, so no further
  // update follows.
  SetCachedFloat(b, GRASS_PHASE, wind.phase);
  SetCachedFloat(b, GRASS_OSC_PHASE, wind.phase);
}

const S_SHADER_REG_NAME_NODE* CPhysicallyBasedGrassShader::ParameterNames() {
  // Chains to the grass table and starts the physically based names at entry 15. The constructor
  // sets blockIndex to the same constant, and the two must stay equal.
  static const S_SHADER_REG_NAME_NODE node{CGrassShader::ParameterNames(), GRASS_PARAM_COUNT,
                                           PhysicallyBasedParameterNames()->count,
                                           PhysicallyBasedParameterNames()->names};
  return &node;
}

bool CPhysicallyBasedGrassShader::MatchVariant(const void* block, const void* key) {
  return VariantWordsEqual(this, block, key, 2);
}

CShader* CreateGrassShader(const void* data, uint32_t size, CDX9GraphicsDevice* device, bool prepareAll) {
  return CreateShaderFromBlob<CGrassShader>(data, size, device, nullptr, prepareAll);
}

CShader* CreatePhysicallyBasedGrassShader(const void* data, uint32_t size, CDX9GraphicsDevice* device,
                                          bool prepareAll) {
  // Takes the same path as CreateGrassShader; the template argument selects the class, which
  // declares its own ParameterNames.
  return CreateShaderFromBlob<CPhysicallyBasedGrassShader>(data, size, device, nullptr, prepareAll);
}

}  // namespace hxgl
