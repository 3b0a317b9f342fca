/*
 * Supplies the parameter names, default values and dirt texture binding of the actor shaders, with
 * three creators that build shaders from pack bytes. A name's position in its ParameterNames table
 * is also its index in ownBlock, which lets ValidateMaterial write defaults by constant index. In
 * a dirt shader the draw code sets two texture pointers, Begin and CommitChanges copy them into
 * stageTextures ahead of the base class's own step, and End drops them.
 */
#include "game/actor/core/actor_shaders.h"

#include "engine/gfx/accessory_support.h"
#include "engine/gfx/shader_register_block.h"
#include "game/render/frame/shader_from_bytes.h"

namespace {

// Index of "dirtRate" in the one-row table of CActDirtShaderTmpl, used to address ownBlock.
constexpr int32_t kDirtRate = 0;

}  // namespace

// ------------------------------------------------------------ CActOcShader ---

const hxgl::S_SHADER_REG_NAME_NODE* CActOcShader::ParameterNames() {
  // The rows must stay in ACT_OC_PARAM_ID order, since ValidateMaterial addresses ownBlock by
  // those ids.
  static const hxgl::S_SHADER_REG_NAME names[ACT_OC_PARAM_COUNT] = {
      {"ParamVs", 3, hxgl::SHADER_REG_FLOAT4, 0},
      {"ParamRimDir", 3, hxgl::SHADER_REG_FLOAT4, 0},
      {"ParamRimColor", 3, hxgl::SHADER_REG_FLOAT4, 0},
      {"ParamScale", 3, hxgl::SHADER_REG_FLOAT2, 0}};
  static const hxgl::S_SHADER_REG_NAME_NODE node{nullptr, 0, ACT_OC_PARAM_COUNT, names};
  return &node;
}

bool CActOcShader::ValidateMaterial() {
  const float view[4] = {1.0f, 1.0f, 0.0f, 0.0f};
  const float direction[4] = {0.0f, 0.0f, 1.0f, 0.0f};
  const float colour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  // "ParamScale" is declared with two floats, but SetCachedVec4 is given four, so the last two are
  // padding.
  const float scale[4] = {1.0f, 1.0f, 0.0f, 0.0f};
  hxgl::SetCachedVec4(ownBlock, ACT_OC_VIEW, view);
  hxgl::SetCachedVec4(ownBlock, ACT_OC_RIM_DIR, direction);
  hxgl::SetCachedVec4(ownBlock, ACT_OC_RIM_COLOUR, colour);
  hxgl::SetCachedVec4(ownBlock, ACT_OC_SCALE, scale);
  return true;
}

// ------------------------------------------------------ CActDirtShaderTmpl ---

template <typename X>
const hxgl::S_SHADER_REG_NAME_NODE* CActDirtShaderTmpl<X>::ParameterNames() {
  static const hxgl::S_SHADER_REG_NAME names[1] = {{"dirtRate", 3, hxgl::SHADER_REG_FLOAT4, 0}};
  static const hxgl::S_SHADER_REG_NAME_NODE node{nullptr, 0, 1, names};
  return &node;
}

template <typename X>
bool CActDirtShaderTmpl<X>::ValidateMaterial() {
  // X goes first: if its validation fails, the dirt rate and both pointers stay untouched.
  if (!X::ValidateMaterial()) return false;
  const float zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  hxgl::SetCachedVec4(this->ownBlock, kDirtRate, zero);
  dirtTileTexture = nullptr;
  dirtMaskTexture = nullptr;
  return true;
}

template <typename X>
void CActDirtShaderTmpl<X>::RouteDirtTextures() {
  // The pass names the stages; a pass without the dirt samplers takes none.
  const uint32_t tile = hxgl::StageOfNamedSampler(this, "dirtTile");
  const uint32_t mask = hxgl::StageOfNamedSampler(this, "dirtMask");
  // A stage of 16 or above counts as no sampler and is skipped. A null texture is still written,
  // so a clean actor clears the stage of the previous one.
  if (tile < 16) this->stageTextures[tile] = reinterpret_cast<uintptr_t>(dirtTileTexture);
  if (mask < 16) this->stageTextures[mask] = reinterpret_cast<uintptr_t>(dirtMaskTexture);
}

template <typename X>
uint32_t CActDirtShaderTmpl<X>::Begin() {
  RouteDirtTextures();
  return X::Begin();
}

template <typename X>
void CActDirtShaderTmpl<X>::CommitChanges() {
  RouteDirtTextures();
  X::CommitChanges();
}

template <typename X>
void CActDirtShaderTmpl<X>::End() {
  dirtTileTexture = nullptr;
  dirtMaskTexture = nullptr;
  X::End();
}

// The member bodies are defined only here and the header declares this instance extern, so another
// base X needs its own line.
template class CActDirtShaderTmpl<hxgl::CStandardShader>;

// ---------------------------------------------------------------- creators ---

hxgl::CShader* CreateOcShaderFromBytes(const void* bytes, uint32_t size) {
  return CreateShaderFromBytes<CActOcShader>(bytes, size, true);
}

hxgl::CShader* CreatePbAnisotropicShaderFromBytes(const void* bytes, uint32_t size, bool update) {
  return CreateShaderFromBytes<hxgl::CPhysicallyBasedAnisotropicShader>(bytes, size, update);
}

hxgl::CShader* CreateDecoratedShaderFromBytesC(const void* bytes, uint32_t size, bool update) {
  return CreateShaderFromBytes<CActDirtShader>(bytes, size, update);
}
