#pragma once
// hxgl::CPostEffectFunctorDOFMerge: writes a per-pixel blur factor into the
// alpha of the scene texture. On the CPU it fills a one-row lookup texture
// ("texWeight") that maps a depth-buffer value to a signed blur amount
// from the camera values of the container; the pass's pixel program reads
// depth and lookup and writes alpha only. Two lookup textures take turns,
// one per run.

#include <cstdint>

#include "engine/scene/posteffect/post_effect_functor_default.h"

namespace hxgl {

class CDX9Texture;

// The camera of the lookup: focus distance, field of view (radians),
// aperture, near and far plane.
struct S_PE_DOF_CAMERA {
  float focus = 0.0f;
  float fov = 0.0f;
  float aperture = 0.0f;
  float nearPlane = 0.0f;
  float farPlane = 0.0f;
};

class CPostEffectFunctorDOFMerge : public CPostEffectFunctorDefault {
 public:
  ~CPostEffectFunctorDOFMerge() override;

  // The two lookup textures from the "texWeight" descriptor; without one
  // the functor runs without lookups.
  bool Prepare(CPostEffect* effect, CPostEffectShader* shader, IPostEffectTextureCreator* creator,
               CDX9GraphicsDevice* device) override;
  // The lookup update, then the merge pass; the merge pass's result.
  bool Execute(CPostEffectParamContainer* container, CDX9GraphicsDevice* device,
               CPostEffectShader* shader) override;

  // The device format of a lookup texture for descriptor format `code`.
  static uint32_t LookupFormat(uint32_t code);
  // The lookup value of texel `i` of `count` for the camera, a screen
  // height of `screenHeight` pixels and the depth range z0..z1.
  static uint8_t LookupValue(uint32_t i, uint32_t count, const S_PE_DOF_CAMERA& camera,
                             float screenHeight, float z0, float z1);

  uint32_t lookupIndex = 0;
  CDX9Texture* lookups[2] = {};
  uint8_t savedWrite[2] = {};  // target 0 colour, alpha

 private:
  bool UpdateLookup(CPostEffectParamContainer* container, CDX9GraphicsDevice* device,
                    CPostEffectShader* shader);
  bool MergePass(CPostEffectParamContainer* container, CPostEffectShader* shader);
};

}  // namespace hxgl
