// The tone-map and ambient-occlusion accessories and the tone-map
// parameter.

#include "engine/gfx/tone_map_accessory.h"

#include <cfloat>
#include <cmath>
#include <new>

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/dx9_system.h"
#include "engine/core/memory/i_memory_allocator.h"
#include "engine/gfx/dx9_texture.h"
#include "engine/gfx/shader.h"

namespace hxgl {

namespace {

// Feeds shaders the tone-mapping constants and textures and the ambient-occlusion constants. The
// tone-map creator fixes the tone type and exposure mode in one process-wide state, and
// CToneMapAccessory::Apply then binds the textures those two values call for and has the shared
// register block recomputed from the parameter in force. The global resource lock guards the
// creation of that block, the count of parameters and the release of the block with the last of
// them. The occlusion accessory keeps its values in the shader's own block instead, where its
// flags decide which entries exist.
const S_SHADER_REG_NAME kToneNames[kToneMapParams] = {{"vToneMapParams", kShaderStagePixel, SHADER_REG_FLOAT2, 0},
                                                      {"vExposureParams", kShaderStagePixel, SHADER_REG_FLOAT4, 0},
                                                      {"vExposureRange", kShaderStagePixel, SHADER_REG_FLOAT4, 0}};
// The count and the order of the names must match TONE_MAP_PARAM_ID, whose values index the
// block's entries.
const S_SHADER_REG_NAME_NODE kToneNode{nullptr, 0, kToneMapParams, kToneNames};

const S_SHADER_REG_NAME kOcclusionNames[2] = {{"fOccScaler", kShaderStagePixel, SHADER_REG_FLOAT, 0},
                                              {"fDiffuseOcclusion", kShaderStagePixel, SHADER_REG_FLOAT2, 0}};

// 1 / x, with the largest float of x's sign for 0 (and for reciprocals too
// large to hold): the shaders get a finite limit, never an infinity.
float LimitedRecip(float x) {
  const float r = x == 0.0f ? INFINITY : 1.0f / x;
  if (std::isfinite(r)) return r;
  // The sign bit is tested instead of x < 0 because -0.0 is not below zero, yet must give
  // -FLT_MAX.
  return std::signbit(x) ? -FLT_MAX : FLT_MAX;
}

// The result points into the texture object, so it is good only while the texture lives.
const S_DX9_GD_TEX_SLOT* HandleOf(const CDX9Texture* texture) { return texture != nullptr ? &texture->slot : nullptr; }

}  // namespace

// ---------------------------------------------------- process-wide state ---

S_TONE_MAP_STATE& GetToneMapState() {
  // Built on the first call, so code that runs during static initialisation can use it too.
  static S_TONE_MAP_STATE state;
  return state;
}

ShaderRegisterBlock* GetOrCreateToneMapBlock(IMemoryAllocator* allocator) {
  pf::os::CCriticalSection& lock = GetGlobalResourceLock();
  lock.Enter();
  S_TONE_MAP_STATE& state = GetToneMapState();
  // Test and creation share one lock, so two threads cannot each make a block. When creation gives
  // null the state stays empty and the next call tries again.
  if (state.sharedBlock == nullptr) state.sharedBlock = CreateRegisterBlock(&kToneNode, allocator, 0);
  ShaderRegisterBlock* block = state.sharedBlock;
  lock.Leave();
  return block;
}

CToneMapParameter* CToneMapParameter::Create(IMemoryAllocator* allocator) {
  if (allocator == nullptr) allocator = GetSystemAllocator();
  void* memory = allocator != nullptr ? allocator->AllocZeroed(sizeof(CToneMapParameter), MakeAllocTag(ALLOC_KIND_SHADER))
                                      : nullptr;
  if (memory == nullptr) return nullptr;
  auto* parameter = new (memory) CToneMapParameter(allocator);
  pf::os::CCriticalSection& lock = GetGlobalResourceLock();
  lock.Enter();
  // The reference count and the process-wide count start together under the lock; Destroy takes
  // the parameter off the latter again.
  parameter->refCount_ = 1;
  ++GetToneMapState().parameterCount;
  lock.Leave();
  return parameter;
}

void CToneMapParameter::SetTexture(TONE_MAP_TEXTURE_ID which, CDX9Texture* texture) {
  if (which >= TONE_MAP_TEXTURES) return;
  // The new texture is referenced before the old one is released, so setting the same texture
  // again cannot drop its last reference in between.
  if (texture != nullptr) texture->AddRef();
  if (textures_[which] != nullptr) textures_[which]->Release();
  textures_[which] = texture;
  dirty = true;
}

void CToneMapParameter::Destroy() {
  for (CDX9Texture*& texture : textures_) ReleaseAndClear(&texture);
  pf::os::CCriticalSection& lock = GetGlobalResourceLock();
  lock.Enter();
  S_TONE_MAP_STATE& state = GetToneMapState();
  if (state.current == this) state.current = nullptr;
  // The block is detached from the state under the lock and released after it, so
  // GetOrCreateToneMapBlock can no longer hand out the block being released and makes a new one
  // instead.
  ShaderRegisterBlock* released = nullptr;
  if (--state.parameterCount <= 0) {
    state.parameterCount = 0;
    released = state.sharedBlock;
    state.sharedBlock = nullptr;
  }
  lock.Leave();
  if (released != nullptr) ReleaseRegisterBlock(released);
  // Copied out first, because the member may not be read once the destructor has run.
  IMemoryAllocator* allocator = allocator_;
  this->~CToneMapParameter();
  allocator->Free(this);
}

float ToneMapCurveParam(int32_t t, float x) {
  switch (t) {
    case 1:
    case 4:
      return LimitedRecip(x);
    case 2:
      // At x = 1 the quotient is 0.30103 / log10(2), which is 1. At x = 0 the logarithm is 0, the
      // case FiniteDiv is there for.
      return FiniteDiv(0.30103f, std::log10(x + 1.0f));
    case 3:
      return LimitedRecip(x * x);
    default:
      return x;
  }
}

float ToneMapCurveScale(int32_t t, float x) {
  if (t == 2) return x + 1.0f;
  // A white level of 3 gives 4.5 here, while ToneMapCurveParam gives 1 / 9 for it.
  if (t == 3) return x * x * 0.5f;
  return x;
}

void UpdateToneMapBlock(CToneMapParameter* p) {
  S_TONE_MAP_STATE& state = GetToneMapState();
  ShaderRegisterBlock* block = state.sharedBlock;
  // Leaving early keeps the parameter dirty, so its values are still written by a later call, once
  // the tone type is set and the block exists.
  if (p == nullptr || state.toneType < 0 || !p->dirty || block == nullptr) return;
  const int32_t t = state.toneType;
  SetShaderRegFloat2(block, vToneMapParams, ToneMapCurveParam(t, p->curveValue), ToneMapCurveScale(t, p->curveValue));
  // Mode 1 takes the fixed exposure, and every other mode divides the key by the average
  // luminance. The small addend keeps a black scene from dividing by zero: a key of 0.18 over a
  // luminance of 0 gives about 18000, which the limits below then cut.
  float e = state.exposureMode == 1 ? p->fixedExposure : p->keyValue / (p->averageLuminance + 0.00001f);
  if (e >= p->maxExposure) {
    e = p->maxExposure;
  } else if (e <= p->minExposure) {
    e = p->minExposure;
  }
  const float exposure[4] = {p->keyValue, e, LimitedRecip(p->keyValue), LimitedRecip(e)};
  SetCachedVec4(block, vExposureParams, exposure);
  // The initial minimum of 0 has no finite reciprocal and goes out as the largest float.
  const float range[4] = {p->minExposure, p->maxExposure, LimitedRecip(p->minExposure), LimitedRecip(p->maxExposure)};
  SetCachedVec4(block, vExposureRange, range);
  p->dirty = false;
}

// ----------------------------------------------------- tone-map accessory ---

CToneMapAccessory::~CToneMapAccessory() {
  for (Slot& slot : slots) {
    // Only the resource carries a reference; the handle is a plain pointer and is just cleared.
    ReleaseAndClear(&slot.resource);
    slot.handle = nullptr;
  }
}

ShaderRegisterBlock* CToneMapAccessory::GetSharedParameters(IMemoryAllocator* allocator) {
  return GetOrCreateToneMapBlock(allocator);
}

void CToneMapAccessory::SetResource(uint32_t kind, void* handle, void* resource, CShader*) {
  const S_TONE_MAP_STATE& state = GetToneMapState();
  Slot* slot = nullptr;
  // Tone type 4 rules out the exposure slot here, even with exposure mode 3 or 4; Apply then takes
  // the exposure texture from the parameter.
  if (state.toneType == 4) {
    if (kind == kSamplerKindLuminanceA) slot = &slots[0];
  } else if (kind == kSamplerKindExposure && (state.exposureMode == 3 || state.exposureMode == 4)) {
    slot = &slots[2];
  }
  if (slot == nullptr) return;
  auto* texture = static_cast<CDX9Texture*>(resource);
  // Referenced before the old one is released, as the two may be the same texture.
  if (texture != nullptr) texture->AddRef();
  if (slot->resource != nullptr) slot->resource->Release();
  slot->resource = texture;
  slot->handle = static_cast<const S_DX9_GD_TEX_SLOT*>(handle);
}

void CToneMapAccessory::Apply(CShader* shader) {
  const S_TONE_MAP_STATE& state = GetToneMapState();
  CToneMapParameter* p = state.current;
  // A stage with neither the accessory's texture nor the parameter's keeps
  // its binding.
  auto bind = [shader](uint32_t kind, const Slot& slot, const CDX9Texture* fallback) {
    // The accessory's own handle wins over the parameter's texture. The test is on the handle, so
    // a slot given a resource but a null handle uses the fallback.
    const S_DX9_GD_TEX_SLOT* handle = slot.handle != nullptr ? slot.handle : HandleOf(fallback);
    if (handle != nullptr) BindTextureToKind(shader, kind, handle);
  };
  if (state.toneType == 4) {
    bind(kSamplerKindLuminanceA, slots[0], p != nullptr ? p->Texture(TONE_MAP_LUMINANCE_A) : nullptr);
    bind(kSamplerKindLuminanceB, slots[1], p != nullptr ? p->Texture(TONE_MAP_LUMINANCE_B) : nullptr);
  }
  // Independent of the test above, unlike in SetResource: tone type 4 with exposure mode 3 can
  // bind all three kinds.
  if (state.exposureMode == 3 || state.exposureMode == 4) {
    const TONE_MAP_TEXTURE_ID which = state.exposureMode == 3 ? TONE_MAP_EXPOSURE_3 : TONE_MAP_EXPOSURE_4;
    bind(kSamplerKindExposure, slots[2], p != nullptr ? p->Texture(which) : nullptr);
  }
  // Runs even without a parameter in force, since UpdateToneMapBlock returns at once for null.
  UpdateToneMapBlock(p);
}

// ------------------------------------------- ambient-occlusion accessory ---

uint16_t CAmbientOcclusionAccessory::ReadFlags(const S_LHSQ_ACCESSORY_DECL* decl, uint16_t* pack) {
  uint16_t flags = 0;
  if (AccessoryOptionOr(decl, "Scaler", 0) != 0) flags |= kOcclusionScaler;
  uint32_t value = 0;
  // The value is compared only after a successful read, so what the first option left in it cannot
  // count for the second.
  const bool mainIsTwo = ReadAccessoryOption(decl, "DiffuseOcclusionMain", &value) && value == 2;
  const bool subIsTwo = ReadAccessoryOption(decl, "DiffuseOcclusionSub", &value) && value == 2;
  if (mainIsTwo || subIsTwo) flags |= kDiffuseOcclusion;
  if (pack != nullptr) *pack = static_cast<uint16_t>(AccessoryOptionOr(decl, "Pack", 5));
  return flags;
}

// Starting at the second name works because the pair follows the scaler in the table. Flags 3 take
// two names from the first, flags 2 take one name from the second, and flags 0 take none.
CAmbientOcclusionAccessory::CAmbientOcclusionAccessory(uint16_t packValue, uint16_t flagBits)
    : CNodeAccessory((flagBits & kOcclusionScaler) != 0 ? &kOcclusionNames[0] : &kOcclusionNames[1],
                     CountParameters(flagBits)),
      pack(packValue),
      flags(flagBits) {}

bool CAmbientOcclusionAccessory::InitParameters(CShader* shader) {
  // The pair sits at base + 1 behind the scaler and at base without it, which must agree with the
  // names the constructor picked.
  const int32_t base = Index(0);
  if ((flags & kOcclusionScaler) != 0) {
    SetCachedFloat(shader->ownBlock, base, 1.0f);
    if ((flags & kDiffuseOcclusion) != 0) SetShaderRegFloat2(shader->ownBlock, base + 1, 0.0f, 0.0f);
  } else if ((flags & kDiffuseOcclusion) != 0) {
    SetShaderRegFloat2(shader->ownBlock, base, 0.0f, 0.0f);
  }
  return true;
}

// -------------------------------------------------------------- creators ---

CShaderAccessory* CToneMapAccessoryCreator::Create(void* memory, const S_LHSQ_ACCESSORY_DECL* decl) const {
  uint32_t type = 0, exposure = 0;
  if (!ReadAccessoryOption(decl, "Type", &type)) return nullptr;
  S_TONE_MAP_STATE& state = GetToneMapState();
  const auto typeValue = static_cast<int32_t>(type);
  // Type 0 neither sets nor checks the process-wide type, so such a shader can be created before
  // or after one that fixes it.
  if (typeValue != 0) {
    if (state.toneType < 0) {
      state.toneType = typeValue;
    } else if (state.toneType != typeValue) {
      return nullptr;
    }
  }
  if (!ReadAccessoryOption(decl, "Exposure", &exposure)) return nullptr;
  const auto exposureValue = static_cast<int32_t>(exposure);
  // Exposure has no such exemption: a value of 0 is stored and compared like other modes.
  if (state.exposureMode < 0) {
    state.exposureMode = exposureValue;
  } else if (state.exposureMode != exposureValue) {
    return nullptr;
  }
  return new (memory) CToneMapAccessory();
}

uint32_t CAmbientOcclusionAccessoryCreator::GetParameterCount(const S_LHSQ_ACCESSORY_DECL* decl) const {
  // Counts from the same flags that Create passes to the constructor, so both agree on the number
  // of entries.
  return CAmbientOcclusionAccessory::CountParameters(CAmbientOcclusionAccessory::ReadFlags(decl, nullptr));
}

CShaderAccessory* CAmbientOcclusionAccessoryCreator::Create(void* memory, const S_LHSQ_ACCESSORY_DECL* decl) const {
  uint16_t pack = 5;
  const uint16_t flags = CAmbientOcclusionAccessory::ReadFlags(decl, &pack);
  return new (memory) CAmbientOcclusionAccessory(pack, flags);
}

}  // namespace hxgl
