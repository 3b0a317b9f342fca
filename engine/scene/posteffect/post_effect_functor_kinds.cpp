/*
 * Implements the functor kinds that change one step of the default pass. The texture switch acts
 * after the draw, the multiple-target kind saves and sets write flags around a Render with several
 * targets, and the two colour kinds give FinishPass an Update hook that derives shader constants
 * from container entries. Setup must run before the passes of the first two kinds, since it turns
 * the descriptor's floats into ids and counts.
 */
#include "engine/scene/posteffect/post_effect_functor_kinds.h"

#include <cmath>
#include <cstring>

#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_texture.h"
#include "engine/scene/posteffect/hash_name.h"
#include "engine/scene/posteffect/post_effect_param_container.h"
#include "engine/scene/posteffect/post_effect_shader.h"
#include "engine/scene/posteffect/post_effect_texture_list.h"

namespace hxgl {

uint32_t RoundFunctorArgument(float value) {
  // Rounds by the current mode, by default halves to even: 2.5 gives 2 and 3.5 gives 4. Going
  // through int32_t makes -1 wrap to 0xFFFFFFFF.
  return static_cast<uint32_t>(static_cast<int32_t>(std::lrint(value)));
}

// ------------------------------------------------------ texture switch ---

void CPostEffectFunctorSwitchTex::Setup(const float (&args)[4]) {
  idA = RoundFunctorArgument(args[0]);
  idB = RoundFunctorArgument(args[1]);
}

bool CPostEffectFunctorSwitchTex::PostExecute(CPostEffectParamContainer* container,
                                              CDX9GraphicsDevice*) {
  // Flips on each call, even without a container to switch.
  parity ^= 1;
  if (container == nullptr) return true;
  CPostEffectParamContainer::S_RENDER_TEXTURE* a = nullptr;
  CPostEffectParamContainer::S_RENDER_TEXTURE* b = nullptr;
  for (uint32_t i = 0; i < container->RenderTextureCount(); ++i) {
    CPostEffectParamContainer::S_RENDER_TEXTURE* entry = container->RenderTexture(i);
    if (entry->index == idA) a = entry;
    if (entry->index == idB) b = entry;
  }
  // Swaps the ids, not the textures, and only when both are found. Entries are matched by their
  // present id, so ids 3 and 7 become 7 and 3 after one run and return after the next.
  if (a != nullptr && b != nullptr) {
    const uint32_t index = a->index;
    a->index = b->index;
    b->index = index;
  }
  return true;
}

// ----------------------------------------------- multiple render targets ---

void CPostEffectFunctorMRT::Setup(const float (&args)[4]) {
  // The count includes target 0 and is stored unclamped, so that PreExecute and Render can refuse
  // one that is too large. Arguments 3, 10, 11 give a count of 3 with ids[0] = 10 and ids[1] = 11.
  count = RoundFunctorArgument(args[0]);
  // Only arguments 2..4 can name further targets.
  const uint32_t n = count < kMaxTargets ? count : kMaxTargets;
  for (uint32_t i = 1; i < n; ++i) ids[i - 1] = RoundFunctorArgument(args[i]);
}

bool CPostEffectFunctorMRT::PreExecute(CPostEffectParamContainer*, CDX9GraphicsDevice* device) {
  if (count > kMaxTargets || device == nullptr) return false;
  S_DX9_GD_RENDER_STATE_SET states;
  device->GetRenderStateSet(&states);
  for (uint32_t i = 0; i < count; ++i) {
    savedWrite[i][0] = states.colorWrite[i];
    savedWrite[i][1] = states.alphaWrite[i];
  }
  // The further targets take over target 0's write flags, so one setting governs the whole pass.
  for (uint32_t i = 1; i < count; ++i) {
    device->SetColorWriteEnable(i, states.colorWrite[0] != 0, states.alphaWrite[0] != 0);
  }
  return true;
}

bool CPostEffectFunctorMRT::PostExecute(CPostEffectParamContainer*, CDX9GraphicsDevice* device) {
  // Starts at 1 because PreExecute leaves target 0 unchanged.
  for (uint32_t i = 1; i < count && i < kMaxTargets; ++i) {
    device->SetColorWriteEnable(i, savedWrite[i][0] != 0, savedWrite[i][1] != 0);
  }
  return true;
}

bool CPostEffectFunctorMRT::Render(CPostEffectParamContainer* container, CDX9GraphicsDevice*,
                                   CPostEffectShader* shader) {
  if (shader == nullptr || count > kMaxTargets) return false;
  // A count of 0 behaves like 1: a plain pass into the described output.
  const uint32_t n = count == 0 ? 1 : count;
  CDX9Texture* targets[kMaxTargets] = {};
  targets[0] = DescribedOutputTexture(shader);
  for (uint32_t i = 1; i < n; ++i) targets[i] = FindTextureById(TextureList(), ids[i - 1]);
  // Without a first target the pass draws into the current one.
  const bool ok = targets[0] != nullptr
                      ? shader->BeginPass(techniqueIndex, passIndex, this, targets, n, true)
                      : shader->BeginPass(techniqueIndex, passIndex, this, nullptr, 0, true);
  if (!ok) return false;
  return FinishPass(container, shader);
}

// ------------------------------------------------ brightness and contrast ---

namespace {

// The three floats of entry `hash`, false when it is absent or smaller.
bool ReadFloats(CPostEffectParamContainer* container, uint32_t hash, float* out, uint32_t n) {
  S_PE_CONTAINER_ENTRY* entry = container->FindByName(hash);
  uint32_t size = 0;
  const uint8_t* value = container->GetEntryValue(entry, nullptr, nullptr, &size);
  // A larger entry is accepted and only its first n floats are copied. The type is not checked,
  // and the container must not be null, which both callers ensure.
  if (value == nullptr || size < n * 4) return false;
  std::memcpy(out, value, size_t{n} * 4);
  return true;
}

}  // namespace

void CBrightnessAndContrastFunctor::Update(CPostEffectParamContainer* container) {
  if (container == nullptr) return;
  float brightness[3], contrast[3], average[3];
  // All inputs are read before anything is written, so a missing one leaves ccSc and ccOff as they
  // were and the pass still draws.
  if (!ReadFloats(container, HashName("cBrightness"), brightness, 3) ||
      !ReadFloats(container, HashName("cContrast"), contrast, 3) ||
      !ReadFloats(container, HashName("cAverage"), average, 3)) {
    return;
  }
  float scale[3], offset[3];
  for (int c = 0; c < 3; ++c) {
    const float k = contrast[c], b = brightness[c], a = average[c];
    if (k <= 0.0f) {
      scale[c] = 1.0f - k;
      offset[c] = a * k + b;
    } else {
      // With brightness 0 the average is a fixed point of value * scale + offset: contrast 0.5 and
      // average 0.5 give scale 2 and offset -0.5, and 0.5 * 2 - 0.5 is 0.5 again.
      scale[c] = 1.0f / (1.0f - k);
      offset[c] = (b - a * k) / (1.0f - k);
    }
  }
  container->SetEntryValue(container->FindByName(HashName("ccSc")), scale, sizeof scale);
  container->SetEntryValue(container->FindByName(HashName("ccOff")), offset, sizeof offset);
}

bool CBrightnessAndContrastFunctor::Render(CPostEffectParamContainer* container,
                                           CDX9GraphicsDevice*, CPostEffectShader* shader) {
  if (shader == nullptr || !shader->BeginDescribedPass(this)) return false;
  return FinishPass(container, shader, &Update);
}

// -------------------------------------------- image-based colour correction ---

void CImageBasedColorCorrectFunctor::Update(CPostEffectParamContainer* container) {
  if (container == nullptr) return;
  float nearFar[2];
  if (!ReadFloats(container, HashName("NearFar"), nearFar, 2)) return;
  const float n = nearFar[0], f = nearFar[1];
  // Combined as second / (first + d * third) + fourth, these turn a depth value d in 0..1 into the
  // linear fraction between the planes. Near 1 and far 5 give 5, 1.25, -4, -0.25: d = 0 yields 0,
  // d = 0.5 about 0.17 and d = 1 yields 1.
  const float z2w[4] = {f, f * n / (f - n), n - f, -n / (f - n)};
  container->SetEntryValue(container->FindByName(HashName("z2w")), z2w, sizeof z2w);
}

bool CImageBasedColorCorrectFunctor::Render(CPostEffectParamContainer* container,
                                            CDX9GraphicsDevice*, CPostEffectShader* shader) {
  if (shader == nullptr || !shader->BeginDescribedPass(this)) return false;
  return FinishPass(container, shader, &Update);
}

}  // namespace hxgl
