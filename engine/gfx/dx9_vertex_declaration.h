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

// Engine vertex element. Type codes: 0 float1, 1 float2, 2 float3, 3 float4,
// 5 ubyte4, 6 short2, 7 short4, 10 float16x2, 11 float16x4, 13 ubyte4
// normalised, 14 colour; every other code is unusable. Usage codes 0..13
// are Direct3D's usages in their order (position, blend weight, blend
// indices, normal, point size, texture coordinate, tangent, binormal,
// tessellation factor, transformed position, colour, fog, depth, sample).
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

  // Drops one reference under the device lock; the last one destroys it.
  void Release();

  pf::gfx::CVertexDecl9* decl = nullptr;
  uint8_t streams[16];               // ascending stream indices, 0xFF after the last
  uint32_t hash = 0;                 // of the element bytes
  uint16_t softwareStreamMask = 0;   // streams that need software processing
  uint8_t blendCount = 0;            // blend matrices its vertices need
  CDX9VertexDeclaration* next = nullptr;  // the device's list
  // The engine elements it was made from, kept behind the object in its
  // block: declarations are shared only when these bytes are equal.
  const S_DX9_GD_VERTEX_ELEMENT* elements = nullptr;
  uint32_t elementCount = 0;

  // The count, for the device, which changes it under its own lock.
  int32_t& Count() { return refCount_; }

  IMemoryAllocator* allocator = nullptr;  // the block's

 protected:
  friend class CDX9GraphicsDevice;
  CDX9VertexDeclaration() = default;
  ~CDX9VertexDeclaration() override = default;
};

}  // namespace hxgl
