#include "game/actor/resource/act_stream_allocator.h"

#include <cstring>

#include "engine/gfx/dx9_index_stream.h"
#include "engine/gfx/dx9_vertex_stream.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/resource/act_graphics_lock.h"
#include "game/actor/resource/act_rsc_data.h"

namespace {

bool IsUsedRegion(const ActStreamRegion* region) {
  return region->id >= 0 && region->id <= kActModelRscLastId;
}

template <typename Stream>
void StartWithOneRegion(CActStreamAllocatorTmpl<Stream>* a, Stream* stream, uint32_t bytes, uint32_t reserve) {
  a->stream = stream;
  for (auto& area : a->areas) area.stream = stream;
  a->areas[0].Place(0, bytes, 0);
  a->ordered[0] = &a->records[0];
  a->count = 1;
  a->reserve = reserve;
}

// The first record whose area has size 0 and that is not in the ordered
// list (a region that took no bytes stays in the list with size 0).
template <typename Stream>
ActStreamRegion* FirstSpareRegion(CActStreamAllocatorTmpl<Stream>* a) {
  for (ActStreamRegion& record : a->records) {
    if (record.area->size != 0) continue;
    bool listed = false;
    for (uint32_t i = 0; i < a->count && !listed; ++i) listed = a->ordered[i] == &record;
    if (!listed) return &record;
  }
  return nullptr;
}

// An old place of a moved region: reserved, but no longer the region.
template <typename Stream>
bool IsPendingMove(const CActStreamAllocatorTmpl<Stream>* a, const ActStreamRegion* region) {
  for (int32_t i = 0; a->pendingMoves[i] != nullptr; ++i) {
    if (a->pendingMoves[i] == region) return true;
  }
  return false;
}

template <typename Stream>
int32_t IndexOf(const CActStreamAllocatorTmpl<Stream>* a, const ActStreamRegion* region) {
  for (uint32_t i = 0; i < a->count; ++i) {
    if (a->ordered[i] == region) return static_cast<int32_t>(i);
  }
  return -1;
}

template <typename Stream>
void InsertAt(CActStreamAllocatorTmpl<Stream>* a, uint32_t at, ActStreamRegion* region) {
  for (uint32_t i = a->count; i > at; --i) a->ordered[i] = a->ordered[i - 1];
  a->ordered[at] = region;
  a->ordered[++a->count] = nullptr;
}

template <typename Stream>
void RemoveAt(CActStreamAllocatorTmpl<Stream>* a, uint32_t at) {
  for (uint32_t i = at; i + 1 < a->count; ++i) a->ordered[i] = a->ordered[i + 1];
  a->ordered[--a->count] = nullptr;
}

}  // namespace

template <typename Stream>
CActStreamAllocatorTmpl<Stream>::CActStreamAllocatorTmpl() {
  for (int32_t i = 0; i < kActStreamRegionCount; ++i) records[i].area = &areas[i];
}

template <typename Stream>
CActStreamAllocatorTmpl<Stream>::~CActStreamAllocatorTmpl() {
  ResetActorStreamAllocator(this);
}

bool InitActorStreamAllocator(CActVertexStreamAllocator* a, uint32_t bytes, uint32_t reserve) {
  ResetActorStreamAllocator(a);
  hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice();
  if (device == nullptr || bytes == 0) return false;
  hxgl::CDX9VertexStream* stream = nullptr;
  {
    ActGraphicsLockScope lock(device);
    stream = device->CreateVertexStream(nullptr, bytes, 0);
  }
  if (stream == nullptr) return false;
  StartWithOneRegion(a, stream, bytes, reserve);
  return true;
}

bool InitActorStreamAllocator(CActIndexStreamAllocator* a, uint32_t bytes, uint32_t indexFormat, uint32_t reserve) {
  ResetActorStreamAllocator(a);
  hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice();
  if (device == nullptr || bytes == 0) return false;
  hxgl::CDX9IndexStream* stream = nullptr;
  {
    ActGraphicsLockScope lock(device);
    stream = device->CreateIndexStream(0, nullptr, bytes, indexFormat, 0);
  }
  if (stream == nullptr) return false;
  StartWithOneRegion(a, stream, bytes, reserve);
  return true;
}

template <typename Stream>
void ResetActorStreamAllocator(CActStreamAllocatorTmpl<Stream>* a) {
  if (a->stream != nullptr) a->stream->Release();
  a->stream = nullptr;
  for (ActStreamRegion*& link : a->ordered) link = nullptr;
  for (ActStreamRegion*& link : a->pendingMoves) link = nullptr;
  for (int32_t i = 0; i < kActStreamRegionCount; ++i) {
    a->areas[i].stream = nullptr;
    a->areas[i].Place(0, 0, 0);
    a->areas[i].moves = 0;
    a->records[i] = {&a->areas[i], -1, -1};
  }
  a->count = 0;
  a->endOffset = 0;
  a->reserve = 0;
  a->flags = 0;
  a->stamp = 0;
}

template <typename Stream>
ActStreamRegion* OpenStreamRegion(CActStreamAllocatorTmpl<Stream>* a, int32_t id, int32_t owner) {
  if (a->count == 0 || IsUsedRegion(a->ordered[a->count - 1])) return nullptr;
  ActStreamRegion* tail = a->ordered[a->count - 1];
  tail->id = id;
  tail->owner = owner;
  a->flags |= kStreamRegionOpen;
  a->endOffset = 0;
  return tail;
}

template <typename Stream>
ActStreamRegion* FindStreamRegion(CActStreamAllocatorTmpl<Stream>* a, int32_t id, int32_t owner) {
  for (uint32_t i = 0; i < a->count; ++i) {
    ActStreamRegion* region = a->ordered[i];
    if (region->id == id && (owner < 0 || region->owner == owner) && !IsPendingMove(a, region)) return region;
  }
  return nullptr;
}

template <typename Stream>
bool CommitStreamRegion(CActStreamAllocatorTmpl<Stream>* a, int32_t id, int32_t owner) {
  ActStreamRegion* region = FindStreamRegion(a, id, owner);
  if (region == nullptr) return false;
  CommitStreamRegionAt(a, region);
  return true;
}

template <typename Stream>
void CommitStreamRegionAt(CActStreamAllocatorTmpl<Stream>* a, ActStreamRegion* region) {
  a->flags &= ~kStreamRegionOpen;
  CActStreamArea* area = region->area;
  const uint32_t written = a->endOffset < area->size ? a->endOffset : area->size;
  const uint32_t rest = area->size - written;
  const int32_t at = IndexOf(a, region);
  ActStreamRegion* spare = FirstSpareRegion(a);
  // Without room for the rest (nothing left, no spare record or a full
  // list) the region keeps all its bytes.
  if (rest == 0 || spare == nullptr || at < 0 || a->count >= static_cast<uint32_t>(kActStreamRegionCount)) return;
  area->Place(area->start, written, 0);
  spare->area->Place(area->start + written, rest, 0);
  spare->id = -1;
  spare->owner = -1;
  InsertAt(a, static_cast<uint32_t>(at) + 1, spare);
}

template <typename Stream>
bool ReleaseStreamRegion(CActStreamAllocatorTmpl<Stream>* a, int32_t id, int32_t owner) {
  ActStreamRegion* region = FindStreamRegion(a, id, owner);
  if (region == nullptr) return false;
  region->id = -1;
  region->owner = -1;
  a->flags |= kStreamCompactionRequested;
  return true;
}

template <typename Stream>
uint32_t GetStreamFreeTail(const CActStreamAllocatorTmpl<Stream>* a) {
  if (a->count == 0 || IsUsedRegion(a->ordered[a->count - 1])) return 0;
  const uint32_t size = a->ordered[a->count - 1]->area->size;
  return size > a->reserve ? size - a->reserve : 0;
}

// ------------------------------------------------------------- compaction

namespace {

// Copies a used region's bytes inside the device stream (the places may
// overlap) and tells the owner of the data. False when the stream cannot
// be locked: then nothing moved.
template <typename Stream>
bool MoveRegionBytes(CActStreamAllocatorTmpl<Stream>* a, const ActStreamRegion* region, uint32_t newStart) {
  const uint32_t oldStart = region->area->start;
  const uint32_t size = region->area->size;
  if (size != 0 && oldStart != newStart) {
    void* bytes = nullptr;
    a->stream->Lock(&bytes);
    if (bytes == nullptr) return false;
    std::memmove(static_cast<uint8_t*>(bytes) + newStart, static_cast<uint8_t*>(bytes) + oldStart, size);
    a->stream->Unlock();
  }
  if (a->relocate != nullptr) a->relocate(a->relocateContext, a->stream, region->id, region->owner, oldStart, newStart, size);
  return true;
}

// The record `old` describes a moved region's old place and keeps its data
// reserved (a used id, so nothing merges it or writes there) until the
// pending moves are freed.
template <typename Stream>
void AddPendingMove(CActStreamAllocatorTmpl<Stream>* a, ActStreamRegion* old) {
  int32_t n = 0;
  while (a->pendingMoves[n] != nullptr) ++n;
  a->pendingMoves[n] = old;
  a->pendingMoves[n + 1] = nullptr;
}

// Moves the used region Y to the start of the free region X, which is at
// least as large; X's record then holds Y's old place and identity as a
// pending move. The caller fixes the order. True when it moved.
template <typename Stream>
bool MoveIntoHole(CActStreamAllocatorTmpl<Stream>* a, ActStreamRegion* x, ActStreamRegion* y) {
  const uint32_t yStart = y->area->start;
  const uint32_t ySize = y->area->size;
  if (!MoveRegionBytes(a, y, x->area->start)) return false;
  y->area->Place(x->area->start, ySize, 0);
  ++y->area->moves;
  x->area->Place(yStart, ySize, 0);
  x->id = y->id;
  x->owner = y->owner;
  AddPendingMove(a, x);
  return true;
}

// Moves the used region Y at ordered[i + 1] over the free region X at
// ordered[i] (or to the tail when Y is larger). True when it moved.
template <typename Stream>
bool MoveDown(CActStreamAllocatorTmpl<Stream>* a, uint32_t i) {
  ActStreamRegion* x = a->ordered[i];
  ActStreamRegion* y = a->ordered[i + 1];
  const uint32_t xStart = x->area->start;
  const uint32_t xSize = x->area->size;
  const uint32_t yStart = y->area->start;
  const uint32_t ySize = y->area->size;
  if (ySize == xSize) {
    if (!MoveIntoHole(a, x, y)) return false;
    a->ordered[i] = y;
    a->ordered[i + 1] = x;
    return true;
  }
  ActStreamRegion* spare = FirstSpareRegion(a);
  if (spare == nullptr || a->count >= static_cast<uint32_t>(kActStreamRegionCount)) return false;
  if (ySize < xSize) {
    if (!MoveIntoHole(a, x, y)) return false;
    spare->area->Place(xStart + ySize, xSize - ySize, 0);
    spare->id = -1;
    spare->owner = -1;
    a->ordered[i] = y;
    a->ordered[i + 1] = spare;
    InsertAt(a, i + 2, x);
    return true;
  }
  // Larger: to the free tail, when it is free and holds Y.
  ActStreamRegion* tail = a->ordered[a->count - 1];
  if (tail == y || IsUsedRegion(tail) || tail->area->size < ySize) return false;
  const uint32_t tailStart = tail->area->start;
  if (!MoveRegionBytes(a, y, tailStart)) return false;
  spare->area->Place(yStart, ySize, 0);
  spare->id = y->id;
  spare->owner = y->owner;
  y->area->Place(tailStart, ySize, 0);
  ++y->area->moves;
  a->ordered[i + 1] = spare;
  const uint32_t rest = tail->area->size - ySize;
  if (rest == 0) {
    // Y took the whole tail: the tail's record becomes a spare.
    tail->area->Place(0, 0, 0);
    a->ordered[a->count - 1] = y;
  } else {
    tail->area->Place(tailStart + ySize, rest, 0);
    InsertAt(a, a->count - 1, y);
  }
  AddPendingMove(a, spare);
  return true;
}

}  // namespace

template <typename Stream>
bool CompactStreamAllocator(CActStreamAllocatorTmpl<Stream>* a) {
  if (a->pendingMoves[0] != nullptr) {
    // The frame being drawn may still read the old places.
    if (GetSharedFrameCounter() <= a->stamp) return false;
    for (int32_t n = 0; a->pendingMoves[n] != nullptr; ++n) {
      a->pendingMoves[n]->id = -1;
      a->pendingMoves[n]->owner = -1;
      a->pendingMoves[n] = nullptr;
    }
    return true;
  }
  // The open region's writer holds its place: nothing moves under it.
  if (a->stream == nullptr || (a->flags & kStreamRegionOpen) != 0) return false;
  int32_t moves = 0;
  // A region moved to the tail comes up again further on: it moves once a
  // step.
  const ActStreamRegion* moved[kActStreamPendingMoveCount] = {};
  const auto movedThisStep = [&](const ActStreamRegion* r) {
    for (int32_t m = 0; m < moves; ++m) {
      if (moved[m] == r) return true;
    }
    return false;
  };
  uint32_t i = 0;
  while (i + 1 < a->count && moves < kActStreamPendingMoveCount) {
    ActStreamRegion* x = a->ordered[i];
    ActStreamRegion* y = a->ordered[i + 1];
    if (IsUsedRegion(x)) {
      ++i;
      continue;
    }
    if (x->area->size == 0) {
      // An empty free record is no room: dropped, so nothing is moved into
      // it (a move "into" no room would send its neighbour to the tail).
      x->area->Place(0, 0, 0);
      x->id = -1;
      x->owner = -1;
      RemoveAt(a, i);
      continue;
    }
    if (!IsUsedRegion(y)) {
      x->area->Place(x->area->start, x->area->size + y->area->size, 0);
      y->area->Place(0, 0, 0);
      y->id = -1;
      y->owner = -1;
      RemoveAt(a, i + 1);
      continue;  // X may merge with the next one too
    }
    // An old place waiting to be freed is not moved either.
    if (y->id != kStreamPinnedRegionId && !IsPendingMove(a, y) && !movedThisStep(y) && MoveDown(a, i)) {
      moved[moves++] = y;
    }
    ++i;
  }
  if (moves == 0) {
    a->flags &= ~kStreamCompactionRequested;
    return false;
  }
  a->stamp = GetSharedFrameCounter();
  return true;
}

#define ACT_STREAM_ALLOCATOR_INSTANCE(Stream)                                                          \
  template class CActStreamAllocatorTmpl<Stream>;                                                      \
  template void ResetActorStreamAllocator(CActStreamAllocatorTmpl<Stream>*);                           \
  template ActStreamRegion* OpenStreamRegion(CActStreamAllocatorTmpl<Stream>*, int32_t, int32_t);      \
  template void CommitStreamRegionAt(CActStreamAllocatorTmpl<Stream>*, ActStreamRegion*);             \
  template ActStreamRegion* FindStreamRegion(CActStreamAllocatorTmpl<Stream>*, int32_t, int32_t);      \
  template bool CommitStreamRegion(CActStreamAllocatorTmpl<Stream>*, int32_t, int32_t);                \
  template bool ReleaseStreamRegion(CActStreamAllocatorTmpl<Stream>*, int32_t, int32_t);               \
  template uint32_t GetStreamFreeTail(const CActStreamAllocatorTmpl<Stream>*);                         \
  template bool CompactStreamAllocator(CActStreamAllocatorTmpl<Stream>*);

ACT_STREAM_ALLOCATOR_INSTANCE(hxgl::CDX9VertexStream)
ACT_STREAM_ALLOCATOR_INSTANCE(hxgl::CDX9IndexStream)
