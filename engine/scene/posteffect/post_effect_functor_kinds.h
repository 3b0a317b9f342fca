#pragma once
// The small functor kinds: run once, texture switch, multiple render
// targets, brightness and contrast, image-based colour correction. Each is
// the default kind with one step changed.

#include <cstdint>

#include "engine/scene/posteffect/post_effect_functor_default.h"

namespace hxgl {

// Setup arguments become ids and counts rounded to nearest.
uint32_t RoundFunctorArgument(float value);

// Runs in the first technique run after creation or a Reset, then never
// until the next Reset.
class CPostEffectFunctorOnce : public CPostEffectFunctorDefault {
 public:
  void Reset() override { done = 0; }
  bool PreExecute(CPostEffectParamContainer*, CDX9GraphicsDevice*) override { return done == 0; }
  bool PostExecute(CPostEffectParamContainer*, CDX9GraphicsDevice*) override {
    done = 1;
    return true;
  }

  uint8_t done = 0;
};

// After each run the two render targets the container owns for texture
// records A and B trade places, so the pass reads the previous run's
// output.
class CPostEffectFunctorSwitchTex : public CPostEffectFunctorDefault {
 public:
  void Reset() override { parity = 0; }
  void Setup(const float (&args)[4]) override;
  bool PostExecute(CPostEffectParamContainer* container, CDX9GraphicsDevice* device) override;

  uint32_t idA = kUnset;
  uint32_t idB = kUnset;
  uint8_t parity = 0;
};

// The pass draws into up to four targets at once: the descriptor's output
// and the further ids; targets 1.. write what target 0 writes while it
// runs.
class CPostEffectFunctorMRT : public CPostEffectFunctorDefault {
 public:
  static constexpr uint32_t kMaxTargets = 4;

  void Setup(const float (&args)[4]) override;
  bool Render(CPostEffectParamContainer* container, CDX9GraphicsDevice* device,
              CPostEffectShader* shader) override;
  bool PreExecute(CPostEffectParamContainer* container, CDX9GraphicsDevice* device) override;
  bool PostExecute(CPostEffectParamContainer* container, CDX9GraphicsDevice* device) override;

  uint32_t count = 0;
  uint32_t ids[kMaxTargets - 1] = {kUnset, 0, 0};
  uint8_t savedWrite[kMaxTargets][2] = {};  // colour, alpha
};

// Derives "ccSc" and "ccOff" from "cBrightness", "cContrast" and
// "cAverage"; the derived values reach the shader in the next run.
class CBrightnessAndContrastFunctor : public CPostEffectFunctorDefault {
 public:
  bool Render(CPostEffectParamContainer* container, CDX9GraphicsDevice* device,
              CPostEffectShader* shader) override;
  static void Update(CPostEffectParamContainer* container);
};

// Derives "z2w" (depth to view distance) from "NearFar"; like the
// brightness values it takes effect in the next run.
class CImageBasedColorCorrectFunctor : public CPostEffectFunctorDefault {
 public:
  bool Render(CPostEffectParamContainer* container, CDX9GraphicsDevice* device,
              CPostEffectShader* shader) override;
  static void Update(CPostEffectParamContainer* container);
};

}  // namespace hxgl
