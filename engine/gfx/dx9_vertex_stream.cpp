/*
 * Gives access to a vertex stream's bytes and tears the stream down; a writer calls Lock, tests
 * the pointer, fills the bytes and then calls Unlock.
 */
#include "engine/gfx/dx9_vertex_stream.h"

#include "engine/core/memory/i_memory_allocator.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "pf/gfx.h"

namespace hxgl {

void CDX9VertexStream::Destroy() {
  CDX9GraphicsDevice* device = GetGraphicsDevice();
  // Static streams were never put in the dynamic list, so they skip the unlink.
  if (IsDynamic() && device != nullptr) UnlinkFromDeviceList(device, &device->DynamicVertexStreams(), this);
  if (buffer != nullptr) buffer->Release();
  IMemoryAllocator* from = allocator;
  this->~CDX9VertexStream();
  if (from != nullptr) from->Free(this);
}

// Lock flags by usage kind, dynamic or not: both 0, since every lock
// rewrites the whole buffer.
constexpr uint32_t kLockFlagsByKind[2] = {0, 0};

// Clearing *out first means every failure reads as null, which is the only sign a caller gets.
void CDX9VertexStream::Lock(void** out) {
  *out = nullptr;
  if (buffer == nullptr || lockable == 0) return;
  void* data = nullptr;
  if (pf::Succeeded(buffer->Lock(0, length, &data, kLockFlagsByKind[IsDynamic() ? 1 : 0]))) {
    *out = data;
  }
}

void CDX9VertexStream::Unlock() {
  if (buffer != nullptr) buffer->Unlock();
}

}  // namespace hxgl
