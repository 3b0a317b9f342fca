#pragma once
// hxgl::ISceneShadowObject: the scene's shadow object as the shaders and the
// shader state manager see it. The scene side owns and implements it and
// hangs it in the scene record of the frame (S_SHADER_SCENE::shadow); the
// graphics layer only calls it.
//
// What the graphics layer reads of it: an operation that configures a
// shader for the current shadow maps, the shadow textures and the jitter
// texture the shader samples, and the depth range over which receivers
// fade their shadows out ('sdplane').

#include <cstdint>

namespace hxgl {

class CShader;
struct S_DX9_GD_TEX_SLOT;

class ISceneShadowObject {
 public:
  // Writes the shadow parameters a receiving shader needs for the current
  // shadow maps.
  virtual void ConfigureShader(CShader* shader) = 0;
  // Shadow texture i (cascade order), or null past the last.
  virtual const S_DX9_GD_TEX_SLOT* GetShadowTexture(uint32_t i) const = 0;
  // The texture of jitter offsets the soft filters sample, or null.
  virtual const S_DX9_GD_TEX_SLOT* GetJitterTexture() const = 0;
  // The view-depth range the shadows fade over: full at `nearDistance`,
  // gone at `farDistance`.
  virtual void GetFadeRange(float* nearDistance, float* farDistance) const = 0;

 protected:
  ~ISceneShadowObject() = default;
};

}  // namespace hxgl
