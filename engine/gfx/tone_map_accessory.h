#pragma once
// The post-effect accessories: "ToneMap", which feeds a shader the
// process-wide tone-mapping state (one shared register block computed from
// the tone-map parameter in force, and that parameter's luminance and
// exposure textures), and "AmbientOcc", which adds an occlusion scaler and
// a diffuse-occlusion pair.
//
// Sections:
//   1. The process-wide tone-map state and hxgl::CToneMapParameter
//   2. The tone-map accessory
//   3. The ambient-occlusion accessory
//   4. Creators

#include <cstdint>

#include "engine/core/memory/resource.h"
#include "engine/gfx/accessory_support.h"
#include "engine/gfx/shader_accessory.h"

namespace hxgl {

class CDX9Texture;
class CToneMapParameter;
class IMemoryAllocator;

// Sampler kinds of the tone-map textures.
inline constexpr uint32_t kSamplerKindLuminanceA = 13;
inline constexpr uint32_t kSamplerKindLuminanceB = 14;
inline constexpr uint32_t kSamplerKindExposure = 15;

// --- 1. The process-wide state ---

// The tone type and exposure mode hold, once set, for the life of the
// process; the post-effect set-up installs the parameter in force. The
// shared block lives from the first shader that asks for it until the last
// parameter is destroyed (this state holds that one reference).
struct S_TONE_MAP_STATE {
  int32_t toneType = -1;      // -1: unset
  int32_t exposureMode = -1;  // -1: unset
  CToneMapParameter* current = nullptr;
  ShaderRegisterBlock* sharedBlock = nullptr;
  int32_t parameterCount = 0;
};
S_TONE_MAP_STATE& GetToneMapState();

// Entries of the shared block.
enum TONE_MAP_PARAM_ID : int32_t { vToneMapParams, vExposureParams, vExposureRange, kToneMapParams };

// The shared block, created (under the global resource lock, from
// `allocator`, null: the system allocator) when there is none; null when it
// cannot be.
ShaderRegisterBlock* GetOrCreateToneMapBlock(IMemoryAllocator* allocator);

enum TONE_MAP_TEXTURE_ID : uint32_t {
  TONE_MAP_LUMINANCE_A,  // kind 13 with tone type 4
  TONE_MAP_LUMINANCE_B,  // kind 14 with tone type 4
  TONE_MAP_EXPOSURE_3,   // kind 15 with exposure mode 3
  TONE_MAP_EXPOSURE_4,   // kind 15 with exposure mode 4
  TONE_MAP_TEXTURES
};

class CToneMapParameter final : public CResource {
 public:
  // A parameter with its initial values, counted; null when the allocation
  // fails. A null allocator takes the system allocator.
  static CToneMapParameter* Create(IMemoryAllocator* allocator);

  int32_t AddRef() { return AddRefUnderGlobalLock(); }
  int32_t Release() { return ReleaseUnderGlobalLock(); }
  // Releases the textures and uncounts the parameter; the last one releases
  // the shared block. A parameter still installed as the one in force is
  // taken out first.
  void Destroy() override;

  // Holds a reference on `texture` (null clears) and marks the parameter
  // dirty.
  void SetTexture(TONE_MAP_TEXTURE_ID which, CDX9Texture* texture);
  CDX9Texture* Texture(TONE_MAP_TEXTURE_ID which) const { return which < TONE_MAP_TEXTURES ? textures_[which] : nullptr; }

  // Whoever changes a field sets `dirty`.
  float curveValue = 1.0f;
  float fixedExposure = 1.0f;
  float keyValue = 0.18f;
  float averageLuminance = 0.18f;
  float minExposure = 0.0f;
  float maxExposure = 3.4028235e+38f;
  // 1 / the filmic curve's white point, which the post effects' build
  // stores beside the white level; the shared block does not read it.
  float whiteScale = 1.0f;
  bool dirty = true;

 private:
  explicit CToneMapParameter(IMemoryAllocator* allocator) : allocator_(allocator) {}
  ~CToneMapParameter() override = default;

  IMemoryAllocator* allocator_;
  CDX9Texture* textures_[TONE_MAP_TEXTURES] = {};
};

// The two tone-curve values ("vToneMapParams", and the post effects'
// "SIMHDR_PARAMS") of tone type `t` for white level `x`:
//   param: 1 / x for types 1 and 4, 0.30103 / log10(x + 1) for 2, 1 / x^2
//          for 3, x for 0 and any other type;
//   scale: x + 1 for 2, x^2 / 2 for 3, x otherwise.
// A reciprocal that would be infinite gives the largest float of its sign
// (type 2's quotient gives 0), so a white level of 0 reaches no shader as
// infinity.
float ToneMapCurveParam(int32_t t, float x);
float ToneMapCurveScale(int32_t t, float x);

// Rewrites the shared block from `parameter` when the tone type is set and
// the parameter is dirty; the parameter is then clean.
void UpdateToneMapBlock(CToneMapParameter* parameter);

// --- 2. The tone-map accessory ---

class CToneMapAccessory final : public CShaderAccessory {
 public:
  ~CToneMapAccessory() override;
  ShaderRegisterBlock* GetSharedParameters(IMemoryAllocator* allocator) override;
  void Apply(CShader* shader) override;
  // Tone type 4: kind 13 only (slot 1). Otherwise kind 15 only, with
  // exposure mode 3 or 4 (slot 3).
  void SetResource(uint32_t kind, void* handle, void* resource, CShader* shader) override;

  struct Slot {
    CDX9Texture* resource = nullptr;
    const S_DX9_GD_TEX_SLOT* handle = nullptr;
  };
  // Slots for kinds 13, 14 and 15.
  Slot slots[3];
};

// --- 3. The ambient-occlusion accessory ---

class CAmbientOcclusionAccessory final : public CNodeAccessory {
 public:
  enum FLAG_ID : uint16_t { kOcclusionScaler = 1, kDiffuseOcclusion = 2 };
  // The node starts at "fOccScaler" with the scaler, else at
  // "fDiffuseOcclusion"; without flags there is none.
  CAmbientOcclusionAccessory(uint16_t packValue, uint16_t flagBits);

  // The flags the options ask for; `pack` (may be null) the low 16 bits of
  // "Pack", 5 when absent.
  static uint16_t ReadFlags(const S_LHSQ_ACCESSORY_DECL* decl, uint16_t* pack);
  static uint32_t CountParameters(uint16_t flags) { return (flags & 1u) + (flags >> 1 & 1u); }

  bool InitParameters(CShader* shader) override;

  uint16_t pack;
  uint16_t flags;
};

// --- 4. Creators ---

class CToneMapAccessoryCreator final : public CShaderAccessoryCreator {
 public:
  explicit CToneMapAccessoryCreator(const char* name) : CShaderAccessoryCreator(name) {}
  uint32_t GetSize(const S_LHSQ_ACCESSORY_DECL*) const override { return sizeof(CToneMapAccessory); }
  // Null without "Type" or "Exposure", or when either disagrees with the
  // process-wide value already set (a "Type" of 0 agrees with any).
  CShaderAccessory* Create(void* memory, const S_LHSQ_ACCESSORY_DECL* decl) const override;
};

class CAmbientOcclusionAccessoryCreator final : public CShaderAccessoryCreator {
 public:
  explicit CAmbientOcclusionAccessoryCreator(const char* name) : CShaderAccessoryCreator(name) {}
  uint32_t GetParameterCount(const S_LHSQ_ACCESSORY_DECL* decl) const override;
  uint32_t GetSize(const S_LHSQ_ACCESSORY_DECL*) const override { return sizeof(CAmbientOcclusionAccessory); }
  CShaderAccessory* Create(void* memory, const S_LHSQ_ACCESSORY_DECL* decl) const override;
};

}  // namespace hxgl
