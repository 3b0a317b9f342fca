/*
 * Takes a 28-byte vertex buffer out of service, unlinking it before release so that the device's
 * list keeps no pointer to a dead object.
 */
#include "engine/gfx/dx9_vertex_buffer28.h"

#include "engine/core/memory/i_memory_allocator.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "pf/gfx.h"

namespace hxgl {

void CDX9VertexBuffer28::Destroy() {
  CDX9GraphicsDevice* device = GetGraphicsDevice();
  if (device != nullptr) UnlinkFromDeviceList(device, &device->VertexBuffers28(), this);
  if (buffer != nullptr) buffer->Release();
  // Copied out because the member is gone once the destructor has run.
  IMemoryAllocator* from = allocator;
  this->~CDX9VertexBuffer28();
  if (from != nullptr) from->Free(this);
}

}  // namespace hxgl
