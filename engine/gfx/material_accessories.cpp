// The environment, pattern, emissive, rim and snow accessories.

#include "engine/gfx/material_accessories.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "engine/core/math/fast_trig.h"
#include "engine/core/math/math_constants.h"
#include "engine/gfx/dx9_tex_context.h"
#include "engine/gfx/dx9_tex_slot.h"
#include "engine/gfx/shader.h"

namespace hxgl {

namespace {

constexpr uint8_t kBoth = kShaderStageVertex | kShaderStagePixel;

// A stage mask of 0 names neither shader stage: cRefIdx and cRefl are inputs from which Apply
// works out cF0, rRefIdx and cRl.
const S_SHADER_REG_NAME kEnvMapNames[CEnvMapAccessory::kParams] = {
    {"cRl", kBoth, SHADER_REG_FLOAT4, 0},     {"cF0", kBoth, SHADER_REG_FLOAT4, 0},
    {"cRefr", kBoth, SHADER_REG_FLOAT4, 0},   {"rRefIdx", kBoth, SHADER_REG_FLOAT4, 0},
    {"cRefIdx", 0, SHADER_REG_FLOAT4, 0},     {"cRefl", 0, SHADER_REG_FLOAT4, 0}};
const S_SHADER_REG_NAME kEnvMatrixName[1] = {{"mW2E", kBoth, SHADER_REG_FLOAT4, 3}};

const S_SHADER_REG_NAME kPatternNames[CPatternMapAccessory::kParams] = {
    {"mW2Pt", kBoth, SHADER_REG_MATRIX, 0}, {"fPtn", kShaderStagePixel, SHADER_REG_FLOAT, 0},
    {"fPtnPlSub", kShaderStagePixel, SHADER_REG_FLOAT4, 2}, {"fPtn1", kShaderStagePixel, SHADER_REG_FLOAT2, 0}};

// Just emScl goes to a shader stage; the other three are inputs that Apply folds into it.
const S_SHADER_REG_NAME kEmissiveNames[CEmissiveMapAccessory::kParams] = {
    {"emScl", kShaderStagePixel, SHADER_REG_FLOAT, 0}, {"emFrq", 0, SHADER_REG_FLOAT, 0},
    {"emRange", 0, SHADER_REG_FLOAT2, 0}, {"emStart", 0, SHADER_REG_FLOAT, 0}};

const S_SHADER_REG_NAME kRimNames[CRimLightingAccessory::kParams] = {
    {"cRim", kBoth, SHADER_REG_FLOAT4, 0}, {"rmSharp", 0, SHADER_REG_FLOAT, 0}, {"rmScale", 0, SHADER_REG_FLOAT, 0}};

const S_SHADER_REG_NAME kSnowNames[CSnowCoverAccessory::kParams] = {
    {"vSnowDir", kBoth, SHADER_REG_FLOAT3, 0},      {"clSnowDiffuse", kBoth, SHADER_REG_FLOAT4, 0},
    {"clSnowAmbient", kBoth, SHADER_REG_FLOAT4, 0}, {"clSnowSpecular", kBoth, SHADER_REG_FLOAT4, 0},
    {"clSnowEmissive", kBoth, SHADER_REG_FLOAT3, 0}, {"vDirFadeParams", kBoth, SHADER_REG_FLOAT2, 0},
    {"fRateScale", kBoth, SHADER_REG_FLOAT, 0}};

// Attribute record header: 16-bit tag, word count, last-record flag.
struct S_TEX_ATTRIBUTE_HEADER {
  uint16_t tag;
  // Counts the 4-byte words after the header, so a record with 2 words takes 12 bytes in all.
  uint8_t words;
  uint8_t last;
};
static_assert(sizeof(S_TEX_ATTRIBUTE_HEADER) == 4);
// Bounds the walk in TextureIntensity when no record carries the last-record flag.
constexpr uint32_t kMaxAttributeRecords = 15;

void Set4(ShaderRegisterBlock* block, int32_t i, float x, float y, float z, float w) {
  const float v[4] = {x, y, z, w};
  SetCachedVec4(block, i, v);
}

}  // namespace

// ------------------------------------------------------- environment map ---

CEnvMapAccessory::CEnvMapAccessory(const S_LHSQ_ACCESSORY_DECL* decl, bool* valid)
    : CNodeAccessory(kEnvMapNames, kParams) {
  uint32_t transformValue = 0, rgbsValue = 0;
  // These four options are required, and the chain stops at the first one that cannot be read.
  // OldFresnel is optional and counts as 0 when absent. A constructor cannot return failure, so
  // the outcome goes out through `valid`, which the creator checks.
  const bool ok = ReadAccessoryOption(decl, "MapType", &mapType) &&
                  ReadAccessoryOption(decl, "Reflection", &reflection) &&
                  ReadAccessoryOption(decl, "Transform", &transformValue) &&
                  ReadAccessoryOption(decl, "RGBS", &rgbsValue);
  transform = transformValue != 0;
  rgbs = rgbsValue != 0;
  oldFresnel = AccessoryOptionOr(decl, "OldFresnel", 0) != 0;
  if (valid != nullptr) *valid = ok;
}

bool CEnvMapAccessory::InitParameters(CShader* shader) {
  ShaderRegisterBlock* block = shader->ownBlock;
  Set4(block, Index(cRefl), 1.0f, 1.0f, 1.0f, 1.0f);
  Set4(block, Index(cRefr), 1.0f, 1.0f, 1.0f, 1.0f);
  // The 1 in w makes Apply take the three channels as separate indices; any other w is used as one
  // index for all of them.
  Set4(block, Index(cRefIdx), 1.4f, 1.4f, 1.4f, 1.0f);
  Set4(block, Index(cRl), 1.4f, 1.4f, 1.4f, 1.0f);
  return true;
}

// Walks the attribute records and returns the float of the first tag-0 record whose flag bit 0 is
// set. Without a texture, attributes or such a record the result is 1, which leaves the intensity
// neutral.
float TextureIntensity(const S_DX9_GD_TEX_SLOT* texture) {
  if (texture == nullptr || texture->attributes == nullptr) return 1.0f;
  const auto* at = static_cast<const uint8_t*>(texture->attributes);
  for (uint32_t n = 0; n < kMaxAttributeRecords; ++n) {
    S_TEX_ATTRIBUTE_HEADER h;
    // Copied out with memcpy because the records are reached through a byte pointer, with no
    // promise of alignment.
    std::memcpy(&h, at, sizeof h);
    // Two words are needed, the flags at offset 4 and the value at offset 8; in a shorter record
    // the second read would fall into the next one.
    if (h.tag == 0 && h.words >= 2) {
      uint32_t flags;
      float value;
      std::memcpy(&flags, at + 4, 4);
      std::memcpy(&value, at + 8, 4);
      if ((flags & 1) != 0) return value;
    }
    if (h.last != 0) break;
    at += 4 + 4u * h.words;
  }
  return 1.0f;
}

// Works in two independent halves: the refractive index is turned into Fresnel terms, then the
// environment texture is chosen and its intensity joined to the reflection colour. The first half
// runs even when no texture is found.
void CEnvMapAccessory::Apply(CShader* shader) {
  ShaderRegisterBlock* block = shader->ownBlock;
  float refl[4];
  if (IsRegisterUsed(block, Index(cF0)) && IsRegisterSet(block, Index(cRefIdx))) {
    float n[4];
    ReadRegisterVec4(block, Index(cRefIdx), n);
    auto fresnel = [this](float k) {
      // Reflectance at normal incidence, ((k - 1) / (k + 1)) squared: an index of 1.4 gives 0.4 /
      // 2.4 = 0.167 and squared 0.028. With oldFresnel the unsquared 0.167 is used.
      const float f = FiniteDiv(k - 1.0f, k + 1.0f);
      return oldFresnel ? f : f * f;
    };
    float f0[4];
    if (n[3] != 1.0f) {
      const float f = fresnel(n[3]);
      f0[0] = f0[1] = f0[2] = f;
      f0[3] = FiniteDiv(1.0f, n[3]);
    } else {
      for (int c = 0; c < 3; ++c) f0[c] = fresnel(n[c]);
      // The reciprocal of the mean index, so three channels of 1.4 give 3 / 4.2 = 0.714, the same
      // as the single-index branch gives for 1.4.
      f0[3] = FiniteDiv(3.0f, n[0] + n[1] + n[2]);
    }
    SetCachedVec4(block, Index(cF0), f0);
    if (IsRegisterUsed(block, Index(rRefIdx))) {
      Set4(block, Index(rRefIdx), FiniteDiv(1.0f, n[0]), FiniteDiv(1.0f, n[1]), FiniteDiv(1.0f, n[2]), f0[3]);
    }
  }
  // A material entry of the environment kind wins over the accessory's own
  // texture; the last such entry counts.
  const S_DX9_GD_TEX_SLOT* texture = nullptr;
  bool fromMaterial = false;
  if (shader->textureSet != nullptr) {
    // The scan starts after the first stageEntries entries and stops at 16 even if entryCount is
    // larger.
    const uint32_t end = std::min<uint32_t>(shader->material.entryCount, 16);
    for (uint32_t i = shader->material.stageEntries; i < end; ++i) {
      const S_SHADER_MATERIAL_TEXTURE& e = shader->material.entries[i];
      if (e.vertexKind != kSamplerKindEnvMap && e.pixelKind != kSamplerKindEnvMap) continue;
      // Set whatever GetSlot returns, so a material entry with a null slot still keeps the
      // accessory's own texture out, and the null check below ends the call.
      fromMaterial = true;
      texture = shader->textureSet->GetSlot(e.texture);
    }
  }
  if (!fromMaterial) {
    texture = texture_.handle;
    BindTextureToKind(shader, kSamplerKindEnvMap, texture);
  }
  if (texture == nullptr) return;
  ReadRegisterVec4(block, Index(cRefl), refl);
  // The colour keeps its three channels and w is replaced by the intensity: cRefl (0.5, 0.5, 0.5,
  // 1) with a stored value of 4 becomes (0.5, 0.5, 0.5, 4).
  Set4(block, Index(cRl), refl[0], refl[1], refl[2], TextureIntensity(texture));
}

void CEnvMapAccessory::SetResource(uint32_t kind, void* handle, void* resource, CShader*) {
  if (kind != kSamplerKindEnvMap) return;
  // Both casts are unchecked: for this kind the caller must pass a texture slot as `handle` and a
  // texture context as `resource`.
  texture_.Take(static_cast<const S_DX9_GD_TEX_SLOT*>(handle), static_cast<CDX9TexContext*>(resource));
}

const S_SHADER_REG_NAME_NODE* CTransformEnvMapAccessory::LinkParameters(const S_SHADER_REG_NAME_NODE* previous) {
  // The base links its own names first and its result becomes the predecessor of the matrix node.
  // That node is a member, so the returned chain must not outlive this accessory.
  matrixNode_ = MakeAccessoryNode(CEnvMapAccessory::LinkParameters(previous), 1, kEnvMatrixName);
  return &matrixNode_;
}

bool CTransformEnvMapAccessory::InitParameters(CShader* shader) {
  if (!CEnvMapAccessory::InitParameters(shader)) return false;
  // Identity until someone fills the matrix, so world directions pass through unchanged.
  IdentityMatrix(worldToEnvironment);
  BindRegisterBufferAlt(MatrixIndex(), shader->ownBlock, worldToEnvironment, 64);
  return true;
}

// ----------------------------------------------------------- pattern map ---

CPatternMapAccessory::CPatternMapAccessory() : CNodeAccessory(kPatternNames, kParams) {}

bool CPatternMapAccessory::InitParameters(CShader* shader) {
  ShaderRegisterBlock* block = shader->ownBlock;
  IdentityMatrix(worldToPattern);
  BindRegisterBufferAlt(Index(mW2Pt), block, worldToPattern, 64);
  SetCachedFloat(block, Index(fPtn), 1.0f);
  std::fill(std::begin(planeRows), std::end(planeRows), 0.0f);
  // The 32 bytes are the two float4 rows declared for fPtnPlSub; Apply also reads the first two
  // floats of planeRows directly for fPtn1.
  BindRegisterBufferAlt(Index(fPtnPlSub), block, planeRows, 32);
  return true;
}

void CPatternMapAccessory::OnBindSamplers(CShader* shader) {
  S_LHSQ_SAMPLER s;
  // Without a pattern sampler in the pass, patternStage keeps its previous value.
  if (FindPassSamplerOfKind(shader, kSamplerKindPatternMap, &s)) patternStage = s.stage;
}

void CPatternMapAccessory::Apply(CShader* shader) {
  ShaderRegisterBlock* block = shader->ownBlock;
  if (IsRegisterUsed(block, Index(fPtn1)) && IsRegisterSet(block, Index(fPtnPlSub))) {
    SetShaderRegFloat2(block, Index(fPtn1), planeRows[0], planeRows[1]);
  }
  BindTextureToKind(shader, kSamplerKindPatternMap, texture_.handle);
}

void CPatternMapAccessory::SetResource(uint32_t kind, void* handle, void* resource, CShader*) {
  if (kind != kSamplerKindPatternMap) return;
  texture_.Take(static_cast<const S_DX9_GD_TEX_SLOT*>(handle), static_cast<CDX9TexContext*>(resource));
}

// Builds a matrix that projects points along `direction` onto the pattern, so that points on one
// line in that direction share the same texture coordinates. `view` is applied first, then the
// slanted projection, then the scale and offset.
void BuildPatternProjection(float out[16], const float view[16], const float direction[4], float scaleU,
                            float scaleV, float offsetU, float offsetV) {
  float p[4];
  TransformRow(p, view, direction);
  const float s = p[2] < 0.0f ? -1.0f : 1.0f;
  // The third row cancels movement along the direction. With p = (1, 0, 2) it starts with 0.5, and
  // the point (1, 0, 2) gets x = -1 + 2 * 0.5 = 0, as the origin does. The sign s makes depth grow
  // along the direction: p[2] = -3 gives s = -1 and depth 3.
  const float projection[16] = {-1.0f, 0.0f, 0.0f, 0.0f, 0.0f, -1.0f, 0.0f, 0.0f,
                                 FiniteDiv(p[0], p[2]), FiniteDiv(p[1], p[2]), s, 0.0f,
                                 0.0f, 0.0f, 0.0f, 1.0f};
  // The added 0.5 puts the origin at the pattern's centre: with scaleU 4 and no offset, x from -2
  // to 2 covers u from 0 to 1. Offsets are in texture units, as they are added after the division.
  const float scale[16] = {FiniteDiv(1.0f, scaleU), 0.0f, 0.0f, 0.0f, 0.0f, FiniteDiv(1.0f, scaleV), 0.0f, 0.0f,
                           0.0f, 0.0f, 1.0f, 0.0f, offsetU + 0.5f, offsetV + 0.5f, 0.0f, 1.0f};
  float m[16];
  MultiplyMatrix(m, view, projection);
  MultiplyMatrix(out, m, scale);
}

// ------------------------------------------------ emissive, rim and snow ---

CEmissiveMapAccessory::CEmissiveMapAccessory() : CNodeAccessory(kEmissiveNames, kParams) {}

bool CEmissiveMapAccessory::InitParameters(CShader* shader) {
  ShaderRegisterBlock* block = shader->ownBlock;
  SetCachedFloat(block, Index(emScl), 1.0f);
  SetCachedFloat(block, Index(emFrq), 1.0f);
  // With these defaults the scale swings between 0 and 1, starting from 0 at phase 0, where the
  // second range value applies.
  SetShaderRegFloat2(block, Index(emRange), 1.0f, 0.0f);
  SetCachedFloat(block, Index(emStart), 0.0f);
  return true;
}

void CEmissiveMapAccessory::Apply(CShader* shader) {
  ShaderRegisterBlock* block = shader->ownBlock;
  float frequency[4], range[4], start[4];
  ReadRegisterVec4(block, Index(emFrq), frequency);
  ReadRegisterVec4(block, Index(emRange), range);
  ReadRegisterVec4(block, Index(emStart), start);
  const S_SHADER_CLOCK clock = ReadShaderClock(shader);
  const float f = frequency[0];
  // The phase counts in cycles. Whole cycles of the product are dropped before the smaller terms
  // are added, which saves float precision, and the outer Frac wraps the sum again: 0.9 + 0.3
  // becomes 0.2.
  const float phase = Frac(Frac(clock.t0 * clock.t1 * f) + clock.t2 * f + start[0]);
  // Turns the cosine into a blend weight from 0 to 1: phase 0 gives 1, phase 0.25 gives 0.5 and
  // phase 0.5 gives 0.
  const float w = (FastCos(kTwoPi * phase) + 1.0f) * 0.5f;
  SetCachedFloat(block, Index(emScl), (1.0f - w) * range[0] + w * range[1]);
}

CRimLightingAccessory::CRimLightingAccessory(bool targetFlag) : CNodeAccessory(kRimNames, kParams), target(targetFlag) {}

bool CRimLightingAccessory::InitParameters(CShader* shader) {
  SetCachedFloat(shader->ownBlock, Index(rmSharp), 2.0f);
  SetCachedFloat(shader->ownBlock, Index(rmScale), 2.0f);
  return true;
}

void CRimLightingAccessory::Apply(CShader* shader) {
  // An accessory made with Target 2 writes nothing here, so cRim keeps what it holds.
  if (target) return;
  ShaderRegisterBlock* block = shader->ownBlock;
  // One of the two being set is enough to go on; cRim is left alone when neither is.
  if (!IsRegisterSet(block, Index(rmSharp)) && !IsRegisterSet(block, Index(rmScale))) return;
  float sharp[4], scale[4];
  ReadRegisterVec4(block, Index(rmSharp), sharp);
  ReadRegisterVec4(block, Index(rmScale), scale);
  // Packs both inputs into one register, scale in the three colour channels and sharpness in w:
  // scale 3 and sharpness 2 give (3, 3, 3, 2).
  Set4(block, Index(cRim), scale[0], scale[0], scale[0], sharp[0]);
}

// One settings object shared by the snow accessories, built on the first call. The reference is
// writable, and a change shows up at the next Apply.
S_SNOW_COVER_SETTINGS& GetSnowCoverSettings() {
  static S_SNOW_COVER_SETTINGS settings;
  return settings;
}

CSnowCoverAccessory::CSnowCoverAccessory() : CNodeAccessory(kSnowNames, kParams) {}

void CSnowCoverAccessory::Apply(CShader* shader) {
  ShaderRegisterBlock* block = shader->ownBlock;
  const S_SNOW_COVER_SETTINGS& s = GetSnowCoverSettings();
  const float* dir = s.direction;
  const float length = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
  SetShaderRegFloat3(block, Index(vSnowDir), FiniteDiv(dir[0], length), FiniteDiv(dir[1], length),
                     FiniteDiv(dir[2], length));
  SetCachedVec4(block, Index(clSnowDiffuse), s.diffuse);
  SetCachedVec4(block, Index(clSnowAmbient), s.ambient);
  SetCachedVec4(block, Index(clSnowSpecular), s.specular);
  SetShaderRegFloat3(block, Index(clSnowEmissive), s.emissive[0], s.emissive[1], s.emissive[2]);
  // Ordering the two fades here lets the settings give them either way round; the clamp holds them
  // to the range of a cosine.
  const float lo = std::clamp(std::min(s.fadeA, s.fadeB), -1.0f, 1.0f);
  const float hi = std::clamp(std::max(s.fadeA, s.fadeB), -1.0f, 1.0f);
  float d = lo - hi;
  // d is never above zero, and this keeps it from reaching zero when both fades are equal, which
  // would break the divisions below.
  if (d > -kSmallLength) d = -kSmallLength;
  // For a value c, c times the first number minus the second runs from 0 at hi to 1 at lo. Fades
  // 0.2 and 0.7 give d = -0.5 and the pair (-2, -1.4): c = 0.7 yields 0 and c = 0.2 yields 1.
  SetShaderRegFloat2(block, Index(vDirFadeParams), 1.0f / d, hi / d);
  SetCachedFloat(block, Index(fRateScale), std::max(s.rateScale, 0.0f));
}

// -------------------------------------------------------------- creators ---

uint32_t CEnvMapAccessoryCreator::GetParameterCount(const S_LHSQ_ACCESSORY_DECL* decl) const {
  // The extra parameter is the matrix of the transforming variant. This test has to stay the same
  // as in GetSize and Create, or the count and the block would not match the class built.
  return AccessoryOptionOr(decl, "Transform", 0) != 0 ? CEnvMapAccessory::kParams + 1 : CEnvMapAccessory::kParams;
}

uint32_t CEnvMapAccessoryCreator::GetSize(const S_LHSQ_ACCESSORY_DECL* decl) const {
  return AccessoryOptionOr(decl, "Transform", 0) != 0 ? sizeof(CTransformEnvMapAccessory)
                                                       : sizeof(CEnvMapAccessory);
}

// Builds in the caller's memory, which must have at least GetSize bytes for the same declaration.
// A declaration without Transform picks the plain class here, but the constructor then reports it
// invalid and the result is null.
CShaderAccessory* CEnvMapAccessoryCreator::Create(void* memory, const S_LHSQ_ACCESSORY_DECL* decl) const {
  bool valid = false;
  CEnvMapAccessory* made = AccessoryOptionOr(decl, "Transform", 0) != 0
                               ? new (memory) CTransformEnvMapAccessory(decl, &valid)
                               : new (memory) CEnvMapAccessory(decl, &valid);
  if (valid) return made;
  // Destroyed by hand because of the placement new; the block itself stays with the caller.
  made->~CEnvMapAccessory();
  return nullptr;
}

CShaderAccessory* CPatternMapAccessoryCreator::Create(void* memory, const S_LHSQ_ACCESSORY_DECL* decl) const {
  // MapType merely has to be present; its value is not asked for.
  if (!ReadAccessoryOption(decl, "MapType", nullptr)) return nullptr;
  return new (memory) CPatternMapAccessory();
}

CShaderAccessory* CEmissiveMapAccessoryCreator::Create(void* memory, const S_LHSQ_ACCESSORY_DECL*) const {
  return new (memory) CEmissiveMapAccessory();
}

CShaderAccessory* CRimLightingAccessoryCreator::Create(void* memory, const S_LHSQ_ACCESSORY_DECL* decl) const {
  uint32_t target = 0;
  // Target is required, and 2 is the one value that turns the accessory's Apply off.
  if (!ReadAccessoryOption(decl, "Target", &target)) return nullptr;
  return new (memory) CRimLightingAccessory(target == 2);
}

CShaderAccessory* CSnowCoverAccessoryCreator::Create(void* memory, const S_LHSQ_ACCESSORY_DECL*) const {
  return new (memory) CSnowCoverAccessory();
}

}  // namespace hxgl
