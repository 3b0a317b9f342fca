/*
 * Keeps references on a scene's light textures, with Hold as the one place that takes or drops
 * them for SetTexture, SetFurther and Clear.
 */
#include "engine/gfx/light_texture_set.h"

#include "engine/gfx/dx9_texture.h"

namespace hxgl {

namespace {

void Hold(CDX9Texture** held, CDX9Texture* texture) {
  // AddRef comes before Release, so setting the texture already held cannot drop its last
  // reference.
  if (texture != nullptr) texture->AddRef();
  if (*held != nullptr) (*held)->Release();
  *held = texture;
}

}  // namespace

bool LightTextureSet::SetTexture(uint32_t i, CDX9Texture* texture) {
  if (i >= kMaxTextures) return false;
  Hold(&textures_[i], texture);
  count_ = 0;
  for (uint32_t k = 0; k < kMaxTextures; ++k) {
    // Gaps are counted too: textures at 0 and 5 give 6.
    if (textures_[k] != nullptr) count_ = k + 1;
  }
  return true;
}

void LightTextureSet::SetFurther(CDX9Texture* texture) { Hold(&further_, texture); }

void LightTextureSet::Clear() {
  for (CDX9Texture*& t : textures_) Hold(&t, nullptr);
  Hold(&further_, nullptr);
  count_ = 0;
}

const S_DX9_GD_TEX_SLOT* LightTextureSet::Texture(uint32_t i) const {
  return i < kMaxTextures && textures_[i] != nullptr ? &textures_[i]->slot : nullptr;
}

const S_DX9_GD_TEX_SLOT* LightTextureSet::Further() const {
  return further_ != nullptr ? &further_->slot : nullptr;
}

}  // namespace hxgl
