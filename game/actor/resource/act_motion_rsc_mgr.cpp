// The motion resource manager.
//
// Sections: block pools, record pools, the cartridge file, building and
// releasing cartridges, relocation, extra-motion packs, packs and the
// manager's slots, set-up and tear-down.

#include "game/actor/resource/act_motion_rsc_mgr.h"

#include <cstring>
#include <new>

#include "engine/core/files/byte_array_input_stream.h"
#include "engine/core/memory/arena_poison.h"
#include "engine/core/memory/program_heap.h"
#include "engine/scene/motion_data.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/resource/act_rsc_create_kinds.h"
#include "game/data/archive/whole_link_data_file.h"

namespace {

constexpr uint32_t kMotionBlockAlignShift = 5;  // 32-byte blocks
constexpr uint32_t kMotionArenaAlignment = 32;
// MakeCartridge divides the two area sizes by 4 to get a count of pointer cells, so 34000 gives
// 8500 cells and 4000 gives 1000. HasRoomFor turns away a cartridge file that needs more cells
// than its cartridge has.
constexpr uint32_t kSharedCartridgeAreaBytes = 34000;
constexpr uint32_t kOtherCartridgeAreaBytes = 4000;
constexpr uint32_t kCartridgeWorkBlockBytes = 1120;
// The work block has 1120 / 4 = 280 words. MakeCartridge clears words 0 to 269 with this count and
// then the last word, 279, on its own.
constexpr uint32_t kCartridgeWorkWordsCleared = 270;
constexpr uint32_t kMotionArchiveFileRecordBytes = 160;

// Common packs are the first id and the last two. FillMotionPackIndex maps them from cell 0 of the
// motion index, and FinishMotionPackIndex frees no read buffers for them, because those buffers
// belong to voice packs.
bool IsCommonPackId(int32_t packId) {
  return packId == kMotionExtraPackFirstId || packId == kMotionExtraPackLastId - 1 ||
         packId == kMotionExtraPackLastId;
}

// Moves a pointer by the distance its block moved. Null stays null, so an unset motion link does
// not turn into a stray address. The sum is made in unsigned arithmetic, where a negative delta
// wraps to the right result: 0x1040 with a delta of -0x40 gives 0x1000.
template <typename T>
T* Shifted(T* pointer, intptr_t delta) {
  if (pointer == nullptr) return nullptr;
  return reinterpret_cast<T*>(reinterpret_cast<uintptr_t>(pointer) + static_cast<uintptr_t>(delta));
}

// The file readers put values together byte by byte, low byte first, so they work at odd addresses
// and do not depend on the byte order of the machine.
uint16_t ReadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t ReadU32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
// Link and motion ids are signed in the file: the bytes FF FF FF FF read as -1, which the builder
// takes as no motion.
int32_t ReadI32(const uint8_t* p) { return static_cast<int32_t>(ReadU32(p)); }

void* HeapAlloc(uint32_t bytes, uint32_t alignment) {
  return GetProgramHeap().heap.AllocAligned(bytes, alignment);
}
// Accepting null lets the failure and tear-down paths free every pointer they might hold without
// asking which allocation succeeded.
void HeapFree(void* p) {
  if (p != nullptr) GetProgramHeap().heap.Free(p);
}

}  // namespace

// ------------------------------------------------------------ block pools

bool InitMotionArena(uint32_t size, MotionBlockPool* pool) {
  *pool = MotionBlockPool{};
  // Rounds up to whole 32-byte units, so 33 becomes 64. A size of 0 gives 0, and so does one above
  // 0xFFFFFFE0, because the sum wraps; both are refused by the next test.
  const uint32_t rounded = (size + kMotionArenaAlignment - 1) & ~(kMotionArenaAlignment - 1);
  if (rounded == 0) return false;
  pool->memory = static_cast<uint8_t*>(HeapAlloc(rounded, kMotionArenaAlignment));
  pool->records = static_cast<MotionBlockRecord*>(HeapAlloc(sizeof(MotionBlockRecord) * kMotionBlockRecordCount, 16));
  pool->allocators =
      static_cast<CActMotionAllocatorEntity*>(HeapAlloc(sizeof(CActMotionAllocatorEntity) * kMotionBlockRecordCount, 16));
  pool->allocatorInUse = static_cast<uint8_t*>(HeapAlloc(kMotionBlockRecordCount, 16));
  // All four allocations are tried before the check, so one failure path can give back whichever
  // of them succeeded and leave the pool in its empty state.
  if (pool->memory == nullptr || pool->records == nullptr || pool->allocators == nullptr ||
      pool->allocatorInUse == nullptr) {
    HeapFree(pool->memory);
    HeapFree(pool->records);
    HeapFree(pool->allocators);
    HeapFree(pool->allocatorInUse);
    *pool = MotionBlockPool{};
    return false;
  }
  // The heap hands out raw memory, so each record and allocator is constructed in place.
  // SpareBlockRecord relies on this: it knows a spare record by its null allocator and null
  // address.
  for (uint32_t i = 0; i < kMotionBlockRecordCount; ++i) {
    new (&pool->records[i]) MotionBlockRecord();
    new (&pool->allocators[i]) CActMotionAllocatorEntity();
    pool->allocatorInUse[i] = 0;
  }
  // The pool starts as one hole over the whole arena. From here on the ordered list covers the
  // arena from its start without gaps, each entry being a block with an allocator or a hole
  // without one.
  pool->records[0].address = pool->memory;
  pool->records[0].size = rounded;
  pool->ordered[0] = &pool->records[0];
  pool->orderedCount = 1;
  pool->size = rounded;
  return true;
}

// Allocators are detached and destroyed while the arena still exists, and the memory goes back
// afterwards. Anything still living in a block is lost with it, so the owners must have released
// their motions first.
void FreeMotionArena(MotionBlockPool* pool) {
  if (pool->allocators != nullptr) {
    for (uint32_t i = 0; i < kMotionBlockRecordCount; ++i) {
      pool->allocators[i].Detach();
      pool->allocators[i].~CActMotionAllocatorEntity();
    }
  }
  // Heaps that were trimmed or moved leave closed bytes behind them.
  if (pool->memory != nullptr) hxgl::UnpoisonArenaBytes(pool->memory, pool->size);
  HeapFree(pool->memory);
  HeapFree(pool->records);
  HeapFree(pool->allocators);
  HeapFree(pool->allocatorInUse);
  *pool = MotionBlockPool{};
}

namespace {

// Holes are skipped by their null allocator, so a search for key -1, the key a released record
// carries, cannot match one. The result is a position in the ordered list, not in the record
// array.
int32_t FindBlockAt(const MotionBlockPool* pool, int32_t key) {
  for (uint32_t i = 0; i < pool->orderedCount; ++i) {
    if (pool->ordered[i]->allocator != nullptr && pool->ordered[i]->key == key) return static_cast<int32_t>(i);
  }
  return -1;
}

// A record outside the ordered list: no allocator and no address.
MotionBlockRecord* SpareBlockRecord(MotionBlockPool* pool) {
  for (uint32_t i = 0; i < kMotionBlockRecordCount; ++i) {
    MotionBlockRecord* record = &pool->records[i];
    if (record->allocator == nullptr && record->address == nullptr) return record;
  }
  return nullptr;
}

}  // namespace

// Opens the last hole of the pool as a block for the key. The allocator is given the whole tail,
// since the size needed is not known beforehand, and CloseBlock later hands back the unused end.
// For that reason one block at a time can be open. Null when a block is open, when the tail is
// itself a block, when no allocator is free, or when Init refuses.
CActMotionAllocatorEntity* OpenBlock(MotionBlockPool* pool, int32_t key) {
  if (pool->orderedCount == 0 || (pool->flags & kMotionBlockOpen) != 0) return nullptr;
  // Holes further down are not used, even large ones. They become usable once compaction has
  // carried them to the tail.
  MotionBlockRecord* tail = pool->ordered[pool->orderedCount - 1];
  if (tail->allocator != nullptr) return nullptr;
  uint32_t slot = 0;
  while (slot < kMotionBlockRecordCount && pool->allocatorInUse[slot] != 0) ++slot;
  if (slot == kMotionBlockRecordCount) return nullptr;
  CActMotionAllocatorEntity* allocator = &pool->allocators[slot];
  if (!allocator->Init(tail->address, kMotionBlockAlignShift, tail->size, hxgl::CMemoryAllocator::kBinShift,
                       hxgl::CMemoryAllocator::kBinCount)) {
    return nullptr;
  }
  // The pool changes only after Init has succeeded, so a refused open leaves the tail a hole and
  // the allocator slot free.
  pool->allocatorInUse[slot] = 1;
  tail->allocator = allocator;
  tail->key = key;
  pool->flags |= kMotionBlockOpen;
  return allocator;
}

// Ends the writing of a block and cuts its free end off as a new hole behind it. A block at 0x1000
// of size 0x800 that trims 0x300 keeps 0x500, and the hole starts at 0x1500. False when no block
// has the key; true also when nothing could be trimmed.
bool CloseBlock(MotionBlockPool* pool, int32_t key) {
  const int32_t at = FindBlockAt(pool, key);
  if (at < 0) return false;
  pool->flags &= ~kMotionBlockOpen;
  MotionBlockRecord* record = pool->ordered[at];
  // The spare record is looked for before the trim. Once TrimFreeEnd has given bytes up, a record
  // must exist to hold them, or that part of the arena would drop out of the ordered list.
  MotionBlockRecord* hole = SpareBlockRecord(pool);
  // Without a record for the rest, or in a full list, the block keeps it.
  if (hole == nullptr || pool->orderedCount >= kMotionBlockRecordCount) return true;
  const uint32_t trimmed = record->allocator->TrimFreeEnd();
  if (trimmed == 0) return true;
  record->size -= trimmed;
  *hole = {nullptr, record->address + record->size, -1, trimmed};
  // Entries behind the block move up one place, from the back so that none is overwritten, and the
  // hole takes the place directly after its block. This keeps the list in address order, which the
  // merging in CompactRscPool needs.
  for (uint32_t i = pool->orderedCount; i > static_cast<uint32_t>(at) + 1; --i) pool->ordered[i] = pool->ordered[i - 1];
  pool->ordered[at + 1] = hole;
  ++pool->orderedCount;
  return true;
}

// Turns the block of the key into a hole. The record keeps its address and size, so the ordered
// list still covers the arena, and the pending flag asks the compaction to close the gap later.
// The returned allocator is already detached and serves only to show that the key was found.
CActMotionAllocatorEntity* ReleaseBlock(MotionBlockPool* pool, int32_t key) {
  const int32_t at = FindBlockAt(pool, key);
  if (at < 0) return nullptr;
  MotionBlockRecord* record = pool->ordered[at];
  CActMotionAllocatorEntity* allocator = record->allocator;
  // The allocators lie in one array, so the distance from its start is the index of the in-use
  // mark.
  pool->allocatorInUse[allocator - pool->allocators] = 0;
  allocator->Detach();
  record->allocator = nullptr;
  record->key = -1;
  pool->flags &= ~kMotionBlockOpen;
  pool->flags |= kMotionCompactionPending;
  return allocator;
}

CActMotionAllocatorEntity* FindBlockAllocator(const MotionBlockPool* pool, int32_t key) {
  const int32_t at = FindBlockAt(pool, key);
  return at < 0 ? nullptr : pool->ordered[at]->allocator;
}

// Moves the arena and returns new minus old address. The allocator only moves its own bytes here;
// pointers held elsewhere are wrong until the pool's relocate callback has shifted them by this
// distance.
intptr_t MoveRscBlock(CActMotionAllocatorEntity* allocator, uint8_t* newAddress) {
  auto* old = static_cast<uint8_t*>(allocator->GetArena());
  const intptr_t delta = reinterpret_cast<intptr_t>(newAddress) - reinterpret_cast<intptr_t>(old);
  allocator->MoveArena(newAddress);
  return delta;
}

// One step of sliding blocks down over holes. A hole followed by a hole is merged, and a hole
// followed by a block swaps places with it, so the free space travels towards the tail. At most
// kMotionBlocksMovedPerStep blocks move per call, which spreads the copying over several calls.
// True when something moved; the pending flag is dropped by the first call that finds nothing to
// move.
bool CompactRscPool(MotionBlockPool* pool) {
  uint32_t moves = 0;
  uint32_t i = 0;
  while (i + 1 < pool->orderedCount && moves < kMotionBlocksMovedPerStep) {
    MotionBlockRecord* x = pool->ordered[i];
    MotionBlockRecord* y = pool->ordered[i + 1];
    if (x->allocator != nullptr) {
      ++i;
      continue;
    }
    // Merging two holes leaves i where it is, because the grown hole may now stand before another
    // hole or a block. A merge copies no arena bytes and does not count as a move.
    if (y->allocator == nullptr) {
      x->size += y->size;
      *y = MotionBlockRecord{};
      for (uint32_t j = i + 1; j + 1 < pool->orderedCount; ++j) pool->ordered[j] = pool->ordered[j + 1];
      pool->ordered[--pool->orderedCount] = nullptr;
      continue;
    }
    // The block goes down to the start of the hole, and the hole begins again where the block now
    // ends. With a hole of 64 bytes at 0 and a block of 96 bytes at 64, the block lands at 0 with
    // a delta of -64 and the hole continues at 96.
    uint8_t* holeAddress = x->address;
    const intptr_t delta = MoveRscBlock(y->allocator, holeAddress);
    // The owner's pointers are shifted directly after each move. A later block of the same step
    // may land on the bytes this one has left, so the old addresses must not be used past this
    // point.
    if (pool->relocate != nullptr) pool->relocate(pool->relocateContext, y->key, delta);
    y->address = holeAddress;
    x->address = holeAddress + y->size;
    pool->ordered[i] = y;
    pool->ordered[i + 1] = x;
    ++moves;
    // After the swap, i + 1 is the hole. Stepping to it lets the next round merge it with a
    // following hole or move the next block.
    ++i;
  }
  if (moves == 0) {
    pool->flags &= ~kMotionCompactionPending;
    return false;
  }
  return true;
}

bool CompactRscPoolIfPending(MotionBlockPool* pool) {
  // An open block is being written: nothing moves under it.
  if ((pool->flags & kMotionCompactionPending) == 0 || (pool->flags & (kMotionCompactionHeld | kMotionBlockOpen)) != 0) {
    return false;
  }
  return CompactRscPool(pool);
}

// The size of the hole OpenBlock would use. Free space in holes before the tail is not counted, so
// the result can grow as compaction goes on, and it is 0 while a block stands last.
uint32_t GetRscPoolTailFree(const MotionBlockPool* pool) {
  if (pool->orderedCount == 0) return 0;
  const MotionBlockRecord* tail = pool->ordered[pool->orderedCount - 1];
  return tail->allocator == nullptr ? tail->size : 0;
}

// ----------------------------------------------------------- record pools

namespace {

struct RecordPoolShape {
  uint32_t itemSize;
  // Set-up multiplies this by the cartridge count: with 10 cartridges the P5 pool gets 3150 items.
  // The two block pools have 0 here because their numbers follow from the split between shared and
  // other cartridges.
  uint32_t perCartridge;  // items per cartridge; 0: told apart below
};

// Items of every pool hold a free-list link in their first bytes.
constexpr RecordPoolShape kRecordPoolShapes[kMotionRecordPoolCount] = {
    {sizeof(MotionRecord), 90},      {sizeof(MotionP2Record), 40},  {sizeof(MotionP3Record), 50},
    {sizeof(MotionP4Record), 30},    {sizeof(MotionP5Record), 315}, {kMotionSharedBlockBytes, 0},
    {kMotionOtherBlockBytes, 0},     {sizeof(MotionP8Item), 145},   {sizeof(MotionP9Link), 165},
    {sizeof(MotionP10Record), 65},   {sizeof(MotionP11Record), 5},  {sizeof(MotionP12Record), 5},
    {sizeof(MotionP13Reference), 3}, {sizeof(MotionP14Record), 1},  {sizeof(CActMotionNode), 90},
};

bool InitRecordPool(MotionRecordPool* pool, uint32_t itemSize, uint32_t count) {
  *pool = MotionRecordPool{};
  // An item must at least hold the free-list link, and sizes are rounded up to 16 so that each
  // item keeps the alignment of the pool's memory: 20 becomes 32.
  const uint32_t size = ((itemSize < sizeof(void*) ? sizeof(void*) : itemSize) + 15) & ~15u;
  pool->itemSize = size;
  if (count == 0) return true;
  pool->memory = static_cast<uint8_t*>(HeapAlloc(size * count, 16));
  if (pool->memory == nullptr) return false;
  pool->itemCount = count;
  // The list is threaded from the last item to the first, which leaves item 0 at the head. A fresh
  // pool therefore hands its items out in rising address order.
  for (uint32_t i = count; i > 0; --i) {
    uint8_t* item = pool->memory + size * (i - 1);
    std::memcpy(item, &pool->freeHead, sizeof(void*));
    pool->freeHead = item;
  }
  pool->freeCount = count;
  return true;
}

// A cleared item, or null when the pool is empty.
void* TakeRecord(MotionRecordPool* pool) {
  void* item = pool->freeHead;
  if (item == nullptr) return nullptr;
  // The link is read out before the clear below wipes it. The builders count on the cleared item:
  // fields they do not fill, such as a record's motion pointer, start as null or zero.
  std::memcpy(&pool->freeHead, item, sizeof(void*));
  std::memset(item, 0, pool->itemSize);
  --pool->freeCount;
  return item;
}

// Puts the item at the head of the free list, so the last one given is the next one taken. The
// link overwrites its first bytes, and giving the same item twice would tie the list into a loop;
// callers therefore null their cell afterwards.
void GiveRecord(MotionRecordPool* pool, void* item) {
  if (item == nullptr) return;
  std::memcpy(item, &pool->freeHead, sizeof(void*));
  pool->freeHead = item;
  ++pool->freeCount;
}

template <typename T>
T* Take(CActMotionRscMgr* m, MotionRecordPoolId id) {
  return static_cast<T*>(TakeRecord(&m->recordPools[id]));
}

}  // namespace

// ------------------------------------------------------ the cartridge file

namespace {

constexpr uint32_t kCartridgeSubFiles = 13;
constexpr uint32_t kP9LinkFileBytes = 8;
constexpr uint32_t kP8ItemFileBytes = 16;
// Sub-file 11 stores a P11 record and its P12 record back to back, so the two counts are equal and
// one number, p11, stands for both in the layout.
constexpr uint32_t kP11PairFileBytes = kMotionP11RecordBytes + kMotionP12RecordBytes;

struct ByteRange {
  const uint8_t* data = nullptr;
  uint32_t size = 0;
};

// Sub-file n of a container in memory, checked against the container's
// bytes; false when the container or the entry is not whole.
bool ContainerSubFile(ByteRange container, uint32_t n, ByteRange* out) {
  // A container is a 32-bit count, then an offset and a size of 32 bits each per entry, with
  // offsets measured from the container's start. Entry 2 has its offset at byte 20 and its size at
  // byte 24, and needs 28 bytes of table. The sums are made in 64 bits so that large file values
  // cannot wrap past the checks.
  if (container.size < 4) return false;
  const uint32_t count = ReadU32(container.data);
  if (n >= count || uint64_t{4} + uint64_t{8} * (n + 1) > container.size) return false;
  const uint32_t offset = ReadU32(container.data + 4 + 8 * n);
  const uint32_t size = ReadU32(container.data + 8 + 8 * n);
  if (uint64_t{offset} + size > container.size) return false;
  *out = {container.data + offset, size};
  return true;
}

uint32_t ContainerCount(ByteRange container) { return container.size < 4 ? 0 : ReadU32(container.data); }

// Counts taken from a cartridge file before anything is built.
struct CartridgeLayout {
  ByteRange sub[kCartridgeSubFiles];
  uint32_t motions = 0;
  uint32_t p2Count = 0, p2Size = 0;
  uint32_t p3Count = 0, p3Size = 0;
  uint32_t p4Count = 0, p4Size = 0;
  uint32_t p5Count = 0;
  uint32_t listLength = 0;
  // Either 8 or 12 bytes: two motion ids per motion, or three. The third id is read only for the
  // 12-byte form.
  uint32_t linkEntryBytes = 0;
  uint32_t p8 = 0, p9 = 0, p10 = 0, p11 = 0, p13 = 0;
  uint32_t indexStart = 0;
  // Set when sub-file 10 has exactly the size that stands for no records. It then has no container
  // per motion, and both the check and the builder must pass over it.
  bool p10Empty = false;
};

// Walks one motion's sub-container of sub-file 9; false when an item or a
// chain leaves it.
bool WalkP8Items(ByteRange items, uint32_t* itemCount, uint32_t* linkCount) {
  // An item is 16 bytes, a 32-bit link count and 8 bytes per link, so one with 2 links takes 36
  // bytes. Each extent is compared with the bytes left before the position advances, so the walk
  // can end only exactly at the end of the part. BuildCartridge later repeats it without checks.
  uint32_t at = 0;
  while (at < items.size) {
    if (items.size - at < kP8ItemFileBytes + 4) return false;
    const uint32_t links = ReadU32(items.data + at + kP8ItemFileBytes);
    at += kP8ItemFileBytes + 4;
    if (uint64_t{links} * kP9LinkFileBytes > items.size - at) return false;
    at += links * kP9LinkFileBytes;
    ++*itemCount;
    *linkCount += links;
  }
  return true;
}

// Every count and extent of the file checked against its sub-files; false
// for a file the builder must not touch.
bool ReadCartridgeLayout(const uint8_t* file, uint32_t size, CartridgeLayout* layout) {
  const ByteRange whole{file, size};
  if (file == nullptr || ContainerCount(whole) < kCartridgeSubFiles) return false;
  for (uint32_t n = 0; n < kCartridgeSubFiles; ++n) {
    if (!ContainerSubFile(whole, n, &layout->sub[n])) return false;
  }
  const ByteRange header = layout->sub[0];
  if (header.size < 32) return false;
  // The header is read as 16-bit words. Words up to 15 are covered by the 32-byte test above;
  // words from 16 on, one per motion, may be read only after the test against the motion count.
  auto word = [&](uint32_t w) { return uint32_t{ReadU16(header.data + 2 * w)}; };
  layout->motions = word(2);
  layout->p2Count = word(4);
  layout->p2Size = word(5);
  layout->p3Count = word(6);
  layout->p3Size = word(7);
  layout->p4Count = word(8);
  layout->p4Size = word(9);
  layout->p5Count = word(10);
  layout->listLength = word(11);
  const uint32_t n = layout->motions;
  // P2, P3 and P4 records have a size given by the file, and the builder copies that many bytes
  // into a fixed pool item. A size beyond the item's room has to be refused here.
  if (layout->p2Size > kMotionP2RecordRoom || layout->p3Size > kMotionP3RecordRoom ||
      layout->p4Size > kMotionP4RecordRoom || layout->p2Count == 0xFFFF) {
    return false;
  }
  if (uint64_t{32} + 2 * uint64_t{n} > header.size) return false;
  // The index blocks start at the next 16-byte boundary after the per-motion words. With 5 motions
  // the words end at byte 42 and the blocks begin at 48.
  layout->indexStart = (32 + 2 * n + 15) & ~15u;
  uint64_t indexBytes = 0;
  for (uint32_t i = 0; i < n; ++i) indexBytes += 2 * uint64_t{word(16 + i)};
  if (layout->indexStart + indexBytes > header.size) return false;
  // Each motion's index block: three counts, then the list run.
  uint64_t p2 = 0, p3 = 0, p4 = 0, list = 0;
  uint32_t at = layout->indexStart;
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t words = word(16 + i);
    // The four leading words are three counts and the length of the list run, so a block of fewer
    // words could not even hold its own head.
    if (words < 4) return false;
    const uint8_t* block = header.data + at;
    p2 += ReadU16(block);
    p3 += ReadU16(block + 2);
    p4 += ReadU16(block + 4);
    const uint32_t listRun = ReadU16(block + 6);
    if (4 + listRun > words) return false;
    for (uint32_t k = 0; k < listRun; ++k) {
      // The builder uses these numbers directly as places in the P5 array, so one that is out of
      // range refuses the file.
      if (ReadU16(block + 8 + 2 * k) >= layout->p5Count) return false;
    }
    list += listRun;
    at += 2 * words;
  }
  // The runs of the motions are laid one behind the other in the cartridge's arrays. Their sums
  // must stay within the stated totals, or a node's run would reach past the records that were
  // built.
  if (p2 > layout->p2Count || p3 > layout->p3Count || p4 > layout->p4Count || list > layout->listLength) return false;

  const auto fits = [](ByteRange sub, uint64_t bytes) { return bytes <= sub.size; };
  if (!fits(layout->sub[1], uint64_t{kMotionRecordBytes} * n)) return false;
  if (!fits(layout->sub[2], uint64_t{layout->p2Size} * layout->p2Count)) return false;
  if (!fits(layout->sub[3], uint64_t{layout->p3Size} * layout->p3Count)) return false;
  if (!fits(layout->sub[4], uint64_t{layout->p4Size} * layout->p4Count)) return false;
  if (!fits(layout->sub[5], uint64_t{kMotionP5RecordBytes} * layout->p5Count)) return false;
  // The entry size is told from the sub-file's length: with 10 motions, 120 bytes or more mean
  // 12-byte entries, and anything shorter is taken as 8-byte entries and must hold at least 80.
  layout->linkEntryBytes = layout->sub[6].size >= 12ull * n ? 12 : 8;
  if (!fits(layout->sub[6], uint64_t{layout->linkEntryBytes} * n)) return false;

  // Sub-files 9-12: one sub-container per motion.
  layout->p10Empty = layout->sub[10].size == kMotionP10EmptySubFileBytes;
  for (uint32_t i = 0; i < n; ++i) {
    ByteRange part;
    if (!ContainerSubFile(layout->sub[9], i, &part) || !WalkP8Items(part, &layout->p8, &layout->p9)) return false;
    if (!layout->p10Empty) {
      if (!ContainerSubFile(layout->sub[10], i, &part) || part.size % kMotionP10RecordBytes != 0) return false;
      layout->p10 += part.size / kMotionP10RecordBytes;
    }
    if (!ContainerSubFile(layout->sub[11], i, &part) || part.size % kP11PairFileBytes != 0) return false;
    layout->p11 += part.size / kP11PairFileBytes;
    if (!ContainerSubFile(layout->sub[12], i, &part) || part.size % 4 != 0) return false;
    layout->p13 += part.size / 4;
  }
  // The nodes keep the start and length of their runs in 16 bits, so totals above 0xFFFF are
  // refused before they could be cut short.
  const uint32_t counts[] = {layout->p8, layout->p9, layout->p10, layout->p11, layout->p13};
  for (uint32_t c : counts) {
    if (c > 0xFFFF) return false;
  }
  return true;
}

// The pointer cells and pool items a build takes; false when any is short.
bool HasRoomFor(const CActMotionRscMgr* m, const CActMotionCartridgeData* c, const CartridgeLayout& l, bool shared,
                const ByteRange& blob) {
  // Must match the arrays BuildCartridge cuts, cell for cell. Records and nodes give the factor 2
  // on the motions, P2 has one cell more than records, and P11 and P12 share one count. An array
  // added there has to be added here too.
  const uint64_t cells = uint64_t{l.motions} * 2 + l.p2Count + 1 + l.p3Count + l.p4Count + l.listLength +
                         l.p5Count + l.p8 + l.p9 + l.p10 + l.p11 * 2 + l.p13;
  if (cells > c->pointerCells) return false;
  const uint32_t blockPool = shared ? kMotionPoolSharedBlock : kMotionPoolOtherBlock;
  if (blob.size > kRecordPoolShapes[blockPool].itemSize) return false;
  const struct {
    uint32_t pool;
    uint32_t need;
  } needs[] = {{kMotionPoolRecord, l.motions}, {kMotionPoolP2, l.p2Count}, {kMotionPoolP3, l.p3Count},
               {kMotionPoolP4, l.p4Count},     {kMotionPoolP5, l.p5Count}, {blockPool, 1},
               {kMotionPoolP8, l.p8},          {kMotionPoolP9, l.p9},      {kMotionPoolP10, l.p10},
               {kMotionPoolP11, l.p11},        {kMotionPoolP12, l.p11},    {kMotionPoolP13, l.p13},
               {kMotionPoolNode, l.motions}};
  // Asking every pool beforehand is what lets BuildCartridge use the results of Take without a
  // null test and without having to undo a half-built cartridge.
  for (const auto& need : needs) {
    if (m->recordPools[need.pool].freeCount < need.need) return false;
  }
  return true;
}

// Ids are places in sub-file 7, since the builder adds each embedded motion under its index. A
// negative id means no motion.
hxgl::CMotionData2* EmbeddedMotion(const CActMotionCartridgeData* c, int32_t id) {
  if (id < 0) return nullptr;
  return static_cast<hxgl::CMotionData2*>(FindCreatedRscEntry(c, id));
}

template <typename Item>
void CutArray(MotionArray<Item>* array, void*** cursor, uint32_t cells) {
  array->items = reinterpret_cast<Item**>(*cursor);
  array->count = 0;
  *cursor += cells;
}

}  // namespace

// ------------------------------------------- building and releasing cartridges

bool BuildCartridge(CActMotionRscMgr* m, CActMotionCartridgeData* c, const uint8_t* file, uint32_t size, bool shared) {
  // Checks come first: the layout, then the room in cells and pools. Only the embedded motions can
  // fail after that, so they are loaded before any record is taken. From step 2 on the build runs
  // through without a failure path. The caller must have set currentAllocator, since the motions
  // are created through it.
  CartridgeLayout l;
  if (!ReadCartridgeLayout(file, size, &l) || !HasRoomFor(m, c, l, shared, l.sub[8])) return false;
  const uint32_t n = l.motions;

  // 1. The embedded motions; a file whose motions the engine refuses is
  // refused whole.
  const uint32_t embedded = ContainerCount(l.sub[7]);
  if (embedded > c->capacity) return false;
  bool loaded = true;
  for (uint32_t i = 0; i < embedded && loaded; ++i) {
    ByteRange motion;
    loaded = ContainerSubFile(l.sub[7], i, &motion) &&
             AddRscEntry(c, motion.size, const_cast<uint8_t*>(motion.data), static_cast<int32_t>(i));
  }
  if (!loaded || !RequestRscEntryLoads(c)) {
    // Motions that were already added or created are dropped again, which leaves the cartridge
    // free for another file and its pools untouched.
    ReleaseAllRscEntries(c);
    return false;
  }

  // 2. The arrays, cut from the pointer area.
  void** cursor = c->pointerArea;
  // The whole area is cleared, not just the part in use, so no pointer of an earlier cartridge
  // remains in a cell, including the spare one at the end of the P2 array.
  std::memset(cursor, 0, sizeof(void*) * c->pointerCells);
  CutArray(&c->records, &cursor, n);
  c->nodes = reinterpret_cast<CActMotionNode**>(cursor);
  cursor += n;
  CutArray(&c->p2, &cursor, l.p2Count + 1);
  CutArray(&c->p3, &cursor, l.p3Count);
  CutArray(&c->p4, &cursor, l.p4Count);
  CutArray(&c->list, &cursor, l.listLength);
  CutArray(&c->p5, &cursor, l.p5Count);
  CutArray(&c->p8, &cursor, l.p8);
  CutArray(&c->p9, &cursor, l.p9);
  CutArray(&c->p10, &cursor, l.p10);
  CutArray(&c->p11, &cursor, l.p11);
  CutArray(&c->p12, &cursor, l.p11);
  CutArray(&c->p13, &cursor, l.p13);
  c->p14 = {};

  // 3. Records and nodes; 4. the chains.
  const uint8_t* links = l.sub[6].data;
  auto linkField = [&](uint32_t i, uint32_t f) { return ReadI32(links + l.linkEntryBytes * i + 4 * f); };
  for (uint32_t i = 0; i < n; ++i) {
    MotionRecord* record = Take<MotionRecord>(m, kMotionPoolRecord);
    std::memcpy(record->bytes, l.sub[1].data + kMotionRecordBytes * i, kMotionRecordBytes);
    c->records.items[c->records.count++] = record;
    // TakeRecord returns cleared bytes, not an object, so the node is constructed in place before
    // its fields are set.
    CActMotionNode* node = new (Take<CActMotionNode>(m, kMotionPoolNode)) CActMotionNode();
    node->record = record;
    node->id = static_cast<int16_t>(ReadU16(record->bytes + 12));
    node->inUse = 1;
    node->primary = EmbeddedMotion(c, linkField(i, 0));
    if (linkField(i, 1) != -1) node->second = EmbeddedMotion(c, linkField(i, 1));
    if (l.linkEntryBytes == 12 && linkField(i, 2) != -1) node->third = EmbeddedMotion(c, linkField(i, 2));
    c->nodes[c->nodeCount++] = node;
  }
  // Chains are made in a second pass because a link may point to a later node. A node's second id
  // is looked up among the first ids, and the first match wins: if motion 0 has ids 5 and 7 and
  // motion 3 begins with 7, node 0 gets node 3 as its next.
  for (uint32_t i = 0; i < n; ++i) {
    const int32_t link = linkField(i, 1);
    if (link == -1) continue;
    for (uint32_t j = 0; j < n; ++j) {
      if (linkField(j, 0) == link) {
        c->nodes[i]->next = c->nodes[j];
        break;
      }
    }
  }

  // 5. P2 records.
  for (uint32_t i = 0; i < l.p2Count; ++i) {
    MotionP2Record* record = Take<MotionP2Record>(m, kMotionPoolP2);
    std::memcpy(record->bytes, l.sub[2].data + l.p2Size * i, l.p2Size);
    const int32_t id = ReadI32(record->bytes + kMotionP2MotionAt);
    // The id counts only when the file's record is long enough to contain it. In a shorter record
    // those bytes are the zeros left by TakeRecord and would otherwise name motion 0.
    if (l.p2Size >= kMotionP2MotionAt + 4 && id != -1 && (record->bytes[kMotionP2FlagAt] & kMotionP2FlagHasMotion) != 0) {
      record->motion = EmbeddedMotion(c, id);
    }
    c->p2.items[c->p2.count++] = record;
  }
  // 6. P3, P5 as they are; P4 with their motions.
  for (uint32_t i = 0; i < l.p3Count; ++i) {
    MotionP3Record* record = Take<MotionP3Record>(m, kMotionPoolP3);
    std::memcpy(record->bytes, l.sub[3].data + l.p3Size * i, l.p3Size);
    c->p3.items[c->p3.count++] = record;
  }
  for (uint32_t i = 0; i < l.p4Count; ++i) {
    MotionP4Record* record = Take<MotionP4Record>(m, kMotionPoolP4);
    std::memcpy(record->bytes, l.sub[4].data + l.p4Size * i, l.p4Size);
    // Up to four motion ids follow the first 16 bytes, as many as the record size covers. A size
    // of 24 gives two, at bytes 16 and 20, and the other pointers stay null.
    for (uint32_t k = 0; k < 4 && 16 + 4 * (k + 1) <= l.p4Size; ++k) {
      record->motions[k] = EmbeddedMotion(c, ReadI32(record->bytes + 16 + 4 * k));
    }
    c->p4.items[c->p4.count++] = record;
  }
  for (uint32_t i = 0; i < l.p5Count; ++i) {
    MotionP5Record* record = Take<MotionP5Record>(m, kMotionPoolP5);
    std::memcpy(record->fields, l.sub[5].data + kMotionP5RecordBytes * i, kMotionP5RecordBytes);
    c->p5.items[c->p5.count++] = record;
  }

  // 7. The shared block.
  c->sharedPool = shared ? kMotionPoolSharedBlock : kMotionPoolOtherBlock;
  // The pool chosen is stored in the cartridge, because the release must give the block back to
  // the same one. HasRoomFor has compared the blob with that pool's item size, so the copy fits.
  c->sharedBlock = static_cast<uint8_t*>(TakeRecord(&m->recordPools[c->sharedPool]));
  if (l.sub[8].size != 0) std::memcpy(c->sharedBlock, l.sub[8].data, l.sub[8].size);
  c->sharedFirstWord = l.sub[8].size >= 4 ? ReadU32(l.sub[8].data) : 0;
  c->sharedData = c->sharedBlock;

  // 8 and 9. Per motion: sub-files 9-12 and the index block.
  uint32_t at = l.indexStart;
  uint16_t p2First = 0, p3First = 0, p4First = 0;
  for (uint32_t i = 0; i < n; ++i) {
    CActMotionNode* node = c->nodes[i];
    node->sharedBlock = c->sharedBlock;
    ByteRange part;
    ContainerSubFile(l.sub[9], i, &part);
    // A node does not own its records. It keeps a run in the cartridge's array: the cells, the
    // first place and a length filled in after the loop. If the array held 10 items before and
    // holds 14 after, the run starts at 10 and has length 4.
    node->p8 = {c->p8.items, c->p8.count, 0};
    node->p9 = {c->p9.items, c->p9.count, 0};
    for (uint32_t off = 0; off < part.size;) {
      MotionP8Item* item = Take<MotionP8Item>(m, kMotionPoolP8);
      for (uint32_t w = 0; w < 4; ++w) item->words[w] = ReadU32(part.data + off + 4 * w);
      const uint32_t linkCount = ReadU32(part.data + off + kP8ItemFileBytes);
      off += kP8ItemFileBytes + 4;
      c->p8.items[c->p8.count++] = item;
      for (uint32_t k = 0; k < linkCount; ++k, off += kP9LinkFileBytes) {
        // Each link keeps a pointer to the item it followed in the file, so the way back from link
        // to item needs no search.
        MotionP9Link* link = Take<MotionP9Link>(m, kMotionPoolP9);
        *link = {ReadU32(part.data + off), ReadU32(part.data + off + 4), item};
        c->p9.items[c->p9.count++] = link;
      }
    }
    node->p8.count = static_cast<uint16_t>(c->p8.count - node->p8.first);
    node->p9.count = static_cast<uint16_t>(c->p9.count - node->p9.first);

    node->p10 = {c->p10.items, c->p10.count, 0};
    if (!l.p10Empty) {
      ContainerSubFile(l.sub[10], i, &part);
      for (uint32_t off = 0; off < part.size; off += kMotionP10RecordBytes) {
        MotionP10Record* record = Take<MotionP10Record>(m, kMotionPoolP10);
        std::memcpy(record->bytes, part.data + off, kMotionP10RecordBytes);
        c->p10.items[c->p10.count++] = record;
      }
      node->p10.count = static_cast<uint16_t>(c->p10.count - node->p10.first);
    }

    ContainerSubFile(l.sub[11], i, &part);
    node->p11 = {c->p11.items, c->p11.count, 0};
    for (uint32_t off = 0; off < part.size; off += kP11PairFileBytes) {
      MotionP11Record* first = Take<MotionP11Record>(m, kMotionPoolP11);
      MotionP12Record* second = Take<MotionP12Record>(m, kMotionPoolP12);
      std::memcpy(first->bytes, part.data + off, kMotionP11RecordBytes);
      std::memcpy(second->bytes, part.data + off + kMotionP11RecordBytes, kMotionP12RecordBytes);
      first->pair = second;
      c->p11.items[c->p11.count++] = first;
      c->p12.items[c->p12.count++] = second;
    }
    node->p11.count = static_cast<uint16_t>(c->p11.count - node->p11.first);

    ContainerSubFile(l.sub[12], i, &part);
    node->p13 = {c->p13.items, c->p13.count, 0};
    for (uint32_t off = 0; off < part.size; off += 4) {
      MotionP13Reference* reference = Take<MotionP13Reference>(m, kMotionPoolP13);
      reference->word = ReadU32(part.data + off);
      c->p13.items[c->p13.count++] = reference;
    }
    node->p13.count = static_cast<uint16_t>(c->p13.count - node->p13.first);

    const uint8_t* block = l.sub[0].data + at;
    const uint16_t counts[3] = {ReadU16(block), ReadU16(block + 2), ReadU16(block + 4)};
    // P2, P3 and P4 were stored for the whole file in steps 5 and 6, so here the runs are only
    // counted off. P2 counts of 3 and 2 give the first two motions the starts 0 and 3, and the
    // next one starts at 5.
    node->p2 = {c->p2.items, p2First, counts[0]};
    node->p3 = {c->p3.items, p3First, counts[1]};
    node->p4 = {c->p4.items, p4First, counts[2]};
    p2First = static_cast<uint16_t>(p2First + counts[0]);
    p3First = static_cast<uint16_t>(p3First + counts[1]);
    p4First = static_cast<uint16_t>(p4First + counts[2]);
    const uint16_t listRun = ReadU16(block + 6);
    node->list = {c->list.items, c->list.count, listRun};
    // The list cells point to P5 records that are already in the P5 array, and several cells may
    // name the same one. They are second references, not owners.
    for (uint32_t k = 0; k < listRun; ++k) c->list.items[c->list.count++] = c->p5.items[ReadU16(block + 8 + 2 * k)];
    // The step to the next index block comes from the motion's own word count, not from the run
    // just read, so a block may carry more words than are used here.
    at += 2 * uint32_t{ReadU16(l.sub[0].data + 2 * (16 + i))};
  }

  // 10.
  c->inUse = 1;
  return true;
}

// Takes a cartridge apart: the embedded motions are released first, then the records go back to
// their pools, and the cartridge is free again. The caller keeps the block of the pool alive until
// this has returned, since the motions lie in it.
void ReleaseCartridge(CActMotionRscMgr* m, CActMotionCartridgeData* c, int32_t) {
  ReleaseAllRscEntries(c);
  // Gives back every record an array holds and empties its cells, so a second release finds a
  // count of 0 and gives nothing twice.
  auto giveAll = [m](auto& array, MotionRecordPoolId pool) {
    for (uint32_t i = 0; i < array.count; ++i) {
      GiveRecord(&m->recordPools[pool], array.items[i]);
      array.items[i] = nullptr;
    }
    array.count = 0;
  };
  giveAll(c->records, kMotionPoolRecord);
  giveAll(c->p2, kMotionPoolP2);
  giveAll(c->p3, kMotionPoolP3);
  giveAll(c->p4, kMotionPoolP4);
  // The list is cleared without giving anything back. Its cells repeat P5 records, and those go to
  // their pool once, through the P5 array below.
  for (uint32_t i = 0; i < c->list.count; ++i) c->list.items[i] = nullptr;
  c->list.count = 0;
  giveAll(c->p5, kMotionPoolP5);
  giveAll(c->p8, kMotionPoolP8);
  for (uint32_t i = 0; i < c->p9.count; ++i) c->p9.items[i]->second = 0;
  giveAll(c->p9, kMotionPoolP9);
  giveAll(c->p10, kMotionPoolP10);
  giveAll(c->p11, kMotionPoolP11);
  giveAll(c->p12, kMotionPoolP12);
  giveAll(c->p13, kMotionPoolP13);
  giveAll(c->p14, kMotionPoolP14);
  if (c->sharedBlock != nullptr) GiveRecord(&m->recordPools[c->sharedPool], c->sharedBlock);
  c->sharedBlock = nullptr;
  c->sharedData = nullptr;
  c->sharedFirstWord = 0;
  for (uint32_t i = 0; i < c->nodeCount; ++i) {
    c->nodes[i]->inUse = 0;
    GiveRecord(&m->recordPools[kMotionPoolNode], c->nodes[i]);
    c->nodes[i] = nullptr;
  }
  c->nodeCount = 0;
  c->inUse = 0;
}

// Raises field values from 18 to 41 by one and leaves the others: 18 becomes 19, 41 becomes 42, 17
// and 42 stay. The change is made in place and adds up, so it may run once per build; a second run
// would turn 18 into 20.
void ShiftCartridgeIndices(CActMotionCartridgeData* c) {
  for (uint32_t i = 0; i < c->p5.count; ++i) {
    for (uint32_t f = 0; f < 5; ++f) {
      uint16_t& field = c->p5.items[i]->fields[f];
      if (field >= 18 && field <= 41) ++field;
    }
  }
}

// Without mode flag 1 every id counts as shared. Set-up then makes shared cartridges only, so a
// search among the others would find nothing.
bool IsSharedMotionCartridge(const CActMotionRscMgr* m, int32_t id) {
  return IsSharedMotionId(id) || (m->modeFlags & 1u) == 0;
}

CActMotionCartridgeData* FindFreeCartridge(CActMotionRscMgr* m, bool shared) {
  CActMotionCartridgeData** array = shared ? m->sharedCartridges : m->otherCartridges;
  // The capacity covers both kinds, so the other cartridges number capacity minus shared. The null
  // test on a cell covers a cartridge that set-up could not make.
  const uint32_t count = shared ? m->sharedCount : m->cartridgeCapacity - m->sharedCount;
  if (array == nullptr) return nullptr;
  for (uint32_t i = 0; i < count; ++i) {
    if (array[i] != nullptr && array[i]->inUse == 0) return array[i];
  }
  return nullptr;
}

// ------------------------------------------------------------- relocation

void RelocateMotionPack(CActMotionRscPack* pack, intptr_t delta) {
  for (uint32_t i = 0; i < pack->capacity; ++i) {
    ActRscEntry* entry = pack->entries[i];
    // Only created entries point into the moved block. A waiting entry still has file bytes as its
    // data, which lie elsewhere and must not be shifted.
    if (entry->id < 0 || (entry->state & kRscEntryCreated) == 0 || entry->data == nullptr) continue;
    // The motion object itself lies in the block, so the entry is brought to the new address first
    // and Relocate is called on the object there, to correct the pointers inside it.
    entry->data = Shifted(entry->data, delta);
    static_cast<hxgl::CMotionData2*>(entry->data)->Relocate(delta);
  }
}

// Nodes, P2 and P4 records lie in the record pools and do not move, but the motions they point to
// do. Each stored copy of a motion pointer has to be shifted exactly once; a new field that keeps
// one must be added here.
void RelocateCartridge(CActMotionCartridgeData* c, intptr_t delta) {
  RelocateMotionPack(c, delta);
  for (uint32_t i = 0; i < c->nodeCount; ++i) {
    CActMotionNode* node = c->nodes[i];
    node->primary = Shifted(node->primary, delta);
    node->second = Shifted(node->second, delta);
    node->third = Shifted(node->third, delta);
  }
  for (uint32_t i = 0; i < c->p2.count; ++i) c->p2.items[i]->motion = Shifted(c->p2.items[i]->motion, delta);
  for (uint32_t i = 0; i < c->p4.count; ++i) {
    for (hxgl::CMotionData2*& motion : c->p4.items[i]->motions) motion = Shifted(motion, delta);
  }
}

// Returns 0 when the holder was shifted and 1 when the key is not the one it holds. The cells are
// copies of the entries' pointers and need their own shift.
int32_t RelocatePackHolder(CActMotionRscMgr* m, int32_t key, intptr_t delta) {
  if (m->packHolder.motionId != key) return 1;
  RelocateMotionPack(&m->packHolder.pack, delta);
  for (hxgl::CMotionData2*& cell : m->packHolder.cells) cell = Shifted(cell, delta);
  return 0;
}

// The callback both pools share. The key of the moved block tells what lives in it: the pack
// holder, an extra-motion pack, or otherwise a cartridge found through the manager's entries. It
// runs after the bytes have moved.
void RelocateMotionBlock(void* context, int32_t key, intptr_t delta) {
  auto* m = static_cast<CActMotionRscMgr*>(context);
  if (IsMotionPackId(key)) {
    RelocatePackHolder(m, key, delta);
  } else if (key >= kMotionExtraPackFirstId && key <= kMotionExtraPackLastId) {
    LinkExtraMotionPack(m, key, delta);
  } else {
    // The created entry of the key: a waiting entry of the same id may
    // stand before it.
    for (uint32_t i = 0; i < m->capacity; ++i) {
      ActRscEntry* entry = m->entries[i];
      if (entry->id == key && (entry->state & kRscEntryCreated) != 0) {
        RelocateCartridge(static_cast<CActMotionCartridgeData*>(entry->data), delta);
        return;
      }
    }
  }
}

bool CompactActorRscPools(CActMotionRscMgr* m) {
  // Both steps run before the results are joined, so a move in pool A does not keep pool B from
  // its turn.
  const bool a = CompactRscPoolIfPending(&m->poolA);
  const bool b = CompactRscPoolIfPending(&m->poolB);
  return a || b;
}

// ---------------------------------------------------- extra-motion packs

namespace {

bool IsVoiceId(int32_t v) { return v >= 0 && v <= kMotionVoiceIdLast; }

// The first archive entry of a voice, or -1 without a table or outside its rows. The -1 is tested
// for by the callers, which would otherwise take it as an index.
int32_t VoiceFirst(const CActMotionRscMgr* m, int32_t voice) {
  if (m->voiceFirstMotion == nullptr || voice < 0 || static_cast<uint32_t>(voice) >= m->voiceRowCount) return -1;
  return m->voiceFirstMotion[voice];
}

}  // namespace

// Returns the pack already used for the voice, else claims a free one by writing the voice into
// its key. Voices whose rows begin at the same motion share a pack, because they would load the
// same files. Null when all voice packs are taken.
CActMotionRscPack* FindExtraMotionPack(CActMotionRscMgr* m, int32_t voice) {
  // Packs 1-16 only: 17 and 18 hold an appearance row's common motions,
  // whose index cells start at 0.
  const int32_t first = VoiceFirst(m, voice);
  for (uint32_t k = 1; k <= kMotionVoicePackCount; ++k) {
    const int32_t key = m->extraPackKeys[k];
    // A voice without a row shares no pack with another voice.
    if (IsVoiceId(key) && (first >= 0 ? VoiceFirst(m, key) == first : key == voice)) return &m->extraPacks[k];
  }
  for (uint32_t k = 1; k <= kMotionVoicePackCount; ++k) {
    if (!IsVoiceId(m->extraPackKeys[k])) {
      m->extraPackKeys[k] = voice;
      return &m->extraPacks[k];
    }
  }
  return nullptr;
}

// For voices 0 to 99 the count is the distance to the next row: rows starting at 12 and 15 give 3.
// A voice without a following row, or whose next row does not start later, has 0. The two higher
// ranges have fixed counts, and other ids have none.
uint32_t GetExtraMotionCount(const CActMotionRscMgr* m, int32_t voice) {
  if (voice >= 0 && voice <= 99) {
    const int32_t first = VoiceFirst(m, voice);
    const int32_t next = VoiceFirst(m, voice + 1);
    return first >= 0 && next > first ? static_cast<uint32_t>(next - first) : 0;
  }
  if (voice >= 100 && voice <= 107) return 2;
  if (voice >= 149 && voice <= 228) return 4;
  return 0;
}

bool LoadExtraMotionForVoice(CActMotionRscMgr* m, int32_t voice) {
  CActMotionRscPack* pack = FindExtraMotionPack(m, voice);
  if (pack == nullptr) return false;
  const uint32_t count = GetExtraMotionCount(m, voice);
  const int32_t first = VoiceFirst(m, voice);
  // The count is held against the number of read buffers, since file i goes to buffer i, and
  // motions can be read only if the voice has a first entry.
  bool ok = count <= kMotionPackBufferCount && (count == 0 || first >= 0);
  uint32_t read = 0;
  for (uint32_t i = 0; ok && i < count; ++i, ++read) {
    const uint32_t entry = static_cast<uint32_t>(first) + i;
    if (entry >= m->archiveIndex.GetSubFileCount()) {
      ok = false;
      break;
    }
    const uint32_t size = m->archiveIndex.GetSubFileSize(entry);
    // An empty file leaves a gap: entry ids stay equal to the place in the voice's run, so the
    // later motions keep their cells in the motion index.
    if (size == 0) continue;
    void* buffer = m->archiveIndex.ReadSubFile(entry, nullptr, size);
    if (buffer == nullptr) {
      ok = false;
      break;
    }
    m->packBuffers[i] = buffer;
    AddRscEntry(pack, size, buffer, static_cast<int32_t>(i));
  }
  if (ok) return true;
  // The entries are dropped before the buffers they were added with are freed. The loop covers the
  // files finished so far; a file that failed has stored no buffer.
  ReleaseAllRscEntries(pack);
  for (uint32_t i = 0; i < read && i < kMotionPackBufferCount; ++i) {
    HeapFree(m->packBuffers[i]);
    m->packBuffers[i] = nullptr;
  }
  return false;
}

// Writes a pack's motions into the motion index. Common packs fill the cells from 0, and voice
// packs fill the cells behind the common ones, starting at the voice's first motion. If that is
// 12, its motion 0 goes to cell kMotionCommonIndexCells + 12.
void FillMotionPackIndex(CActMotionRscMgr* m, int32_t packId) {
  if (packId < kMotionExtraPackFirstId || packId > kMotionExtraPackLastId) return;
  const uint32_t k = static_cast<uint32_t>(packId - kMotionExtraPackFirstId);
  CActMotionRscPack* pack = &m->extraPacks[k];
  uint32_t firstCell = 0;
  uint32_t cells = kMotionCommonIndexCells;
  if (!IsCommonPackId(packId)) {
    const int32_t voice = m->extraPackKeys[k];
    const int32_t first = VoiceFirst(m, voice);
    if (first < 0) return;
    firstCell = kMotionCommonIndexCells + static_cast<uint32_t>(first);
    cells = GetExtraMotionCount(m, voice);
  }
  for (uint32_t i = 0; i < cells && firstCell + i < kMotionIndexCells; ++i) {
    m->motionIndex[firstCell + i] = static_cast<hxgl::CMotionData2*>(FindCreatedRscEntry(pack, static_cast<int32_t>(i)));
  }
}

// Shifts the entries first and then fills the index from them again, so the index cells need no
// shifting of their own.
void LinkExtraMotionPack(CActMotionRscMgr* m, int32_t packId, intptr_t distance) {
  if (packId < kMotionExtraPackFirstId || packId > kMotionExtraPackLastId) return;
  RelocateMotionPack(&m->extraPacks[packId - kMotionExtraPackFirstId], distance);
  FillMotionPackIndex(m, packId);
}

bool RequestMotionLoads(CActMotionRscMgr* m) { return RequestRscEntryLoads(m); }

bool AddMotionRscEntry(CActMotionRscMgr* m, uint32_t size, void* data, int32_t id) {
  return AddRscEntry(m, size, data, id);
}

// Adds the three motions of one row under their place in the container: row 2 gives ids 6, 7 and
// 8. FillMotionPackIndex uses the id as the cell for common packs, so those motions land in cells
// 6 to 8. Missing or empty entries are passed over.
void AddPackMotions(CActMotionRscMgr* m, int32_t row, int32_t packId, const uint8_t* container, uint32_t containerSize) {
  if (packId < kMotionExtraPackFirstId || packId > kMotionExtraPackLastId || row < 0) return;
  CActMotionRscPack* pack = &m->extraPacks[packId - kMotionExtraPackFirstId];
  for (int32_t i = 0; i < 3; ++i) {
    ByteRange entry;
    const uint32_t n = static_cast<uint32_t>(3 * row + i);
    if (!ContainerSubFile({container, containerSize}, n, &entry) || entry.size == 0) continue;
    AddRscEntry(pack, entry.size, const_cast<uint8_t*>(entry.data), static_cast<int32_t>(n));
  }
}

// There is a single holder, so a second pack is turned down while an id from 0 to
// kMotionExtraPackLastId is held. Set-up and tear-down put -1 there to mark it free.
CActMotionRscPack* ReserveMotionPackHolder(CActMotionRscMgr* m, int32_t id) {
  if (m->packHolder.motionId >= 0 && m->packHolder.motionId <= kMotionExtraPackLastId) return nullptr;
  m->packHolder.motionId = id;
  return &m->packHolder.pack;
}

// First half of loading a pack: the holder is reserved and the container's motions are added as
// waiting entries, with their place as id. FinishMotionPack creates them later. An entry that
// leaves the container ends the loop and keeps those before it.
bool RegisterMotionPackFile(int32_t motionId, CActMotionRscMgr* m, const uint8_t* data, uint32_t size) {
  CActMotionRscPack* pack = ReserveMotionPackHolder(m, motionId);
  if (pack == nullptr) return false;
  const uint32_t count = ContainerCount({data, size});
  for (uint32_t i = 0; i < count; ++i) {
    ByteRange entry;
    if (!ContainerSubFile({data, size}, i, &entry)) break;
    AddRscEntry(pack, entry.size, const_cast<uint8_t*>(entry.data), static_cast<int32_t>(i));
  }
  return true;
}

namespace {

// The waiting motions of a pack created in a block of the pool keyed by
// the id.
bool LoadPackInBlock(CActMotionRscMgr* m, MotionBlockPool* pool, CActMotionRscPack* pack, int32_t key) {
  // A second block of the key would leave relocation unable to tell them
  // apart.
  if (FindBlockAllocator(pool, key) != nullptr) return false;
  // Without a block the motions would fall to the system allocator, out of
  // reach of the release and the relocation.
  m->currentAllocator = OpenBlock(pool, key);
  if (m->currentAllocator == nullptr) return false;
  const bool loaded = RequestRscEntryLoads(pack);
  // The allocator is current only for the length of the request. Left set, it would send motions
  // created later into a block that is already closed.
  m->currentAllocator = nullptr;
  CloseBlock(pool, key);
  return loaded;
}

}  // namespace

// Creates the waiting motions in a block of pool B keyed by the motion id and copies their
// pointers to the cells that GetPackHolderMotion hands out. The cells are left as they were when
// the load fails.
bool FinishMotionPack(CActMotionRscMgr* m, int32_t motionId) {
  if (m->packHolder.motionId != motionId) return false;
  const bool loaded = LoadPackInBlock(m, &m->poolB, &m->packHolder.pack, motionId);
  if (loaded) {
    for (uint32_t i = 0; i < kMotionPackHolderCells; ++i) {
      m->packHolder.cells[i] =
          static_cast<hxgl::CMotionData2*>(FindCreatedRscEntry(&m->packHolder.pack, static_cast<int32_t>(i)));
    }
  }
  return loaded;
}

// Second half for the extra packs, which live in pool A under their pack id. The read buffers of a
// voice pack are freed after the load request has run, whether it succeeded or not, and the index
// is then filled from the entries that were created.
bool FinishMotionPackIndex(CActMotionRscMgr* m, int32_t packId) {
  if (packId < kMotionExtraPackFirstId || packId > kMotionExtraPackLastId) return false;
  const uint32_t k = static_cast<uint32_t>(packId - kMotionExtraPackFirstId);
  const bool loaded = LoadPackInBlock(m, &m->poolA, &m->extraPacks[k], packId);
  if (!IsCommonPackId(packId)) {
    const uint32_t n = GetExtraMotionCount(m, m->extraPackKeys[k]);
    for (uint32_t i = 0; i < n && i < kMotionPackBufferCount; ++i) {
      HeapFree(m->packBuffers[i]);
      m->packBuffers[i] = nullptr;
    }
  }
  FillMotionPackIndex(m, packId);
  return loaded;
}

// Returns the cell, not the motion, so a caller reading through it sees the shifted pointer after
// a relocation. A copied motion pointer would be out of date by then.
hxgl::CMotionData2** GetPackHolderMotion(CActMotionRscMgr* m, int32_t motionId, uint32_t i) {
  if (m->packHolder.motionId != motionId || i >= kMotionPackHolderCells) return nullptr;
  return &m->packHolder.cells[i];
}

// ------------------------------------------------ packs and the manager's slots

void* CActMotionRscPack::CreateResource(void* data, uint32_t size, int32_t, int32_t, const ActRscReadKey*) {
  if (data == nullptr) return nullptr;
  hxgl::CByteArrayInputStream stream;
  if (!stream.Open(data, size)) return nullptr;
  // The allocator comes from the manager, which sets it around a load so that the motion lands in
  // the open block. A pack without an owner passes null.
  return hxgl::CMotionData2::CreateFromStream(owner != nullptr ? owner->currentAllocator : nullptr, &stream);
}

void CActMotionRscPack::ReleaseCreated(void* data, int32_t, int32_t) {
  if (data != nullptr) static_cast<hxgl::CMotionData2*>(data)->Release();
}

CActMotionRscMgr::CActMotionRscMgr() {
  // The packs reach the current allocator through their owner, so it must be set before anything
  // is loaded into them.
  for (uint32_t k = 0; k < kMotionExtraPackCount; ++k) {
    extraPacks[k].owner = this;
    extraPackKeys[k] = -1;
  }
  packHolder.pack.owner = this;
}

CActMotionRscMgr::~CActMotionRscMgr() { archiveIndex.Release(); }

// Needs a free cartridge of the right kind, no block under the id yet, and the tail of pool A. The
// block is opened and made current, the cartridge is built into it, and the block is closed and
// trimmed. Null in each failing case, with the file bytes not given to ReleaseUncreated.
void* CActMotionRscMgr::CreateResource(void* data, uint32_t size, int32_t id, int32_t, const ActRscReadKey*) {
  const bool shared = IsSharedMotionCartridge(this, id);
  CActMotionCartridgeData* cartridge = FindFreeCartridge(this, shared);
  // One block per id: the relocation finds its cartridge by the key.
  if (cartridge == nullptr || FindBlockAllocator(&poolA, id) != nullptr) return nullptr;
  CActMotionAllocatorEntity* allocator = OpenBlock(&poolA, id);
  if (allocator == nullptr) return nullptr;
  currentAllocator = allocator;
  const bool built = BuildCartridge(this, cartridge, static_cast<const uint8_t*>(data), size, shared);
  currentAllocator = nullptr;
  if (!built) {
    // The refused build has taken nothing it did not give back, so the block can become a hole
    // again at once.
    ReleaseBlock(&poolA, id);
    return nullptr;
  }
  CloseBlock(&poolA, id);
  ReleaseUncreated(data);
  if (id >= 740 && id <= 838 && TestActorFlags(kActorModeGallery)) ShiftCartridgeIndices(cartridge);
  return cartridge;
}

// The reverse order of a create: the motions are released while their block still has its
// allocator, and only then is the block turned into a hole for the compaction to close.
void CActMotionRscMgr::ReleaseCreated(void* data, int32_t id, int32_t) {
  if (data == nullptr) return;
  currentAllocator = FindBlockAllocator(&poolA, id);
  ReleaseCartridge(this, static_cast<CActMotionCartridgeData*>(data), id);
  currentAllocator = nullptr;
  ReleaseBlock(&poolA, id);
}

bool CActMotionRscMgr::GetCreateKind(int32_t id) { return IsVariantMotionRscId(id); }

// --------------------------------------------------- set-up and tear-down

namespace {

CActMotionCartridgeData* MakeCartridge(CActMotionRscMgr* m, bool shared) {
  auto* c = NewOnProgramHeap<CActMotionCartridgeData>();
  if (c == nullptr) return nullptr;
  c->owner = m;
  InitRscEntryList(c, kMotionCartridgeListCapacity);
  // The area's bytes count 32-bit cells; a cell here holds a pointer.
  c->pointerCells = (shared ? kSharedCartridgeAreaBytes : kOtherCartridgeAreaBytes) / 4;
  c->pointerArea = static_cast<void**>(HeapAlloc(c->pointerCells * sizeof(void*), 16));
  c->workBlock = static_cast<uint32_t*>(HeapAlloc(kCartridgeWorkBlockBytes, 16));
  // With no cells, HasRoomFor refuses every file, since even an empty one needs the spare P2 cell.
  // A cartridge that could not be fully made therefore stays in the array but is never built into.
  if (c->pointerArea == nullptr || c->capacity == 0) c->pointerCells = 0;
  if (c->workBlock != nullptr) {
    std::memset(c->workBlock, 0, kCartridgeWorkWordsCleared * 4);
    c->workBlock[kCartridgeWorkBlockBytes / 4 - 1] = 0;
  }
  return c;
}

void DestroyCartridge(CActMotionCartridgeData* c) {
  if (c == nullptr) return;
  FreeRscEntryList(c);
  HeapFree(c->pointerArea);
  HeapFree(c->workBlock);
  DeleteOnProgramHeap(c);
}

// One fixed file of 160-byte P2 records into its cells.
uint16_t LoadOuterP2Records(CActMotionRscMgr* m, int32_t fileId, MotionP2Record** cells, uint32_t room) {
  const WholeLinkDataFile file(fileId);
  return PlaceOuterP2Records(m, file.data(), static_cast<uint32_t>(file.size()), cells, room);
}

}  // namespace

// Copies whole 160-byte rows into P2 records until the data, the cells or the pool runs out, and
// returns how many were placed. A remainder shorter than a row is left out. The records come from
// the pool the cartridges also draw on.
uint16_t PlaceOuterP2Records(CActMotionRscMgr* m, const uint8_t* data, uint32_t size, MotionP2Record** cells,
                             uint32_t room) {
  if (data == nullptr || cells == nullptr) return 0;
  uint16_t count = 0;
  for (uint32_t i = 0; i < size / kMotionArchiveFileRecordBytes && count < room; ++i) {
    MotionP2Record* record = Take<MotionP2Record>(m, kMotionPoolP2);
    if (record == nullptr) break;
    std::memcpy(record->bytes, data + kMotionArchiveFileRecordBytes * i, kMotionArchiveFileRecordBytes);
    // The bytes for the motion id are cleared. These records belong to no cartridge, so there are
    // no embedded motions an id could refer to, and the motion pointer stays null from TakeRecord.
    std::memset(record->bytes + kMotionP2MotionAt, 0, 4);
    cells[count++] = record;
  }
  return count;
}

// The count is written to rows in every case, so a caller can loop over it even when the returned
// table is null.
const uint8_t* const* GetAttackParameterTable(const CActMotionRscMgr* m, int32_t* rows) {
  *rows = m->outerP2.cells != nullptr ? int32_t{m->outerP2.firstCount} + m->outerP2.secondCount : 0;
  return *rows > 0 ? m->outerP2.rows : nullptr;
}

bool SetupMotionRscMgr(CActMotionRscMgr* m, uint32_t c, uint32_t poolASize, uint32_t poolBSize) {
  if (c == 0) return true;
  m->modeFlags = TestActorFlags(1) ? 1u : 0u;
  const bool split = (m->modeFlags & 1u) != 0;
  // With the split, a third of the cartridges plus four are shared: 24 gives 24 / 6 * 2 + 4 = 12,
  // leaving 12 others. Small counts would overshoot, such as 3 giving 4, so the result is held to
  // c.
  uint32_t shared = split ? c / 6 * 2 + 4 : c;
  if (shared > c) shared = c;
  m->cartridgeCapacity = c;
  m->sharedCount = shared;
  InitRscEntryList(m, c);
  bool ok = m->capacity != 0;
  // The call stands before ok in these lines so that it runs even after an earlier failure. Set-up
  // goes on to the end and reports at the end, and ShutdownMotionRscMgr can clear whatever was
  // made.
  ok = InitMotionArena(poolASize, &m->poolA) && ok;
  ok = InitMotionArena(poolBSize, &m->poolB) && ok;
  for (uint32_t p = 0; p < kMotionRecordPoolCount; ++p) {
    uint32_t count = kRecordPoolShapes[p].perCartridge * c;
    if (p == kMotionPoolSharedBlock) count = shared;
    if (p == kMotionPoolOtherBlock) count = split ? c - shared : 0;
    ok = InitRecordPool(&m->recordPools[p], kRecordPoolShapes[p].itemSize, count) && ok;
  }
  m->sharedCartridges = static_cast<CActMotionCartridgeData**>(HeapAlloc(sizeof(void*) * shared, 16));
  if (c > shared) m->otherCartridges = static_cast<CActMotionCartridgeData**>(HeapAlloc(sizeof(void*) * (c - shared), 16));
  ok = ok && m->sharedCartridges != nullptr && (c == shared || m->otherCartridges != nullptr);
  if (m->sharedCartridges != nullptr) {
    for (uint32_t i = 0; i < shared; ++i) {
      m->sharedCartridges[i] = MakeCartridge(m, true);
      ok = ok && m->sharedCartridges[i] != nullptr;
    }
  }
  if (m->otherCartridges != nullptr) {
    for (uint32_t i = 0; i < c - shared; ++i) {
      m->otherCartridges[i] = MakeCartridge(m, false);
      ok = ok && m->otherCartridges[i] != nullptr;
    }
  }
  // Both pools use the same callback with the manager as context. It has to be set before the
  // first compaction, or blocks would move without their pointers being shifted.
  m->poolA.relocate = m->poolB.relocate = RelocateMotionBlock;
  m->poolA.relocateContext = m->poolB.relocateContext = m;

  // The P2 records of the two fixed files, outside the cartridges.
  m->outerP2.cells = static_cast<MotionP2Record**>(HeapAlloc(sizeof(void*) * kMotionOuterP2Cells, 16));
  if (m->outerP2.cells != nullptr) {
    std::memset(m->outerP2.cells, 0, sizeof(void*) * kMotionOuterP2Cells);
    m->outerP2.firstCount = LoadOuterP2Records(m, kMotionOuterP2FileA, m->outerP2.cells, kMotionOuterP2Cells);
    // The second file's records follow directly behind the first's, so the two form one table
    // whose length is the sum of both counts. The record pools must already exist at this point,
    // as the rows are taken from them.
    m->outerP2.secondCount = LoadOuterP2Records(m, kMotionOuterP2FileB, m->outerP2.cells + m->outerP2.firstCount,
                                                kMotionOuterP2Cells - m->outerP2.firstCount);
    const uint32_t total = uint32_t{m->outerP2.firstCount} + m->outerP2.secondCount;
    for (uint32_t i = 0; i < total; ++i) m->outerP2.rows[i] = m->outerP2.cells[i]->bytes;
  }

  for (uint32_t k = 0; k < kMotionExtraPackCount; ++k) {
    InitRscEntryList(&m->extraPacks[k], kMotionExtraPackCapacity);
    m->extraPackKeys[k] = -1;
  }
  for (void*& buffer : m->packBuffers) buffer = nullptr;
  InitRscEntryList(&m->packHolder.pack, kMotionPackHolderCells);
  m->packHolder.motionId = -1;
  // A missing archive leaves the index empty: no voice pack can load.
  m->archiveIndex.LoadOffsetTable(kMotionArchiveIndexFileId, nullptr);
  return ok;
}

// Entries are released while the record pools, cartridges and arenas still exist, because the
// release gives records back to the pools and turns blocks into holes. The containers follow, and
// the arenas go near the end. Pointers are nulled and counts set to 0 on the way.
void ShutdownMotionRscMgr(CActMotionRscMgr* m) {
  m->archiveIndex.Release();
  ReleaseAllRscEntries(m);
  ReleaseAllRscEntries(&m->packHolder.pack);
  FreeRscEntryList(&m->packHolder.pack);
  m->packHolder.motionId = -1;
  for (hxgl::CMotionData2*& cell : m->packHolder.cells) cell = nullptr;
  for (void*& buffer : m->packBuffers) {
    HeapFree(buffer);
    buffer = nullptr;
  }
  for (uint32_t k = 0; k < kMotionExtraPackCount; ++k) {
    ReleaseAllRscEntries(&m->extraPacks[k]);
    FreeRscEntryList(&m->extraPacks[k]);
    m->extraPackKeys[k] = -1;
  }
  for (hxgl::CMotionData2*& cell : m->motionIndex) cell = nullptr;
  if (m->sharedCartridges != nullptr) {
    for (uint32_t i = 0; i < m->sharedCount; ++i) DestroyCartridge(m->sharedCartridges[i]);
  }
  if (m->otherCartridges != nullptr) {
    for (uint32_t i = 0; i < m->cartridgeCapacity - m->sharedCount; ++i) DestroyCartridge(m->otherCartridges[i]);
  }
  HeapFree(m->sharedCartridges);
  HeapFree(m->otherCartridges);
  m->sharedCartridges = m->otherCartridges = nullptr;
  // The outer P2 records are not given back one by one. Only their cell array is freed here, and
  // the records themselves go with the pool memory below.
  HeapFree(m->outerP2.cells);
  m->outerP2 = MotionOuterP2Records{};
  for (MotionRecordPool& pool : m->recordPools) {
    HeapFree(pool.memory);
    pool = MotionRecordPool{};
  }
  FreeMotionArena(&m->poolA);
  FreeMotionArena(&m->poolB);
  m->cartridgeCapacity = m->sharedCount = 0;
  m->currentAllocator = nullptr;
  // The manager's own entry list goes last; its entries were released at the top, when their
  // cartridges were still there.
  FreeRscEntryList(m);
}
