#include "engine/gfx/dx9_vertex_declaration.h"

#include "engine/core/memory/i_memory_allocator.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "pf/gfx.h"

namespace hxgl {

void CDX9VertexDeclaration::Destroy() {
  CDX9GraphicsDevice* device = GetGraphicsDevice();
  if (device != nullptr) UnlinkFromDeviceList(device, &device->DeclarationList(), this);
  if (decl != nullptr) decl->Release();
  IMemoryAllocator* from = allocator;
  this->~CDX9VertexDeclaration();
  if (from != nullptr) from->Free(this);
}

}  // namespace hxgl
