#pragma once
// hxgl::CDX9VertexBuffer28: a device-owned buffer of 28-byte vertices
// (position, normal or colour words of screen and debug drawing). Every
// one sits in the device's list, so a reset drops its Direct3D buffer and
// rebuilds it in the default pool while the engine object stays.

#include <cstdint>

#include "engine/core/memory/resource.h"

namespace pf::gfx {
class CVertexBuffer9;
}

namespace hxgl {

class IMemoryAllocator;

inline constexpr uint32_t kVertexBuffer28Stride = 28;

class CDX9VertexBuffer28 : public CResource {
 public:
  // Slot 2: leaves the device's list, releases the Direct3D object and
  // returns the block to `allocator`.
  void Destroy() override;

  int32_t AddRef() { return AddRefUnderGlobalLock(); }
  int32_t Release() { return ReleaseUnderGlobalLock(); }

  CDX9VertexBuffer28* next = nullptr;  // the device's list
  pf::gfx::CVertexBuffer9* buffer = nullptr;
  uint32_t vertexCount = 0;
  uint32_t kind = 0;  // 1: dynamic, default pool

  IMemoryAllocator* allocator = nullptr;  // the block's

 protected:
  friend class CDX9GraphicsDevice;
  CDX9VertexBuffer28() = default;
  ~CDX9VertexBuffer28() override = default;
};

}  // namespace hxgl
