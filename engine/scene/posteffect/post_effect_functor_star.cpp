// The star and anamorphic star filters.
//
// Sections: 1. shared: settings, work targets, one line  2. star
//           3. anamorphic star

#include "engine/scene/posteffect/post_effect_functor_star.h"

#include <cmath>
#include <cstring>

#include "engine/core/math/math_constants.h"
#include "engine/gfx/dx9_texture.h"
#include "engine/scene/posteffect/hash_name.h"
#include "engine/scene/posteffect/post_effect_functor_kinds.h"
#include "engine/scene/posteffect/post_effect_param_container.h"
#include "engine/scene/posteffect/post_effect_shader.h"
#include "engine/scene/posteffect/post_effect_texture_creator.h"
#include "engine/scene/posteffect/post_effect_texture_list.h"
#include "engine/scene/posteffect/post_effect_vertex_shader.h"

namespace hxgl {

namespace {

constexpr float kSampleCut = 0.9f;               // offsets this far leave the texture
constexpr uint32_t kTypeInt = 42;
constexpr uint32_t kTypeFloat = 21;
constexpr uint32_t kTypeFloat4 = 25;

}  // namespace

// ------------------------------ 1. shared: settings, work targets, one line ---

bool ReadSemanticSetting(CPostEffectParamContainer* container, uint32_t semanticHash,
                         uint32_t typeCode, void* out, uint32_t size) {
  // A missing container or semantic leaves `out` untouched and still counts as success, so callers
  // preload `out` with the current value and keep it as the default.
  if (container == nullptr) return true;
  S_PE_CONTAINER_ENTRY* entry = container->FindBySemantic(semanticHash);
  if (entry == nullptr) return true;
  uint32_t type = 0, bytes = 0;
  const uint8_t* value = container->GetEntryValue(entry, &type, nullptr, &bytes);
  // A longer entry is accepted and its first `size` bytes are taken; a shorter one is refused like
  // a wrong type, before `out` is written.
  if (type != typeCode || bytes < size) return false;
  std::memcpy(out, value, size);
  return true;
}

CPostEffectStarFunctor::~CPostEffectStarFunctor() {
  for (uint32_t i = 0; i < slots_; ++i) ReleaseAndClear(&work_[i]);
}

CDX9Texture* CPostEffectStarFunctor::Source(CPostEffectShader*) {
  return FindTextureById(TextureList(), sourceId);
}

CDX9Texture* CPostEffectStarFunctor::GetOutputTexture(CPostEffectShader* shader) {
  return DescribedOutputTexture(shader);
}

void CPostEffectStarFunctor::SetBlendOverride(CPostEffectShader* shader, bool alphaBlend,
                                              uint32_t blendWord) {
  shader->OverrideAlphaBlend(alphaBlend, blendWord);
}

bool CPostEffectStarFunctor::Prepare(CPostEffect*, CPostEffectShader* shader,
                                     IPostEffectTextureCreator* creator, CDX9GraphicsDevice*) {
  const CDX9Texture* source = Source(shader);
  if (source == nullptr) return false;
  for (uint32_t i = 0; i < 2; ++i) {
    CDX9Texture* target =
        GetPooledTargetLike(creator, source->slot.width, source->slot.height, source);
    // The new target is fetched before the slot's old one is released, so a failure leaves this
    // slot with the texture it had.
    if (target == nullptr) return false;
    ReleaseAndClear(&work_[i]);
    work_[i] = target;
  }
  return true;
}

// Chains the passes source -> work 0 -> work 1 -> output. With eight samples each and steps of 1,
// 8 and 64, the offsets s0 + 8 x s1 + 64 x s2 reach 0..511 steps without gaps, from 24 reads
// instead of 512.
bool CPostEffectStarFunctor::DrawLine(CPostEffectParamContainer* container,
                                      CPostEffectShader* shader, float stepX, float stepY,
                                      Weights weights, float mergeWeight, bool clearOutput) {
  // About 0.474. It grows eightfold together with the step, so the exponents of the three passes
  // add up to 0.474 x the distance in steps and the line fades evenly across pass boundaries.
  float scale = std::atan(3.14159265f / 8.0f) + 0.1f;
  workIndex = 0;
  CDX9Texture* current = Source(shader);
  for (uint32_t p = 0; p < 3; ++p) {
    CDX9Texture* destination = p == 2 ? GetOutputTexture(shader) : work_[workIndex];
    float weight[kSamples][4];
    weights(this, p, scale, weight);
    float offsets[kSamples / 2][4] = {};
    for (uint32_t s = 0; s < kSamples; ++s) {
      const float x = static_cast<float>(s) * stepX, y = static_cast<float>(s) * stepY;
      // A cut sample needs its weight zeroed because its offset stays 0 and would otherwise add
      // the centre again. With stepX = 0.02, pass 1 steps by 0.16: sample 5 at 0.8 stays, sample 6
      // at 0.96 is cut.
      if (std::fabs(x) >= kSampleCut || std::fabs(y) >= kSampleCut) {
        std::memset(weight[s], 0, sizeof weight[s]);
        continue;
      }
      // Two samples share a row of four floats: sample 5 goes to row 2, components 2 and 3.
      offsets[s / 2][(s % 2) * 2] = x;
      offsets[s / 2][(s % 2) * 2 + 1] = y;
    }
    SetBlendOverride(shader, true, kPostEffectAdditiveBlend);
    // Blending is additive in all three passes, so the work targets are cleared each time to drop
    // the previous line; the output is cleared on request and otherwise gathers the lines.
    const bool clear = p < 2 || clearOutput;
    if (!shader->BeginPass(techniqueIndex, passIndex, this, destination != nullptr ? &destination : nullptr,
                           destination != nullptr ? 1 : 0, clear)) {
      return false;
    }
    S_PE_RUNTIME_PASS* pass = shader->RuntimePass(static_cast<uint32_t>(shader->CurrentPass()));
    if (pass->vertexProgram != nullptr) pass->vertexProgram->SetSamplingOffsets(offsets, kSamples / 2);
    const float merge = p == 2 ? mergeWeight : 1.0f;
    // From here on a failure must call EndPass, since BeginPass has succeeded; a refused BeginPass
    // above returns without it.
    if (!shader->SetParamByName("g_vStarWeight", weight, sizeof weight) ||
        !shader->SetParamByName("g_fStarMergeWeight", &merge, sizeof merge)) {
      shader->EndPass();
      return false;
    }
    shader->ApplyContainer(container);
    // `sourceId` is both the list id and the shader's texture index. The pointer is written after
    // ApplyContainer, so it replaces whatever the container put there, and before CommitPass and
    // the draw.
    if (sourceId < shader->Header().textureCount) {
      shader->TexturePointers()[sourceId] = current != nullptr ? &current->slot : nullptr;
    }
    shader->ApplyMargins();
    shader->CommitPass();
    shader->DrawPassQuad();
    shader->EndPass();
    stepX *= 8.0f;
    stepY *= 8.0f;
    scale *= 8.0f;
    workIndex = 1 - workIndex;
    current = destination;
  }
  return true;
}

// ------------------------------------------------------------- 2. star ---

void CPostEffectFunctorRenderStarBase::Setup(const float (&args)[4]) {
  // A count of 0 keeps the default of 4. Any other count is also the ceiling that ReadSettings
  // holds later container values to.
  const uint32_t n = RoundFunctorArgument(args[0]);
  if (n != 0) maxLines = lineCount = n;
  sourceId = RoundFunctorArgument(args[1]);
}

void CPostEffectFunctorRenderStarBase::ColourTable(float (*out)[8][4]) {
  static constexpr float kAberration[8][3] = {
      {0.5f, 0.5f, 0.5f}, {0.8f, 0.3f, 0.3f}, {1.0f, 0.2f, 0.2f}, {0.5f, 0.2f, 0.6f},
      {0.2f, 0.2f, 1.0f}, {0.2f, 0.3f, 0.7f}, {0.2f, 0.6f, 0.2f}, {0.3f, 0.5f, 0.3f}};
  constexpr float kWhite = 0.63f;
  for (uint32_t r = 0; r < 3; ++r) {
    // The share of white is 1/3, 2/3 and 1 for rows 0 to 2, so row 2 is a flat 0.63. Row 0, sample
    // 2, red: 0.5 x (2/3 x 1.0 + 1/3 x 0.63) + 0.315 = 0.753.
    const float q = static_cast<float>(r + 1) / 3.0f;
    for (uint32_t s = 0; s < 8; ++s) {
      for (uint32_t c = 0; c < 3; ++c) {
        out[r][s][c] = 0.5f * ((1.0f - q) * kAberration[s][c] + q * kWhite) + 0.315f;
      }
      out[r][s][3] = 0.0f;
    }
  }
}

bool CPostEffectFunctorRenderStarBase::ReadSettings(CPostEffectParamContainer* container) {
  // Reads go into locals first, so an entry of the wrong type leaves all four members as they
  // were.
  int32_t lines = static_cast<int32_t>(lineCount);
  float len = length, att = attenuation, inc = inclination;
  if (!ReadSemanticSetting(container, HashName("STAR_PARAM_LINE_NUM"), kTypeInt, &lines, 4) ||
      !ReadSemanticSetting(container, HashName("STAR_PARAM_LENGTH"), kTypeFloat, &len, 4) ||
      !ReadSemanticSetting(container, HashName("STAR_PARAM_ATTENUATION"), kTypeFloat, &att, 4) ||
      !ReadSemanticSetting(container, HashName("STAR_PARAM_INCLINATION"), kTypeFloat, &inc, 4)) {
    return false;
  }
  lineCount = static_cast<uint32_t>(lines);
  length = len;
  attenuation = att;
  inclination = inc;
  // A negative line count has become a huge unsigned number and fails the first test. Zero passes:
  // Execute then draws no line and does not clear the output. NaN fails the comparisons.
  return lineCount <= maxLines && length >= 0.0f && attenuation >= 0.0f && attenuation <= 1.0f;
}

bool CPostEffectFunctorRenderStarBase::Execute(CPostEffectParamContainer* container,
                                               CDX9GraphicsDevice*, CPostEffectShader* shader) {
  if (shader == nullptr || !ReadSettings(container)) return false;
  const CDX9Texture* source = Source(shader);
  if (source == nullptr || source->slot.width == 0 || source->slot.height == 0) return false;
  const float width = source->slot.width, height = source->slot.height;
  const uint32_t n = lineCount;
  const float base = inclination * kDegToRad;
  // Weights is a plain function pointer, so the lambda cannot capture and gets the instance
  // through `self`.
  auto weights = [](const CPostEffectStarFunctor* self, uint32_t pass, float scale,
                    float (*out)[4]) {
    const auto* star = static_cast<const CPostEffectFunctorRenderStarBase*>(self);
    float colours[3][8][4];
    ColourTable(colours);
    for (uint32_t s = 0; s < kSamples; ++s) {
      const float lum = std::pow(star->attenuation, static_cast<float>(s) * scale);
      for (uint32_t c = 0; c < 4; ++c) {
        // Pass 0 takes the white row at factor 0.5, pass 2 the most coloured row at 1.5, so the
        // fringes show most in the widest pass.
        out[s][c] = colours[2 - pass][s][c] * lum * static_cast<float>(pass + 1) * 0.5f;
      }
    }
  };
  for (uint32_t d = 0; d < n; ++d) {
    const float angle = static_cast<float>(d) * kTwoPi / static_cast<float>(n) + base;
    // The step is 0.3 x length texels, turned into texture coordinates. At length 1 the three
    // passes step 0.3, 2.4 and 19.2 texels. Angle 0 points along y, as sine drives x.
    const float stepX = 0.3f * std::sin(angle) * length / width;
    const float stepY = 0.3f * std::cos(angle) * length / height;
    if (!DrawLine(container, shader, stepX, stepY, weights, 1.0f / static_cast<float>(n),
                  d == 0)) {
      return false;
    }
  }
  return FinishHook(container, shader);
}

// -------------------------------------------------- 3. anamorphic star ---

void CPostEffectFunctorRenderAnamorphicStarBase::Setup(const float (&args)[4]) {
  sourceId = RoundFunctorArgument(args[0]);
}

bool CPostEffectFunctorRenderAnamorphicStarBase::ReadSettings(
    CPostEffectParamContainer* container) {
  float len = length;
  float att[4];
  std::memcpy(att, attenuation, sizeof att);
  if (!ReadSemanticSetting(container, HashName("STAR_PARAM_ANAMORPHIC_LENGTH"), kTypeFloat, &len,
                           4) ||
      !ReadSemanticSetting(container, HashName("STAR_PARAM_ANAMORPHIC_ATTENUATION"), kTypeFloat4,
                           att, sizeof att)) {
    return false;
  }
  length = len;
  std::memcpy(attenuation, att, sizeof att);
  if (length < 0.0f) return false;
  for (float a : attenuation) {
    // Written as a negated range test so that NaN is refused too. The fourth value must also be in
    // range, although the weights use just three.
    if (!(a >= 0.0f && a <= 1.0f)) return false;
  }
  return true;
}

bool CPostEffectFunctorRenderAnamorphicStarBase::Execute(CPostEffectParamContainer* container,
                                                         CDX9GraphicsDevice*,
                                                         CPostEffectShader* shader) {
  if (shader == nullptr || !ReadSettings(container)) return false;
  const CDX9Texture* source = Source(shader);
  if (source == nullptr || source->slot.width == 0) return false;
  const float step = length * 0.3f / static_cast<float>(source->slot.width);
  auto weights = [](const CPostEffectStarFunctor* self, uint32_t, float scale, float (*out)[4]) {
    const auto* star = static_cast<const CPostEffectFunctorRenderAnamorphicStarBase*>(self);
    for (uint32_t s = 0; s < kSamples; ++s) {
      for (uint32_t c = 0; c < 3; ++c) {
        // Each channel fades at its own rate, so unequal attenuations tint the streak towards its
        // ends, while sample 0 is 0.63 in all three channels.
        out[s][c] = 0.63f * std::pow(star->attenuation[c], static_cast<float>(s) * scale);
      }
      out[s][3] = 0.0f;
    }
  };
  for (uint32_t d = 0; d < 2; ++d) {
    // The two directions share their centre sample, so the weight of 0.5 makes it count once in
    // total. The y step is 0, which is why the source height is not tested above.
    if (!DrawLine(container, shader, d == 0 ? step : -step, 0.0f, weights, 0.5f, d == 0)) {
      return false;
    }
  }
  return FinishHook(container, shader);
}

}  // namespace hxgl
