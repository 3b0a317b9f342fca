#include "engine/gfx/dx9_index_stream.h"

#include "engine/core/memory/i_memory_allocator.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "pf/gfx.h"

namespace hxgl {

void CDX9IndexStream::Destroy() {
  CDX9GraphicsDevice* device = GetGraphicsDevice();
  if (IsDynamic() && device != nullptr) UnlinkFromDeviceList(device, &device->DynamicIndexStreams(), this);
  if (buffer != nullptr) buffer->Release();
  IMemoryAllocator* from = allocator;
  this->~CDX9IndexStream();
  if (from != nullptr) from->Free(this);
}

}  // namespace hxgl
