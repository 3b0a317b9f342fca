#pragma once
// CPostEffectFunctorSetVP: the game's own post-effect step. Effect files
// name it ("PostEffectFunctorSetVP") to draw a pass into a sub-rectangle of
// the current target; its four arguments pick the mode and the rectangle,
// and the mode says whether the step opens and closes the pass's target.

#include <cstdint>

#include "engine/scene/posteffect/post_effect_functor.h"

namespace hxgl {
class IPostEffectFunctorCreator;
}

class CPostEffectFunctorSetVP final : public hxgl::CPostEffectFunctor {
 public:
  // Modes: 0 begins and ends the pass's target, 1 only begins it, 3 only
  // ends it; 2 and anything else neither.
  enum MODE_ID : int32_t { kBeginAndEnd = 0, kBeginOnly = 1, kNeither = 2, kEndOnly = 3 };

  CPostEffectFunctorSetVP() = default;

  // Saves the device's viewport, runs the pass into the rectangle and puts
  // the viewport back when the pass succeeded.
  bool Execute(hxgl::CPostEffectParamContainer* container, hxgl::CDX9GraphicsDevice* device,
               hxgl::CPostEffectShader* shader) override;
  // mode = trunc(x) / 10; for modes 0..3 the rectangle is the four values
  // less mode x 10 (10.5 is mode 1 with scale 0.5). Other modes keep the
  // rectangle.
  void Setup(const float (&values)[4]) override;

  float scaleX = 1.0f;
  float scaleY = 1.0f;
  float offsetX = 0.0f;
  float offsetY = 0.0f;
  // The viewport saved around the pass: width, height, x, y, depth range.
  struct SavedViewport {
    int32_t width = 0, height = 0, x = 0, y = 0;
    float minDepth = 0.0f, maxDepth = 1.0f;
  } saved;
  int32_t mode = kBeginAndEnd;

 private:
  bool RunPass(hxgl::CPostEffectParamContainer* container, hxgl::CDX9GraphicsDevice* device,
               hxgl::CPostEffectShader* shader);
};

// The creator effect files reach the step through; linked behind the
// engine's creators of `chain` (nothing when it is already there or the
// chain is empty).
void LinkSetVPFunctorCreator(hxgl::IPostEffectFunctorCreator* chain);
hxgl::IPostEffectFunctorCreator* GetSetVPFunctorCreator();
