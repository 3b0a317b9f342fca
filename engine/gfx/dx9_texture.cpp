/*
 * Sets up a texture's slot and sampler description, locks its top level for access by the
 * processor, and takes the texture apart again. Teardown runs in a fixed order: leave the device's
 * list, release the Direct3D objects, end the level surfaces, then free the block. The Direct3D
 * release is a step of its own that leaves the texture object itself alive.
 */
#include "engine/gfx/dx9_texture.h"

#include "engine/core/memory/i_memory_allocator.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_surface.h"
#include "pf/gfx.h"

namespace hxgl {

namespace {

// Sampler codes of a new texture.
constexpr uint16_t kAddressClampClampWrap = 1 | 1 << 4;  // U, V clamp; W wrap (0)
constexpr uint16_t kFilterLinear = 1 | 1 << 4;           // magnification, minification
constexpr uint16_t kMipLinear = 2 << 8;

}  // namespace

void InitTextureSlot(S_DX9_GD_TEX_SLOT* slot, pf::gfx::CBaseTexture9* texture, uint32_t levels,
                     uint32_t width, uint32_t height, uint32_t formatCode) {
  *slot = S_DX9_GD_TEX_SLOT{};
  // No reference is added here; ReleaseD3DObjects later gives back the one that came with the
  // pointer.
  slot->texture = texture;
  slot->sampler.address = kAddressClampClampWrap;
  // A single level gives 0x011, with no mip filter; several levels give 0x211.
  slot->sampler.filter = static_cast<uint16_t>(kFilterLinear | (levels > 1 ? kMipLinear : 0));
  slot->width = static_cast<uint16_t>(width);
  slot->height = static_cast<uint16_t>(height);
  slot->depth = 1;
  // Format code 0x15 with 5 levels packs to 0x2815. The level count has five bits, so it can hold
  // at most 31.
  slot->levelsAndKind =
      static_cast<uint16_t>((formatCode & 0xFFu) | (kTexKind2D << 8) | (levels & 0x1Fu) << 11);
}

CDX9Texture::CDX9Texture(IMemoryAllocator* allocator, pf::gfx::CBaseTexture9* texture,
                         uint32_t width, uint32_t height, uint32_t levels, uint32_t formatCode)
    : allocator_(allocator) {
  refCount_ = 1;
  InitTextureSlot(&slot, texture, levels, width, height, formatCode);
}

CDX9Surface* CDX9Texture::LevelSurface(uint32_t level) const {
  return level < levelSurfaceCount ? &levelSurfaces[level] : nullptr;
}

int32_t CDX9Texture::Lock(void** bits) {
  *bits = nullptr;
  // The kind is checked first because the cast below holds only for a 2D texture. A return of 0
  // goes with null bits and means nothing was locked.
  if (slot.texture == nullptr || slot.Kind() != kTexKind2D) return 0;
  pf::gfx::LockedRect locked;
  auto* texture = static_cast<pf::gfx::CTexture9*>(slot.texture);
  const uint32_t flags = inTargetList ? pf::gfx::kLockNoOverwrite : 0;
  if (pf::Failed(texture->LockRect(0, &locked, nullptr, flags))) return 0;
  *bits = locked.bits;
  return locked.pitch;
}

void CDX9Texture::Unlock() {
  if (slot.texture != nullptr && slot.Kind() == kTexKind2D) {
    static_cast<pf::gfx::CTexture9*>(slot.texture)->UnlockRect(0);
  }
}

// Clears each pointer after its release, so a second call finds nothing left to release.
void CDX9Texture::ReleaseD3DObjects() {
  for (uint32_t i = 0; i < levelSurfaceCount; ++i) {
    CDX9Surface& s = levelSurfaces[i];
    if (s.d3d != nullptr) s.d3d->Release();
    s.d3d = nullptr;
  }
  if (slot.texture != nullptr) slot.texture->Release();
  slot.texture = nullptr;
}

void CDX9Texture::Destroy() {
  CDX9GraphicsDevice* device = GetGraphicsDevice();
  // Only render-target textures can be bound as targets.
  const bool target = inTargetList != 0;
  // The flag is cleared in this block, which is why its value was saved in target for the loop
  // further down.
  if (inTargetList) {
    if (device != nullptr) {
      UnlinkFromDeviceList(device,
                           slot.Kind() == kTexKindCube ? &device->RenderTargetCubes()
                                                       : &device->RenderTargetTextures(),
                           this);
    }
    inTargetList = 0;
  }
  // Must come before the loop: DestroyInBlock runs only a destructor and would not release a
  // level's Direct3D surface.
  ReleaseD3DObjects();
  for (uint32_t i = 0; i < levelSurfaceCount; ++i) {
    // A target made later at this address must not pass for the one bound.
    if (target && device != nullptr) device->ForgetAppliedSurface(&levelSurfaces[i]);
    levelSurfaces[i].DestroyInBlock();
  }
  // Read before the destructor, after which the member may no longer be used.
  IMemoryAllocator* allocator = allocator_;
  this->~CDX9Texture();
  allocator->Free(this);
}

}  // namespace hxgl
