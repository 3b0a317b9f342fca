#pragma once
// hxgl::CDX9Texture: an engine texture over a Direct3D texture, with the
// texture slot that samplers bind. Render-target textures also carry one
// engine surface per level, stored right behind the object in its block,
// and sit in the device's render-target texture list so that a reset
// rebuilds their Direct3D objects in place.

#include <cstdint>

#include "engine/core/memory/resource.h"
#include "engine/gfx/dx9_tex_slot.h"

namespace pf::gfx {
class CBaseTexture9;
}

namespace hxgl {

class CDX9Surface;
class CDX9GraphicsDevice;
class IMemoryAllocator;

class CDX9Texture : public CResource {
 public:
  // Slot 2: leaves the render-target list, releases the level surfaces and
  // the Direct3D texture and returns the block to its allocator.
  void Destroy() override;

  int32_t AddRef() { return AddRefUnderGlobalLock(); }
  int32_t Release() { return ReleaseUnderGlobalLock(); }

  // Locks level 0 of a 2D texture (flags 0x1000 for render-target
  // textures, else 0) and returns its pitch with the bits in *bits; 0 and
  // null without a Direct3D texture, for other kinds or when the lock
  // fails.
  int32_t Lock(void** bits);
  // Unlocks level 0; nothing without a Direct3D texture.
  void Unlock();

  // The level surface of a render-target texture (of a cube: index
  // level x 6 + face), null past the count.
  CDX9Surface* LevelSurface(uint32_t level) const;
  uint32_t LevelSurfaceCount() const { return levelSurfaceCount; }

  S_DX9_GD_TEX_SLOT slot;
  uint8_t inTargetList = 0;
  uint8_t multisampleCode = 0;     // of a render-target texture, for rebuilds
  CDX9Texture* next = nullptr;     // the device's render-target texture list
  CDX9Surface* levelSurfaces = nullptr;
  uint32_t levelSurfaceCount = 0;

 private:
  friend class CDX9GraphicsDevice;
  CDX9Texture(IMemoryAllocator* allocator, pf::gfx::CBaseTexture9* texture, uint32_t width,
              uint32_t height, uint32_t levels, uint32_t formatCode);
  ~CDX9Texture() override = default;

  // Releases the level surfaces' Direct3D objects (the engine surfaces
  // stay) and the Direct3D texture; for resets and Destroy.
  void ReleaseD3DObjects();

  IMemoryAllocator* allocator_;
};

// Fills `slot` for an existing Direct3D texture with the defaults of a new
// texture: U and V clamp, W wrap, linear magnification and minification,
// linear mip filtering only with more than one level, anisotropy 1, no
// sRGB, depth 1, kind 2D.
void InitTextureSlot(S_DX9_GD_TEX_SLOT* slot, pf::gfx::CBaseTexture9* texture, uint32_t levels,
                     uint32_t width, uint32_t height, uint32_t formatCode);

// Points *held at `texture` with a reference of its own (may be null) and
// releases the texture held before.
inline void HoldTexture(CDX9Texture** held, CDX9Texture* texture) {
  if (texture != nullptr) texture->AddRef();
  if (*held != nullptr) (*held)->Release();
  *held = texture;
}

}  // namespace hxgl
