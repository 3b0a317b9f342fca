// The water shaders' operations.

#include "engine/gfx/water_shader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/gfx/accessory_support.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_tex_context.h"
#include "engine/gfx/material_accessories.h"
#include "engine/gfx/shader_decorator.h"
#include "engine/gfx/shader_state_manager.h"

namespace hxgl {

namespace {

// Computes the water shaders' constants from two material blocks, the scene's lights and the
// intensity of a resource texture. ValidateMaterial attaches the blocks and writes the fixed
// values; after that each CommitChanges routes the water textures to their stages, recomputes the
// Fresnel and scattering registers and ends in the CShader commit. The stream variant adds two
// scroll registers and its normal maps, and does its own part before running the base commit.
// These values index kWaterNames, so the two orders must stay the same.
enum : int32_t {
  kAbsorption, kLight, kAmbient, kLightDir, kFogColour, kDepth, kSpecReflect, kSpecTransmit, kBlock0, kBlock1,
  kNormalScale, kResourceFactor, kConstant, kReflectScale, kReflectColour, kScroll, kScroll2
};

// The two scroll names stand last so that the base class can publish the first 15 entries of the
// same table and the stream shader all 17.
const S_SHADER_REG_NAME kWaterNames[17] = {
    {"wtCol0", 3, SHADER_REG_FLOAT4, 0},  {"wtCol1", 3, SHADER_REG_FLOAT4, 0},
    {"wtCol2", 3, SHADER_REG_FLOAT4, 0},  {"wtCol3", 3, SHADER_REG_FLOAT4, 0},
    {"wtCol4", 3, SHADER_REG_FLOAT4, 0},  {"wtCol5", 3, SHADER_REG_FLOAT4, 0},
    {"wtSpRf", 3, SHADER_REG_FLOAT4, 0},  {"wtSpTr", 3, SHADER_REG_FLOAT4, 0},
    {"wtPrm0", 3, SHADER_REG_FLOAT4, 3},  {"wtPrm1", 3, SHADER_REG_FLOAT4, 3},
    {"wtNrmSc", 3, SHADER_REG_FLOAT, 0},  {"wtResFac", 3, SHADER_REG_FLOAT, 0},
    {"wtConst", 3, SHADER_REG_FLOAT4, 0}, {"wtRefSc", 3, SHADER_REG_FLOAT, 0},
    {"wtRfCol", 3, SHADER_REG_FLOAT3, 0}, {"wtScroll", 3, SHADER_REG_FLOAT4, 0},
    {"wtScroll2", 3, SHADER_REG_FLOAT4, 0}};

// The constant the libraries read from register 12: a neutral tint with
// full weight.
const float kWaterConstant[4] = {0.0f, 0.0f, 0.0f, 1.0f};
// Registers 15 and 16 before the first scroll: no tiling change, no offset.
const float kScrollStart[4] = {1.0f, 1.0f, 0.0f, 0.0f};

// Turns natural exponents into base 2: exp(-k) equals exp2(-k x 1.442695).
constexpr float kLog2E = 1.442695f;
constexpr float kAmbientFactor = 0.8267001f;
// The square of a refractive index of about 1.333, the form FresnelReflectance takes.
constexpr float kWaterIndexSquared = 1.7768625f;

float InlineFloatAt(const ShaderRegisterBlock* block, int32_t i) {
  float x = 0.0f;
  // The cast turns a negative index into a huge one, so a single comparison covers both ends. A
  // null block or a bad index reads as 0.
  if (block != nullptr && static_cast<uint32_t>(i) < block->entryCount) std::memcpy(&x, block->Entries()[i].value, 4);
  return x;
}

}  // namespace

// Reflectance at perpendicular incidence for refractive index n: 1.333 gives (0.333 / 2.333)
// squared, about 0.02.
float NormalReflectance(float n) {
  const float t = (n - 1.0f) / (n + 1.0f);
  return t * t;
}

// The unpolarised Fresnel reflectance for incidence cosine c and squared index n2. With c = 1 and
// n2 = 1.7769, g is 1.333, a is 0.143 and b is 1, giving about 0.02 as NormalReflectance does; a
// grazing c = 0 gives 1.
float FresnelReflectance(float c, float n2) {
  const float g2 = n2 - 1.0f + c * c;
  if (g2 <= 0.0f) return 1.0f;  // total reflection
  const float g = std::sqrt(g2);
  const float a = (g - c) / (g + c);
  const float b = (c * (g + c) - 1.0f) / (c * (g - c) + 1.0f);
  return 0.5f * a * a * (1.0f + b * b);
}

// ------------------------------------------------------------ water base ---

const S_SHADER_REG_NAME_NODE* CWaterShaderBase::ParameterNames() {
  static const S_SHADER_REG_NAME_NODE node{nullptr, 0, 15, kWaterNames};
  return &node;
}

CWaterShaderBase::CWaterShaderBase() = default;

CWaterShaderBase::~CWaterShaderBase() {
  HoldTexContext(&resourceContext, nullptr);
}

// Stores the pointer and stage only; CommitChanges does the routing, and skips a sampler number of
// 16 or more.
void CWaterShaderBase::SetWaterTexture(uint32_t i, S_DX9_GD_TEX_SLOT* texture, uint32_t sampler) {
  if (i >= 2) return;
  textures[i] = texture;
  samplers[i] = sampler;
}

void CWaterShaderBase::SetResourceFactor(float factor) {
  if (factor == resourceFactor) return;
  resourceFactor = factor;
  // The first flag makes the next CommitChanges write the factor's register, the second makes it
  // mark every register dirty.
  factorChanged = 1;
  attachPending = 1;
}

void CWaterShaderBase::SetResourceEx(uint32_t kind, void* a, void* b) {
  if (kind != kWaterResourceKind) {
    SetResource(kind, a, b);
    return;
  }
  // For this kind the caller must pass a texture slot in `a` and its CDX9TexContext in `b`; the
  // casts check nothing.
  auto* context = static_cast<CDX9TexContext*>(b);
  HoldTexContext(&resourceContext, context);
  resource = static_cast<S_DX9_GD_TEX_SLOT*>(a);
  // The factor is the texture's own intensity: the first attribute record
  // that carries one, else 1.
  SetResourceFactor(TextureIntensity(resource));
}

bool CWaterShaderBase::ValidateMaterial() {
  if (ownBlock == nullptr) return false;
  // Reset together with the register written below, so that SetResourceFactor's comparison starts
  // from the value the register holds.
  resourceFactor = 1.0f;
  BindRegisterBuffer(kBlock0, ownBlock, blocks[0], sizeof blocks[0]);
  BindRegisterBuffer(kBlock1, ownBlock, blocks[1], sizeof blocks[1]);
  if (InlineFloatAt(ownBlock, kNormalScale) != 0.1f) SetCachedFloat(ownBlock, kNormalScale, 0.1f);
  if (InlineFloatAt(ownBlock, kReflectScale) != 1.0f) SetCachedFloat(ownBlock, kReflectScale, 1.0f);
  SetCachedVec4(ownBlock, kConstant, kWaterConstant);
  SetCachedFloat(ownBlock, kResourceFactor, resourceFactor);
  SetShaderRegFloat3(ownBlock, kReflectColour, 1.0f, 1.0f, 1.0f);
  return true;
}

void CWaterShaderBase::ReleaseRenderStates() {
  if (device != nullptr) {
    device->SetTexture(0, nullptr);
    device->SetTexture(1, nullptr);
  }
  CShader::ReleaseRenderStates();
  // Set after the base call, so nothing it does to the flags can undo them; the next use then goes
  // through material, stages and samplers again.
  stateFlags |= SHADER_FLAG_MATERIAL_CHANGED | SHADER_FLAG_RECHECK_STAGES | SHADER_FLAG_SAMPLERS_CHANGED;
}

void CWaterShaderBase::WriteFresnel() {
  const float* n = blocks[0];       // refractive indices
  const float* spec = blocks[0] + 4;  // specular colour
  float reflect[4], transmit[4];
  for (int c = 0; c < 3; ++c) {
    // Each channel's specular colour is split, not scaled: at index 1.333 about 2% goes to
    // reflection and 98% to transmission, and the two always add up to the colour.
    const float r = NormalReflectance(n[c]);
    reflect[c] = r * spec[c];
    transmit[c] = (1.0f - r) * spec[c];
  }
  const S_SHADER_SCENE* scene = manager != nullptr ? manager->Scene() : nullptr;
  uint32_t lights = 0;
  for (int t = 0; scene != nullptr && t < 4; ++t) lights += scene->lightCounts[t];
  const float sum = n[0] + n[1] + n[2];
  // 3 / sum is the reciprocal of the mean index, so three indices of 1.333 give 0.75 and leave
  // 0.25 for transmission. Without lights, or with a sum of 0, reflection takes the whole weight.
  reflect[3] = lights != 0 && sum != 0.0f ? 3.0f / sum : 1.0f;
  transmit[3] = 1.0f - reflect[3];
  SetCachedVec4(ownBlock, kSpecReflect, reflect);
  SetCachedVec4(ownBlock, kSpecTransmit, transmit);
}

void CWaterShaderBase::WriteScattering() {
  const S_SHADER_SCENE* scene = manager != nullptr ? manager->Scene() : nullptr;
  float depthScale = blocks[0][3];
  // A scale this close to zero would make absorption and extinction vanish, so it counts as unset
  // and becomes 1.
  if (std::fabs(depthScale) < 1.2e-5f) depthScale = 1.0f;
  // The upper limit keeps the logarithm below finite. A density of 0.5 gives ln 2 = 0.693, which
  // is 1 after the base-2 factor, so the light halves per unit at scale 1.
  const float density = std::min(blocks[0][8], 0.9999f);
  const float extinction = -std::log(1.0f - std::max(density, 0.0f)) * depthScale;
  // 2.3025851 is ln 10: at scale 1 the three channels fall to a tenth over 1250, 2000 and 2500
  // units, the first one fastest.
  static const float kAbsorb[3] = {2.3025851f / 1250.0f, 2.3025851f / 2000.0f, 2.3025851f / 2500.0f};
  const float absorption[4] = {kAbsorb[0] * depthScale * kLog2E, kAbsorb[1] * depthScale * kLog2E,
                               kAbsorb[2] * depthScale * kLog2E, extinction * kLog2E};
  SetCachedVec4(ownBlock, kAbsorption, absorption);
  float colour[3] = {0, 0, 0};
  float direction[4] = {0, -1, 0, 0};
  if (scene != nullptr) {
    for (uint32_t t = 0; t < 4; ++t) {
      const float* rows = scene->lights[t];
      for (uint32_t i = 0; rows != nullptr && i < scene->lightCounts[t]; ++i) {
        // A light of type t takes kShaderLightRows[t] rows of four floats; its colour is read from
        // the second row.
        const float* light = rows + 4 * kShaderLightRows[t] * i;
        for (int c = 0; c < 3; ++c) colour[c] += light[4 + c];
        // Only the first light of type 0 sets the direction. Twelve bytes leave the fourth
        // component 0, and without such a light the direction stays straight down.
        if (t == 0 && i == 0) std::memcpy(direction, light, 12);
      }
    }
  }
  // For a unit direction this is the incidence cosine on level water, whichever way the vertical
  // axis points.
  const float cosine = std::fabs(direction[1]);
  const float f = FresnelReflectance(cosine, kWaterIndexSquared);
  // The surface lets 1 - f of the summed light through, about 98% for light from straight above; f
  // itself travels in the fourth component.
  const float light[4] = {colour[0] * (1 - f), colour[1] * (1 - f), colour[2] * (1 - f), f};
  SetCachedVec4(ownBlock, kLight, light);
  const float ambient[4] = {scene != nullptr ? scene->ambient[0] * kAmbientFactor : 0.0f,
                            scene != nullptr ? scene->ambient[1] * kAmbientFactor : 0.0f,
                            scene != nullptr ? scene->ambient[2] * kAmbientFactor : 0.0f, 0.0f};
  SetCachedVec4(ownBlock, kAmbient, ambient);
  SetCachedVec4(ownBlock, kLightDir, direction);
  // Without a scene the fog register keeps its last value, whereas the light and ambient registers
  // are written as black.
  if (scene != nullptr) SetCachedVec4(ownBlock, kFogColour, scene->fog.colour);
  const float depth[4] = {depthScale, density, 0.0f, 0.0f};
  SetCachedVec4(ownBlock, kDepth, depth);
}

void CWaterShaderBase::CommitChanges() {
  if (attachPending != 0) {
    // Has to come before the commit at the end, which is the one meant to see the dirty marks.
    MarkAllRegistersDirty(ownBlock);
    attachPending = 0;
  }
  // The material's stage routing first, so the water's textures are not
  // routed over.
  if ((stateFlags & SHADER_FLAG_VARIANT_REQUESTED) != 0) ResolveTechnique();
  PrepareDraw();
  for (int i = 0; i < 2; ++i) {
    if (samplers[i] < 16) stageTextures[samplers[i]] = reinterpret_cast<uintptr_t>(textures[i]);
  }
  // The setters store only changes, so both groups are written whenever
  // their inputs may have moved.
  WriteFresnel();
  WriteScattering();
  if (factorChanged != 0) {
    SetCachedFloat(ownBlock, kResourceFactor, resourceFactor);
    factorChanged = 0;
  }
  // Last, when the registers and stage textures it works from are complete.
  CShader::CommitChanges();
}

bool CWaterShaderBase::MatchVariant(const void* block, const void* key) {
  // Variants are told apart by their first 16 bytes, so both pointers need that many readable; a
  // null on either side is no match.
  return block != nullptr && key != nullptr && std::memcmp(block, key, 16) == 0;
}

// ---------------------------------------------------------- stream water ---

const S_SHADER_REG_NAME_NODE* CStreamWaterShader::ParameterNames() {
  static const S_SHADER_REG_NAME_NODE node{nullptr, 0, 17, kWaterNames};
  return &node;
}

bool CStreamWaterShader::ValidateMaterial() {
  if (!CWaterShaderBase::ValidateMaterial()) return false;
  // Gives both scroll registers a usable value before the first CommitChanges.
  SetCachedVec4(ownBlock, kScroll, kScrollStart);
  SetCachedVec4(ownBlock, kScroll2, kScrollStart);
  return true;
}

void CStreamWaterShader::CommitChanges() {
  if ((stateFlags & SHADER_FLAG_VARIANT_REQUESTED) != 0) ResolveTechnique();
  PrepareDraw();
  // Each offset is frac(frac(s x whole time) x time scale + base time x s)
  // of the scene clock, which stays exact over a long session where
  // frac(s x time) would not.
  const float* p = blocks[1];
  const S_SHADER_CLOCK clock = ReadShaderClock(this);
  // The first two floats pass through as tiling and the next two are speeds turned into offsets.
  // Only kScroll is written here; kScroll2 keeps its starting value.
  const float scroll[4] = {p[0], p[1], ClockPhase(clock, p[2], 0.0f), ClockPhase(clock, p[3], 0.0f)};
  SetCachedVec4(ownBlock, kScroll, scroll);
  for (int i = 0; i < 2; ++i) {
    if (normalSamplers[i] < 16) stageTextures[normalSamplers[i]] = reinterpret_cast<uintptr_t>(normalMaps[i]);
  }
  CWaterShaderBase::CommitChanges();
}

CShader* CreateWaterShader(const void* data, uint32_t size, CDX9GraphicsDevice* device, bool prepareAll) {
  // Differs from the stream version below only in the class that is built.
  return CreateShaderFromBlob<CWaterShaderBase>(data, size, device, nullptr, prepareAll);
}

CShader* CreateStreamWaterShader(const void* data, uint32_t size, CDX9GraphicsDevice* device, bool prepareAll) {
  return CreateShaderFromBlob<CStreamWaterShader>(data, size, device, nullptr, prepareAll);
}

}  // namespace hxgl
