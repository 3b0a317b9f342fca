#include "game/actor/resource/act_stream_allocator.h"

#include "engine/gfx/dx9_index_stream.h"
#include "engine/gfx/dx9_vertex_stream.h"
#include "game/actor/resource/act_graphics_lock.h"
#include "game/actor/resource/act_rsc_data.h"

namespace {

bool IsUsedRegion(const ActStreamRegion* region) {
  return region->id >= 0 && region->id <= kActModelRscLastId;
}

template <typename Stream>
int32_t OrderedCount(const CActStreamAllocatorTmpl<Stream>* a) {
  int32_t n = 0;
  while (n < kActStreamRegionCount && a->ordered[n] != nullptr) ++n;
  return n;
}

template <typename Stream>
void StartWithOneRegion(CActStreamAllocatorTmpl<Stream>* a, Stream* stream, uint32_t bytes) {
  a->stream = stream;
  a->records[0] = {0, bytes, -1, -1};
  a->ordered[0] = &a->records[0];
}

// The first record of size 0 outside the ordered list (a region that took
// no bytes stays in the list with size 0).
template <typename Stream>
ActStreamRegion* FirstSpareRegion(CActStreamAllocatorTmpl<Stream>* a, int32_t n) {
  for (ActStreamRegion& record : a->records) {
    if (record.size != 0) continue;
    bool listed = false;
    for (int32_t i = 0; i < n && !listed; ++i) listed = a->ordered[i] == &record;
    if (!listed) return &record;
  }
  return nullptr;
}

}  // namespace

template <typename Stream>
CActStreamAllocatorTmpl<Stream>::~CActStreamAllocatorTmpl() {
  ResetActorStreamAllocator(this);
}

bool InitActorStreamAllocator(CActVertexStreamAllocator* a, uint32_t bytes) {
  ResetActorStreamAllocator(a);
  hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice();
  if (device == nullptr || bytes == 0) return false;
  hxgl::CDX9VertexStream* stream = nullptr;
  {
    ActGraphicsLockScope lock(device);
    stream = device->CreateVertexStream(nullptr, bytes, 0);
  }
  if (stream == nullptr) return false;
  StartWithOneRegion(a, stream, bytes);
  return true;
}

bool InitActorStreamAllocator(CActIndexStreamAllocator* a, uint32_t bytes, uint32_t indexFormat) {
  ResetActorStreamAllocator(a);
  hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice();
  if (device == nullptr || bytes == 0) return false;
  hxgl::CDX9IndexStream* stream = nullptr;
  {
    ActGraphicsLockScope lock(device);
    stream = device->CreateIndexStream(0, nullptr, bytes, indexFormat, 0);
  }
  if (stream == nullptr) return false;
  StartWithOneRegion(a, stream, bytes);
  return true;
}

template <typename Stream>
void ResetActorStreamAllocator(CActStreamAllocatorTmpl<Stream>* a) {
  if (a->stream != nullptr) a->stream->Release();
  a->stream = nullptr;
  for (ActStreamRegion*& link : a->ordered) link = nullptr;
  for (ActStreamRegion& record : a->records) record = ActStreamRegion();
  a->endOffset = 0;
  a->reserve = 0;
  a->flags = 0;
}

template <typename Stream>
ActStreamRegion* OpenStreamRegion(CActStreamAllocatorTmpl<Stream>* a, int32_t id, int32_t owner) {
  const int32_t n = OrderedCount(a);
  if (n == 0 || IsUsedRegion(a->ordered[n - 1])) return nullptr;
  ActStreamRegion* tail = a->ordered[n - 1];
  tail->id = id;
  tail->owner = owner;
  a->flags |= kStreamRegionOpen;
  a->endOffset = 0;
  return tail;
}

template <typename Stream>
ActStreamRegion* FindStreamRegion(CActStreamAllocatorTmpl<Stream>* a, int32_t id, int32_t owner) {
  for (int32_t i = 0; i < kActStreamRegionCount && a->ordered[i] != nullptr; ++i) {
    ActStreamRegion* region = a->ordered[i];
    if (region->id == id && (owner < 0 || region->owner == owner)) return region;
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
  const uint32_t written = a->endOffset < region->size ? a->endOffset : region->size;
  const uint32_t rest = region->size - written;
  const int32_t n = OrderedCount(a);
  ActStreamRegion* spare = FirstSpareRegion(a, n);
  // Without room for the rest (nothing left, no spare record or a full
  // list) the region keeps all its bytes.
  if (rest == 0 || spare == nullptr || n >= kActStreamRegionCount) return;
  region->size = written;
  *spare = {region->start + written, rest, -1, -1};
  int32_t at = 0;
  while (a->ordered[at] != region) ++at;
  for (int32_t i = n; i > at + 1; --i) a->ordered[i] = a->ordered[i - 1];
  a->ordered[at + 1] = spare;
  a->ordered[n + 1] = nullptr;
}

template <typename Stream>
void ReleaseStreamRegion(CActStreamAllocatorTmpl<Stream>* a, int32_t id, int32_t owner) {
  ActStreamRegion* region = FindStreamRegion(a, id, owner);
  if (region != nullptr) {
    region->id = -1;
    region->owner = -1;
  }
  a->flags |= kStreamCompactionRequested;
}

template <typename Stream>
uint32_t GetStreamFreeTail(const CActStreamAllocatorTmpl<Stream>* a) {
  const int32_t n = OrderedCount(a);
  if (n == 0 || IsUsedRegion(a->ordered[n - 1])) return 0;
  const uint32_t size = a->ordered[n - 1]->size;
  return size > a->reserve ? size - a->reserve : 0;
}

#define ACT_STREAM_ALLOCATOR_INSTANCE(Stream)                                                          \
  template class CActStreamAllocatorTmpl<Stream>;                                                      \
  template void ResetActorStreamAllocator(CActStreamAllocatorTmpl<Stream>*);                           \
  template ActStreamRegion* OpenStreamRegion(CActStreamAllocatorTmpl<Stream>*, int32_t, int32_t);      \
  template void CommitStreamRegionAt(CActStreamAllocatorTmpl<Stream>*, ActStreamRegion*);             \
  template ActStreamRegion* FindStreamRegion(CActStreamAllocatorTmpl<Stream>*, int32_t, int32_t);      \
  template bool CommitStreamRegion(CActStreamAllocatorTmpl<Stream>*, int32_t, int32_t);                \
  template void ReleaseStreamRegion(CActStreamAllocatorTmpl<Stream>*, int32_t, int32_t);               \
  template uint32_t GetStreamFreeTail(const CActStreamAllocatorTmpl<Stream>*);

ACT_STREAM_ALLOCATOR_INSTANCE(hxgl::CDX9VertexStream)
ACT_STREAM_ALLOCATOR_INSTANCE(hxgl::CDX9IndexStream)
