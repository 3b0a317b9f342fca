#pragma once
// Shaders made from the bytes of one "LHSQ" shader library, the way the
// actor shader pack, the stage and the game rendering make them: the
// library is read, measured and the shader built in one allocation of the
// graphics allocator, decorated when the library declares accessories.
// With `update` the shader's pass objects are made at once, and a failure
// there fails the creation. Null (nothing left alive) for no bytes, a
// library that is not "LHSQ" or any failed step; else reference count 1.

#include <cstdint>

#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/shader_decorator.h"

// A shader of class X made this way, on the process-wide device.
template <typename X>
hxgl::CShader* CreateShaderFromBytes(const void* bytes, uint32_t size, bool update) {
  if (bytes == nullptr || size == 0) return nullptr;
  return hxgl::CreateShaderFromBlob<X>(bytes, size, hxgl::GetGraphicsDevice(), nullptr, update);
}

hxgl::CShader* CreateDecoratedShaderFromBytes(const void* bytes, uint32_t size, bool update);  // standard
hxgl::CShader* CreateDecoratedShaderFromBytesB(const void* bytes, uint32_t size, bool update); // twinkle eye
hxgl::CShader* CreatePbStandardShaderFromBytes(const void* bytes, uint32_t size, bool update);
