#include "engine/gfx/dx9_vertex_stream.h"

#include "engine/core/memory/i_memory_allocator.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "pf/gfx.h"

namespace hxgl {

void CDX9VertexStream::Destroy() {
  CDX9GraphicsDevice* device = GetGraphicsDevice();
  if (IsDynamic() && device != nullptr) UnlinkFromDeviceList(device, &device->DynamicVertexStreams(), this);
  if (buffer != nullptr) buffer->Release();
  IMemoryAllocator* from = allocator;
  this->~CDX9VertexStream();
  if (from != nullptr) from->Free(this);
}

}  // namespace hxgl
