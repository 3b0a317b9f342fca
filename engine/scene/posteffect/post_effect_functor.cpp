/*
 * Holds what the functor kinds share: a counted reference to the texture list, the lookup of a
 * pass's output texture in it, and the opening and closing of the described pass.
 */
#include "engine/scene/posteffect/post_effect_functor.h"

#include "engine/scene/posteffect/post_effect_shader.h"
#include "engine/scene/posteffect/post_effect_texture_list.h"

namespace hxgl {

CPostEffectFunctor::~CPostEffectFunctor() { ReleaseAndClear(&textureList_); }

void CPostEffectFunctor::SetTextureList(CPostEffectTextureList* list) {
  // Referencing the new list first keeps it alive when it is the list already held.
  if (list != nullptr) list->AddRef();
  ReleaseAndClear(&textureList_);
  textureList_ = list;
}

CDX9Texture* CPostEffectFunctor::DescribedOutputTexture(const CPostEffectShader* shader) {
  const int32_t id = GetPassTargetId(shader, techniqueIndex, passIndex);
  return id >= 0 ? FindTextureById(textureList_, static_cast<uint32_t>(id)) : nullptr;
}

bool CPostEffectFunctor::BeginTarget(CPostEffectShader* shader) {
  return shader != nullptr && shader->BeginDescribedPass(this);
}

bool CPostEffectFunctor::EndTarget(CPostEffectShader* shader) {
  return shader == nullptr || shader->EndPass();
}

}  // namespace hxgl
