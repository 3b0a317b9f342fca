#pragma once
// hxgl::IPostEffectTextureCreator and hxgl::CPostEffectTextureCreator: the
// render targets and textures post effects use. Three fixed slots hold the
// game's own targets (slot 0: the main scene colour target), a pool of 32
// shared render targets is reused across effects and functors when size,
// format and render-target option match, and kind-4 requests get textures
// the creator does not keep.

#include <cstdint>

#include "engine/core/memory/resource.h"

namespace hxgl {

class CDX9GraphicsDevice;
class CDX9Texture;
class IMemoryAllocator;

// Texture kinds of GetTexture: 0..2 the fixed slots, 3 the shared pool,
// 4 a new texture each time.
inline constexpr uint32_t kPostEffectFixedSlots = 3;
inline constexpr uint32_t kPostEffectPoolKind = 3;
inline constexpr uint32_t kPostEffectNewKind = 4;
inline constexpr uint32_t kPostEffectPoolSize = 32;
// The widest side a requested texture may have; larger requests (damaged
// files) get none.
inline constexpr uint32_t kPostEffectMaxTextureSide = 8192;

class IPostEffectTextureCreator : public CResource {
 public:
  int32_t AddRef() { return AddRefUnderGlobalLock(); }
  int32_t Release() { return ReleaseUnderGlobalLock(); }

  // Slots 3-6.
  virtual void BeginFrame() = 0;
  virtual void EndFrame() = 0;
  // A texture with a reference for the caller, or null. The render-target
  // option goes to render-target creation and is part of the pool's key;
  // `targetFlag` and `plainOption` matter for kind 4 only.
  virtual CDX9Texture* GetTexture(uint32_t width, uint32_t height, uint32_t formatCode,
                                  bool targetOption, bool targetFlag, uint32_t plainOption,
                                  uint32_t kind) = 0;
  // The matching pool texture that is not in use, without a reference.
  virtual CDX9Texture* FindTexture(uint32_t width, uint32_t height, uint32_t formatCode,
                                   bool targetOption) = 0;

 protected:
  IPostEffectTextureCreator() = default;
  ~IPostEffectTextureCreator() override = default;
};

class CPostEffectTextureCreator : public IPostEffectTextureCreator {
 public:
  enum SLOT_FLAG_ID : uint32_t {
    SLOT_IN_USE = 1,   // handed out since the last BeginFrame
    SLOT_MANAGED = 2,  // a fixed slot whose texture the creator may replace
  };
  struct S_SLOT {
    CDX9Texture* texture = nullptr;  // a reference is held
    uint32_t flags = 0;
  };

  // A creator with every slot empty and one reference, or null. A null
  // allocator is the engine system's default one; `device` gets a
  // reference.
  static CPostEffectTextureCreator* Create(IMemoryAllocator* allocator, CDX9GraphicsDevice* device);

  void Destroy() override;  // slot 2: drops every slot's texture and the device
  void BeginFrame() override;
  void EndFrame() override {}
  CDX9Texture* GetTexture(uint32_t width, uint32_t height, uint32_t formatCode, bool targetOption,
                          bool targetFlag, uint32_t plainOption, uint32_t kind) override;
  CDX9Texture* FindTexture(uint32_t width, uint32_t height, uint32_t formatCode,
                           bool targetOption) override;

  // The game fills fixed slot `index` (0..2) with its own target (a
  // reference is taken, the old one dropped); false past the fixed slots.
  bool SetFixedSlot(uint32_t index, CDX9Texture* texture, bool managed);
  // Slot `index` (fixed slots first, then the pool); null past the end.
  const S_SLOT* Slot(uint32_t index) const;

 private:
  CPostEffectTextureCreator(IMemoryAllocator* allocator, CDX9GraphicsDevice* device)
      : allocator_(allocator), device_(device) {}
  ~CPostEffectTextureCreator() override = default;

  CDX9Texture* CreateTarget(uint32_t width, uint32_t height, uint32_t formatCode,
                            bool targetOption);
  // Stores `texture` (its creation reference) in `slot`, in use, dropping
  // the old one.
  static void Store(S_SLOT* slot, CDX9Texture* texture);

  IMemoryAllocator* allocator_;
  CDX9GraphicsDevice* device_;
  uint32_t poolSize_ = kPostEffectPoolSize;
  S_SLOT slots_[kPostEffectFixedSlots + kPostEffectPoolSize];
};

// A pooled render target (kind 3) of `width` x `height` with the format
// and render-target option of `like`, with a reference for the caller;
// null without a creator or `like`, or when none can be made.
CDX9Texture* GetPooledTargetLike(IPostEffectTextureCreator* creator, uint32_t width,
                                 uint32_t height, const CDX9Texture* like);

}  // namespace hxgl
