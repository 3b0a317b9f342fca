// The motion-blur shader's operations.

#include "engine/gfx/motion_blur_shader.h"

#include <cstring>

#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_render_state_set.h"
#include "engine/gfx/dx9_texture.h"
#include "engine/gfx/shader_decorator.h"
#include "engine/gfx/shader_state_manager.h"

namespace hxgl {

const S_SHADER_REG_NAME_NODE* CMotionBlurShader::ParameterNames() {
  static const S_SHADER_REG_NAME names[4] = {{"mMBPalette", 1, SHADER_REG_FLOAT4, kMotionBlurBones * 3},
                                             {"mMBPrevL2P", 1, SHADER_REG_MATRIX, 0},
                                             {"mMBCurL2P", 1, SHADER_REG_MATRIX, 0},
                                             {"mMBW2P", 1, SHADER_REG_MATRIX, 0}};
  static const S_SHADER_REG_NAME_NODE node{nullptr, 0, 4, names};
  return &node;
}

// The new reference is taken before the old one is given up, so setting the texture already held
// cannot drop its last reference.
void CMotionBlurShader::SetTexture(CDX9Texture* t) {
  if (t != nullptr) t->AddRef();
  if (texture != nullptr) texture->Release();
  texture = t;
}

void CMotionBlurShader::Destroy() {
  SetTexture(nullptr);
  CShader::Destroy();
}

// Register 0 gets the palette member and registers 1 to 3 get matrices[0] to [2] as their storage,
// in the order of ParameterNames. SetMotionBlurMatrices later points register 0 at the caller's
// rows instead.
bool CMotionBlurShader::ValidateMaterial() {
  BindRegisterBuffer(0, ownBlock, palette, sizeof palette);
  for (int32_t i = 0; i < 3; ++i) BindRegisterBuffer(i + 1, ownBlock, matrices[i], sizeof matrices[i]);
  return true;
}

uint32_t CMotionBlurShader::Begin() {
  if (device != nullptr) {
    device->UnbindTextures();
    S_DX9_GD_RENDER_STATE_SET states;
    device->GetRenderStateSet(&states);
    // End writes back what is saved here, so a second Begin without an End between them would save
    // this pass's own blend state as the device's.
    savedAlphaBlend = states.alphaBlend[0];
    savedBlendWord = device->GetBlendState();
    if (savedAlphaBlend == 0) device->SetAlphaBlendEnable(0, true);
    device->SetBlendState(blendWord);
  }
  return CShader::Begin();
}

void CMotionBlurShader::End() {
  if (device == nullptr) return;
  device->SetAlphaBlendEnable(0, savedAlphaBlend != 0);
  device->SetBlendState(savedBlendWord);
}

// Replaces the base commit: no material, shadow or light routing, just the texture for stage 0.
// The variant is resolved first because selecting another one raises the rebind flag tested below.
void CMotionBlurShader::CommitChanges() {
  if ((stateFlags & SHADER_FLAG_VARIANT_REQUESTED) != 0) ResolveTechnique();
  UpdatePassTable();
  if ((stateFlags & SHADER_FLAG_REBIND) != 0) BindPassShaders(currentPass);
  if (device != nullptr) device->SetTexture(0, texture != nullptr ? &texture->slot : nullptr);
  if (manager != nullptr) manager->Commit();
}

bool CMotionBlurShader::MatchVariant(const void* block, const void* key) {
  return block != nullptr && key != nullptr && std::memcmp(block, key, 4) == 0;
}

// A count of 10 binds 480 bytes and marks 30 rows; when the bind fails nothing is marked dirty.
void SetMotionBlurMatrices(CMotionBlurShader* shader, uint32_t count, const float* rows) {
  if (shader == nullptr || count > kMotionBlurBones) return;
  if (!BindRegisterBuffer(0, shader->ownBlock, const_cast<float*>(rows), count * 48)) return;
  MarkRegisterRangeDirty(shader->ownBlock, 0, 0, count * 3);
}

CShader* CreateMotionBlurShader(const void* data, uint32_t size, CDX9GraphicsDevice* device, bool prepareAll) {
  return CreateShaderFromBlob<CMotionBlurShader>(data, size, device, nullptr, prepareAll);
}

}  // namespace hxgl
