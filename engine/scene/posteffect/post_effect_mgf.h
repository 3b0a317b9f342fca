#pragma once
// hxgl::CPostEffectFunctorMGF: the multi-level filter. Its own pass (a
// reduction) makes each level of a five-level pyramid from the previous
// one, three further passes of the technique (named by option bytes 0..2)
// filter every level, and the filtered levels are added into one output
// texture with screen-space rectangles. The passes are the file's; the
// functor re-binds their input and output textures level by level.

#include <cstdint>

#include "engine/scene/posteffect/post_effect_functor_default.h"

namespace hxgl {

class CDX9Texture;

class CPostEffectFunctorMGF : public CPostEffectFunctorDefault {
 public:
  static constexpr uint32_t kLevels = 5;
  static constexpr uint32_t kSteps = 4;
  static constexpr uint32_t kRecords = kLevels * kSteps + 1;  // the last: the final output

  struct S_STEP {
    CDX9Texture* input = nullptr;   // references held
    CDX9Texture* output = nullptr;
    uint32_t inputId = kUnset;
    uint32_t outputId = kUnset;
  };

  ~CPostEffectFunctorMGF() override;

  // Builds the pyramid: level 0 from the list, levels 1..4 from pooled
  // targets of about half the size each, with a one-pixel border for the
  // filter steps; levels that would be empty stay empty.
  bool Prepare(CPostEffect* effect, CPostEffectShader* shader, IPostEffectTextureCreator* creator,
               CDX9GraphicsDevice* device) override;
  // Reduction, filtering, composite; the texture list and the functor's
  // pass index are the same afterwards. Whether screen-space drawing
  // started, false when a step fails.
  bool Execute(CPostEffectParamContainer* container, CDX9GraphicsDevice* device,
               CPostEffectShader* shader) override;

  S_STEP& Step(uint32_t level, uint32_t step) { return steps[level * kSteps + step]; }

  S_STEP steps[kRecords];

 private:
  // The input id (the texture its first sampler reads) and output id of
  // pass `pass` of the functor's technique; false when the pass does not
  // exist.
  bool PassIds(CPostEffectShader* shader, uint32_t pass, uint32_t* input, uint32_t* output) const;
  void Hold(CDX9Texture** slot, CDX9Texture* texture, bool referenced);
  // Runs Render with `step`'s textures in the list entries of its ids.
  bool RunStep(const S_STEP& step, CPostEffectParamContainer* container,
               CDX9GraphicsDevice* device, CPostEffectShader* shader);
  bool Composite(CDX9GraphicsDevice* device);
};

}  // namespace hxgl
