#pragma once
// The engine's material accessories that shade a surface: environment map
// with Fresnel terms ("EnvMap"), projected pattern map ("PatternMap"),
// pulsing emissive map ("EmiMap"), rim lighting ("Rim") and snow cover
// ("SnowCover"), each with its creator; the world-to-pattern matrix the
// stage code builds; and the process-wide snow cover settings.
//
// Parameter k of an accessory is entry base + k of the shader's own block,
// base being where its name node starts.
//
// Sections:
//   1. Environment map
//   2. Pattern map
//   3. Emissive map, rim lighting, snow cover
//   4. Creators

#include <cstdint>

#include "engine/gfx/accessory_support.h"
#include "engine/gfx/shader_accessory.h"

namespace hxgl {

// Sampler kinds these accessories bind.
inline constexpr uint32_t kSamplerKindEnvMap = 6;
inline constexpr uint32_t kSamplerKindPatternMap = 7;

// --- 1. Environment map ---

class CEnvMapAccessory : public CNodeAccessory {
 public:
  enum PARAM_ID : int32_t { cRl, cF0, cRefr, rRefIdx, cRefIdx, cRefl, kParams };

  // Reads the options; `valid` says whether the required ones were there.
  CEnvMapAccessory(const S_LHSQ_ACCESSORY_DECL* decl, bool* valid);
  ~CEnvMapAccessory() override { texture_.Drop(); }

  bool InitParameters(CShader* shader) override;
  void Apply(CShader* shader) override;
  void SetResource(uint32_t kind, void* handle, void* resource, CShader* shader) override;

  const S_ACCESSORY_TEXTURE& Texture() const { return texture_; }

  uint32_t mapType = 0;
  uint32_t reflection = 0;
  bool transform = false;
  bool rgbs = false;
  bool oldFresnel = false;

 protected:
  S_ACCESSORY_TEXTURE texture_;
};

// The variant whose shaders also take the world-to-environment matrix
// ("mW2E", three rows bound to the matrix kept here).
class CTransformEnvMapAccessory final : public CEnvMapAccessory {
 public:
  using CEnvMapAccessory::CEnvMapAccessory;
  const S_SHADER_REG_NAME_NODE* LinkParameters(const S_SHADER_REG_NAME_NODE* previous) override;
  bool InitParameters(CShader* shader) override;

  int32_t MatrixIndex() const { return static_cast<int32_t>(matrixNode_.base); }
  alignas(16) float worldToEnvironment[16] = {};

 private:
  S_SHADER_REG_NAME_NODE matrixNode_{};
};

// The intensity a texture's tag-0 attribute record gives (flags bit 0 set),
// else 1.0. The walk stops at the record flagged last, and after the
// fifteen records a container can give one texture.
float TextureIntensity(const S_DX9_GD_TEX_SLOT* texture);

// --- 2. Pattern map ---

class CPatternMapAccessory final : public CNodeAccessory {
 public:
  enum PARAM_ID : int32_t { mW2Pt, fPtn, fPtnPlSub, fPtn1, kParams };

  CPatternMapAccessory();
  ~CPatternMapAccessory() override { texture_.Drop(); }
  bool InitParameters(CShader* shader) override;
  void Apply(CShader* shader) override;
  void OnBindSamplers(CShader* shader) override;
  void SetResource(uint32_t kind, void* handle, void* resource, CShader* shader) override;

  const S_ACCESSORY_TEXTURE& Texture() const { return texture_; }

  int16_t patternStage = 0;  // of the pass's kind-7 sampler
  alignas(16) float worldToPattern[16] = {};
  float planeRows[8] = {};

 private:
  S_ACCESSORY_TEXTURE texture_;
};

// The world-to-pattern matrix for a view matrix, a projection direction
// (a row vector, w included), the pattern scale and its offset. A zero
// scale or a direction with no depth in view space lies outside the
// pattern's domain; their terms are written as 0 so the matrix stays finite.
void BuildPatternProjection(float out[16], const float view[16], const float direction[4], float scaleU,
                            float scaleV, float offsetU, float offsetV);

// --- 3. Emissive map, rim lighting, snow cover ---

class CEmissiveMapAccessory final : public CNodeAccessory {
 public:
  enum PARAM_ID : int32_t { emScl, emFrq, emRange, emStart, kParams };
  CEmissiveMapAccessory();
  bool InitParameters(CShader* shader) override;
  void Apply(CShader* shader) override;
};

class CRimLightingAccessory final : public CNodeAccessory {
 public:
  enum PARAM_ID : int32_t { cRim, rmSharp, rmScale, kParams };
  explicit CRimLightingAccessory(bool targetFlag);
  bool InitParameters(CShader* shader) override;
  void Apply(CShader* shader) override;

  bool target;  // "Target" 2: the rim colour is left to the shader's users
};

// The process-wide snow cover settings; the deferred lighting set-up copies
// a whole record over them.
struct S_SNOW_COVER_SETTINGS {
  float direction[4] = {0.0f, -1.0f, 0.0f, 0.0f};  // w not read
  float diffuse[4] = {0.95f, 0.95f, 0.95f, 1.0f};
  float ambient[4] = {0.95f, 0.95f, 0.95f, 1.0f};
  float specular[4] = {0.5f, 0.5f, 0.5f, 10.0f};   // colour and power
  float emissive[4] = {0.0f, 0.0f, 0.0f, 0.0f};    // a not read
  float fadeA = -1.0f;
  float fadeB = -0.5f;
  float rateScale = 1.0f;
};
static_assert(sizeof(S_SNOW_COVER_SETTINGS) == 92);

S_SNOW_COVER_SETTINGS& GetSnowCoverSettings();

class CSnowCoverAccessory final : public CNodeAccessory {
 public:
  enum PARAM_ID : int32_t {
    vSnowDir, clSnowDiffuse, clSnowAmbient, clSnowSpecular, clSnowEmissive, vDirFadeParams, fRateScale, kParams
  };
  CSnowCoverAccessory();
  void Apply(CShader* shader) override;
};

// --- 4. Creators ---

class CEnvMapAccessoryCreator final : public CShaderAccessoryCreator {
 public:
  explicit CEnvMapAccessoryCreator(const char* name) : CShaderAccessoryCreator(name) {}
  // 7 with "Transform" present and true, else 6.
  uint32_t GetParameterCount(const S_LHSQ_ACCESSORY_DECL* decl) const override;
  uint32_t GetSize(const S_LHSQ_ACCESSORY_DECL* decl) const override;
  // Null unless "MapType", "Reflection", "Transform" and "RGBS" are given.
  CShaderAccessory* Create(void* memory, const S_LHSQ_ACCESSORY_DECL* decl) const override;
};

class CPatternMapAccessoryCreator final : public CFixedAccessoryCreator<CPatternMapAccessory> {
 public:
  explicit CPatternMapAccessoryCreator(const char* name) : CFixedAccessoryCreator(name) {}
  // Null without "MapType" (its value is not used).
  CShaderAccessory* Create(void* memory, const S_LHSQ_ACCESSORY_DECL* decl) const override;
};

class CEmissiveMapAccessoryCreator final : public CFixedAccessoryCreator<CEmissiveMapAccessory> {
 public:
  explicit CEmissiveMapAccessoryCreator(const char* name) : CFixedAccessoryCreator(name) {}
  CShaderAccessory* Create(void* memory, const S_LHSQ_ACCESSORY_DECL* decl) const override;
};

class CRimLightingAccessoryCreator final : public CFixedAccessoryCreator<CRimLightingAccessory> {
 public:
  explicit CRimLightingAccessoryCreator(const char* name) : CFixedAccessoryCreator(name) {}
  // Null without "Target".
  CShaderAccessory* Create(void* memory, const S_LHSQ_ACCESSORY_DECL* decl) const override;
};

class CSnowCoverAccessoryCreator final : public CFixedAccessoryCreator<CSnowCoverAccessory> {
 public:
  explicit CSnowCoverAccessoryCreator(const char* name) : CFixedAccessoryCreator(name) {}
  CShaderAccessory* Create(void* memory, const S_LHSQ_ACCESSORY_DECL* decl) const override;
};

}  // namespace hxgl
