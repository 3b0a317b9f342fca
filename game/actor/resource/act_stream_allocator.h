#pragma once
// The actor resource set's stream allocators: one device vertex or index
// stream cut into address-ordered regions, each holding the geometry of
// one model resource. The model managers open a region at the free tail,
// let the engine write into it and commit it at the bytes written; a
// release frees the region and asks for compaction.
//
// Sections: regions, the allocator, the block of six, the operations.

#include <cstdint>

namespace hxgl {
class CDX9IndexStream;
class CDX9VertexStream;
}  // namespace hxgl

// ----------------------------------------------------------------- regions

inline constexpr int32_t kActStreamRegionCount = 128;
inline constexpr uint32_t kStreamRegionOpen = 0x1u;
inline constexpr uint32_t kStreamCompactionRequested = 0x2u;

// A region whose id is outside the model ids is free; a record of size 0
// is a spare, outside the ordered list.
struct ActStreamRegion {
  uint32_t start = 0;  // bytes into the device stream
  uint32_t size = 0;
  int32_t id = -1;
  int32_t owner = -1;
};

// --------------------------------------------------------------- allocator

template <typename Stream>
class CActStreamAllocatorTmpl {
 public:
  CActStreamAllocatorTmpl() = default;
  virtual ~CActStreamAllocatorTmpl();
  CActStreamAllocatorTmpl(const CActStreamAllocatorTmpl&) = delete;
  CActStreamAllocatorTmpl& operator=(const CActStreamAllocatorTmpl&) = delete;

  Stream* stream = nullptr;  // null while the allocator has no capacity
  ActStreamRegion* ordered[kActStreamRegionCount + 1] = {};  // by address, null-terminated
  ActStreamRegion records[kActStreamRegionCount];
  uint32_t endOffset = 0;  // what the open region's writer reported
  uint32_t reserve = 0;    // kept back from the free tail
  uint32_t flags = 0;
};

using CActVertexStreamAllocator = CActStreamAllocatorTmpl<hxgl::CDX9VertexStream>;
using CActIndexStreamAllocator = CActStreamAllocatorTmpl<hxgl::CDX9IndexStream>;

// The set's six allocators: four vertex-stream ones, then two index ones.
struct ActorStreamAllocatorBlock {
  CActVertexStreamAllocator vertex[4];
  CActIndexStreamAllocator index[2];
};

// ------------------------------------------------------------- operations

// Makes the device stream (under the graphics lock) and one free region
// over all of it. False without a device or a stream; the allocator then
// keeps no capacity.
bool InitActorStreamAllocator(CActVertexStreamAllocator* allocator, uint32_t bytes);
bool InitActorStreamAllocator(CActIndexStreamAllocator* allocator, uint32_t bytes, uint32_t indexFormat);
// Releases the stream and forgets every region.
template <typename Stream>
void ResetActorStreamAllocator(CActStreamAllocatorTmpl<Stream>* allocator);

// The free tail takes the id and owner and is open for writing; the region
// opened, or null when the last region is not free. Callers keep this
// region: a lookup by id may find another owner's live region of the id.
template <typename Stream>
ActStreamRegion* OpenStreamRegion(CActStreamAllocatorTmpl<Stream>* allocator, int32_t id, int32_t owner);
// The first region of the id whose owner matches (a negative owner matches
// any); null when none.
template <typename Stream>
ActStreamRegion* FindStreamRegion(CActStreamAllocatorTmpl<Stream>* allocator, int32_t id, int32_t owner);
// Cuts the region at the end offset; the rest becomes a free region right
// behind it. False when the region is not there.
template <typename Stream>
bool CommitStreamRegion(CActStreamAllocatorTmpl<Stream>* allocator, int32_t id, int32_t owner);
// The same for a region of the ordered list the caller holds.
template <typename Stream>
void CommitStreamRegionAt(CActStreamAllocatorTmpl<Stream>* allocator, ActStreamRegion* region);
// Frees the region and asks for compaction (asked even when no region
// matches).
template <typename Stream>
void ReleaseStreamRegion(CActStreamAllocatorTmpl<Stream>* allocator, int32_t id, int32_t owner);
// Bytes left in the free tail after the reserve; 0 when the tail is used.
template <typename Stream>
uint32_t GetStreamFreeTail(const CActStreamAllocatorTmpl<Stream>* allocator);
