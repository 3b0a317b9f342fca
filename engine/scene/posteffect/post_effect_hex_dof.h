#pragma once
// hxgl::CPostEffectFunctorRenderHexDOFBase: a hexagonal depth-of-field
// blur of two input textures into two outputs at once: three rhombus
// blurs, each two linear blurs 120 degrees apart (into the work targets,
// then into the outputs), added up with weight 1/3.

#include <cstdint>

#include "engine/scene/posteffect/post_effect_functor_default.h"

namespace hxgl {

class CDX9Texture;

class CPostEffectFunctorRenderHexDOFBase : public CPostEffectFunctorDefault {
 public:
  static constexpr uint32_t kSamples = 8;

  ~CPostEffectFunctorRenderHexDOFBase() override;

  // Two pooled work targets like input A.
  bool Prepare(CPostEffect* effect, CPostEffectShader* shader, IPostEffectTextureCreator* creator,
               CDX9GraphicsDevice* device) override;
  // Second output id, input ids A and B = round(arguments 1..3).
  void Setup(const float (&args)[4]) override;
  bool Render(CPostEffectParamContainer* container, CDX9GraphicsDevice* device,
              CPostEffectShader* shader) override;
  // Target 1 writes what target 0 writes while the blur runs.
  bool PreExecute(CPostEffectParamContainer* container, CDX9GraphicsDevice* device) override;
  bool PostExecute(CPostEffectParamContainer* container, CDX9GraphicsDevice* device) override;

  // Slot 10.
  virtual bool FinishHook(CPostEffectParamContainer*, CPostEffectShader*) { return true; }
  // Slot 11: the list texture with the pass descriptor's output id.
  virtual CDX9Texture* GetOutputTexture(CPostEffectShader* shader);
  // Slot 12: the list texture with the second output id.
  virtual CDX9Texture* GetSecondOutputTexture(CPostEffectShader* shader);
  // Slot 13.
  virtual uint32_t GetWorkTextureCount() { return 2; }
  // Slot 14.
  virtual void SetBlendOverride(CPostEffectShader* shader, bool alphaBlend, uint32_t blendWord);

  // The eight offsets (two per register) of one step along `angle` radians
  // on a `width` x `height` input with the hexagon scale.
  static void StepOffsets(float angle, float scale, float width, float height,
                          float (*out)[4]);

  CDX9Texture* textures[8] = {};
  float inclination = 0.0f;  // degrees
  float scale = 1.0f;
  uint32_t inputA = 0;
  uint32_t inputB = 0;
  uint32_t secondOutput = 0;
  uint8_t savedWrite[4] = {};  // target 0 colour, alpha, target 1 colour, alpha
};

}  // namespace hxgl
