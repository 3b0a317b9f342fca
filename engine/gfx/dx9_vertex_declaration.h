#pragma once
// hxgl::CDX9VertexDeclaration: a shared Direct3D vertex declaration made from
// an engine element list; identical lists (same hash) share one object. The
// count changes under the device lock, because loader threads make and drop
// declarations.

#include <cstdint>

#include "engine/core/memory/resource.h"

namespace pf::gfx {
class CVertexDecl9;
}

namespace hxgl {

class IMemoryAllocator;

// Engine vertex element: type and usage codes are the engine's (see the
// declaration operations of the device).
struct S_DX9_GD_VERTEX_ELEMENT {
  uint16_t stream;
  uint16_t offset;
  int8_t type;
  uint8_t unused;
  int8_t usage;
  uint8_t usageIndex;
};
static_assert(sizeof(S_DX9_GD_VERTEX_ELEMENT) == 8);

class CDX9VertexDeclaration : public CResource {
 public:
  // Slot 2: leaves the device's list, releases the Direct3D object and
  // returns the block to `allocator`.
  void Destroy() override;

  pf::gfx::CVertexDecl9* decl = nullptr;
  uint8_t streams[16];               // ascending stream indices, 0xFF after the last
  uint32_t hash = 0;                 // of the element bytes
  uint16_t softwareStreamMask = 0;   // streams that need software processing
  CDX9VertexDeclaration* next = nullptr;  // the device's list

  // The count, for the device, which changes it under its own lock.
  int32_t& Count() { return refCount_; }

  IMemoryAllocator* allocator = nullptr;  // the block's

 protected:
  CDX9VertexDeclaration() = default;
  ~CDX9VertexDeclaration() override = default;
};

}  // namespace hxgl
