#pragma once
// hxgl::CDX9HLVertexShader and hxgl::CDX9HLPixelShader: compiled shader code
// on the device with its constant table. The device binds their Direct3D
// shaders through its caches.

#include <cstdint>

#include "engine/core/memory/resource.h"

namespace pf::gfx {
class CDevice9;
class CVertexShader9;
class CPixelShader9;
}
namespace pf::dx {
class CConstantTable;
}

namespace hxgl {

class IMemoryAllocator;

class CDX9HLVertexShader : public CResource {
 public:
  // Slot 2: releases the device, the constant table and the shader and
  // returns the block to `allocator`.
  void Destroy() override;

  int32_t AddRef() { return AddRefUnderGlobalLock(); }
  int32_t Release() { return ReleaseUnderGlobalLock(); }

  pf::gfx::CDevice9* device = nullptr;  // a reference is held
  pf::dx::CConstantTable* constants = nullptr;
  pf::gfx::CVertexShader9* shader = nullptr;
  IMemoryAllocator* allocator = nullptr;

 protected:
  friend class CDX9GraphicsDevice;
  CDX9HLVertexShader() = default;
  ~CDX9HLVertexShader() override = default;
};

class CDX9HLPixelShader : public CResource {
 public:
  // Slot 2: releases the device, the constant table and the shader and
  // returns the block to `allocator`.
  void Destroy() override;

  int32_t AddRef() { return AddRefUnderGlobalLock(); }
  int32_t Release() { return ReleaseUnderGlobalLock(); }

  pf::gfx::CDevice9* device = nullptr;
  pf::dx::CConstantTable* constants = nullptr;
  pf::gfx::CPixelShader9* shader = nullptr;
  IMemoryAllocator* allocator = nullptr;

 protected:
  friend class CDX9GraphicsDevice;
  CDX9HLPixelShader() = default;
  ~CDX9HLPixelShader() override = default;
};

}  // namespace hxgl
