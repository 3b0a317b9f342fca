/*
 * Runs a pass as a fixed sequence around one quad. Execute wraps Render in the two hooks, and
 * Render opens the described pass and hands over to FinishPass, which derived kinds also call
 * after opening a pass their own way. FinishPass needs an open pass and a non-null shader, and it
 * closes the pass itself.
 */
#include "engine/scene/posteffect/post_effect_functor_default.h"

#include "engine/gfx/dx9_texture.h"
#include "engine/scene/posteffect/post_effect_shader.h"
#include "engine/scene/posteffect/post_effect_texture_list.h"

namespace hxgl {

bool CPostEffectFunctorDefault::Execute(CPostEffectParamContainer* container,
                                        CDX9GraphicsDevice* device, CPostEffectShader* shader) {
  if (!PreExecute(container, device)) return false;
  if (!Render(container, device, shader)) return false;
  return PostExecute(container, device);
}

bool CPostEffectFunctorDefault::Render(CPostEffectParamContainer* container, CDX9GraphicsDevice*,
                                       CPostEffectShader* shader) {
  if (shader == nullptr || !shader->BeginDescribedPass(this)) return false;
  return FinishPass(container, shader);
}

void CPostEffectFunctorDefault::PassReferenceSize(const CPostEffectShader* shader,
                                                  uint32_t* width, uint32_t* height) {
  // The output's own size wins, so a pass into a smaller texture gets texel offsets that match its
  // pixels.
  const CDX9Texture* output = DescribedOutputTexture(shader);
  if (output != nullptr) {
    *width = output->slot.width;
    *height = output->slot.height;
  } else {
    shader->ReferenceSize(width, height);
  }
}

bool CPostEffectFunctorDefault::FinishPass(CPostEffectParamContainer* container,
                                           CPostEffectShader* shader, PassUpdate update) {
  uint32_t width = 0, height = 0;
  PassReferenceSize(shader, &width, &height);
  shader->ScaleTexelOffsets(width, height);
  shader->ApplyContainer(container);
  // A failed binding is remembered rather than returned at once, so that the pass is still drawn
  // and EndPass still runs.
  const bool bound = shader->BindListTextures(TextureList());
  shader->ApplyMargins();
  if (update != nullptr) update(container);
  shader->CommitPass();
  shader->DrawPassQuad();
  const bool ended = shader->EndPass();
  return bound && ended;
}

}  // namespace hxgl
