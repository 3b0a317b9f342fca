// The shadow-map shaders' operations.

#include "engine/gfx/shadow_map_shader.h"

#include <cstring>

#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/shader_decorator.h"
#include "engine/gfx/shader_state_manager.h"
#include "engine/gfx/shadow_mapper.h"
#include "engine/gfx/tree_shader_parameters.h"

namespace hxgl {

namespace {

// A missing block reads as 0, so a shader without a current variant takes the path for alpha off.
uint32_t Word(const void* block, int i) {
  uint32_t w = 0;
  if (block != nullptr) std::memcpy(&w, static_cast<const uint8_t*>(block) + 4 * i, 4);
  return w;
}

void SetWord(void* block, int i, uint32_t w) { std::memcpy(static_cast<uint8_t*>(block) + 4 * i, &w, 4); }

}  // namespace

// Going through SetMapper takes the mapper's block out of the shared blocks and then drops the
// reference.
CShadowMapShader::~CShadowMapShader() { SetMapper(nullptr); }

// Replaces the block in place, so it keeps its position; a null `to` empties the slot. When `from`
// is null or not held, a non-null `to` is added as a new block instead.
bool CShadowMapShader::SwapMapperBlock(ShaderRegisterBlock* from, ShaderRegisterBlock* to) {
  for (ShaderRegisterBlock*& block : accessoryBlocks) {
    if (block == nullptr || block != from) continue;
    AddRefRegisterBlock(to);
    ReleaseRegisterBlock(block);
    block = to;
    return true;
  }
  return to != nullptr && AddRegisterBlock(to);
}

void CShadowMapShader::SetMapper(CShadowMapper* owner) {
  if (owner == mapper) return;
  // The mapper's block lives inside the mapper: it leaves the shader's
  // blocks before the mapper may go.
  SwapMapperBlock(mapper != nullptr ? mapper->ParameterBlock() : nullptr,
                  owner != nullptr ? owner->ParameterBlock() : nullptr);
  // The new mapper is referenced before the old one is released, in case that release is what ends
  // the last other hold on it.
  if (owner != nullptr) owner->AddRef();
  if (mapper != nullptr) mapper->Release();
  mapper = owner;
}

// Works between a mapper's BeginPass and EndPass, which fill and clear the cell; outside a pass it
// returns false.
bool CShadowMapShader::ApplyRenderStates() {
  CShadowMapper* current = *CurrentShadowMapperCell();
  if (current == nullptr) return false;
  // A depth-format map leaves the requested format word as it was; the other classes write theirs
  // and ask for a new variant.
  if (requestedVariant != nullptr && current->formatClass != static_cast<int32_t>(Word(requestedVariant, 1)) &&
      current->formatClass != kShadowFormatDepth) {
    SetWord(requestedVariant, 1, static_cast<uint32_t>(current->formatClass));
    stateFlags |= SHADER_FLAG_VARIANT_REQUESTED;
  }
  if (current != mapper) {
    // The drawing mapper's "sbias" replaces the own mapper's; a current
    // shader is made current again so the new block is bound.
    SetMapper(current);
    if (manager != nullptr && manager->CurrentShader() == this) {
      manager->SetCurrentShader(nullptr);
      manager->SetCurrentShader(this);
    }
  }
  return CShader::ApplyRenderStates();
}

uint32_t CShadowMapShader::Begin() {
  // Alpha is sampled before blending is switched off below; the other way round, a blended caster
  // could lose its alpha variant.
  bool alpha = forcedAlpha != 0;
  if (device != nullptr) alpha = alpha || device->IsAlphaTestOrBlendEnabled();
  const uint32_t key = alpha ? 1 : 0;
  if (requestedVariant != nullptr && key != Word(requestedVariant, 0)) {
    SetWord(requestedVariant, 0, key);
    stateFlags |= SHADER_FLAG_VARIANT_REQUESTED;
  }
  if (device != nullptr) {
    S_DX9_GD_RENDER_STATE_SET states;
    device->GetRenderStateSet(&states);
    if (states.alphaBlend[0] != 0) device->SetAlphaBlendEnable(0, false);
  }
  return CShader::Begin();
}

void CShadowMapShader::CommitChanges() {
  // The technique is resolved first because the tests below read the variant and the rebind flag
  // it may change.
  if ((stateFlags & SHADER_FLAG_VARIANT_REQUESTED) != 0) ResolveTechnique();
  if (Word(currentVariant, 0) != 0) PrepareDraw();
  // A technique resolved here has programs of its own for the pass.
  if ((stateFlags & SHADER_FLAG_REBIND) != 0) BindPassShaders(currentPass);
  if (manager != nullptr) manager->Commit();
}

// Word 0 is compared as a yes or no and word 1 by value: (1, 2) matches (5, 2) but neither (0, 2)
// nor (1, 3).
bool CShadowMapShader::MatchVariant(const void* block, const void* key) {
  if (block == nullptr || key == nullptr) return false;
  return (Word(block, 0) == 0) == (Word(key, 0) == 0) && Word(block, 1) == Word(key, 1);
}

const S_SHADER_REG_NAME_NODE* CTreeShadowMapShader::ParameterNames() { return TreeParameterNames(); }

bool CTreeShadowMapShader::ValidateMaterial() {
  if (!CShadowMapShader::ValidateMaterial()) return false;
  // The defaults go in after the base validation has succeeded; a failed load leaves without
  // storing them.
  StoreTreeDefaults(ownBlock);
  return true;
}

namespace {

template <typename X>
CShader* CreateOwned(const void* data, uint32_t size, CDX9GraphicsDevice* device, CShadowMapper* owner,
                     bool prepareAll) {
  // The blob is loaded as an X, which is what makes the cast below valid. The mapper is attached
  // afterwards, so a failed load takes no reference on it.
  CShader* shader = CreateShaderFromBlob<X>(data, size, device, nullptr, prepareAll);
  if (shader != nullptr) static_cast<X*>(shader)->SetMapper(owner);
  return shader;
}

}  // namespace

CShader* CreateShadowMapShader(const void* data, uint32_t size, CDX9GraphicsDevice* device, CShadowMapper* owner,
                               bool prepareAll) {
  return CreateOwned<CShadowMapShader>(data, size, device, owner, prepareAll);
}

CShader* CreateTreeShadowMapShader(const void* data, uint32_t size, CDX9GraphicsDevice* device,
                                   CShadowMapper* owner, bool prepareAll) {
  return CreateOwned<CTreeShadowMapShader>(data, size, device, owner, prepareAll);
}

}  // namespace hxgl
