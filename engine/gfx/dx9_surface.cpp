/*
 * Resets a surface's drawing area and ends its life by one of two routes. A surface with a holder
 * survives Destroy, and the holder frees it later; a standalone one leaves the device's list and
 * then shares the holder's freeing path.
 */
#include "engine/gfx/dx9_surface.h"

#include "engine/core/memory/i_memory_allocator.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "pf/gfx.h"

namespace hxgl {

CDX9Surface::CDX9Surface(IMemoryAllocator* allocator, pf::gfx::CSurface9* surface,
                         uint32_t formatCode_, uint32_t multisampleCode_, uint32_t width_,
                         uint32_t height_, bool srgb)
    : d3d(surface),
      formatCode(formatCode_),
      multisampleCode(multisampleCode_),
      width(width_),
      height(height_),
      srgbTarget(srgb ? 1 : 0),
      allocator_(allocator) {
  refCount_ = 1;
  ResetViewport();
}

void CDX9Surface::ResetViewport() {
  viewport = {0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)};
  scissor = viewport;
  scissorDirty = 1;
}

void CDX9Surface::Destroy() {
  if (owned) {
    // Restores the holder's single reference, so the surface can be handed out again.
    refCount_ = 1;
    return;
  }
  CDX9GraphicsDevice* device = GetGraphicsDevice();
  if (inList) {
    if (device != nullptr) {
      UnlinkFromDeviceList(device, &device->SurfaceList(), this);
      // A surface made later at this address must not pass for the one bound.
      device->ForgetAppliedSurface(this);
    }
    inList = 0;
  }
  DestroyOwned();
}

void CDX9Surface::DestroyOwned() {
  if (d3d != nullptr) d3d->Release();
  // Copied out because the destructor ends the life of the member that names the allocator.
  IMemoryAllocator* allocator = allocator_;
  this->~CDX9Surface();
  allocator->Free(this);
}

}  // namespace hxgl
