#pragma once
// The ten texture-animation accessories ("TexAnimationColor0" ..
// "TexAnimationEmissiveMap"): each scrolls a texture-coordinate channel and
// steps it through a flip-book sheet, writing the channel's offset into the
// object block's "txTrs01" .. "txTrs67" (two channels per entry) from the
// shader clock.

#include <cstdint>

#include "engine/gfx/accessory_support.h"
#include "engine/gfx/shader_accessory.h"

namespace hxgl {

// The shared routine; the channel is fixed (colour variants) or the
// texture-coordinate set of the pass's sampler of the variant's kind.
class CTextureAnimationAccessory : public CNodeAccessory {
 public:
  // Scroll: (speed u, speed v, offset u, offset v); cell: (columns, rows,
  // seconds per cell, start cell).
  enum PARAM_ID : int32_t { kScroll, kCell, kParams };

  void Apply(CShader* shader) override;
  uint32_t Channel() const { return channel_; }

 protected:
  CTextureAnimationAccessory(const S_SHADER_REG_NAME* names, uint32_t channel)
      : CNodeAccessory(names, kParams), channel_(channel) {}

  uint32_t channel_;
};

// Channel N of the colour textures.
template <uint32_t N>
class CColorTexAnimationAccTemplate final : public CTextureAnimationAccessory {
 public:
  explicit CColorTexAnimationAccTemplate(const S_SHADER_REG_NAME* names) : CTextureAnimationAccessory(names, N) {}
  bool InitParameters(CShader* shader) override;
};

// The channel of the pass sampler of kind K (normal map 3, shader samplers
// 128..131, emissive map 19); 0 until one is found.
template <uint32_t K>
class CShaderTexAnimationAccTemplate final : public CTextureAnimationAccessory {
 public:
  explicit CShaderTexAnimationAccTemplate(const S_SHADER_REG_NAME* names) : CTextureAnimationAccessory(names, 0) {}
  bool InitParameters(CShader* shader) override;
  void OnBindSamplers(CShader* shader) override;
  int16_t texCoordSet = 0;
};

// The parameter names of creator index i (0..9), two records.
const S_SHADER_REG_NAME* TextureAnimationNames(uint32_t index);

class CTextureAnimationAccessoryCreator final : public CFixedAccessoryCreator<CTextureAnimationAccessory> {
 public:
  // Index 0..3 colour channels, 4 normal map, 5..8 shader samplers, 9
  // emissive map, as the registered names run.
  CTextureAnimationAccessoryCreator(const char* name, uint32_t index) : CFixedAccessoryCreator(name), index_(index) {}
  uint32_t GetSize(const S_LHSQ_ACCESSORY_DECL*) const override;
  // Null only for an index outside 0..9.
  CShaderAccessory* Create(void* memory, const S_LHSQ_ACCESSORY_DECL* decl) const override;
  uint32_t Index() const { return index_; }

 private:
  uint32_t index_;
};

}  // namespace hxgl
