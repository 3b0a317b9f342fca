/*
 * Ends the life of a shared vertex declaration: Release counts down under a lock, and the call
 * that reaches zero runs Destroy, which unlinks the object, drops its Direct3D declaration and
 * frees the block.
 */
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

void CDX9VertexDeclaration::Release() {
  CDX9GraphicsDevice* device = GetGraphicsDevice();
  CDX9CriticalSection* lock = device != nullptr ? device->GetLock() : nullptr;
  EnterLockOrGlobal(lock);
  const int32_t left = --refCount_;
  LeaveLockOrGlobal(lock);
  // Tests the local copy, taken under the lock, so one caller alone sees zero; Destroy starts
  // after the lock is left.
  if (left == 0) Destroy();
}

}  // namespace hxgl
