/*
 * Tears down compiled vertex and pixel shaders by releasing what they hold, then destroying the
 * object and returning its block.
 */
#include "engine/gfx/dx9_hl_shader.h"

#include "engine/core/memory/i_memory_allocator.h"
#include "pf/dx.h"
#include "pf/gfx.h"

namespace hxgl {

void CDX9HLVertexShader::Destroy() {
  if (device != nullptr) device->Release();
  if (constants != nullptr) constants->Release();
  if (shader != nullptr) shader->Release();
  // Copied first, since the member may not be read once the destructor has run.
  IMemoryAllocator* from = allocator;
  this->~CDX9HLVertexShader();
  if (from != nullptr) from->Free(this);
}

void CDX9HLPixelShader::Destroy() {
  if (device != nullptr) device->Release();
  if (constants != nullptr) constants->Release();
  if (shader != nullptr) shader->Release();
  IMemoryAllocator* from = allocator;
  this->~CDX9HLPixelShader();
  if (from != nullptr) from->Free(this);
}

}  // namespace hxgl
