/*
 * Tears an index stream down in place and gives access to its whole Direct3D index buffer through
 * Lock and Unlock.
 */
#include "engine/gfx/dx9_index_stream.h"

#include "engine/core/memory/i_memory_allocator.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "pf/gfx.h"

namespace hxgl {

void CDX9IndexStream::Destroy() {
  CDX9GraphicsDevice* device = GetGraphicsDevice();
  if (IsDynamic() && device != nullptr) UnlinkFromDeviceList(device, &device->DynamicIndexStreams(), this);
  if (buffer != nullptr) buffer->Release();
  // The allocator pointer is a member, so it is copied out before the destructor ends the object
  // that holds it.
  IMemoryAllocator* from = allocator;
  this->~CDX9IndexStream();
  if (from != nullptr) from->Free(this);
}

// Lock flags by usage kind, dynamic or not: both 0.
constexpr uint32_t kLockFlagsByKind[2] = {0, 0};

void CDX9IndexStream::Lock(void** out) {
  *out = nullptr;
  if (buffer == nullptr) return;
  void* data = nullptr;
  // An indexSize of 2 and an indexCount of 300 lock 600 bytes from offset 0.
  if (pf::Succeeded(buffer->Lock(0, uint32_t{indexSize} * indexCount, &data,
                                 kLockFlagsByKind[IsDynamic() ? 1 : 0]))) {
    *out = data;
  }
}

void CDX9IndexStream::Unlock() {
  if (buffer != nullptr) buffer->Unlock();
}

}  // namespace hxgl
