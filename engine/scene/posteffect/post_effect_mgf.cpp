/*
 * Filters an image at up to five sizes and adds the results into one target. Prepare looks up the
 * texture ids of four passes and fills the step grid, with list textures for level 0 and pooled
 * ones below it; Execute relies on that grid. Execute reduces through the levels first, then
 * filters each, and ends in Composite. RunStep lends a step's textures to the shared texture list,
 * renders, and puts the earlier entries back.
 */
#include "engine/scene/posteffect/post_effect_mgf.h"

#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_texture.h"
#include "engine/scene/posteffect/post_effect_shader.h"
#include "engine/scene/posteffect/post_effect_texture_creator.h"
#include "engine/scene/posteffect/post_effect_texture_list.h"

namespace hxgl {

namespace {

// Undoes one swap of RunStep. Two references are dropped: the one on the step's texture that Put
// hands back, and the one RunStep kept on the earlier entry.
CDX9Texture* PutBack(CPostEffectTextureList* list, uint32_t id, CDX9Texture* previous) {
  CDX9Texture* mine = list->Put(id, previous);
  ReleaseAndClear(&mine);
  ReleaseAndClear(&previous);
  return nullptr;
}

}  // namespace

CPostEffectFunctorMGF::~CPostEffectFunctorMGF() {
  for (S_STEP& step : steps) {
    ReleaseAndClear(&step.input);
    ReleaseAndClear(&step.output);
  }
}

// The new texture is referenced before the old one is released, so storing a texture in the slot
// that already holds it cannot free it in between. With `referenced` true the slot takes over the
// caller's reference instead of adding one.
void CPostEffectFunctorMGF::Hold(CDX9Texture** slot, CDX9Texture* texture, bool referenced) {
  if (texture != nullptr && !referenced) texture->AddRef();
  ReleaseAndClear(slot);
  *slot = texture;
}

// `pass` counts within the technique; adding firstPass gives the index of the runtime record. A
// pass without a usable first sampler or target still counts as existing, and that id is kUnset.
bool CPostEffectFunctorMGF::PassIds(CPostEffectShader* shader, uint32_t pass, uint32_t* input,
                                    uint32_t* output) const {
  S_SPQ_TECHNIQUE technique{};
  if (!shader->GetTechnique(techniqueIndex, &technique) || pass >= technique.passCount) {
    return false;
  }
  const S_PE_RUNTIME_PASS* runtime = shader->RuntimePass(uint32_t{technique.firstPass} + pass);
  S_SPQ_SAMPLER_STATE state{};
  *input = runtime != nullptr && runtime->samplerCount > 0 &&
                   shader->GetSamplerState(runtime->samplers[0].samplerIndex, &state)
               ? state.textureIndex
               : kUnset;
  const int32_t id = GetPassTargetId(shader, techniqueIndex, pass);
  *output = id >= 0 ? static_cast<uint32_t>(id) : kUnset;
  return true;
}

bool CPostEffectFunctorMGF::Prepare(CPostEffect*, CPostEffectShader* shader,
                                    IPostEffectTextureCreator* creator, CDX9GraphicsDevice*) {
  if (shader == nullptr) return false;
  CPostEffectTextureList* list = TextureList();
  bool exists[kSteps] = {};
  uint32_t inputIds[kSteps], outputIds[kSteps];
  for (uint32_t q = 0; q < kSteps; ++q) {
    const uint32_t pass = q == 0 ? passIndex : options[q - 1];
    exists[q] = PassIds(shader, pass, &inputIds[q], &outputIds[q]);
    if (!exists[q]) inputIds[q] = outputIds[q] = kUnset;
  }
  for (uint32_t l = 0; l < kLevels; ++l) {
    for (uint32_t q = 0; q < kSteps; ++q) {
      S_STEP& step = Step(l, q);
      step.inputId = inputIds[q];
      step.outputId = outputIds[q];
      Hold(&step.input, nullptr, true);
      Hold(&step.output, nullptr, true);
    }
  }
  // Level 0 works in the list's own textures, but for its last filter
  // step, which writes a pooled target of the filter's size.
  S_STEP* level0 = &Step(0, 0);
  for (uint32_t q = 0; q < kSteps; ++q) {
    if (!exists[q]) continue;
    Hold(&level0[q].input, FindTextureById(list, inputIds[q]), false);
    if (q < 3) Hold(&level0[q].output, FindTextureById(list, outputIds[q]), false);
    if (level0[q].input == nullptr || (q < 3 && level0[q].output == nullptr)) return false;
  }
  if (exists[3] && exists[2]) {
    const CDX9Texture* like = level0[2].output;
    Hold(&level0[3].output,
         GetPooledTargetLike(creator, like->slot.width, like->slot.height, like), true);
    if (level0[3].output == nullptr) return false;
  }
  for (uint32_t l = 1; l < kLevels; ++l) {
    const CDX9Texture* previous = Step(l - 1, 0).output;
    const CDX9Texture* previousInput = Step(l - 1, 0).input;
    if (previous == nullptr || previous->slot.width <= 2 || previous->slot.height <= 2) break;
    // The border is taken off before halving and put back after: a 258-wide level gives w = 128,
    // so x and y are 130 wide and z, the bare result, is 128. The next level then gets 64 and 66.
    // A width of 3 gives 0 and ends the pyramid.
    const uint32_t w = (previous->slot.width - 2u) / 2u, h = (previous->slot.height - 2u) / 2u;
    if (w == 0 || h == 0) break;
    CDX9Texture* x = GetPooledTargetLike(creator, w + 2, h + 2, previousInput);
    CDX9Texture* y = GetPooledTargetLike(creator, w + 2, h + 2, x);
    CDX9Texture* z = GetPooledTargetLike(creator, w, h, x);
    if (x == nullptr || y == nullptr || z == nullptr) {
      ReleaseAndClear(&x);
      ReleaseAndClear(&y);
      ReleaseAndClear(&z);
      return false;
    }
    S_STEP* level = &Step(l, 0);
    Hold(&level[0].input, Step(l - 1, 0).output, false);
    // x fills four slots but comes with one reference: three Holds add their own and the one for
    // level[3].input takes over the pooled one. Steps 1 and 2 go from x to y and back to x, so the
    // reduced image is gone once step 2 has run.
    Hold(&level[0].output, x, false);
    Hold(&level[1].input, x, false);
    Hold(&level[1].output, y, true);
    Hold(&level[2].input, y, false);
    Hold(&level[2].output, x, false);
    Hold(&level[3].input, x, true);
    Hold(&level[3].output, z, true);
  }
  steps[kRecords - 1].outputId = outputIds[3];
  Hold(&steps[kRecords - 1].output, FindTextureById(list, outputIds[3]), false);
  return true;
}

bool CPostEffectFunctorMGF::RunStep(const S_STEP& step, CPostEffectParamContainer* container,
                                    CDX9GraphicsDevice* device, CPostEffectShader* shader) {
  CPostEffectTextureList* list = TextureList();
  CDX9Texture* previousInput = list->Put(step.inputId, step.input);
  CDX9Texture* previousOutput = list->Put(step.outputId, step.output);
  const bool ok = Render(container, device, shader);
  // Restored in reverse order of the swaps. Should both ids be equal, the second Put returned
  // step.input as the earlier entry, and only undoing the output first brings the original texture
  // back.
  PutBack(list, step.outputId, previousOutput);
  PutBack(list, step.inputId, previousInput);
  return ok;
}

bool CPostEffectFunctorMGF::Execute(CPostEffectParamContainer* container,
                                    CDX9GraphicsDevice* device, CPostEffectShader* shader) {
  if (device == nullptr || shader == nullptr || TextureList() == nullptr) return false;
  // Reduction: level 0 from the list's own input, each further level from
  // the one before. Levels the pyramid left empty are skipped.
  for (uint32_t l = 0; l < kLevels; ++l) {
    if (l > 0 && Step(l, 0).output == nullptr) continue;
    if (!RunStep(Step(l, 0), container, device, shader)) return false;
  }
  // Filtering starts only after the last reduction, because step 2 of a level overwrites the
  // texture that the next level's reduction reads.
  const uint32_t ownPass = passIndex;
  for (uint32_t l = 0; l < kLevels; ++l) {
    if (l > 0 && Step(l, 0).output == nullptr) continue;
    for (uint32_t q = 1; q < kSteps; ++q) {
      passIndex = options[q - 1];
      const bool ok = RunStep(Step(l, q), container, device, shader);
      // Restored before the result is tested, so a failed step leaves the functor on its own pass
      // too.
      passIndex = ownPass;
      if (!ok) return false;
    }
  }
  return Composite(device);
}

bool CPostEffectFunctorMGF::Composite(CDX9GraphicsDevice* device) {
  CDX9Texture* target = steps[kRecords - 1].output;
  CDX9Surface* surface = target != nullptr ? target->LevelSurface(0) : nullptr;
  if (surface == nullptr || !device->InScene() || device->ResetFailed() ||
      !device->SettleRefusedPush(device->PushColorTargets(1, &surface, true))) {
    return false;
  }
  // The levels are added on top of each other, so the target has to start at zero.
  device->Clear(kClearColorTargets, S_DX9_GD_COLOR{}, 0.0f, 0);
  const bool started = device->Begin2D();
  if (started) {
    device->SetAlphaBlendEnable(0, true);
    device->SetBlendState(kPostEffectAdditiveBlend);
    device->SetAlphaTestCached(false);
    device->SetBatchMode(nullptr, kPostEffectTextureTimesColour);
    const float rect[4] = {0.0f, 0.0f, static_cast<float>(target->slot.width),
                           static_cast<float>(target->slot.height)};
    static constexpr float kWhole[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    const S_DX9_GD_COLOR white{255, 255, 255, 255};
    for (uint32_t l = 0; l < kLevels; ++l) {
      const CDX9Texture* result = Step(l, 3).output;
      if (result == nullptr) continue;
      device->SetTexture(0, &result->slot);
      device->DrawRectF(rect, kWhole, white, 0.0f);
    }
    device->End2D();
  }
  device->PopRenderTargets();
  return started;
}

}  // namespace hxgl
