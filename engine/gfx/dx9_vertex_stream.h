#pragma once
// hxgl::CDX9VertexStream: an engine vertex stream over a Direct3D vertex
// buffer. Dynamic streams (usage class 1) sit in the device's list and are
// rebuilt in place by every reset; static ones live in the managed pool.
//
// Kind word: bits 0-6 usage class (1 dynamic), bit 7 software vertex
// processing (set by the device), 8-15 blend count, 16-31 FVF code.
//
// The device creates streams; their creation and Destroy live with the
// stream operations of the device.

#include <cstdint>

#include "engine/core/memory/resource.h"

namespace pf::gfx {
class CVertexBuffer9;
}

namespace hxgl {

class IMemoryAllocator;

inline constexpr uint32_t kStreamUsageMask = 0x7Fu;
inline constexpr uint32_t kStreamUsageDynamic = 1u;
inline constexpr uint32_t kStreamSoftwareProcessing = 0x80u;

class CDX9VertexStream : public CResource {
 public:
  // Slot 2: leaves the device's list, releases the Direct3D object and
  // returns the block to `allocator`.
  void Destroy() override;

  int32_t AddRef() { return AddRefUnderGlobalLock(); }
  int32_t Release() { return ReleaseUnderGlobalLock(); }
  bool IsDynamic() const { return (kind & kStreamUsageMask) == kStreamUsageDynamic; }

  // Locks the whole buffer for writing (flags 0 for both usage kinds) and
  // stores its bytes in *out; null without a buffer or when the stream is
  // not lockable, without asking Direct3D.
  void Lock(void** out);
  // Unlocks; nothing without a buffer.
  void Unlock();

  CDX9VertexStream* next = nullptr;  // the device's dynamic list
  pf::gfx::CVertexBuffer9* buffer = nullptr;
  uint16_t stride = 0;               // recorded when bound
  uint8_t perVertex = 1;             // 0 marks per-instance data
  uint32_t length = 0;               // bytes
  uint32_t kind = 0;
  uint8_t lockable = 1;              // 0: Lock hands out nothing

  IMemoryAllocator* allocator = nullptr;  // the block's

 protected:
  friend class CDX9GraphicsDevice;
  CDX9VertexStream() = default;
  ~CDX9VertexStream() override = default;
};

}  // namespace hxgl
