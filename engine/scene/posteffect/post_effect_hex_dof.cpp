/*
 * Blurs two textures at once in six full passes, drawn as three pairs. Setup supplies the texture
 * ids and must come before Prepare, which sizes the work targets after input A. PreExecute opens
 * target 1 for writing, Render draws the pairs, and PostExecute puts the old write mask back. In
 * each pair the first pass fills the work targets from the inputs and the second reads them and
 * adds into the outputs. Render refuses to run until Prepare has filled both work slots.
 */
#include "engine/scene/posteffect/post_effect_hex_dof.h"

#include <cmath>

#include "engine/core/math/math_constants.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_texture.h"
#include "engine/scene/posteffect/hash_name.h"
#include "engine/scene/posteffect/post_effect_functor_kinds.h"
#include "engine/scene/posteffect/post_effect_functor_star.h"
#include "engine/scene/posteffect/post_effect_shader.h"
#include "engine/scene/posteffect/post_effect_texture_creator.h"
#include "engine/scene/posteffect/post_effect_texture_list.h"
#include "engine/scene/posteffect/post_effect_vertex_shader.h"

namespace hxgl {

namespace {

// 120 degrees in radians.
constexpr float kThirdTurn = 2.0943952f;
constexpr uint32_t kTypeFloat = 21;

}  // namespace

CPostEffectFunctorRenderHexDOFBase::~CPostEffectFunctorRenderHexDOFBase() {
  for (CDX9Texture*& texture : textures) ReleaseAndClear(&texture);
}

void CPostEffectFunctorRenderHexDOFBase::Setup(const float (&args)[4]) {
  secondOutput = RoundFunctorArgument(args[0]);
  inputA = RoundFunctorArgument(args[1]);
  inputB = RoundFunctorArgument(args[2]);
}

bool CPostEffectFunctorRenderHexDOFBase::Prepare(CPostEffect*, CPostEffectShader*,
                                                 IPostEffectTextureCreator* creator,
                                                 CDX9GraphicsDevice*) {
  const CDX9Texture* a = FindTextureById(TextureList(), inputA);
  if (a == nullptr) return false;
  for (uint32_t i = 0; i < 2; ++i) {
    CDX9Texture* target = GetPooledTargetLike(creator, a->slot.width, a->slot.height, a);
    // Failing before the release keeps the slot's previous target. Input B is not consulted, so
    // both work targets follow A's size.
    if (target == nullptr) return false;
    ReleaseAndClear(&textures[i]);
    textures[i] = target;
  }
  return true;
}

CDX9Texture* CPostEffectFunctorRenderHexDOFBase::GetOutputTexture(CPostEffectShader* shader) {
  return DescribedOutputTexture(shader);
}

CDX9Texture* CPostEffectFunctorRenderHexDOFBase::GetSecondOutputTexture(CPostEffectShader*) {
  return FindTextureById(TextureList(), secondOutput);
}

void CPostEffectFunctorRenderHexDOFBase::SetBlendOverride(CPostEffectShader* shader,
                                                          bool alphaBlend, uint32_t blendWord) {
  shader->OverrideAlphaBlend(alphaBlend, blendWord);
}

bool CPostEffectFunctorRenderHexDOFBase::PreExecute(CPostEffectParamContainer*,
                                                    CDX9GraphicsDevice* device) {
  if (device == nullptr) return false;
  S_DX9_GD_RENDER_STATE_SET states;
  device->GetRenderStateSet(&states);
  savedWrite[0] = states.colorWrite[0];
  savedWrite[1] = states.alphaWrite[0];
  savedWrite[2] = states.colorWrite[1];
  savedWrite[3] = states.alphaWrite[1];
  // Target 1 takes over target 0's mask, since both blurs are written in the same draw.
  device->SetColorWriteEnable(1, savedWrite[0] != 0, savedWrite[1] != 0);
  return true;
}

bool CPostEffectFunctorRenderHexDOFBase::PostExecute(CPostEffectParamContainer*,
                                                     CDX9GraphicsDevice* device) {
  // Relies on PreExecute having run: `savedWrite` starts as zeros, which would switch off target
  // 1's writes.
  device->SetColorWriteEnable(1, savedWrite[2] != 0, savedWrite[3] != 0);
  return true;
}

void CPostEffectFunctorRenderHexDOFBase::StepOffsets(float angle, float scale, float width,
                                                     float height, float (*out)[4]) {
  const float dx = std::sin(angle) / width, dy = std::cos(angle) / height;
  for (uint32_t k = 0; k < kSamples; ++k) {
    // Samples sit at 0.5, 1.5 .. 7.5 texels times the scale, so the starting texel itself is not
    // read. At scale 1, 90 degrees and width 1280, sample 3 lies at x = 3.5 / 1280 = 0.0027 and
    // goes to row 1, components 2 and 3.
    const float t = (static_cast<float>(k) + 0.5f) * scale;
    out[k / 2][(k % 2) * 2] = t * dx;
    out[k / 2][(k % 2) * 2 + 1] = t * dy;
  }
}

bool CPostEffectFunctorRenderHexDOFBase::Render(CPostEffectParamContainer* container,
                                                CDX9GraphicsDevice*, CPostEffectShader* shader) {
  if (shader == nullptr) return false;
  // Both settings are stored after both reads succeed, so a wrong type in either leaves the pair
  // unchanged.
  float inc = inclination, s = scale;
  if (!ReadSemanticSetting(container, HashName("HEX_DOF_PARAM_INCLINATION"), kTypeFloat, &inc,
                           4) ||
      !ReadSemanticSetting(container, HashName("HEX_DOF_PARAM_SCALE"), kTypeFloat, &s, 4)) {
    return false;
  }
  inclination = inc;
  scale = s;
  CDX9Texture* a = FindTextureById(TextureList(), inputA);
  CDX9Texture* b = FindTextureById(TextureList(), inputB);
  CDX9Texture* outputs[2] = {GetOutputTexture(shader), GetSecondOutputTexture(shader)};
  if (a == nullptr || a->slot.width == 0 || a->slot.height == 0 || textures[0] == nullptr ||
      textures[1] == nullptr || outputs[0] == nullptr || outputs[1] == nullptr) {
    return false;
  }
  const float width = a->slot.width, height = a->slot.height;
  const float base = inclination * kDegToRad;
  const uint32_t textureCount = shader->Header().textureCount;
  for (uint32_t i = 0; i < 3; ++i) {
    const float direction = static_cast<float>(i) * kThirdTurn + base;
    // Each pair starts again from the original inputs; the swap at the end of the inner loop lasts
    // for its second pass.
    CDX9Texture* inputs[2] = {a, b};
    for (uint32_t j = 0; j < 2; ++j) {
      CDX9Texture* work[2] = {textures[0], textures[1]};
      CDX9Texture** targets = j == 0 ? work : outputs;
      float offsets[kSamples / 2][4];
      // With inclination 0 the pairs run along 0 and 120, 120 and 240, then 240 and 360 degrees.
      // Neighbouring rhombi share an edge direction, and the three together fill the hexagon.
      StepOffsets(direction + static_cast<float>(j) * kThirdTurn, scale, width, height, offsets);
      SetBlendOverride(shader, true, kPostEffectAdditiveBlend);
      // Work targets are cleared for each pair, the outputs just in the first pair (i = 0), so the
      // later two add to it.
      if (!shader->BeginPass(techniqueIndex, passIndex, this, targets, 2, j == 0 || i == 0)) {
        return false;
      }
      S_PE_RUNTIME_PASS* pass = shader->RuntimePass(static_cast<uint32_t>(shader->CurrentPass()));
      if (pass->vertexProgram != nullptr) {
        pass->vertexProgram->SetSamplingOffsets(offsets, kSamples / 2);
      }
      // The thirds apply where the pairs are summed into the outputs; the work passes keep full
      // weight.
      const float weight = j == 1 ? 1.0f / 3.0f : 1.0f;
      if (!shader->SetRenderWeight(&weight)) {
        shader->EndPass();
        return false;
      }
      shader->ApplyContainer(container);
      // The ids also serve as the shader's texture indices. Writing them after ApplyContainer lets
      // the second pass read the work targets in place of the inputs.
      if (inputA < textureCount) {
        shader->TexturePointers()[inputA] = inputs[0] != nullptr ? &inputs[0]->slot : nullptr;
      }
      // B is not part of the test above, so it may be null here and the slot is then set to null.
      if (inputB < textureCount) {
        shader->TexturePointers()[inputB] = inputs[1] != nullptr ? &inputs[1]->slot : nullptr;
      }
      shader->ApplyMargins();
      shader->CommitPass();
      shader->DrawPassQuad();
      shader->EndPass();
      inputs[0] = targets[0];
      inputs[1] = targets[1];
    }
  }
  return FinishHook(container, shader);
}

}  // namespace hxgl
