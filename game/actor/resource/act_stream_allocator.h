#pragma once
// The actor resource set's stream allocators: one device vertex or index
// stream cut into address-ordered regions, each holding the geometry of
// one model resource. The model managers open a region at the free tail,
// let the engine write into it and commit it at the bytes written; a
// release frees the region and asks for compaction, which moves used
// regions down over the holes a few at a time. A moved region's old place
// stays reserved until the frame that may still draw from it is over.
//
// Sections: areas, regions, the allocator, the block of six, the
// operations.

#include <cstdint>

#include "game/actor/resource/act_rsc_data.h"

namespace hxgl {
class CDX9IndexStream;
class CDX9VertexStream;
}  // namespace hxgl

// ------------------------------------------------------------------- areas

// The bytes of a device stream that one region covers.
class CActStreamArea {
 public:
  CActStreamArea() = default;
  virtual ~CActStreamArea() = default;
  CActStreamArea(const CActStreamArea&) = delete;
  CActStreamArea& operator=(const CActStreamArea&) = delete;

  // Slot 1: the area now covers [start, start + size) of its stream. Size
  // 0 turns the record into a spare.
  virtual void Place(uint32_t newStart, uint32_t newSize, uint32_t lockFlags) {
    start = newStart;
    size = newSize;
    this->lockFlags = lockFlags;
  }

  uint32_t start = 0;  // bytes into the device stream
  uint32_t size = 0;
  uint32_t lockFlags = 0;
  uint32_t moves = 0;  // how often compaction moved the area's data
};

// An area of one kind of device stream.
template <typename Stream, typename AreaBase>
class CActStreamAreaTmpl : public AreaBase {
 public:
  Stream* stream = nullptr;  // the allocator's; not referenced by the area
};

using CActVertexStream = CActStreamAreaTmpl<hxgl::CDX9VertexStream, CActStreamArea>;
using CActIndexStream = CActStreamAreaTmpl<hxgl::CDX9IndexStream, CActStreamArea>;

template <typename Stream>
struct ActStreamAreaOf;
template <>
struct ActStreamAreaOf<hxgl::CDX9VertexStream> {
  using Type = CActVertexStream;
};
template <>
struct ActStreamAreaOf<hxgl::CDX9IndexStream> {
  using Type = CActIndexStream;
};

// ----------------------------------------------------------------- regions

inline constexpr int32_t kActStreamRegionCount = 128;
inline constexpr int32_t kActStreamPendingMoveCount = 3;
inline constexpr uint32_t kStreamRegionOpen = 0x1u;
inline constexpr uint32_t kStreamCompactionRequested = 0x2u;
// A region of this id is never moved by compaction.
inline constexpr int32_t kStreamPinnedRegionId = kActModelRscLastId;

// A region whose id is outside the model ids is free; a record whose area
// has size 0 and that is not in the ordered list is a spare.
struct ActStreamRegion {
  CActStreamArea* area = nullptr;  // record i's area is area i of the allocator
  int32_t id = -1;
  int32_t owner = -1;
};

// Told after compaction copied a used region's bytes from `oldStart` to
// `newStart` of the device stream `stream`, so that what points into the
// old place (a model's stream offsets) follows the data.
using StreamRegionRelocateFn = void (*)(void* context, const void* stream, int32_t id, int32_t owner,
                                        uint32_t oldStart, uint32_t newStart, uint32_t size);

// --------------------------------------------------------------- allocator

template <typename Stream>
class CActStreamAllocatorTmpl {
 public:
  using Area = typename ActStreamAreaOf<Stream>::Type;

  CActStreamAllocatorTmpl();
  virtual ~CActStreamAllocatorTmpl();
  CActStreamAllocatorTmpl(const CActStreamAllocatorTmpl&) = delete;
  CActStreamAllocatorTmpl& operator=(const CActStreamAllocatorTmpl&) = delete;

  uint32_t count = 0;        // regions in the ordered list
  Stream* stream = nullptr;  // null while the allocator has no capacity
  ActStreamRegion* ordered[kActStreamRegionCount + 1] = {};  // by address, null-terminated
  ActStreamRegion* pendingMoves[kActStreamPendingMoveCount + 1] = {};  // old places, null-terminated
  ActStreamRegion records[kActStreamRegionCount];
  Area areas[kActStreamRegionCount];
  uint32_t endOffset = 0;  // what the open region's writer reported
  uint32_t reserve = 0;    // kept back from the free tail
  uint32_t flags = 0;
  uint64_t stamp = 0;  // the shared frame count when the pending moves were made
  StreamRegionRelocateFn relocate = nullptr;
  void* relocateContext = nullptr;
};

using CActVertexStreamAllocator = CActStreamAllocatorTmpl<hxgl::CDX9VertexStream>;
using CActIndexStreamAllocator = CActStreamAllocatorTmpl<hxgl::CDX9IndexStream>;

// The set's six allocators: four vertex-stream ones, then two index ones.
struct ActorStreamAllocatorBlock {
  CActVertexStreamAllocator vertex[4];
  CActIndexStreamAllocator index[2];
};

// ------------------------------------------------------------- operations

// Makes a device stream of `bytes` (under the graphics lock) and one free
// region over all of it, the free tail; `reserve` bytes of the tail are
// kept back. False without a device or a stream; the allocator then keeps
// no capacity.
bool InitActorStreamAllocator(CActVertexStreamAllocator* allocator, uint32_t bytes, uint32_t reserve = 0);
bool InitActorStreamAllocator(CActIndexStreamAllocator* allocator, uint32_t bytes, uint32_t indexFormat,
                              uint32_t reserve = 0);
// Releases the stream and forgets every region and pending move.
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
// behind it. False, with nothing changed, when the region is not there.
template <typename Stream>
bool CommitStreamRegion(CActStreamAllocatorTmpl<Stream>* allocator, int32_t id, int32_t owner);
// The same for a region of the ordered list the caller holds.
template <typename Stream>
void CommitStreamRegionAt(CActStreamAllocatorTmpl<Stream>* allocator, ActStreamRegion* region);
// Frees the region and asks for compaction. False, with nothing changed,
// when no region matches.
template <typename Stream>
bool ReleaseStreamRegion(CActStreamAllocatorTmpl<Stream>* allocator, int32_t id, int32_t owner);
// Bytes left in the free tail after the reserve; 0 when the tail is used.
template <typename Stream>
uint32_t GetStreamFreeTail(const CActStreamAllocatorTmpl<Stream>* allocator);

// One compaction step (at most three moves). True when it freed the old
// places of earlier moves or moved regions now; false while those old
// places must wait for the shared frame count to pass the stamp, while a
// region is open, and when nothing was left to move (which also clears the
// compaction request).
template <typename Stream>
bool CompactStreamAllocator(CActStreamAllocatorTmpl<Stream>* allocator);

// The region's start and size in the device stream.
inline uint32_t StreamRegionStart(const ActStreamRegion* region) { return region->area->start; }
inline uint32_t StreamRegionSize(const ActStreamRegion* region) { return region->area->size; }
