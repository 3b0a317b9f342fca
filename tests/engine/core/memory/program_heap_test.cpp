// The arena record, the program heap object, the work allocator slot and
// the free helpers of the current engine allocator.

#include "engine/core/memory/program_heap.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/memory/dx9_critical_section.h"
#include "engine/core/memory/exclusive_safe_memory_allocator.h"
#include "engine/core/memory/heap_arenas.h"
#include "engine/core/memory/release_buffer.h"
#include "tests/engine/core/memory/system_fixture.h"

namespace {

// Resident bytes of the process, from /proc/self/statm.
uint64_t ResidentBytes() {
  FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr) return 0;
  uint64_t size = 0, resident = 0;
  const int read = std::fscanf(statm, "%" SCNu64 " %" SCNu64, &size, &resident);
  std::fclose(statm);
  // statm counts in pages, taken here as 4096 bytes each. Zero means the figure could not be read,
  // and the caller then skips its comparison.
  return read == 2 ? resident * 4096 : 0;
}

// --------------------------------------------------------------- arenas ---

TEST(HeapArenas, TakenOnceAndBackedOnlyWhereTouched) {
#if defined(__SANITIZE_THREAD__)
  // ThreadSanitizer's allocator and shadow change resident memory.
  GTEST_SKIP() << "resident memory does not mean the same under ThreadSanitizer";
#endif
  // The baseline has to be read before the arenas are taken, so that the difference covers them
  // and the write below.
  const uint64_t before = ResidentBytes();
  ASSERT_EQ(AllocHeapArenas(), HEAP_ARENA_NONE);
  HeapArenas& arenas = GetHeapArenas();
  ASSERT_NE(arenas.systemArena, nullptr);
  ASSERT_NE(arenas.workArena, nullptr);
  ASSERT_NE(arenas.blockArena, nullptr);
  EXPECT_EQ(arenas.blockArenaSize, kBlockArenaSize);

  // A second call keeps what is there.
  void* const block = arenas.blockArena;
  ASSERT_EQ(AllocHeapArenas(), HEAP_ARENA_NONE);
  EXPECT_EQ(arenas.blockArena, block);

  CBlockHeap heap;
  ASSERT_TRUE(heap.Init(arenas.blockArena, arenas.blockArenaSize, /*arenaIsZeroed=*/true));
  void* p = heap.AllocAligned(1 << 20, 16);
  ASSERT_NE(p, nullptr);
  // Memory not yet written must read as zero, which is what the arenaIsZeroed argument promised
  // the heap.
  EXPECT_EQ(static_cast<uint8_t*>(p)[12345], 0);
  std::memset(p, 1, 1 << 20);
  // 261 MiB of arenas; only the megabyte written and a few headers are
  // backed by memory.
  const uint64_t after = ResidentBytes();
  if (before != 0 && after != 0) {
    // The block arena alone is 154 MiB, so code that touched all of it would go well over this
    // limit, while the megabyte written leaves plenty of slack for other growth.
    EXPECT_LT(after - before, uint64_t{48} << 20);
  }

  FreeHeapArenas();
  // arenas refers to the shared record itself, so these checks see the fields that FreeHeapArenas
  // cleared.
  EXPECT_EQ(arenas.systemArena, nullptr);
  EXPECT_EQ(arenas.workArena, nullptr);
  EXPECT_EQ(arenas.blockArena, nullptr);
  EXPECT_EQ(arenas.blockArenaSize, 0u);
  FreeHeapArenas();  // nothing left to return
}

// The sizes are 81, 15 and 154 MiB. The value for no failed arena maps to 0, so the lookup is
// defined for a successful result as well.
TEST(HeapArenas, FailureNamesTheArenaAndItsSize) {
  EXPECT_EQ(GetHeapArenaSize(HEAP_ARENA_SYSTEM), 0x5100000u);
  EXPECT_EQ(GetHeapArenaSize(HEAP_ARENA_WORK), 0xf00000u);
  EXPECT_EQ(GetHeapArenaSize(HEAP_ARENA_BLOCK), 0x9a00000u);
  EXPECT_EQ(GetHeapArenaSize(HEAP_ARENA_NONE), 0u);
}

// ------------------------------------------------- program heap objects ---

struct ProgramHeapOver {
  // Puts the shared program heap over a private 1 MiB arena. calloc supplies the zeroed memory
  // that the last Init argument declares.
  ProgramHeapOver() : arena(std::calloc(1, kSize)) {
    EXPECT_TRUE(GetProgramHeap().heap.Init(arena, kSize, true));
  }
  ~ProgramHeapOver() {
    // The program heap outlives this object, so it must drop the arena before the memory is freed.
    GetProgramHeap().heap.Init(nullptr, 0);
    std::free(arena);
  }
  // A copy would free the same arena twice.
  ProgramHeapOver(const ProgramHeapOver&) = delete;
  ProgramHeapOver& operator=(const ProgramHeapOver&) = delete;
  static constexpr uint32_t kSize = 1 << 20;
  void* arena;
};

// A 64-byte probe, 4 bytes of value and 60 of padding data, whose static counter shows whether the
// destructor ran.
struct alignas(16) Table {
  explicit Table(int v) : value(v) {}
  ~Table() { ++destroyed; }
  int value;
  uint8_t bytes[60];
  static int destroyed;
};
int Table::destroyed = 0;

TEST(ProgramHeapObjects, ObjectsLiveInSixteenAlignedBlocksOfTheHeap) {
  ProgramHeapOver over;
  CBlockHeap& heap = GetProgramHeap().heap;
  const uint32_t before = heap.GetFreeBytes();
  Table* table = NewOnProgramHeap<Table>(7);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->value, 7);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(table) % 16, 0u);
  // The block heap takes 32 bytes on top of the object: 64 + 32 = 96.
  EXPECT_EQ(before - heap.GetFreeBytes(), sizeof(Table) + 32);
  // The counter is shared by all Table objects, so it is cleared right before the deletion being
  // measured.
  Table::destroyed = 0;
  DeleteOnProgramHeap(table);
  EXPECT_EQ(Table::destroyed, 1);
  EXPECT_EQ(heap.GetFreeBytes(), before);
  DeleteOnProgramHeap<Table>(nullptr);
}

TEST(ProgramHeapObjects, AFullHeapLeavesTheObjectUnmade) {
  ProgramHeapOver over;
  CBlockHeap& heap = GetProgramHeap().heap;
  // Large blocks use up most of the heap quickly, then 16-byte blocks fill the remaining holes, so
  // no room is left for the 96 bytes a Table takes.
  while (heap.AllocAligned(4096, 16) != nullptr) {
  }
  while (heap.AllocAligned(16, 16) != nullptr) {
  }
  EXPECT_EQ(NewOnProgramHeap<Table>(1), nullptr);
}

// ---------------------------------------------------------- the slot ---

TEST(AllocatorSlot, SetUpServesGameWorkMemoryAndReleasesEverything) {
  // The system object has to exist before Setup, because the slot's lock depends on it.
  SystemArena system;
  ProgramHeapOver over;
  CBlockHeap& heap = GetProgramHeap().heap;
  void* workArena = std::calloc(1, kWorkArenaSize);
  // The free bytes here and the system tag's used bytes below are baselines; after Release both
  // must be back at exactly these values.
  const uint32_t heapFree = heap.GetFreeBytes();
  hxgl::IMemoryAllocator* systemAllocator = system.system()->GetAllocator();
  const uint32_t systemObjects = systemAllocator->GetUsedSizeByTag(ALLOC_KIND_SYSTEM);

  AllocatorSlot slot;
  EXPECT_EQ(slot.mode, 2);
  ASSERT_TRUE(slot.Setup(workArena));
  EXPECT_EQ(slot.mode, 0);
  EXPECT_EQ(slot.arena, workArena);
  ASSERT_NE(slot.allocator, nullptr);
  // storage holds the address of the allocator object itself, so the two pointers must agree while
  // the slot is set up.
  EXPECT_EQ(static_cast<void*>(slot.allocator), slot.storage);
  EXPECT_EQ(slot.allocator->GetLock(), slot.lock);
  EXPECT_EQ(slot.lock->GetRefCount(), 2);  // the slot's and the allocator's
  EXPECT_GT(systemAllocator->GetUsedSizeByTag(ALLOC_KIND_SYSTEM), systemObjects);
  // The allocator object takes its size plus 32 from the block heap.
  const uint32_t objectBytes = (sizeof(hxgl::CExclusiveSafeMemoryAllocator) + 32);
  EXPECT_EQ(heapFree - heap.GetFreeBytes(), objectBytes);
  // Refused while an allocator is in place, since overwriting the pointers would lose the objects
  // that Release has to return.
  EXPECT_FALSE(slot.Setup(workArena));  // already set up

  hxgl::IMemoryAllocator* work = slot.allocator;
  // The 64 bytes missing from the arena size are the bin table, 16 bins of 4 bytes.
  EXPECT_EQ(work->GetHeapSize(), kWorkArenaSize - 64);
  void* buffer = work->Alloc(1 << 20, kGameWorkTag);
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(work->GetUsedSizeByTag(ALLOC_KIND_GAME_WORK), 1u << 20);
  // Reset keeps the allocator object, so work stays usable, but buffer no longer belongs to a live
  // block.
  slot.Reset();  // empties it
  EXPECT_EQ(work->GetUsedSize(), 0u);

  slot.Release();
  EXPECT_EQ(slot.allocator, nullptr);
  EXPECT_EQ(slot.storage, nullptr);
  EXPECT_EQ(slot.lock, nullptr);
  EXPECT_EQ(heap.GetFreeBytes(), heapFree);
  EXPECT_EQ(systemAllocator->GetUsedSizeByTag(ALLOC_KIND_SYSTEM), systemObjects);
  slot.Release();  // a second release does nothing
  std::free(workArena);
}

// Covers two points of failure. In both the slot must end without a lock, and in the second the
// system allocator's used bytes must also return to their earlier value.
TEST(AllocatorSlot, SetupFailsCleanlyWithoutASystemOrHeapRoom) {
  void* workArena = std::calloc(1, kWorkArenaSize);
  {
    AllocatorSlot slot;  // no system object: no lock can be made
    EXPECT_FALSE(slot.Setup(workArena));
    EXPECT_EQ(slot.allocator, nullptr);
    EXPECT_EQ(slot.lock, nullptr);
  }
  {
    SystemArena system;
    CBlockHeap empty;  // no arena: no room for the allocator object
    AllocatorSlot slot;
    const uint32_t systemObjects = system.system()->GetAllocator()->GetUsedSizeByTag(ALLOC_KIND_SYSTEM);
    EXPECT_FALSE(slot.Setup(workArena, &empty));
    EXPECT_EQ(slot.lock, nullptr);
    EXPECT_EQ(system.system()->GetAllocator()->GetUsedSizeByTag(ALLOC_KIND_SYSTEM), systemObjects);
  }
  std::free(workArena);
}

// ------------------------------------------------- current allocator ---

TEST(ReleaseBuffers, FreeThroughTheCurrentAllocatorElseTheSystemAllocator) {
  SystemArena system;
  hxgl::IMemoryAllocator* systemAllocator = system.system()->GetAllocator();
  void* arena = std::calloc(1, 1 << 20);
  hxgl::CMemoryAllocator actors;
  ASSERT_TRUE(actors.InitOver(arena, 1 << 20));

  // No current allocator is set yet, so the release has to reach the system allocator.
  void* fromSystem = systemAllocator->Alloc(64, kGameWorkTag);
  hxgl::ReleaseBufferPtr(&fromSystem);
  EXPECT_NE(fromSystem, nullptr);  // the pointer itself is left alone
  EXPECT_EQ(systemAllocator->GetUsedSizeByTag(ALLOC_KIND_GAME_WORK), 0u);

  hxgl::SetCurrentAllocator(&actors);
  // The buffer pointer is the first member, so the address of the record is also the address of
  // that field.
  struct Record {
    void* buffer;
    int other;
  } record{actors.Alloc(64, kGameWorkTag), 0};
  hxgl::ReleaseBufferField(&record);
  EXPECT_EQ(actors.GetUsedSize(), 0u);
  // A null buffer and a null address are both accepted while a current allocator is set.
  void* none = nullptr;
  hxgl::ReleaseBufferPtr(&none);
  hxgl::ReleaseBufferPtr(nullptr);
  // The current allocator is global while actors and its arena are local, so it must be cleared
  // before they go.
  hxgl::SetCurrentAllocator(nullptr);
  std::free(arena);
}

}  // namespace
