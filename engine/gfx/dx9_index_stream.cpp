#include "engine/gfx/dx9_index_stream.h"

#include "engine/core/memory/dx9_critical_section.h"
#include "engine/core/memory/i_memory_allocator.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "pf/gfx.h"

namespace hxgl {

void CDX9IndexStream::Destroy() {
  CDX9GraphicsDevice* device = GetGraphicsDevice();
  if (IsDynamic() && device != nullptr) {
    EnterLockOrGlobal(device->GetLock());
    for (CDX9IndexStream** link = &device->DynamicIndexStreams(); *link != nullptr;
         link = &(*link)->next) {
      if (*link == this) {
        *link = next;
        break;
      }
    }
    LeaveLockOrGlobal(device->GetLock());
  }
  if (buffer != nullptr) buffer->Release();
  IMemoryAllocator* from = allocator;
  this->~CDX9IndexStream();
  if (from != nullptr) from->Free(this);
}

}  // namespace hxgl
