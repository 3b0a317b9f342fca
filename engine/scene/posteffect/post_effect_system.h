#pragma once
// hxgl::CPostEffectSystem: the one post-effect system of the process. It
// keeps the chain of functor creators, the shared sampling vertex programs
// with the full-screen quad, and the texture creator that hands out render
// targets, and turns a "_SPQ" file into a ready CPostEffect.
//
// Sections: 1. functor creators  2. the system

#include <cstddef>
#include <cstdint>
#include <new>

#include "engine/core/memory/resource.h"
#include "engine/scene/posteffect/hash_name.h"
#include "engine/scene/posteffect/post_effect_vertex_shader.h"

namespace hxgl {

class CDX9GraphicsDevice;
class CDX9HLPixelShader;
class CDX9Texture;
class CDX9VertexDeclaration;
class CDX9VertexStream;
class CPostEffect;
class CPostEffectFunctor;
class IInputStream;
class IMemoryAllocator;
class IPostEffectTextureCreator;

// ----------------------------------------------- 1. functor creators ---

class IPostEffectFunctorCreator {
 public:
  virtual ~IPostEffectFunctorCreator() = default;
  // Builds the functor in `memory` when `kindHash` is this creator's kind,
  // else null.
  virtual CPostEffectFunctor* Create(void* memory, uint32_t kindHash) = 0;
  // The bytes the functor needs when `kindHash` is this creator's kind,
  // else 0.
  virtual uint32_t GetSize(uint32_t kindHash) = 0;
  virtual IPostEffectFunctorCreator* GetNext() = 0;
  virtual void SetNext(IPostEffectFunctorCreator* next) = 0;
};

// The creator of functor class T under one kind name; instances are static
// objects whose hash is worked out at compile time.
template <typename T>
class CPostEffectFunctorCreator : public IPostEffectFunctorCreator {
 public:
  explicit constexpr CPostEffectFunctorCreator(const char* kindName)
      : kindName_(kindName), hash_(HashName(kindName)) {}

  CPostEffectFunctor* Create(void* memory, uint32_t kindHash) override {
    return kindHash == hash_ && memory != nullptr ? new (memory) T() : nullptr;
  }
  uint32_t GetSize(uint32_t kindHash) override {
    return kindHash == hash_ ? static_cast<uint32_t>(sizeof(T)) : 0;
  }
  IPostEffectFunctorCreator* GetNext() override { return next_; }
  void SetNext(IPostEffectFunctorCreator* next) override { next_ = next; }

  const char* KindName() const { return kindName_; }
  uint32_t Hash() const { return hash_; }

 private:
  const char* kindName_;
  uint32_t hash_;
  IPostEffectFunctorCreator* next_ = nullptr;
};

// The engine's built-in creators in their registration order.
uint32_t BuiltInFunctorCreatorCount();
IPostEffectFunctorCreator* BuiltInFunctorCreator(uint32_t index);

// ---------------------------------------------------- 2. the system ---

class CPostEffectSystem : public CResource {
 public:
  static constexpr uint32_t kSharedSets = 2;  // variant 4, variants 0..3

  // The current system; creates and initialises one when there is none
  // (null when that fails). A null allocator is the engine's default one.
  static CPostEffectSystem* Create(IMemoryAllocator* allocator, CDX9GraphicsDevice* device);
  // The current system, or null.
  static CPostEffectSystem* Current();

  int32_t AddRef() { return AddRefUnderGlobalLock(); }
  int32_t Release() { return ReleaseUnderGlobalLock(); }
  // Slot 2: unlinks the built-in creators, drops the shared programs, the
  // quad, the device and the texture creator, frees the system and clears
  // the current system.
  void Destroy() override;
  // Slot 3: the quad, then the creator chain. False when the quad cannot
  // be made.
  virtual bool Initialize();

  // Gives the system its texture creator (a reference taken).
  void SetTextureCreator(IPostEffectTextureCreator* creator);
  IPostEffectTextureCreator* TextureCreator() const { return textureCreator_; }
  IPostEffectFunctorCreator* CreatorChain() const { return head_; }

  // Reads a post-effect file, prepares it and reads its programs: an
  // effect with one reference, or null (nothing left behind).
  CPostEffect* LoadEffect(IInputStream* stream);
  // Builds the functor of kind `kindName` in `memory` with one reference
  // and reports its size; null when no creator knows the kind.
  CPostEffectFunctor* CreateFunctor(void* memory, const char* kindName, uint32_t* size);
  // The bytes the first creator knowing `kindName` reports, 0 when none.
  uint32_t FunctorSize(const char* kindName) const;
  // A texture for texture record `index` of `effect` from the texture
  // creator, with a reference for the caller, or null.
  CDX9Texture* GetRecordTexture(CPostEffect* effect, uint32_t index);
  // The shared program of sampling kind `kind` (0..8) in the set of
  // `variant` with a new reference, made from `code` when the set has none
  // yet; for kind 256 a new program of the effect's own. Null otherwise or
  // when creation fails.
  CPostEffectVertexShader* GetVertexShader(uint32_t kind, uint32_t variant, const void* code,
                                           uint32_t bytes);
  // Whether the set of `variant` already holds sampling kind `kind`.
  bool HasSharedVertexShader(uint32_t kind, uint32_t variant) const;

  CDX9GraphicsDevice* Device() const { return device_; }
  IMemoryAllocator* Allocator() const { return allocator_; }

 private:
  CPostEffectSystem(IMemoryAllocator* allocator, CDX9GraphicsDevice* device)
      : allocator_(allocator), device_(device) {}
  ~CPostEffectSystem() override;

  CPostEffect* CreateEffect(IInputStream* stream);
  bool PrepareEffect(CPostEffect* effect);
  bool ReadPrograms(CPostEffect* effect, IInputStream* stream);

  IMemoryAllocator* allocator_;
  CDX9GraphicsDevice* device_;
  IPostEffectTextureCreator* textureCreator_ = nullptr;
  IPostEffectFunctorCreator* head_ = nullptr;
  CPostEffectVertexShader* shared_[kSharedSets][CPostEffectVertexShader::kSamplingKinds] = {};
  CDX9VertexStream* quad_ = nullptr;
  CDX9VertexDeclaration* declaration_ = nullptr;
};

}  // namespace hxgl
