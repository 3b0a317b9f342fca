#include "engine/scene/posteffect/post_effect_functor.h"

#include "engine/scene/posteffect/post_effect_texture_list.h"

namespace hxgl {

CPostEffectFunctor::~CPostEffectFunctor() { ReleaseAndClear(&textureList_); }

void CPostEffectFunctor::SetTextureList(CPostEffectTextureList* list) {
  if (list != nullptr) list->AddRef();
  ReleaseAndClear(&textureList_);
  textureList_ = list;
}

}  // namespace hxgl
