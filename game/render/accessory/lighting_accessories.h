#pragma once
// The game's lighting accessories and their creators: "ColorController"
// (a colour offset and a 4-row colour matrix with three lookup textures),
// "PreLight" (the light buffer and overlay inputs of the material shaders
// with the screen rectangle they sample), "LightMap" (the light-map
// colours in one register block all light-map shaders share),
// "NormalMapBlend" (a normal map and a blend map picked from the
// material's textures) and the transmission accessory (light through thin
// surfaces, sampled from the shadow cascades' depth; the engine declares
// it, so it has no creator here).
//
// Sections:
//   1. Process-wide values
//   2. The accessories
//   3. Creators and their registration

#include <cstdint>

#include "engine/gfx/accessory_support.h"
#include "engine/gfx/shader_accessory.h"

namespace hxgl {
class CDX9Texture;
class CShader;
class IMemoryAllocator;
struct S_DX9_GD_TEX_SLOT;
}  // namespace hxgl

// Texture ids the accessories answer in bind-by-id.
inline constexpr uint32_t kPreLightOverlayId = 134;
inline constexpr uint32_t kPreLightLightId = 135;
inline constexpr uint32_t kLightMapTextureId = 17;
// Sampler kinds of the colour controller's three lookup textures.
inline constexpr uint32_t kColorControllerFirstKind = 130;
// Sampler kinds of the normal-map blend: the material entries of kind 21
// (a blended normal map) or kind 3 (normal maps) are bound to these.
inline constexpr uint32_t kNormalMapKind = 3;
inline constexpr uint32_t kNormalBlendKind = 21;
// The transmission accessory's depth texture.
inline constexpr uint32_t kTransmitDepthTextureId = 28;

// ------------------------------------------------- 1. process-wide values ---

// The screen rectangle the material shaders sample the light buffer with:
// the viewport as a fraction of the geometry target, half-texel offset
// included. (0, 0, 1, 1) until the deferred lighting writes it.
const float* GetPreLightTargetUVRect();
void SetPreLightTargetUVRect(const float rect[4]);

// The two light-map colours every light-map shader uploads when they
// change; (1, 1, 1, 1) until set.
float* GetLightMapColourA();
float* GetLightMapColourB();

// The register block all light-map accessories share (the light-map
// resource), or null while no light-map accessory exists.
hxgl::ShaderRegisterBlock* GetLightMapResource();
// Entries of the light-map resource.
inline constexpr uint32_t kLightMapRegisters = 13;
inline constexpr int32_t kLightMapColourBRegister = 2;
inline constexpr int32_t kLightMapColourARegister = 4;

// ------------------------------------------------------- 2. the accessories ---

namespace hxgl {

class CCCRAcc final : public CNodeAccessory {
 public:
  enum PARAM_ID : int32_t { cCCRColor, cCCRRow1, cCCRRow2, cCCRRow3, cCCRRow4, kParams };
  static constexpr uint32_t kKind = 5;
  CCCRAcc();
  // Registers: no offset, identity rows; the fields: colour 0, row 1 white,
  // rows 2-4 (0, 0, 0, 1), no textures.
  bool InitParameters(CShader* shader) override;
  // The fields into the registers; each texture set goes to kind 130 + i.
  void Apply(CShader* shader) override;

  float colour[4] = {};
  float rows[4][4] = {};
  const S_DX9_GD_TEX_SLOT* textures[3] = {};
};

class CNormalMapAcc : public CNodeAccessory {
 public:
  enum PARAM_ID : int32_t { vNormalMapParams, kParams };
  static constexpr uint32_t kRegisterBytes = 256;
  static constexpr uint32_t kKind = 4;
  // Reads "Mirror", "TexCoord", "SpecularMap" and "Compress"; `valid`
  // false when one is missing.
  CNormalMapAcc(const S_LHSQ_ACCESSORY_DECL* decl, bool* valid);
  // Uploads the register block.
  bool InitParameters(CShader* shader) override;
  // Binds the material's first normal map (kind 3) to the normal-map
  // sampler.
  void Apply(CShader* shader) override;

  uint32_t mirror = 0;
  uint32_t texCoord = 0;
  bool specularMap = false;
  uint32_t compress = 0;
  alignas(16) float registers[kRegisterBytes / sizeof(float)] = {};

 protected:
  // The handle of the material texture of the `n`th entry of `kind`
  // (0-based), or null.
  static const S_DX9_GD_TEX_SLOT* MaterialTextureOfKind(const CShader* shader, uint32_t kind, uint32_t n);
};

class CNormalMapBlendAcc final : public CNormalMapAcc {
 public:
  using CNormalMapAcc::CNormalMapAcc;
  // Its own three textures into their samplers (the third when set), then
  // the first material entry of kind 21 to the normal-map sampler, or else
  // the first two of kind 3 to the normal-map and blend samplers.
  void Apply(CShader* shader) override;

  const S_DX9_GD_TEX_SLOT* textures[3] = {};
};

// How many shadow cascades a transmission shader reads for its
// "DepthMapType": 1 for types 0 and 1, 2 for 6 and 9, 3 for 7 and 10, 4 for
// 8 and 11, none for any other.
uint32_t TransmitCascadeCount(uint32_t depthMapType);
// (1 - t0) x 8.25 / t1: the transmission scale register; 0 for t1 = 0.
float TransmitScale(float t0, float t1);

class S4TransmitAcc final : public CNodeAccessory {
 public:
  enum PARAM_ID : int32_t {
    mTransmitShadow,
    fTransmitScale,
    vTransmitColour0,
    vTransmitColour1,
    vTransmitColour2,
    fTransmitSplits,
    vTransmitParams,
    fTransmitBias,
    vTransmitDepth,
    vTransmitExtra,
    kParams
  };
  static constexpr uint32_t kKind = 10;
  static constexpr uint32_t kMaxCascades = 4;
  // Reads "SeparateSpec", "Transmit", "DepthInMRT" and "DepthMapType";
  // `valid` false when one is missing.
  S4TransmitAcc(const S_LHSQ_ACCESSORY_DECL* decl, bool* valid);
  // Drops the depth texture.
  ~S4TransmitAcc() override;
  // Identity matrices, transmission 0.83 / 0.012 and its scale, colours 0;
  // the matrix, split and bias registers read those fields from now on.
  bool InitParameters(CShader* shader) override;
  // The cascades' matrices and values, a changed scale, the depth terms
  // and the depth texture into its sampler.
  void Apply(CShader* shader) override;
  // Id 28: the depth texture and its context.
  void SetResource(uint32_t kind, void* handle, void* resource, CShader* shader) override;

  bool separateSpec = false;
  bool transmit = false;
  bool depthInMrt = false;
  uint32_t depthMapType = 0;
  uint32_t cascades = 0;
  alignas(16) float matrices[kMaxCascades][16] = {};
  float transmission[2] = {};
  float appliedScale = 0.0f;
  float colours[3][4] = {};
  float splits[2 * kMaxCascades] = {};
  float bias[kMaxCascades] = {};
  float params[4] = {};
  float extra[4] = {};
  float depthDistance = 0.0f;
  S_ACCESSORY_TEXTURE depthTexture;

 private:
  // The scale register, written only when the transmission values moved it.
  void UploadScale(ShaderRegisterBlock* block);
};

}  // namespace hxgl

class CPreLightAccessory final : public hxgl::CNodeAccessory {
 public:
  enum PARAM_ID : int32_t { vTargetUVRect, kParams };
  static constexpr uint32_t kKind = 1;
  CPreLightAccessory();
  // Drops both textures.
  ~CPreLightAccessory() override;
  // The process-wide rectangle into its register, cached.
  bool InitParameters(hxgl::CShader* shader) override;
  // Both textures into their samplers; the register rewritten only when
  // the rectangle changed.
  void Apply(hxgl::CShader* shader) override;
  // Id 135 is texture 0 (the light buffer), id 134 texture 1 (the
  // overlay); `resource` is the render-target texture, which gets a
  // reference. Other ids are ignored.
  void SetResource(uint32_t kind, void* handle, void* resource, hxgl::CShader* shader) override;

  hxgl::CDX9Texture* textures[2] = {};
  const hxgl::S_DX9_GD_TEX_SLOT* handles[2] = {};
  float cachedRect[4] = {};
};

class CLightMapAccessoryEx final : public hxgl::CShaderAccessory {
 public:
  CLightMapAccessoryEx() = default;
  // Gives back its share of the light-map resource.
  ~CLightMapAccessoryEx() override;
  // Creates the light-map resource (under the global resource lock) when
  // there is none; every light-map accessory counts once on it.
  hxgl::ShaderRegisterBlock* GetSharedParameters(hxgl::IMemoryAllocator* allocator) override;
  // The resource's defaults; both cached colours and both process-wide
  // colours white.
  bool InitParameters(hxgl::CShader* shader) override;
  // Its texture into the light-map sampler; a changed colour B into
  // register 2, a changed colour A into register 4.
  void Apply(hxgl::CShader* shader) override;
  // Id 17: the light-map texture and its context.
  void SetResource(uint32_t kind, void* handle, void* resource, hxgl::CShader* shader) override;

  float cachedA[4] = {};
  float cachedB[4] = {};
  hxgl::S_ACCESSORY_TEXTURE texture;
  bool holdsResource = false;
};

// ------------------------------------------------------------- 3. creators ---

namespace hxgl {

class CCCRAccCreator final : public CFixedAccessoryCreator<CCCRAcc> {
 public:
  explicit CCCRAccCreator(const char* name) : CFixedAccessoryCreator(name) {}
  CShaderAccessory* Create(void* memory, const S_LHSQ_ACCESSORY_DECL* decl) const override;
};

class CNormalMapBlendAccCreator final : public CFixedAccessoryCreator<CNormalMapBlendAcc> {
 public:
  explicit CNormalMapBlendAccCreator(const char* name) : CFixedAccessoryCreator(name) {}
  // Null when one of the four options is missing.
  CShaderAccessory* Create(void* memory, const S_LHSQ_ACCESSORY_DECL* decl) const override;
};

}  // namespace hxgl

class CPreLightAccessoryCreator final : public hxgl::CFixedAccessoryCreator<CPreLightAccessory> {
 public:
  explicit CPreLightAccessoryCreator(const char* name) : CFixedAccessoryCreator(name) {}
  hxgl::CShaderAccessory* Create(void* memory, const hxgl::S_LHSQ_ACCESSORY_DECL* decl) const override;
};

class CLightMapAccessoryCreatorEx final : public hxgl::CShaderAccessoryCreator {
 public:
  explicit CLightMapAccessoryCreatorEx(const char* name) : CShaderAccessoryCreator(name) {}
  uint32_t GetSize(const hxgl::S_LHSQ_ACCESSORY_DECL*) const override { return sizeof(CLightMapAccessoryEx); }
  hxgl::CShaderAccessory* Create(void* memory, const hxgl::S_LHSQ_ACCESSORY_DECL* decl) const override;
};

// "LightMap", "PreLight", "NormalMapBlend", "ColorController": static
// creators built on the first call and unlinked at exit; calling again
// changes nothing.
void RegisterLightingAccessoryCreators();
