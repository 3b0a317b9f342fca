#pragma once
// hxgl::LightTextureSet: the scene's light textures, as a scene record
// names them (its light word). Shaders whose technique reads lights from
// textures take them, in order, on the technique's light samplers, and the
// further texture on the sampler it names for it.
//
// The set holds a reference on each texture it names; the scene that
// builds the record owns the set.

#include <cstdint>

namespace hxgl {

class CDX9Texture;
struct S_DX9_GD_TEX_SLOT;

class LightTextureSet {
 public:
  static constexpr uint32_t kMaxTextures = 8;

  LightTextureSet() = default;
  LightTextureSet(const LightTextureSet&) = delete;
  LightTextureSet& operator=(const LightTextureSet&) = delete;
  ~LightTextureSet() { Clear(); }

  // Texture i (below kMaxTextures; null: none), referenced; the old one
  // released. The count is one past the last texture named.
  bool SetTexture(uint32_t i, CDX9Texture* texture);
  void SetFurther(CDX9Texture* texture);
  void Clear();

  uint32_t Count() const { return count_; }
  // Texture i's slot, or null.
  const S_DX9_GD_TEX_SLOT* Texture(uint32_t i) const;
  const S_DX9_GD_TEX_SLOT* Further() const;

 private:
  CDX9Texture* textures_[kMaxTextures] = {};
  CDX9Texture* further_ = nullptr;
  uint32_t count_ = 0;
};

}  // namespace hxgl
