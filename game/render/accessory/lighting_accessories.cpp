// The game's lighting accessories.
//
// Sections: 1. process-wide values  2. colour controller  3. normal maps
//           3b. transmission  4. pre-light  5. light map  6. creators

#include "game/render/accessory/lighting_accessories.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/core/memory/dx9_system.h"
#include "engine/gfx/dx9_tex_context.h"
#include "engine/gfx/dx9_tex_slot.h"
#include "engine/gfx/dx9_texture.h"
#include "engine/gfx/shader.h"
#include "engine/gfx/shader_register_block.h"

namespace {

using hxgl::kShaderStagePixel;
using hxgl::kShaderStageVertex;
using hxgl::SHADER_REG_FLOAT3;
using hxgl::SHADER_REG_FLOAT4;
constexpr uint8_t kBoth = kShaderStageVertex | kShaderStagePixel;

// The four rows stand together because the code reaches them as cCCRRow1 + r.
const hxgl::S_SHADER_REG_NAME kColorControllerNames[hxgl::CCCRAcc::kParams] = {
    {"cCCRColor", kShaderStagePixel, SHADER_REG_FLOAT3, 0}, {"cCCRRow1", kShaderStagePixel, SHADER_REG_FLOAT3, 0},
    {"cCCRRow2", kShaderStagePixel, SHADER_REG_FLOAT3, 0},  {"cCCRRow3", kShaderStagePixel, SHADER_REG_FLOAT3, 0},
    {"cCCRRow4", kShaderStagePixel, SHADER_REG_FLOAT3, 0}};
// The normal-map options as sixteen rows.
const hxgl::S_SHADER_REG_NAME kNormalMapNames[hxgl::CNormalMapAcc::kParams] = {
    {"vNormalMapParams", kBoth, SHADER_REG_FLOAT4, hxgl::CNormalMapAcc::kRegisterBytes / 16}};
// The last number is the array length. The splits have two floats for each cascade, the matrices
// and the bias one element each.
const hxgl::S_SHADER_REG_NAME kTransmitNames[hxgl::S4TransmitAcc::kParams] = {
    {"mTransmitShadow", kBoth, hxgl::SHADER_REG_MATRIX, hxgl::S4TransmitAcc::kMaxCascades},
    {"fTransmitScale", kShaderStagePixel, hxgl::SHADER_REG_FLOAT, 0},
    {"vTransmitColour0", kShaderStagePixel, SHADER_REG_FLOAT4, 0},
    {"vTransmitColour1", kShaderStagePixel, SHADER_REG_FLOAT4, 0},
    {"vTransmitColour2", kShaderStagePixel, SHADER_REG_FLOAT4, 0},
    {"fTransmitSplits", kShaderStagePixel, hxgl::SHADER_REG_FLOAT, 2 * hxgl::S4TransmitAcc::kMaxCascades},
    {"vTransmitParams", kShaderStagePixel, SHADER_REG_FLOAT4, 0},
    {"fTransmitBias", kShaderStagePixel, hxgl::SHADER_REG_FLOAT, hxgl::S4TransmitAcc::kMaxCascades},
    {"vTransmitDepth", kShaderStagePixel, SHADER_REG_FLOAT4, 0},
    {"vTransmitExtra", kShaderStagePixel, SHADER_REG_FLOAT4, 0}};
const hxgl::S_SHADER_REG_NAME kPreLightNames[CPreLightAccessory::kParams] = {
    {"vTargetUVRect", kBoth, SHADER_REG_FLOAT4, 0}};
// The order is fixed, because InitParameters of the light map writes these registers by number:
// entry 3 is cLMapColorA, entry 9 is cLMapScale and entry 12, the one single float, is fLMapScale.
const hxgl::S_SHADER_REG_NAME kLightMapNames[kLightMapRegisters] = {
    {"cLMapBase", kShaderStagePixel, SHADER_REG_FLOAT3, 0},   {"cLMapColorB", kShaderStagePixel, SHADER_REG_FLOAT3, 0},
    {"cLMapWhite", kShaderStagePixel, SHADER_REG_FLOAT3, 0},  {"cLMapColorA", kShaderStagePixel, SHADER_REG_FLOAT3, 0},
    {"cLMapAdd0", kShaderStagePixel, SHADER_REG_FLOAT3, 0},   {"cLMapAdd1", kShaderStagePixel, SHADER_REG_FLOAT3, 0},
    {"cLMapAdd2", kShaderStagePixel, SHADER_REG_FLOAT3, 0},   {"cLMapAdd3", kShaderStagePixel, SHADER_REG_FLOAT3, 0},
    {"cLMapAdd4", kShaderStagePixel, SHADER_REG_FLOAT3, 0},   {"cLMapScale", kShaderStagePixel, SHADER_REG_FLOAT3, 0},
    {"cLMapBias0", kShaderStagePixel, SHADER_REG_FLOAT3, 0},  {"cLMapBias1", kShaderStagePixel, SHADER_REG_FLOAT3, 0},
    {"fLMapScale", kShaderStagePixel, hxgl::SHADER_REG_FLOAT, 0}};
const hxgl::S_SHADER_REG_NAME_NODE kLightMapNode{nullptr, 0, kLightMapRegisters, kLightMapNames};

float g_targetUVRect[4] = {0.0f, 0.0f, 1.0f, 1.0f};
// Callers change both colours through the pointers from the getters, without any notice to the
// accessories. Each accessory finds a change by comparing with its own copy in Apply.
float g_lightMapColourA[4] = {1.0f, 1.0f, 1.0f, 1.0f};
float g_lightMapColourB[4] = {1.0f, 1.0f, 1.0f, 1.0f};

// The light-map resource and how many accessories hold it; guarded by the
// global resource lock.
struct LightMapResource {
  // Made by the first accessory that asks for it and released with the last holder; null in
  // between.
  hxgl::ShaderRegisterBlock* block = nullptr;
  int32_t holders = 0;
};
LightMapResource g_lightMap;

void Set3(hxgl::ShaderRegisterBlock* block, int32_t i, float x, float y, float z) {
  hxgl::SetShaderRegFloat3(block, i, x, y, z);
}

// An exact comparison, with no tolerance. A NaN component differs even from itself, so it would
// cause an upload at every Apply.
bool Differs4(const float a[4], const float b[4]) {
  return a[0] != b[0] || a[1] != b[1] || a[2] != b[2] || a[3] != b[3];
}

void SetVec4(float out[4], float x, float y, float z, float w) {
  out[0] = x;
  out[1] = y;
  out[2] = z;
  out[3] = w;
}

}  // namespace

// ----------------------------------------------------------- 1. process-wide values ---

const float* GetPreLightTargetUVRect() { return g_targetUVRect; }
// Copies four floats, so the caller's array need not live on. A new rectangle reaches the shader
// at the next Apply of each pre-light accessory.
void SetPreLightTargetUVRect(const float rect[4]) { std::memcpy(g_targetUVRect, rect, sizeof(g_targetUVRect)); }
float* GetLightMapColourA() { return g_lightMapColourA; }
float* GetLightMapColourB() { return g_lightMapColourB; }
hxgl::ShaderRegisterBlock* GetLightMapResource() { return g_lightMap.block; }

namespace hxgl {

// ----------------------------------------------------------- 2. colour controller ---

CCCRAcc::CCCRAcc() : CNodeAccessory(kColorControllerNames, kParams) {}

// The values written to the registers here last until the first Apply, which replaces them with
// the fields set below.
bool CCCRAcc::InitParameters(CShader* shader) {
  ShaderRegisterBlock* block = shader->ownBlock;
  Set3(block, Index(cCCRColor), 0.0f, 0.0f, 0.0f);
  for (int32_t r = 0; r < 4; ++r) Set3(block, Index(cCCRRow1 + r), 1.0f, 1.0f, 1.0f);
  SetVec4(colour, 0.0f, 0.0f, 0.0f, 0.0f);
  SetVec4(rows[0], 1.0f, 1.0f, 1.0f, 1.0f);
  for (int32_t r = 1; r < 4; ++r) SetVec4(rows[r], 0.0f, 0.0f, 0.0f, 1.0f);
  std::fill(std::begin(textures), std::end(textures), nullptr);
  return true;
}

void CCCRAcc::Apply(CShader* shader) {
  ShaderRegisterBlock* block = shader->ownBlock;
  // The registers are three floats wide, so the fourth component of the colour and of each row is
  // not uploaded.
  Set3(block, Index(cCCRColor), colour[0], colour[1], colour[2]);
  for (int32_t r = 0; r < 4; ++r) Set3(block, Index(cCCRRow1 + r), rows[r][0], rows[r][1], rows[r][2]);
  for (uint32_t i = 0; i < 3; ++i) {
    // The three textures take consecutive kinds. An empty one is skipped, which leaves whatever is
    // bound to that kind in place.
    if (textures[i] != nullptr) BindTextureToKind(shader, kColorControllerFirstKind + i, textures[i]);
  }
}

// ----------------------------------------------------------------- 3. normal maps ---

CNormalMapAcc::CNormalMapAcc(const S_LHSQ_ACCESSORY_DECL* decl, bool* valid)
    : CNodeAccessory(kNormalMapNames, kParams) {
  // Read as a number first because the field is a bool. The && chain stops at the first option
  // that cannot be read, so the caller must look at *valid before using the object.
  uint32_t specular = 0;
  *valid = ReadAccessoryOption(decl, "Mirror", &mirror) && ReadAccessoryOption(decl, "TexCoord", &texCoord) &&
           ReadAccessoryOption(decl, "SpecularMap", &specular) && ReadAccessoryOption(decl, "Compress", &compress);
  specularMap = specular != 0;
}

bool CNormalMapAcc::InitParameters(CShader* shader) {
  // The length is in rows of four floats, 16 bytes each, and must agree with the one in
  // kNormalMapNames.
  SetShaderRegVec4Array(registers, shader->ownBlock, Index(vNormalMapParams), kRegisterBytes / 16);
  return true;
}

// Finds the texture of the n-th material entry of a kind, counting only entries of that kind. With
// kinds A, B, A, asking for A with n = 1 gives the third entry. Null means there is no such entry,
// no texture set, or a texture number beyond the set's slots.
const S_DX9_GD_TEX_SLOT* CNormalMapAcc::MaterialTextureOfKind(const CShader* shader, uint32_t kind, uint32_t n) {
  const S_SHADER_MATERIAL_TEXTURES& m = shader->material;
  // No more than 16 entries are searched, however large entryCount is.
  const uint32_t count = std::min<uint32_t>(m.entryCount, 16);
  for (uint32_t i = 0; i < count; ++i) {
    if (m.entries[i].vertexKind != kind) continue;
    // n falls only on a matching entry. The match that finds it at 0 is the one wanted, and the
    // function returns before the wrapped value is used again.
    if (n-- != 0) continue;
    CDX9TexContext* set = shader->textureSet;
    const uint32_t texture = m.entries[i].texture;
    return set != nullptr && texture < set->GetSlotCount() ? set->GetSlot(texture) : nullptr;
  }
  return nullptr;
}

void CNormalMapAcc::Apply(CShader* shader) {
  // A material without a normal map binds nothing, so the earlier binding of this kind stays.
  if (const S_DX9_GD_TEX_SLOT* normal = MaterialTextureOfKind(shader, kNormalMapKind, 0)) {
    BindTextureToKind(shader, kNormalMapKind, normal);
  }
}

void CNormalMapBlendAcc::Apply(CShader* shader) {
  for (uint32_t i = 0; i < 3; ++i) {
    // Only a texture it holds: on a shader with the colour controller too,
    // a null here would unbind the controller's lookup tables.
    if (textures[i] != nullptr) BindTextureToKind(shader, kColorControllerFirstKind + i, textures[i]);
  }
  // A texture of the blend kind takes the place of the normal map and ends the method, so nothing
  // is bound to the blend kind itself. Without one, the material's first two normal maps are used,
  // the first under the normal-map kind and the second under the blend kind.
  if (const S_DX9_GD_TEX_SLOT* blended = MaterialTextureOfKind(shader, kNormalBlendKind, 0)) {
    BindTextureToKind(shader, kNormalMapKind, blended);
    return;
  }
  const S_DX9_GD_TEX_SLOT* first = MaterialTextureOfKind(shader, kNormalMapKind, 0);
  const S_DX9_GD_TEX_SLOT* second = MaterialTextureOfKind(shader, kNormalMapKind, 1);
  if (first != nullptr) BindTextureToKind(shader, kNormalMapKind, first);
  if (second != nullptr) BindTextureToKind(shader, kNormalBlendKind, second);
}

// ------------------------------------------------------------------ 3b. transmission ---

uint32_t TransmitCascadeCount(uint32_t depthMapType) {
  // The count decides how many matrices, splits and bias values S4TransmitAcc binds and marks;
  // type 7, for example, gives 3. An unlisted type gives 0, which skips those registers
  // altogether.
  switch (depthMapType) {
    case 0:
    case 1:
      return 1;
    case 6:
    case 9:
      return 2;
    case 7:
    case 10:
      return 3;
    case 8:
    case 11:
      return 4;
    default:
      return 0;
  }
}

// With the starting values 0.83 and 0.012 from InitParameters this is 0.17 * 8.25 / 0.012, about
// 116.9.
float TransmitScale(float t0, float t1) { return FiniteDiv((1.0f - t0) * 8.25f, t1); }

S4TransmitAcc::S4TransmitAcc(const S_LHSQ_ACCESSORY_DECL* decl, bool* valid)
    : CNodeAccessory(kTransmitNames, kParams) {
  uint32_t separate = 0, trans = 0, mrt = 0;
  *valid = ReadAccessoryOption(decl, "SeparateSpec", &separate) && ReadAccessoryOption(decl, "Transmit", &trans) &&
           ReadAccessoryOption(decl, "DepthInMRT", &mrt) && ReadAccessoryOption(decl, "DepthMapType", &depthMapType);
  separateSpec = separate != 0;
  transmit = trans != 0;
  depthInMrt = mrt != 0;
  // Derived once from the option; InitParameters and Apply both size their register ranges by it,
  // so the two must see the same number.
  cascades = TransmitCascadeCount(depthMapType);
}

S4TransmitAcc::~S4TransmitAcc() { depthTexture.Drop(); }

void S4TransmitAcc::UploadScale(ShaderRegisterBlock* block) {
  const float scale = TransmitScale(transmission[0], transmission[1]);
  // The scale is derived from both transmission values on each call, but written only when the
  // result has changed. Apply can therefore call this every time.
  if (scale == appliedScale) return;
  appliedScale = scale;
  if (block != nullptr) SetCachedFloat(block, Index(fTransmitScale), scale);
}

bool S4TransmitAcc::InitParameters(CShader* shader) {
  for (float(&m)[16] : matrices) IdentityMatrix(m);
  ShaderRegisterBlock* block = shader != nullptr ? shader->ownBlock : nullptr;
  if (block != nullptr && cascades != 0) {
    // A block keeps no storage of its own for matrices and arrays: these
    // registers read the accessory's fields, as many as the cascades.
    BindRegisterBufferAlt(Index(mTransmitShadow), block, &matrices[0][0], cascades * sizeof(matrices[0]));
    // With 3 cascades the matrices take 192 bytes, the splits 24 and the bias 12. The block now
    // refers to memory inside this object, so the object must stay at its address while the block
    // is in use.
    BindRegisterBufferAlt(Index(fTransmitSplits), block, splits, 2 * cascades * sizeof(float));
    BindRegisterBufferAlt(Index(fTransmitBias), block, bias, cascades * sizeof(float));
    MarkRegisterRangeDirty(block, Index(mTransmitShadow), 0, cascades);
  }
  transmission[0] = 0.83f;
  transmission[1] = 0.012f;
  // Must follow the two assignments above, since the scale is computed from them.
  UploadScale(block);
  for (int32_t r = 0; r < 3; ++r) {
    SetVec4(colours[r], 0.0f, 0.0f, 0.0f, 0.0f);
    if (block != nullptr) SetCachedVec4(block, Index(vTransmitColour0 + r), colours[r]);
  }
  return true;
}

void S4TransmitAcc::Apply(CShader* shader) {
  ShaderRegisterBlock* block = shader->ownBlock;
  if (block != nullptr) {
    if (cascades != 0) {
      // The matrices, splits and bias are changed directly in the fields, past the block's
      // setters. The block cannot notice that, so the ranges are marked at every Apply.
      MarkRegisterRangeDirty(block, Index(mTransmitShadow), 0, cascades);
      MarkRegisterRangeDirty(block, Index(fTransmitSplits), 0, 2 * cascades);
      MarkRegisterRangeDirty(block, Index(fTransmitBias), 0, cascades);
    }
    for (int32_t r = 0; r < 3; ++r) SetCachedVec4(block, Index(vTransmitColour0 + r), colours[r]);
    SetCachedVec4(block, Index(vTransmitParams), params);
    SetCachedVec4(block, Index(vTransmitExtra), extra);
    const float d = depthDistance;
    // Holds the distance, its reciprocal and 0.005 of it, so the shader need not divide: a
    // distance of 200 gives 200, 0.005, 1 and 0.
    const float depth[4] = {d, FiniteDiv(1.0f, d), d * 0.005f, 0.0f};
    SetCachedVec4(block, Index(vTransmitDepth), depth);
  }
  UploadScale(block);
  // Unlike the textures of the colour controller, this handle is passed on without a null check.
  BindTextureToKind(shader, kTransmitDepthTextureId, depthTexture.handle);
}

void S4TransmitAcc::SetResource(uint32_t kind, void* handle, void* resource, CShader*) {
  // Other kinds are ignored and leave the held depth texture as it is.
  if (kind != kTransmitDepthTextureId) return;
  depthTexture.Take(static_cast<const S_DX9_GD_TEX_SLOT*>(handle), static_cast<CDX9TexContext*>(resource));
}

}  // namespace hxgl

// ------------------------------------------------------------------- 4. pre-light ---

CPreLightAccessory::CPreLightAccessory() : CNodeAccessory(kPreLightNames, kParams) {}

CPreLightAccessory::~CPreLightAccessory() {
  // Gives back the references that SetResource took with AddRef.
  for (hxgl::CDX9Texture*& texture : textures) ReleaseAndClear(&texture);
}

bool CPreLightAccessory::InitParameters(hxgl::CShader* shader) {
  // The copy starts equal to the uploaded value, so Apply uploads again only once the process-wide
  // rectangle differs.
  std::memcpy(cachedRect, GetPreLightTargetUVRect(), sizeof(cachedRect));
  hxgl::SetCachedVec4(shader->ownBlock, Index(vTargetUVRect), cachedRect);
  return true;
}

void CPreLightAccessory::Apply(hxgl::CShader* shader) {
  // Both bindings stand before the early return below, since they are needed at every Apply even
  // when the rectangle is unchanged.
  hxgl::BindTextureToKind(shader, kPreLightLightId, handles[0]);
  hxgl::BindTextureToKind(shader, kPreLightOverlayId, handles[1]);
  const float* rect = GetPreLightTargetUVRect();
  if (!Differs4(rect, cachedRect)) return;
  std::memcpy(cachedRect, rect, sizeof(cachedRect));
  hxgl::SetCachedVec4(shader->ownBlock, Index(vTargetUVRect), cachedRect);
}

void CPreLightAccessory::SetResource(uint32_t kind, void* handle, void* resource, hxgl::CShader*) {
  if (kind != kPreLightLightId && kind != kPreLightOverlayId) return;
  const uint32_t i = kind == kPreLightLightId ? 0 : 1;
  auto* texture = static_cast<hxgl::CDX9Texture*>(resource);
  // The new reference is taken before the old one is released. In the other order, setting the
  // same texture again could drop its last reference and destroy it.
  if (texture != nullptr) texture->AddRef();
  if (textures[i] != nullptr) textures[i]->Release();
  textures[i] = texture;
  // Only the texture is reference-counted; the handle is stored beside it and must be replaced
  // together with it.
  handles[i] = static_cast<const hxgl::S_DX9_GD_TEX_SLOT*>(handle);
}

// ------------------------------------------------------------------- 5. light map ---

CLightMapAccessoryEx::~CLightMapAccessoryEx() {
  texture.Drop();
  // An accessory that never obtained the shared block was not counted, so it must not lower the
  // count.
  if (!holdsResource) return;
  pf::os::CCriticalSection& lock = hxgl::GetGlobalResourceLock();
  lock.Enter();
  hxgl::ShaderRegisterBlock* released = nullptr;
  // The last holder detaches the block while the lock is held, so a later GetSharedParameters
  // finds null and makes a new one.
  if (--g_lightMap.holders <= 0) {
    g_lightMap.holders = 0;
    released = g_lightMap.block;
    g_lightMap.block = nullptr;
  }
  lock.Leave();
  // Can wait until the lock is left, because the global pointer is already null and only this
  // local one still refers to the block.
  if (released != nullptr) hxgl::ReleaseRegisterBlock(released);
}

hxgl::ShaderRegisterBlock* CLightMapAccessoryEx::GetSharedParameters(hxgl::IMemoryAllocator* allocator) {
  pf::os::CCriticalSection& lock = hxgl::GetGlobalResourceLock();
  lock.Enter();
  // The allocator of whichever accessory comes first serves the block that all of them share.
  if (g_lightMap.block == nullptr) g_lightMap.block = hxgl::CreateRegisterBlock(&kLightMapNode, allocator, 0);
  // holdsResource makes each accessory count once, however often it asks: two accessories, one of
  // them asking twice, give 2 holders. If the block could not be made, nothing is counted and null
  // is returned.
  if (g_lightMap.block != nullptr && !holdsResource) {
    holdsResource = true;
    ++g_lightMap.holders;
  }
  hxgl::ShaderRegisterBlock* block = g_lightMap.block;
  lock.Leave();
  return block;
}

// The block and both global colours are shared, so initialising one accessory resets them for the
// others too. The shader argument is not needed, because no register of the shader's own block is
// written.
bool CLightMapAccessoryEx::InitParameters(hxgl::CShader*) {
  if (hxgl::ShaderRegisterBlock* block = g_lightMap.block) {
    Set3(block, 1, 0.0f, 0.0f, 0.0f);
    Set3(block, 2, 1.0f, 1.0f, 1.0f);
    // Registers 3 to 8 are cLMapColorA and the five cLMapAdd colours.
    for (int32_t i = 3; i <= 8; ++i) Set3(block, i, 0.0f, 0.0f, 0.0f);
    Set3(block, 9, 1.0f, 1.0f, 1.0f);
    Set3(block, 10, 0.0f, 0.0f, 0.0f);
    Set3(block, 11, 0.0f, 0.0f, 0.0f);
    hxgl::SetCachedFloat(block, 12, 1.0f);
    hxgl::MarkAllRegistersDirty(block);
  }
  SetVec4(cachedA, 1.0f, 1.0f, 1.0f, 1.0f);
  SetVec4(cachedB, 1.0f, 1.0f, 1.0f, 1.0f);
  // The copies and the globals end up equal, all ones, so the next Apply uploads no colour unless
  // a caller changes one first.
  SetVec4(g_lightMapColourA, 1.0f, cachedA[1], cachedA[2], cachedA[3]);
  std::memcpy(g_lightMapColourB, cachedB, sizeof(cachedB));
  return true;
}

void CLightMapAccessoryEx::Apply(hxgl::CShader* shader) {
  hxgl::BindTextureToKind(shader, kLightMapTextureId, texture.handle);
  hxgl::ShaderRegisterBlock* block = g_lightMap.block;
  // The copy belongs to this accessory but the register is shared. After one change, each
  // accessory therefore writes the same colour once at its own next Apply.
  if (Differs4(g_lightMapColourB, cachedB)) {
    std::memcpy(cachedB, g_lightMapColourB, sizeof(cachedB));
    if (block != nullptr) Set3(block, kLightMapColourBRegister, cachedB[0], cachedB[1], cachedB[2]);
  }
  if (Differs4(g_lightMapColourA, cachedA)) {
    std::memcpy(cachedA, g_lightMapColourA, sizeof(cachedA));
    if (block != nullptr) Set3(block, kLightMapColourARegister, cachedA[0], cachedA[1], cachedA[2]);
  }
}

void CLightMapAccessoryEx::SetResource(uint32_t kind, void* handle, void* resource, hxgl::CShader*) {
  if (kind != kLightMapTextureId) return;
  texture.Take(static_cast<const hxgl::S_DX9_GD_TEX_SLOT*>(handle), static_cast<hxgl::CDX9TexContext*>(resource));
}

// -------------------------------------------------------------------- 6. creators ---

namespace hxgl {

// The object is built in the caller's memory, which must be large and aligned enough for it. The
// declaration is unused, as this accessory reads no options.
CShaderAccessory* CCCRAccCreator::Create(void* memory, const S_LHSQ_ACCESSORY_DECL*) const {
  return new (memory) CCCRAcc();
}

CShaderAccessory* CNormalMapBlendAccCreator::Create(void* memory, const S_LHSQ_ACCESSORY_DECL* decl) const {
  bool valid = false;
  auto* accessory = new (memory) CNormalMapBlendAcc(decl, &valid);
  if (valid) return accessory;
  // The storage belongs to the caller, so the destructor is called directly; delete would also try
  // to free the memory. The null result tells the caller that an option could not be read.
  accessory->~CNormalMapBlendAcc();
  return nullptr;
}

}  // namespace hxgl

hxgl::CShaderAccessory* CPreLightAccessoryCreator::Create(void* memory, const hxgl::S_LHSQ_ACCESSORY_DECL*) const {
  return new (memory) CPreLightAccessory();
}

hxgl::CShaderAccessory* CLightMapAccessoryCreatorEx::Create(void* memory, const hxgl::S_LHSQ_ACCESSORY_DECL*) const {
  return new (memory) CLightMapAccessoryEx();
}

// Static locals are constructed at the first call and live until the program ends, so calling this
// again makes no second set of creators.
void RegisterLightingAccessoryCreators() {
  static CLightMapAccessoryCreatorEx lightMap("LightMap");
  static CPreLightAccessoryCreator preLight("PreLight");
  static hxgl::CNormalMapBlendAccCreator normalMapBlend("NormalMapBlend");
  static hxgl::CCCRAccCreator colorController("ColorController");
}
