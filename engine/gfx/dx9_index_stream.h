#pragma once
// hxgl::CDX9IndexStream: an engine index stream over a Direct3D index
// buffer; dynamic ones are rebuilt in place by every reset. The kind word
// is the vertex stream's (dx9_vertex_stream.h) without the FVF.

#include <cstdint>

#include "engine/core/memory/resource.h"

namespace pf::gfx {
class CIndexBuffer9;
}

namespace hxgl {

class IMemoryAllocator;

// Index format codes: 0 none (refused), 1 16-bit, 2 32-bit.
inline constexpr uint32_t kIndexFormatNone = 0;
inline constexpr uint32_t kIndexFormat16 = 1;
inline constexpr uint32_t kIndexFormat32 = 2;

class CDX9IndexStream : public CResource {
 public:
  // Slot 2: leaves the device's list, releases the Direct3D object and
  // returns the block to `allocator`.
  void Destroy() override;

  int32_t AddRef() { return AddRefUnderGlobalLock(); }
  int32_t Release() { return ReleaseUnderGlobalLock(); }
  bool IsDynamic() const { return (kind & 0x7Fu) == 1u; }

  // Locks the whole buffer (flags 0 for both usage kinds) and stores its
  // bytes in *out; null without a buffer.
  void Lock(void** out);
  // Unlocks; nothing without a buffer.
  void Unlock();

  CDX9IndexStream* next = nullptr;  // the device's dynamic list
  pf::gfx::CIndexBuffer9* buffer = nullptr;
  uint32_t d3dFormat = 0;
  uint8_t indexSize = 0;            // bytes: 1, 2 or 4
  uint16_t rangeValue = 1;          // stored by the index-range scan
  uint32_t indexCount = 0;
  uint32_t minVertexIndex = 0;
  uint32_t vertexCount = 0;
  uint32_t kind = 0;

  IMemoryAllocator* allocator = nullptr;  // the block's

 protected:
  friend class CDX9GraphicsDevice;
  CDX9IndexStream() = default;
  ~CDX9IndexStream() override = default;
};

}  // namespace hxgl
