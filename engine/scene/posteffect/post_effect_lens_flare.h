#pragma once
// hxgl::CPostEffectFunctorRenderLensFlare: thirteen ghosts of a bright-pass
// texture, scaled about the screen centre (negative scales mirror them),
// tinted and added into the pass's output texture. It draws screen-space
// rectangles with the fixed-function stage, not the pass's programs; the
// pass descriptor only names the output.

#include <cstdint>

#include "engine/scene/posteffect/post_effect_functor.h"

namespace hxgl {

struct S_PE_LENS_GHOST {
  float scale;
  uint32_t color;  // ARGB
};

class CPostEffectFunctorRenderLensFlare : public CPostEffectFunctor {
 public:
  static constexpr uint32_t kGhosts = 13;
  static const S_PE_LENS_GHOST kGhostTable[kGhosts];

  // Whether screen-space drawing started (false also when the source or
  // the output is missing or the output cannot be pushed).
  bool Execute(CPostEffectParamContainer* container, CDX9GraphicsDevice* device,
               CPostEffectShader* shader) override;
  // Source id = round(argument 1).
  void Setup(const float (&args)[4]) override;

  // The rectangle (left, top, right, bottom) of a ghost of `scale` on a
  // `width` x `height` target.
  static void GhostRect(float scale, float width, float height, float out[4]);

  uint32_t sourceId = 0;
};

}  // namespace hxgl
