#include "engine/gfx/dx9_vertex_declaration.h"

#include "engine/core/memory/dx9_critical_section.h"
#include "engine/core/memory/i_memory_allocator.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "pf/gfx.h"

namespace hxgl {

void CDX9VertexDeclaration::Destroy() {
  if (CDX9GraphicsDevice* device = GetGraphicsDevice()) {
    EnterLockOrGlobal(device->GetLock());
    for (CDX9VertexDeclaration** link = &device->DeclarationList(); *link != nullptr;
         link = &(*link)->next) {
      if (*link == this) {
        *link = next;
        break;
      }
    }
    LeaveLockOrGlobal(device->GetLock());
  }
  if (decl != nullptr) decl->Release();
  IMemoryAllocator* from = allocator;
  this->~CDX9VertexDeclaration();
  if (from != nullptr) from->Free(this);
}

}  // namespace hxgl
