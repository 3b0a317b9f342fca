// Sections: creation and building, taking and giving, chains.

#include "engine/effect/effect_record_pool.h"

#include <cstring>

namespace hxgl {

namespace {

// Keeps equal-sized particle records directly behind a pool header and moves them between a free
// list and a used list. The header stores its list heads and neighbouring pools as signed byte
// offsets from itself, with 0 for none, while records link to each other by pointer. Building
// zeroes the records and puts them all on the free list; Take searches along a chain of pools for
// a free one, and Give returns it. A record must go back to the pool that Take reported as its
// source.
constexpr uint32_t kMaxRecords = 0xFFFF;

// The header is copied onto each record, so it has to fit; a multiple of 8 keeps every record at
// the same 8-byte alignment as the first.
bool UsableRecordSize(uint32_t size) { return size >= sizeof(EffectRecordHeader) && size % 8 == 0; }

uint8_t* FirstRecord(EffectRecordPool* pool) { return reinterpret_cast<uint8_t*>(pool) + sizeof(EffectRecordPool); }

}  // namespace

bool EffectRecordPool::LinkTo(int32_t* slot, const void* target) {
  if (target == nullptr) {
    *slot = 0;
    return true;
  }
  const int64_t offset = reinterpret_cast<const uint8_t*>(target) - reinterpret_cast<uint8_t*>(this);
  // Targets must lie within about 2 GiB of this pool. Offset 0 is refused because it would read
  // back as no link, and a failure leaves the slot unchanged.
  if (offset < INT32_MIN || offset > INT32_MAX || offset == 0) return false;
  *slot = static_cast<int32_t>(offset);
  return true;
}

// ------------------------------------------------- creation and building ---

EffectRecordPool* EffectRecordPool::Create(IMemoryAllocator* allocator, const void* recordTemplate,
                                           uint32_t count) {
  if (allocator == nullptr || recordTemplate == nullptr || count > kMaxRecords) return nullptr;
  uint32_t recordSize = 0;
  // The record size is the first word of the template, copied out because the template may lie at
  // any alignment.
  std::memcpy(&recordSize, recordTemplate, sizeof(recordSize));
  if (!UsableRecordSize(recordSize)) return nullptr;
  const uint64_t records = uint64_t{recordSize} * count;
  if (records + sizeof(EffectRecordPool) > 0x80000000u) return nullptr;
  // No lock: a stand-alone pool belongs to one particle group.
  EffectHeapRecord* record = EffectHeap::NewRecord(allocator, sizeof(EffectRecordPool) + records, 0);
  if (record == nullptr) return nullptr;
  EffectRecordPool* pool = reinterpret_cast<EffectRecordPool*>(EffectHeap::RootOf(record));
  // The smallest order, from kMinOrder up, whose power of two holds the records without the pool
  // header. For 100 records of 96 bytes, 9600 bytes, this is 14 unless kMinOrder is larger.
  uint32_t order = EffectHeap::kMinOrder;
  while ((uint64_t{1} << order) < records) ++order;
  pool->order = static_cast<uint8_t>(order);
  pool->splitCount = 0;
  pool->flags = kEffectBlockRoot | kEffectBlockInUse | kEffectBlockOwnsAllocation;
  pool->freeBytes = 0;
  // The exact size is stored, not the power of two. With splitCount 0, Rebuild therefore arrives
  // at the same record count for the same record size.
  pool->size = static_cast<uint32_t>(records + sizeof(EffectRecordPool));
  if (!Build(pool, count, recordSize, recordTemplate)) {
    EffectHeap::Destroy(pool->Block());
    return nullptr;
  }
  return pool;
}

bool EffectRecordPool::Build(EffectRecordPool* pool, uint32_t count, uint32_t recordSize,
                             const void* recordTemplate) {
  // An empty pool is accepted with any record size, since no record is then laid out.
  if (pool == nullptr || count > kMaxRecords || (count > 0 && !UsableRecordSize(recordSize))) {
    return false;
  }
  pool->capacity = static_cast<uint16_t>(count);
  pool->liveCount = 0;
  // The chain links are simply zeroed and the neighbours are not told, so a pool inside a chain
  // has to be unlinked before it is built again.
  pool->previousPool = 0;
  pool->nextPool = 0;
  pool->usedHead = 0;
  pool->freeHead = 0;
  uint8_t* first = FirstRecord(pool);
  // A record starts clean: the bytes a group's program does not write (its
  // draw command among them) are never what the heap held before.
  std::memset(first, 0, uint64_t{count} * recordSize);
  for (uint32_t i = 0; i < count; ++i) {
    // Only the header part comes from the template; the rest of each record stays zero.
    std::memcpy(first + uint64_t{i} * recordSize, recordTemplate, sizeof(EffectRecordHeader));
  }
  // The link to the next pool was cleared above, so this resets this pool alone.
  RelinkChain(pool, recordSize);
  return true;
}

bool EffectRecordPool::Rebuild(EffectRecordPool* pool, const void* recordTemplate) {
  if (pool == nullptr || recordTemplate == nullptr) return false;
  uint32_t recordSize = 0;
  std::memcpy(&recordSize, recordTemplate, sizeof(recordSize));
  if (!UsableRecordSize(recordSize)) return false;
  // Each split halves the share of the block: a size of 65536 with splitCount 2 leaves 16384
  // bytes. The test on the next line keeps the subtraction from wrapping when the share is smaller
  // than the pool header.
  const uint32_t own = pool->size >> pool->splitCount;
  uint32_t count = own < sizeof(EffectRecordPool) ? 0 : (own - sizeof(EffectRecordPool)) / recordSize;
  if (count > kMaxRecords) count = kMaxRecords;
  return Build(pool, count, recordSize, recordTemplate);
}

void EffectRecordPool::RelinkChain(EffectRecordPool* first, uint32_t recordSize) {
  // Walks from the given pool forward; earlier pools are untouched. Records in use become free
  // too, so pointers to them must be dropped. The whole chain must share one record size, since it
  // sets the stride.
  for (EffectRecordPool* pool = first; pool != nullptr; pool = pool->Next()) {
    pool->liveCount = 0;
    pool->usedHead = 0;
    pool->freeHead = 0;
    EffectRecordHeader* previous = nullptr;
    for (uint32_t i = 0; i < pool->capacity; ++i) {
      auto* record = reinterpret_cast<EffectRecordHeader*>(FirstRecord(pool) + uint64_t{i} * recordSize);
      record->state = kEffectRecordFree;
      record->previous = previous;
      record->next = nullptr;
      // The free list follows memory order, and the first record becomes the head.
      if (previous != nullptr) previous->next = record;
      else pool->LinkTo(&pool->freeHead, record);
      previous = record;
    }
  }
}

// --------------------------------------------------- taking and giving ---

EffectRecordHeader* EffectRecordPool::Take(EffectRecordPool* pool, EffectRecordPool** source) {
  while (pool != nullptr && pool->freeHead == 0) pool = pool->Next();
  if (pool == nullptr) return nullptr;
  EffectRecordHeader* record = pool->FreeHead();
  // Read before the record's links are overwritten for the used list. Both lists push and pop at
  // the head, so the record given back last is taken first, with its old contents apart from state
  // and links.
  EffectRecordHeader* next = record->next;
  if (next != nullptr) next->previous = nullptr;
  pool->LinkTo(&pool->freeHead, next);
  EffectRecordHeader* used = pool->UsedHead();
  record->previous = nullptr;
  record->next = used;
  if (used != nullptr) used->previous = record;
  pool->LinkTo(&pool->usedHead, record);
  record->state = kEffectRecordTaken;
  ++pool->liveCount;
  if (source != nullptr) *source = pool;
  return record;
}

void EffectRecordPool::Give(EffectRecordHeader* record, EffectRecordPool* pool) {
  if (record == nullptr || pool == nullptr) return;
  // The record leaves the used list before its links are reused. With A, B, C in use, giving back
  // B joins A and C and keeps the head; giving back A makes B the head.
  if (pool->UsedHead() == record) pool->LinkTo(&pool->usedHead, record->next);
  if (record->previous != nullptr) record->previous->next = record->next;
  if (record->next != nullptr) record->next->previous = record->previous;
  record->state = kEffectRecordFree;
  record->previous = nullptr;
  record->next = pool->FreeHead();
  if (record->next != nullptr) record->next->previous = record;
  pool->LinkTo(&pool->freeHead, record);
  --pool->liveCount;
}

// --------------------------------------------------------------- chains ---

bool EffectRecordPool::AppendBlock(EffectRecordPool* first, EffectRecordPool* pool) {
  if (first == nullptr || pool == nullptr) return false;
  EffectRecordPool* last = first;
  while (last->Next() != nullptr) last = last->Next();
  int32_t forward = 0;
  int32_t backward = 0;
  // Both offsets are computed into locals first, so if either is out of reach neither pool has
  // been changed.
  if (!last->LinkTo(&forward, pool) || !pool->LinkTo(&backward, last)) return false;
  // The appended pool's own forward link is not touched, so pools already behind it join the chain
  // as well.
  last->nextPool = forward;
  pool->previousPool = backward;
  return true;
}

void EffectRecordPool::UnlinkBlock(EffectRecordPool* pool) {
  if (pool == nullptr) return;
  EffectRecordPool* previous = pool->Previous();
  EffectRecordPool* next = pool->Next();
  // Neighbours of one chain were linked before, so they reach each other.
  if (previous != nullptr) previous->LinkTo(&previous->nextPool, next);
  // At the end of a chain a null neighbour makes LinkTo store 0, which marks the new end.
  if (next != nullptr) next->LinkTo(&next->previousPool, previous);
  pool->previousPool = 0;
  pool->nextPool = 0;
}

void EffectRecordPool::FreeChain(EffectRecordPool* pool) {
  while (pool != nullptr) {
    // Read first, because unlinking zeroes the link and the block is then freed. Pools before the
    // given one survive, and the last of them becomes the end of the chain.
    EffectRecordPool* next = pool->Next();
    UnlinkBlock(pool);
    EffectHeap::Free(pool->Block());
    pool = next;
  }
}

}  // namespace hxgl
