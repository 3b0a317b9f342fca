#pragma once
// hxgl::CPostEffect and hxgl::CPostEffectTechnique: a loaded post effect
// (shader, techniques, one functor per pass, texture list) and one of its
// techniques. One allocation holds the effect, its technique pointers, its
// texture list, each technique with its functor pointers, and the
// functors; the system builds it (post_effect_system.cpp).
//
// Sections: 1. descriptions  2. techniques  3. the effect

#include <cstddef>
#include <cstdint>

#include "engine/core/memory/resource.h"

namespace hxgl {

class CDX9GraphicsDevice;
class CDX9Texture;
class CPostEffectFunctor;
class CPostEffectParamContainer;
class CPostEffectShader;
class CPostEffectTextureList;
class IMemoryAllocator;

// ---------------------------------------------------- 1. descriptions ---

struct S_PE_PARAM_INFO {
  const char* name = nullptr;
  const char* semantic = nullptr;  // null when the parameter has none
  uint32_t classWord = 0;
  uint32_t typeCode = 0;
  uint8_t info[4] = {};            // record bytes 24..27; [2] the element count
  bool hasAnnotation = false;
  uint32_t valueSize = 0;
};

struct S_PE_TEXTURE_INFO {
  const char* name = nullptr;
  const char* semantic = nullptr;
  bool hasDescriptor = false;
};

// ------------------------------------------------------ 2. techniques ---

class CPostEffectTechnique : public CResource {
 public:
  int32_t AddRef() { return AddRefUnderGlobalLock(); }
  int32_t Release() { return ReleaseUnderGlobalLock(); }
  // Slot 2: releases the functors and destroys the technique in place.
  void Destroy() override;

  // Runs every pass functor in order with the device's blend, alpha-test,
  // depth and scissor states and viewport saved around them and depth
  // testing and writing off; true.
  bool Render(CPostEffectParamContainer* container, CDX9GraphicsDevice* device,
              CPostEffectShader* shader);

  uint32_t Index() const { return index_; }
  uint32_t PassCount() const { return passCount_; }
  // The functor of pass `pass`, null when the pass has none.
  CPostEffectFunctor* Functor(uint32_t pass) const {
    return pass < passCount_ ? functors_[pass] : nullptr;
  }
  // Stores `functor` in the first empty slot; false when every slot holds
  // one.
  bool AddFunctor(CPostEffectFunctor* functor);

  // Builds a technique with `passCount` empty functor slots in `memory`
  // (SizeFor bytes), with one reference.
  static size_t SizeFor(uint32_t passCount);
  static CPostEffectTechnique* Construct(void* memory, uint32_t index, uint32_t passCount);

 private:
  CPostEffectTechnique(uint32_t index, uint32_t passCount, CPostEffectFunctor** functors)
      : index_(index), passCount_(passCount), functors_(functors) {}
  ~CPostEffectTechnique() override = default;

  uint32_t index_;
  uint32_t passCount_;
  CPostEffectFunctor** functors_;
};

// ------------------------------------------------------ 3. the effect ---

class CPostEffect : public CResource {
 public:
  static constexpr uint32_t kNoTechnique = 0x7FFFFFFF;

  int32_t AddRef() { return AddRefUnderGlobalLock(); }
  int32_t Release() { return ReleaseUnderGlobalLock(); }
  // Slot 2: releases techniques (and their functors), the texture list,
  // the device and the shader, then frees the allocation.
  void Destroy() override;

  // Describes parameter `index` of `shader`: false past the table or when
  // the parameter has no value (the description is then zeroed).
  static bool GetParamInfo(uint32_t index, S_PE_PARAM_INFO* out, const CPostEffectShader* shader);
  // Describes texture `index`; false past the table.
  static bool GetTextureInfo(uint32_t index, S_PE_TEXTURE_INFO* out,
                             const CPostEffectShader* shader);
  // Storage bytes a parameter container of `effect` needs.
  static uint32_t ComputeContainerSize(const CPostEffect* effect);

  // Runs technique `technique` with `container`. A given scene texture
  // becomes the list's "INPUT_SCENE" texture; without one the list must
  // already hold it. False when the input is missing, the technique index
  // is out of range or its slot empty.
  bool Render(uint32_t technique, CPostEffectParamContainer* container, CDX9Texture* scene);

  CPostEffectShader* Shader() const { return shader_; }
  CDX9GraphicsDevice* Device() const { return device_; }
  CPostEffectTextureList* TextureList() const { return textureList_; }
  uint32_t TechniqueCount() const { return techniqueCount_; }
  CPostEffectTechnique* Technique(uint32_t index) const {
    return index < techniqueCount_ ? techniques_[index] : nullptr;
  }
  uint32_t CurrentTechnique() const { return currentTechnique_; }

 private:
  friend class CPostEffectSystem;
  CPostEffect() = default;
  ~CPostEffect() override = default;

  IMemoryAllocator* allocator_ = nullptr;
  CDX9GraphicsDevice* device_ = nullptr;
  CPostEffectShader* shader_ = nullptr;
  uint32_t techniqueCount_ = 0;
  uint32_t currentTechnique_ = kNoTechnique;
  CPostEffectTechnique** techniques_ = nullptr;
  CPostEffectTextureList* textureList_ = nullptr;
};

}  // namespace hxgl
