#pragma once
// hxgl::CPostEffectFunctor: the small object that runs one pass of a
// technique. The pass descriptor of a shader file names its kind; it is
// built in its effect's memory and destroyed in place.

#include <cstdint>

#include "engine/core/memory/resource.h"

namespace hxgl {

class CDX9GraphicsDevice;
class CPostEffect;
class CPostEffectParamContainer;
class CPostEffectShader;
class CPostEffectTextureList;
class IPostEffectTextureCreator;

// Blend word of the passes that add into their target: add; one, one.
inline constexpr uint32_t kPostEffectAdditiveBlend = 0x00111100;
// Screen-space texture mode: stage 0 is texture times vertex colour.
inline constexpr uint32_t kPostEffectTextureTimesColour = 3;

class CDX9Texture;

class CPostEffectFunctor : public CResource {
 public:
  static constexpr uint32_t kUnset = 0x7FFFFFFF;
  static constexpr uint8_t kKeepOption = 255;

  int32_t AddRef() { return AddRefUnderGlobalLock(); }
  int32_t Release() { return ReleaseUnderGlobalLock(); }

  // Slot 2: destroys the functor in place; its memory is its effect's.
  void Destroy() override { this->~CPostEffectFunctor(); }
  // Slot 3: runs the pass.
  virtual bool Execute(CPostEffectParamContainer* container, CDX9GraphicsDevice* device,
                       CPostEffectShader* shader) = 0;
  // Slot 4.
  virtual bool Prepare(CPostEffect*, CPostEffectShader*, IPostEffectTextureCreator*,
                       CDX9GraphicsDevice*) {
    return true;
  }
  // Slot 5.
  virtual void Reset() {}
  // Slot 6: the four arguments of the pass descriptor.
  virtual void Setup(const float (&)[4]) {}

  // Opens the pass the functor stands for, drawing into its descriptor's
  // output texture (BeginDescribedPass), and closes it (EndPass); for
  // functors that run the pass steps themselves.
  bool BeginTarget(CPostEffectShader* shader);
  bool EndTarget(CPostEffectShader* shader);

  // The list texture with the output id of the functor's pass descriptor,
  // null when there is none.
  CDX9Texture* DescribedOutputTexture(const CPostEffectShader* shader);

  // Takes a reference on `list` and drops the one held before.
  void SetTextureList(CPostEffectTextureList* list);
  CPostEffectTextureList* TextureList() const { return textureList_; }

  uint32_t techniqueIndex = kUnset;
  uint32_t passIndex = kUnset;       // within the technique
  uint8_t options[4] = {kKeepOption, kKeepOption, kKeepOption, kKeepOption};

 protected:
  CPostEffectFunctor() = default;
  // Slot 0: drops the texture list.
  ~CPostEffectFunctor() override;

 private:
  CPostEffectTextureList* textureList_ = nullptr;
};

}  // namespace hxgl
