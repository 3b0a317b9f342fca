/*
 * Feeds the sea's shader programs from an ocean, a camera and the scene's light. SetOcean takes
 * references to the textures and copies of the time and indices, and SetupProjections then builds
 * a texture matrix for each projected map present. SetOceanParameters has to follow, because it
 * writes the refraction eye, direction and depth range that SetupProjections stored. CommitChanges
 * finally puts the held textures on their stages, with the statistical class adding its own
 * texture and registers on top of the base class's work.
 */
#include "engine/scene/nature/ocean_shader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/math/math_constants.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_tex_context.h"
#include "engine/gfx/dx9_texture.h"
#include "engine/gfx/shader_decorator.h"
#include "engine/gfx/shader_state_manager.h"
#include "engine/scene/camera.h"
#include "engine/scene/nature/sky_shader_terms.h"
#include "engine/scene/nature/statistical_ocean.h"

namespace hxgl {

namespace {

S_VECTOR4 Point(float x, float y, float z) { return {x, y, z, 1.0f}; }

// The view-projection of a camera set up from these parameters.
void ViewProjectionOf(const S_VECTOR4& eye, const S_VECTOR4& target, const S_VECTOR4& up, float roll,
                      float fieldOfView, float nearPlane, float farPlane, float aspect, float* out) {
  // A temporary camera does the matrix work, so the caller's camera stays untouched; `out` needs
  // room for 16 floats.
  CCamera camera;
  camera.Setup(eye, target, up, roll, fieldOfView, nearPlane, farPlane, aspect, 0.0f);
  std::memcpy(out, &camera.params.viewProjection, 64);
}

// Floating-point formats among the device's format codes.
bool IsFloatFormat(uint32_t code) {
  uint32_t bits[4];
  MakeBit128Mask(code, bits);
  return (bits[0] & 0x80380020u) != 0 || (bits[1] & 0x18001u) != 0 || (bits[2] & 0xCC00u) != 0;
}

}  // namespace

// Maps clip space to texture space, so that dividing the first two results by the third gives the
// coordinates. Only 12 floats are written, which is the part of the 16-float members that
// ValidateMaterial binds.
void BuildOceanTextureMatrix(const float* viewProjection, uint32_t width, uint32_t height, float* rows) {
  S_MATRIX44 m;
  std::memcpy(&m, viewProjection, 64);
  // Half the range plus half a texel: at width 512, x / w = -1 lands on 0.5 / 512, the centre of
  // the first texel. The floor of 1 keeps a zero size from dividing by 0.
  const float tx = 0.5f + 0.5f / static_cast<float>(std::max<uint32_t>(width, 1));
  const float ty = 0.5f + 0.5f / static_cast<float>(std::max<uint32_t>(height, 1));
  for (int r = 0; r < 4; ++r) {
    // y is negated because texture rows run downwards while clip space y points up.
    const float x = m.m[r][0] * 0.5f, y = m.m[r][1] * -0.5f, w = m.m[r][3];
    // Row vectors: the translation adds w times the offset to x and y.
    rows[r] = x + w * tx;
    rows[4 + r] = y + w * ty;
    rows[8 + r] = w;
  }
}

// A null scene gives all zeros, which turns water colours A and B black. The w component stays 0.
S_VECTOR4 OceanLightFactor(const S_SHADER_SCENE* scene) {
  S_VECTOR4 f{0, 0, 0, 0};
  if (scene == nullptr) return f;
  const float* light = scene->lightCounts[SHADER_LIGHT_DIRECTIONAL] != 0 ? scene->lights[SHADER_LIGHT_DIRECTIONAL]
                                                                        : nullptr;
  // Only light travelling downwards counts. With direction y = -0.5, colour 0.8 and ambient 0.3
  // the component is 0.3 + 0.5 x 0.8 = 0.7.
  const float facing = light != nullptr ? std::max(0.0f, -light[1]) : 0.0f;
  float* out = &f.x;
  for (int k = 0; k < 3; ++k) {
    const float lit = scene->ambient[k] + (light != nullptr ? facing * light[4 + k] : 0.0f);
    out[k] = std::clamp(lit, 0.0f, 1.0f);
  }
  return f;
}

// ------------------------------------------------------------ the sea shader ---

const S_SHADER_REG_NAME_NODE* COceanShader::ParameterNames() {
  constexpr uint8_t VP = kShaderStageVertex | kShaderStagePixel;
  constexpr uint8_t F2 = SHADER_REG_FLOAT2, F3 = SHADER_REG_FLOAT3, F4 = SHADER_REG_FLOAT4;
  // An entry's position is its OCEAN_PARAM_ID, so the order here must match the enum. The matrix
  // entries carry 3 for their three four-float rows.
  static const S_SHADER_REG_NAME names[OCEAN_PARAM_COUNT] = {
      {"ocEye", VP, F3, 0},         {"ocColourA", VP, F3, 0},   {"ocColourB", VP, F3, 0},
      {"ocColourC", VP, F3, 0},     {"ocNormal", VP, F3, 0},    {"ocReflMatrix", VP, F4, 3},
      {"ocFresnel", VP, F3, 0},     {"ocRefrMatrix", VP, F4, 3}, {"ocRefraction", VP, F4, 0},
      {"ocDepth", VP, F4, 0},       {"ocThirdMatrix", VP, F4, 3}, {"ocRefrEye", VP, F4, 0},
      {"ocRefrDir", VP, F4, 0},     {"ocAnimation", VP, F4, 0}, {"ocFoam", VP, F4, 0},
      {"ocShallow", VP, F4, 0},     {"ocView", VP, F4, 0},      {"ocWrap", VP, F4, 0},
      {"ocScroll", VP, F2, 0},      {"ocStatScale", VP, F4, 0}, {"ocStatHeight", VP, F2, 0}};
  static const S_SHADER_REG_NAME_NODE node{nullptr, 0, OCEAN_PARAM_COUNT, names};
  return &node;
}

COceanShader::COceanShader() {
  stateFlags &= ~0x407u;
  stateFlags |= 0x3C0u;
}

COceanShader::~COceanShader() {
  // Holding null in place of a texture list drops the reference that SetOcean took.
  HoldTexContext(&normalMaps, nullptr);
  for (CDX9Texture*& map : maps) ReleaseAndClear(&map);
  HoldTexContext(&animatedTextures, nullptr);
}

bool COceanShader::ValidateMaterial() {
  // The registers read these member arrays directly, 48 bytes being three rows of four floats.
  // SetupProjections therefore writes the members and marks the range dirty instead of calling a
  // setter.
  BindRegisterBuffer(OCEAN_REFLECTION_MATRIX, ownBlock, reflectionMatrix, 48);
  BindRegisterBuffer(OCEAN_REFRACTION_MATRIX, ownBlock, refractionMatrix, 48);
  BindRegisterBuffer(OCEAN_THIRD_MATRIX, ownBlock, thirdMatrix, 48);
  // Remembered because SetOceanParameters also needs the Fresnel terms for an environment map when
  // there is no reflection map.
  envMap = FindAccessory("EnvMap") != nullptr ? 1 : 0;
  return true;
}

// Time and indices are copied, not followed, so a later change in the ocean reaches the shader
// only through another call.
bool COceanShader::SetOcean(const COcean& ocean) {
  HoldTexContext(&normalMaps, ocean.NormalMaps());
  for (uint32_t i = 0; i < kOceanMaps; ++i) HoldTexture(&maps[i], ocean.Map(i));
  HoldTexContext(&animatedTextures, ocean.AnimatedTextures());
  animatedIndex = ocean.textureIndex;
  normalMapFrameRate = ocean.normalMapFrameRate;
  time = ocean.time;
  const CDX9Texture* depth = maps[OCEAN_MAP_DEPTH];
  // Kept for ComputeDepthFactors, which encodes depth differently for a floating-point map.
  // Without a depth map the flag is 0.
  floatDepth = depth != nullptr && IsFloatFormat(depth->slot.FormatCode()) ? 1 : 0;
  return true;
}

// A map that is absent leaves its matrix and dirty state alone. The map sizes come from the
// textures taken by SetOcean, so that call has to come first.
bool COceanShader::SetupProjections(COcean& ocean, const S_CAMERA& camera) {
  const float level = ocean.seaLevel;
  if (const CDX9Texture* map = maps[OCEAN_MAP_REFLECTION]) {
    // The scene seen in the mirror of the still water.
    float vp[16];
    // Reflects eye and target in the plane y = level: at level 10 an eye at height 25 moves to -5.
    // The roll changes sign because a mirror reverses the sense of rotation.
    ViewProjectionOf(Point(camera.eye.x, 2 * level - camera.eye.y, camera.eye.z),
                     Point(camera.target.x, 2 * level - camera.target.y, camera.target.z), camera.up, -camera.roll,
                     camera.fieldOfView * reflectionFovScale, camera.nearPlane, camera.farPlane, camera.aspect, vp);
    BuildOceanTextureMatrix(vp, map->slot.width, map->slot.height, reflectionMatrix);
    MarkRegisterRangeDirty(ownBlock, OCEAN_REFLECTION_MATRIX, 0, 3);
  }
  if (const CDX9Texture* map = maps[OCEAN_MAP_REFRACTION]) {
    float vp[16];
    // Either the scene camera itself or a bent camera supplies the view. Both branches also store
    // eye, direction, near and far, so the registers written later agree with this matrix.
    if (ocean.useSceneCameraForRefraction != 0) {
      std::memcpy(vp, &camera.viewProjection, 64);
      refractionEye = camera.eye;
      S_VECTOR4 d{camera.target.x - camera.eye.x, camera.target.y - camera.eye.y, camera.target.z - camera.eye.z, 0};
      const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
      // When eye and target coincide the direction stays 0 instead of becoming NaN.
      if (length > 0.0f) d = {d.x / length, d.y / length, d.z / length, 0};
      refractionDirection = d;
      refractionNear = camera.nearPlane;
      refractionFar = camera.farPlane;
    } else {
      OceanRefractionCamera bent;
      BuildOceanRefractionCamera(camera, level, ocean.refractionIndex, refractionFovScale, ocean.GetWaveAmplitude(),
                                 &bent);
      ViewProjectionOf(bent.eye, bent.target, bent.up, 0.0f, bent.fieldOfView, bent.nearPlane, bent.farPlane,
                       bent.aspect, vp);
      refractionEye = bent.eye;
      refractionDirection = bent.direction;
      refractionNear = bent.nearPlane;
      refractionFar = bent.farPlane;
    }
    BuildOceanTextureMatrix(vp, map->slot.width, map->slot.height, refractionMatrix);
    MarkRegisterRangeDirty(ownBlock, OCEAN_REFRACTION_MATRIX, 0, 3);
  }
  if (const CDX9Texture* map = maps[OCEAN_MAP_THIRD]) {
    float vp[16];
    // Same view as the scene camera, apart from the scaled field of view.
    ViewProjectionOf(camera.eye, camera.target, camera.up, camera.roll, camera.fieldOfView * thirdFovScale,
                     camera.nearPlane, camera.farPlane, camera.aspect, vp);
    BuildOceanTextureMatrix(vp, map->slot.width, map->slot.height, thirdMatrix);
    MarkRegisterRangeDirty(ownBlock, OCEAN_THIRD_MATRIX, 0, 3);
  }
  return true;
}

// Groups tied to an optional texture are skipped when it is missing, and their registers keep what
// they last held.
void COceanShader::SetOceanParameters(const COcean& ocean, const S_CAMERA& camera) {
  ShaderRegisterBlock* b = ownBlock;
  SetShaderRegFloat3(b, OCEAN_EYE, camera.eye.x, camera.eye.y, camera.eye.z);
  // Without a manager the scene is null and the factor is 0.
  const S_VECTOR4 f = OceanLightFactor(manager != nullptr ? manager->Scene() : nullptr);
  const float* a = ocean.waterColourA;
  const float* c = ocean.waterColourB;
  SetShaderRegFloat3(b, OCEAN_COLOUR_A, a[0] * f.x, a[1] * f.y, a[2] * f.z);
  SetShaderRegFloat3(b, OCEAN_COLOUR_B, c[0] * f.x, c[1] * f.y, c[2] * f.z);
  // Unlike A and B, this colour goes in without the light factor.
  SetShaderRegFloat3(b, OCEAN_COLOUR_C, ocean.waterColourC[0], ocean.waterColourC[1], ocean.waterColourC[2]);
  if (normalMaps != nullptr) {
    // The heading is in degrees; 90 gives sine 1 and cosine 0.
    const float heading = ocean.windHeading * kDegToRad;
    SetShaderRegFloat3(b, OCEAN_NORMAL_MAP, std::sin(heading), std::cos(heading), 1.0f / ocean.normalMapDistance);
  }
  const float n = ocean.refractionIndex;
  if (maps[OCEAN_MAP_REFLECTION] != nullptr || envMap != 0) {
    // Reflectance of the surface seen head-on, before squaring: n = 1.33 gives 0.33 / 2.33 =
    // 0.1416, and the register receives about 0.02.
    const float r = (n - 1.0f) / (n + 1.0f);
    SetShaderRegFloat3(b, OCEAN_FRESNEL, ocean.fresnelScale, r * r, ocean.fresnelBias);
  }
  if (maps[OCEAN_MAP_REFRACTION] != nullptr) {
    const float fade = ocean.depthFadeDistance;
    // For n = 1.33 and a fade distance of 20 this is 0.752, 0.33, 160 and -0.05.
    const float refraction[4] = {1.0f / n, std::fabs(n - 1.0f), 8.0f * fade, -1.0f / fade};
    SetCachedVec4(b, OCEAN_REFRACTION, refraction);
    float depth[4];
    // The range comes from the last SetupProjections; if it is unusable the old factors remain.
    if (ComputeDepthFactors(depth, refractionNear, refractionFar)) SetCachedVec4(b, OCEAN_DEPTH_FACTORS, depth);
    SetCachedVec4(b, OCEAN_REFRACTION_EYE, &refractionEye.x);
    SetCachedVec4(b, OCEAN_REFRACTION_DIRECTION, &refractionDirection.x);
  }
  if (animatedTextures != nullptr) {
    const float* m = ocean.animation;
    // The scales are stored inverted, so the programs can multiply instead of divide.
    const float animation[4] = {1.0f / m[0], 1.0f / m[1], m[2], m[3]};
    SetCachedVec4(b, OCEAN_ANIMATION, animation);
  }
  const float foam[4] = {ocean.foamColour[0], ocean.foamColour[1], ocean.foamColour[2], ocean.foamScalar};
  SetCachedVec4(b, OCEAN_FOAM, foam);
  // SetMeshRecord writes this same entry, so whichever runs last decides the colour.
  SetCachedVec4(b, OCEAN_SHALLOW, ocean.shallowColour);
}

bool COceanShader::SetMeshRecord(const S_OCEAN_MESH_RECORD& record) {
  const float noColours[16] = {};
  // On failure the stored record and the shallow colour stay as they were. Skinning is matched
  // first, and the colour sources are tried only if that succeeds.
  if (!ConfigureSkinning(record.influences, record.streams, record.skinningKind, 0) ||
      !ConfigureColourSources(record.colourWord, noColours)) {
    return false;
  }
  meshRecord = record;
  SetCachedVec4(ownBlock, OCEAN_SHALLOW, record.colour);
  return true;
}

void COceanShader::BindSampler(uint32_t k, const void* slot) {
  // A null slot leaves the stage as it is, which after the clearing in BindOceanSamplers means
  // unbound.
  if (slot != nullptr && k < 16) stageTextures[k] = reinterpret_cast<uintptr_t>(slot);
}

void COceanShader::BindOceanSamplers() {
  // A texture the ocean has dropped since the last draw must not stay on
  // its stage: every sea stage starts unbound.
  for (uint32_t k = OCEAN_SAMPLER_NORMAL_MAP; k <= OCEAN_SAMPLER_STATISTICS; ++k) stageTextures[k] = 0;
  if (normalMaps != nullptr && normalMaps->GetSlotCount() != 0) {
    // The slot count is checked above, so a frame is never chosen from an empty list.
    const uint32_t frame = OceanNormalMapFrame(time, normalMaps->GetSlotCount(), normalMapFrameRate);
    BindSampler(OCEAN_SAMPLER_NORMAL_MAP, normalMaps->GetSlot(frame));
  }
  for (uint32_t i = 0; i < kOceanMaps; ++i) {
    // Relies on the sampler enum listing the five maps in the order of the array: index 0 goes to
    // stage 1, index 4 to stage 5.
    if (maps[i] != nullptr) BindSampler(OCEAN_SAMPLER_REFLECTION + i, &maps[i]->slot);
  }
  if (animatedTextures != nullptr && animatedIndex >= 0) {
    BindSampler(OCEAN_SAMPLER_ANIMATED, animatedTextures->GetSlot(static_cast<uint32_t>(animatedIndex)));
  }
}

void COceanShader::CommitChanges() {
  // Must precede the core's commit, which works with the stage textures set here. The call is
  // virtual, so the statistics texture is bound too.
  BindOceanSamplers();
  CShader::CommitChanges();
}

// ------------------------------------------------ the statistical sea shader ---

CStatisticalOceanShaderCommon::~CStatisticalOceanShaderCommon() { HoldTexContext(&statisticsTextures, nullptr); }

bool CStatisticalOceanShaderCommon::SetOcean(const COcean& ocean) {
  // The cast selects statistical oceans; any other ocean still passes its common textures to the
  // base class.
  if (const auto* statistical = dynamic_cast<const CStatisticalOcean*>(&ocean)) {
    HoldTexContext(&statisticsTextures, statistical->StatisticsTextures());
    statisticsIndex = statistical->statisticsTextureIndex;
  }
  return COceanShader::SetOcean(ocean);
}

void CStatisticalOceanShaderCommon::BindOceanSamplers() {
  // The base call clears the statistics stage along with the others, so it has to run before that
  // stage is bound.
  COceanShader::BindOceanSamplers();
  if (statisticsTextures != nullptr && statisticsIndex >= 0) {
    BindSampler(OCEAN_SAMPLER_STATISTICS, statisticsTextures->GetSlot(static_cast<uint32_t>(statisticsIndex)));
  }
}

void CStatisticalOceanShaderCommon::SetOceanParameters(const COcean& ocean, const S_CAMERA& camera) {
  COceanShader::SetOceanParameters(ocean, camera);
  ShaderRegisterBlock* b = ownBlock;
  float dx = camera.target.x - camera.eye.x, dz = camera.target.z - camera.eye.z;
  const float length = std::sqrt(dx * dx + dz * dz);
  // Looking straight up or down has no horizontal direction; dx and dz then stay 0.
  if (length > 0.0f) {
    dx /= length;
    dz /= length;
  }
  // The waves fade out towards the sea's own far distance.
  const auto* sea = dynamic_cast<const CStatisticalOcean*>(&ocean);
  const float farDistance = sea != nullptr ? sea->GetFarDistance() : camera.farPlane;
  const float view[4] = {dx, dz, 1.0f / farDistance, ocean.seaLevel};
  SetCachedVec4(b, OCEAN_VIEW, view);
  // A plain ocean stops here, after the view entry, since the rest needs statistical data.
  if (sea == nullptr) return;
  if (statisticsTextures != nullptr) {
    const float wx = sea->scrollWrapX, wz = sea->scrollWrapZ;
    // For a size of 200 and a wrap of 50 the entries are 0.02 and 4, the wraps that fit across the
    // sea. The scroll below uses the same unit: an offset of 25 becomes 0.5.
    const float wrap[4] = {1.0f / wx, 1.0f / wz, sea->GetSizeX() / wx, sea->GetSizeZ() / wz};
    SetCachedVec4(b, OCEAN_WRAP, wrap);
    SetShaderRegFloat2(b, OCEAN_SCROLL, sea->scrollOffsetU / wx, sea->scrollOffsetV / wz);
    SetCachedVec4(b, OCEAN_STATISTICS_SCALE, sea->statisticsTextureScale);
  }
  // A calm sea has no height to scale by: 0 rather than an infinity the
  // programs would carry into every pixel.
  const float waveHeight = sea->GetWavePatch() != nullptr ? sea->GetWavePatch()->GetWaveHeight() : 0.0f;
  // A height scale of 2 with waves of height 50 gives 2 x 100 / 50 = 4.
  const float heightScale = waveHeight != 0.0f ? sea->statisticsHeightScale * 100.0f / waveHeight : 0.0f;
  SetShaderRegFloat2(b, OCEAN_STATISTICS_HEIGHT, heightScale, 0.0f);
}

bool CDX9StatisticalOceanShader::ComputeDepthFactors(float* out, float nearPlane, float farPlane) {
  // The full 0 to 1 depth range stands in when there is no device to ask.
  float c0 = 0.0f, c1 = 1.0f;
  if (device != nullptr) device->GetViewportDepthRange(&c0, &c1);
  return ComputeOceanDepthFactors(nearPlane, farPlane, c0, c1, floatDepth != 0, out);
}

CShader* CreateOceanShader(const void* data, uint32_t size, CDX9GraphicsDevice* device, bool prepareAll) {
  return CreateShaderFromBlob<CDX9StatisticalOceanShader>(data, size, device, nullptr, prepareAll);
}

}  // namespace hxgl
