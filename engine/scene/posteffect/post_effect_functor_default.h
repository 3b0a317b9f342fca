#pragma once
// hxgl::CPostEffectFunctorDefault: the functor kind that runs its pass by
// the default procedure (begin the described pass, scale the texel offsets
// for the output, apply the container, bind the list textures, place the
// margins, commit, draw, end), which most other kinds reuse.

#include <cstdint>

#include "engine/scene/posteffect/post_effect_functor.h"

namespace hxgl {

class CPostEffectFunctorDefault : public CPostEffectFunctor {
 public:
  CPostEffectFunctorDefault() = default;

  // Slot 3: PreExecute, then Render when it said yes, then PostExecute when
  // Render succeeded; the result is the last step's.
  bool Execute(CPostEffectParamContainer* container, CDX9GraphicsDevice* device,
               CPostEffectShader* shader) override;
  // Slot 7: the default pass procedure.
  virtual bool Render(CPostEffectParamContainer* container, CDX9GraphicsDevice* device,
                      CPostEffectShader* shader);
  // Slot 8.
  virtual bool PreExecute(CPostEffectParamContainer*, CDX9GraphicsDevice*) { return true; }
  // Slot 9.
  virtual bool PostExecute(CPostEffectParamContainer*, CDX9GraphicsDevice*) { return true; }

 protected:
  // A hook run after the margins are placed and before the commit.
  using PassUpdate = void (*)(CPostEffectParamContainer* container);

  // The default procedure after the pass is open: the texel offsets
  // scaled for the reference size, the container, the list textures, the
  // margins, `update`, the commit, the quad, the end. The binding result
  // and the end result.
  bool FinishPass(CPostEffectParamContainer* container, CPostEffectShader* shader,
                  PassUpdate update = nullptr);
  // The size of the pass's output texture in the list; else the shader's
  // reference size.
  void PassReferenceSize(const CPostEffectShader* shader, uint32_t* width, uint32_t* height);
};

}  // namespace hxgl
