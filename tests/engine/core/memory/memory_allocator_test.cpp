// hxgl::CMemoryAllocator: set-up, block sizes and splits, aligned blocks,
// reallocation, tags, the not-set-up state, and a mixed workload checked
// against the heap's own invariants.

#include "engine/core/memory/memory_allocator.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "tests/engine/core/memory/page_arena.h"

namespace {

using hxgl::CMemoryAllocator;

constexpr AllocTag kTag{7, 0};

// One heap of the given size over its own page-aligned memory. A failed InitOver is reported as a
// test failure, but the constructor still completes.
struct BinnedHeap {
  explicit BinnedHeap(uint32_t size) : memory(size), arena(memory.data()) {
    EXPECT_TRUE(heap.InitOver(arena, size));
  }
  // The order of the members matters: arena is initialised from memory, and heap, declared last,
  // is destroyed before the memory under it is freed.
  PageArena memory;
  uint8_t* arena;
  CMemoryAllocator heap;
};

// --------------------------------------------------------------- set-up ---

TEST(BinnedHeapSetup, LaysTheBinTableThenOneFreeBlock) {
  BinnedHeap h(64 * 1024);
  EXPECT_EQ(h.heap.GetAlignment(), 16u);
  EXPECT_EQ(h.heap.GetHeaderSize(), 16u);
  // 16 bins of 4 bytes, then the first block on a 16-byte boundary.
  EXPECT_EQ(h.heap.GetHeapSize(), 64u * 1024 - 64);
  // The one free block spans the heap and its own header comes out of the payload: 65536 - 64 - 16
  // = 65456 bytes.
  EXPECT_EQ(h.heap.GetMaxFreeBlockSize(), 64u * 1024 - 64 - 16);
  // 65456 / 16 is far above 15, so the block sits in the last bin, which has no upper limit.
  EXPECT_EQ(h.heap.GetTopBin(), 15u);
  EXPECT_EQ(h.heap.GetUsedBlockCount(), 0);
  EXPECT_TRUE(h.heap.Verify());
}

TEST(BinnedHeapSetup, BinsHoldSixteenBytePayloadStepsUpTo240) {
  BinnedHeap h(4096);
  // The bin is the payload divided by 16, rounded down and capped at 15: 239 gives 14, 240 gives
  // 15, and 100000 gives 6250, which is capped.
  const struct { uint32_t payload, bin; } cases[] = {{0, 0}, {15, 0}, {16, 1}, {239, 14}, {240, 15}, {100000, 15}};
  for (const auto& c : cases) EXPECT_EQ(h.heap.BinOf(c.payload), c.bin) << c.payload;
}

TEST(BinnedHeapSetup, RefusesArenasAndSettingsItCannotUse) {
  alignas(16) uint8_t small[96];
  CMemoryAllocator heap;
  EXPECT_FALSE(heap.Init(nullptr, 4, 4096, 4, 16));
  // Sixteen bins of 4 bytes fill all 64 bytes, so not even a block header would fit.
  EXPECT_FALSE(heap.Init(small, 4, 64, 4, 16));  // the bin table leaves no room
  EXPECT_FALSE(heap.Init(small, 4, sizeof small, 4, 0));
  EXPECT_FALSE(heap.Init(small, 1, sizeof small, 4, 1));
  // A refused Init must leave the object in the not-set-up state, so that the Init below can still
  // succeed on it.
  EXPECT_FALSE(heap.IsSetUp());
  // The single 4-byte bin is padded to 16 bytes, leaving 80 of the 96: one header and a 64-byte
  // payload, enough for the request below.
  EXPECT_TRUE(heap.Init(small, 4, sizeof small, 4, 1));  // one bin takes every block
  EXPECT_NE(heap.Alloc(16, kTag), nullptr);
  heap.Detach();  // the arena lives in this frame: give it back as plain memory
}

// -------------------------------------------------------- block sizes ---

struct SizeCase {
  const char* name;
  uint32_t request;
  uint32_t blockSize;  // what GetBlockSize reports
};

TEST(BinnedHeapSizes, RequestsRoundUpAndSmallRemaindersStayInTheBlock) {
  // A heap whose only block has a payload of P bytes.
  constexpr uint32_t kArena = 1024;
  BinnedHeap probe(kArena);
  // P is 1024 - 64 - 16 = 944. It is measured on a probe heap so that the cases below follow the
  // layout.
  const uint32_t P = probe.heap.GetMaxFreeBlockSize();
  // A block splits only if the rest can hold a header and at least one 16-byte unit. Asking for
  // 928 of 944 leaves 16, a header with no payload, so the caller gets all 944. Asking for 929
  // rounds up to 944 anyway. Asking for 912 leaves 32, which becomes a free block.
  const SizeCase cases[] = {
      {"0 bytes take one 16-byte unit", 0, 16},
      {"1 byte rounds up to 16", 1, 16},
      {"17 bytes round up to 32", 17, 32},
      {"a remainder of exactly one header is kept whole", P - 16, P},
      {"less than a header over is kept whole", P - 16 + 1, P},
      {"one unit more than a header over splits", P - 32, P - 32},
      {"the whole payload", P, P},
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh heap, so the request meets exactly one free block of P bytes.
    BinnedHeap h(kArena);
    void* p = h.heap.Alloc(c.request, kTag);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(h.heap.GetBlockSize(p), c.blockSize);
    EXPECT_EQ(h.heap.GetUsedSize(), c.blockSize);
    EXPECT_EQ(h.heap.GetUsedBlockCount(), 1);
    EXPECT_TRUE(h.heap.Verify());
  }
  BinnedHeap h(kArena);
  EXPECT_EQ(h.heap.Alloc(P + 1, kTag), nullptr);
  // Rounding this size up to a multiple of 16 would wrap to 0 in 32 bits; the request has to fail,
  // not return a tiny block.
  EXPECT_EQ(h.heap.Alloc(0xFFFFFFFFu, kTag), nullptr);
}

TEST(BinnedHeapSizes, FreeingEverythingRestoresTheWholeHeap) {
  BinnedHeap h(256 * 1024);
  std::vector<void*> blocks;
  for (uint32_t i = 0; i < 200; ++i) blocks.push_back(h.heap.Alloc(i * 13, kTag));
  // Freeing every third block first leaves holes between used blocks. The second pass then frees
  // blocks that have free neighbours, so merging is needed on both sides.
  for (size_t i = 0; i < blocks.size(); i += 3) h.heap.Free(blocks[i]);
  for (size_t i = 0; i < blocks.size(); ++i) {
    if (i % 3 != 0) h.heap.Free(blocks[i]);
  }
  EXPECT_EQ(h.heap.GetUsedSize(), 0u);
  EXPECT_EQ(h.heap.GetUsedBlockCount(), 0);
  // This equality holds only if all the pieces have merged into one block, because each leftover
  // block would cost another header.
  EXPECT_EQ(h.heap.GetMaxFreeBlockSize(), h.heap.GetHeapSize() - h.heap.GetHeaderSize());
  EXPECT_GT(h.heap.GetPeakUsedSize(), 0u);
  h.heap.ResetPeakUsedSize();
  EXPECT_EQ(h.heap.GetPeakUsedSize(), 0u);
  EXPECT_TRUE(h.heap.Verify());
}

TEST(BinnedHeapSizes, FreeIgnoresAddressesThatAreNotLiveBlocks) {
  BinnedHeap h(64 * 1024);
  auto* a = static_cast<uint8_t*>(h.heap.Alloc(64, kTag));
  auto* b = static_cast<uint8_t*>(h.heap.Alloc(64, kTag));
  int outside = 0;
  // The addresses are, in order: inside a's payload on a 16-byte boundary, inside it off the
  // boundary, on the stack, at the bin table, and null. None is the start of a payload, so the
  // used size stays at 2 * 64 = 128.
  for (void* p : {static_cast<void*>(a + 16), static_cast<void*>(a + 4), static_cast<void*>(&outside),
                  static_cast<void*>(h.arena), static_cast<void*>(nullptr)}) {
    h.heap.Free(p);
    EXPECT_EQ(h.heap.GetUsedSize(), 128u);
  }
  h.heap.Free(a);
  h.heap.Free(a);  // already free
  EXPECT_EQ(h.heap.GetUsedSize(), 64u);
  // A freed address is refused. It is not treated like a null pointer, for which Realloc makes a
  // new block.
  EXPECT_EQ(h.heap.Realloc(a, 10, kTag), nullptr);
  h.heap.Free(b);
  EXPECT_TRUE(h.heap.Verify());
}

// -------------------------------------------------------- aligned blocks ---

TEST(BinnedHeapAligned, AlignedBlocksLeaveTheGapAsAFreeBlock) {
  for (uint32_t alignment : {32u, 64u, 128u, 4096u}) {
    SCOPED_TRACE(alignment);
    BinnedHeap h(256 * 1024);
    // This payload covers offsets 80 to 96 of the page-aligned arena, so the next plain one would
    // start at 112, which is not a multiple of 32 or of any larger alignment tried here.
    void* first = h.heap.Alloc(16, kTag);  // puts the next block off the boundary
    std::vector<void*> blocks;
    for (int i = 0; i < 20; ++i) {
      void* p = h.heap.AllocAligned(1 + i * 40, alignment, kTag);
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignment, 0u);
      EXPECT_GE(h.heap.GetBlockSize(p), 1u + i * 40);
      std::memset(p, i, 1 + i * 40);
      blocks.push_back(p);
    }
    ASSERT_TRUE(h.heap.Verify());
    // Index i * 40 is the last byte requested, for example byte 760 of the 761 for i = 19. A later
    // block that overlapped this tail would have changed it.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(static_cast<uint8_t*>(blocks[i])[i * 40], i);
    for (void* p : blocks) h.heap.Free(p);
    h.heap.Free(first);
    // The gaps in front of the aligned blocks must merge back too, leaving one block with one
    // 16-byte header.
    EXPECT_EQ(h.heap.GetMaxFreeBlockSize(), h.heap.GetHeapSize() - 16);
    EXPECT_TRUE(h.heap.Verify());
  }
  BinnedHeap h(4096);
  EXPECT_EQ(h.heap.AllocAligned(16, 48, kTag), nullptr);  // not a power of two
  EXPECT_NE(h.heap.AllocAligned(16, 8, kTag), nullptr);   // served as plain Alloc
}

// --------------------------------------------------------- reallocation ---

TEST(BinnedHeapRealloc, SmallerKeepsTheBlockAndTakesTheNewTag) {
  BinnedHeap h(64 * 1024);
  void* p = h.heap.Alloc(200, kTag);
  void* q = h.heap.Realloc(p, 20, AllocTag{41, 3});
  EXPECT_EQ(q, p);
  // 200 was rounded up to 208, and the shrink to 20 does not split off the unused part.
  EXPECT_EQ(h.heap.GetBlockSize(q), 208u);
  EXPECT_EQ(h.heap.GetBlockTag(q)->kind, 41u);
  EXPECT_EQ(h.heap.GetBlockTag(q)->detail, 3u);
  // The block's bytes are now counted under kind 41 and no longer under the old tag.
  EXPECT_EQ(h.heap.GetUsedSizeByTag(kTag.kind), 0u);
}

TEST(BinnedHeapRealloc, LargerMovesAndKeepsTheContents) {
  BinnedHeap h(64 * 1024);
  auto* p = static_cast<uint8_t*>(h.heap.Alloc(32, kTag));
  // Occupies the space right behind p, so p cannot grow where it is.
  void* wall = h.heap.Alloc(16, kTag);
  for (int i = 0; i < 32; ++i) p[i] = static_cast<uint8_t>(i);
  auto* q = static_cast<uint8_t*>(h.heap.Realloc(p, 500, kTag));
  ASSERT_NE(q, nullptr);
  EXPECT_NE(q, p);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(q[i], i);
  // 500 rounds up to 512 and the wall takes 16. The old 32-byte block must be gone from the total.
  EXPECT_EQ(h.heap.GetUsedSize(), 512u + 16);
  // A request the heap cannot meet leaves the old block as it was.
  EXPECT_EQ(h.heap.Realloc(q, 1 << 20, kTag), nullptr);
  EXPECT_EQ(q[31], 31);
  EXPECT_EQ(h.heap.GetBlockSize(q), 512u);
  EXPECT_EQ(h.heap.Realloc(nullptr, 40, kTag) != nullptr, true);
  h.heap.Free(wall);
  EXPECT_TRUE(h.heap.Verify());
}

TEST(BinnedHeapRealloc, AlignedMovesABlockOffTheNewAlignment) {
  BinnedHeap h(64 * 1024);
  void* p = h.heap.Alloc(100, kTag);
  // Checks the premise of the test: p lies at offset 80, so only a move can put it on a 256-byte
  // boundary.
  ASSERT_NE(reinterpret_cast<uintptr_t>(p) % 256, 0u);
  std::memset(p, 0x3C, 100);
  // The new size, 50, would fit in the old block, so alignment is the only reason to move. Byte 49
  // then shows that the copy covers the whole new size.
  auto* q = static_cast<uint8_t*>(h.heap.ReallocAligned(p, 50, 256, kTag));
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(q) % 256, 0u);
  EXPECT_EQ(q[49], 0x3C);
  EXPECT_EQ(h.heap.ReallocAligned(q, 20, 256, kTag), q);  // aligned and large enough
  EXPECT_TRUE(h.heap.Verify());
}

// ----------------------------------------------------------------- tags ---

TEST(BinnedHeapTags, UsedSizeByTagComparesTheLow16BitsOfTheKind) {
  BinnedHeap h(64 * 1024);
  h.heap.Alloc(64, AllocTag{41, 0});
  h.heap.Alloc(32, AllocTag{0x10000 + 41, 9});  // same low 16 bits
  h.heap.Alloc(16, AllocTag{42, 0});
  void* freed = h.heap.Alloc(128, AllocTag{41, 0});
  h.heap.Free(freed);
  // 64 + 32 = 96: kinds 41 and 0x10029 share their low 16 bits, and the freed 128 bytes no longer
  // count.
  EXPECT_EQ(h.heap.GetUsedSizeByTag(41), 96u);
  // The kind asked for is cut to 16 bits as well, so 0x20029 finds the same blocks.
  EXPECT_EQ(h.heap.GetUsedSizeByTag(0x20000 + 41), 96u);
  EXPECT_EQ(h.heap.GetUsedSizeByTag(42), 16u);
  EXPECT_EQ(h.heap.GetUsedSizeByTag(2), 0u);
  EXPECT_EQ(h.heap.GetUsedBlockCount(), 3);
}

// ---------------------------------------------------------- not set up ---

void ExpectEveryOperationFails(CMemoryAllocator& heap, void* stale) {
  EXPECT_EQ(heap.Alloc(16, kTag), nullptr);
  EXPECT_EQ(heap.AllocZeroed(16, kTag), nullptr);
  EXPECT_EQ(heap.AllocAligned(16, 64, kTag), nullptr);
  EXPECT_EQ(heap.AllocAlignedZeroed(16, 64, kTag), nullptr);
  // On a heap that is set up, a null pointer makes Realloc allocate; here that path has to fail
  // too.
  EXPECT_EQ(heap.Realloc(nullptr, 16, kTag), nullptr);
  EXPECT_EQ(heap.Realloc(stale, 16, kTag), nullptr);
  EXPECT_EQ(heap.ReallocAligned(stale, 16, 64, kTag), nullptr);
  heap.Free(stale);
  EXPECT_EQ(heap.GetMaxFreeBlockSize(), 0u);
  EXPECT_EQ(heap.GetUsedSizeByTag(kTag.kind), 0u);
  EXPECT_EQ(heap.GetUsedSize(), 0u);
  EXPECT_EQ(heap.GetHeapSize(), 0u);
  // The count is -1 here, whereas an empty heap that is set up reports 0.
  EXPECT_EQ(heap.GetUsedBlockCount(), -1);
  EXPECT_EQ(heap.GetPeakUsedSize(), 0u);
  heap.ResetPeakUsedSize();
  EXPECT_EQ(heap.GetBlockSize(stale), 0u);
  EXPECT_EQ(heap.GetBlockTag(stale), nullptr);
  EXPECT_FALSE(heap.IsThreadSafe());
}

TEST(BinnedHeapNotSetUp, EveryOperationReturnsNullOrZero) {
  CMemoryAllocator fresh;
  ExpectEveryOperationFails(fresh, nullptr);

  BinnedHeap h(64 * 1024);
  void* live = h.heap.Alloc(64, kTag);
  h.heap.Detach();
  // The arena still holds the old block's bytes, so the refusal has to come from the heap's own
  // state and not from what lies at the address.
  ExpectEveryOperationFails(h.heap, live);
  hxgl::ResetBinnedHeap(&h.heap);  // nothing to reset
  EXPECT_FALSE(h.heap.IsSetUp());

  // Setting up again over the same arena forgets the old blocks.
  ASSERT_TRUE(hxgl::InitBinnedHeap(h.arena, 4, &h.heap, 64 * 1024, 4, 16));
  EXPECT_EQ(h.heap.GetUsedBlockCount(), 0);
  EXPECT_EQ(h.heap.GetUsedSize(), 0u);
}

// -------------------------------------------------------- mixed workload ---

TEST(BinnedHeapWorkload, BlocksNeverOverlapUnderAMixedWorkload) {
  BinnedHeap h(512 * 1024);
  // The fixed seed gives the same sequence on each run, so a failure can be repeated.
  std::mt19937 rng(11);
  struct Live {
    uint8_t* p;
    uint32_t size;
    uint8_t fill;
  };
  std::vector<Live> live;
  for (int step = 0; step < 20000; ++step) {
    const uint32_t roll = rng() % 10;
    // Rolls 0 to 4 allocate, 5 and 6 reallocate, 7 to 9 free. An empty list forces an allocation,
    // which also keeps the modulo by live.size() below from dividing by zero.
    if (roll < 5 || live.empty()) {
      const uint32_t size = rng() % 10 == 0 ? rng() % 8000 : rng() % 300;
      // Only roll 0 asks for a larger alignment: 64, 128 or 256.
      const uint32_t alignment = roll == 0 ? 64u << (rng() % 3) : 16;
      auto* p = static_cast<uint8_t*>(h.heap.AllocAligned(size, alignment, AllocTag{static_cast<uint32_t>(rng() % 4), 0}));
      if (p == nullptr) continue;
      const auto fill = static_cast<uint8_t>(rng());
      std::memset(p, fill, size);
      live.push_back({p, size, fill});
    } else if (roll < 7) {
      Live& l = live[rng() % live.size()];
      const uint32_t size = rng() % 600;
      auto* p = static_cast<uint8_t*>(h.heap.Realloc(l.p, size, kTag));
      // A failed Realloc leaves the old block in place, so its record in live stays correct.
      if (p == nullptr) continue;
      // Only the smaller of the two sizes has known contents. Growing from 100 to 250 checks 100
      // bytes, then refills all 250 so that later checks can cover the new size.
      const uint32_t kept = size < l.size ? size : l.size;
      for (uint32_t i = 0; i < kept; ++i) ASSERT_EQ(p[i], l.fill);
      std::memset(p, l.fill, size);
      l.p = p;
      l.size = size;
    } else {
      const size_t index = rng() % live.size();
      for (uint32_t i = 0; i < live[index].size; ++i) ASSERT_EQ(live[index].p[i], live[index].fill);
      h.heap.Free(live[index].p);
      // The last entry fills the gap, which avoids shifting the list; its order does not matter
      // here.
      live[index] = live.back();
      live.pop_back();
    }
    if (step % 1000 == 0) {
      ASSERT_TRUE(h.heap.Verify()) << step;
    }
  }
  for (const Live& l : live) h.heap.Free(l.p);
  EXPECT_EQ(h.heap.GetUsedSize(), 0u);
  EXPECT_EQ(h.heap.GetMaxFreeBlockSize(), h.heap.GetHeapSize() - 16);
  EXPECT_TRUE(h.heap.Verify());
}

// ------------------------------------------------- trimming and moving ---

TEST(BinnedHeapMove, TrimGivesTheFreeEndBackAndAMovedHeapKeepsItsBlocks) {
  BinnedHeap h(8 * 1024);
  auto* a = static_cast<uint8_t*>(h.heap.Alloc(100, kTag));  // 112 payload
  auto* b = static_cast<uint8_t*>(h.heap.Alloc(40, kTag));   // 48 payload
  ASSERT_NE(b, nullptr);
  std::memset(a, 0xA5, 100);
  std::memset(b, 0x5A, 40);
  h.heap.Free(a);  // a hole below b stays a hole
  // Bin table, a's header and payload, b's header and payload: 256 bytes, so trimming gives back
  // 8192 - 256 = 7936.
  const uint32_t end = 64 + 16 + 112 + 16 + 48;
  EXPECT_EQ(h.heap.TrimFreeEnd(), 8u * 1024 - end);
  EXPECT_EQ(h.heap.GetArenaBytes(), end);
  EXPECT_EQ(h.heap.TrimFreeEnd(), 0u);  // the last block is used
  // Only a's 112-byte hole is left inside the trimmed heap, too small for 200.
  EXPECT_EQ(h.heap.Alloc(200, kTag), nullptr);
  EXPECT_TRUE(h.heap.Verify());

  // Down by 256 bytes within the same arena, overlapping the old place.
  uint8_t* lower = h.arena + 4096;
  uint8_t* upper = lower + 256;
  CMemoryAllocator moved;
  // The second heap takes offsets 4352 to 6400, inside the space the first one gave back, so the
  // two do not collide.
  ASSERT_TRUE(moved.InitOver(upper, 2048));
  uint8_t* block = static_cast<uint8_t*>(moved.Alloc(64, kTag));
  ASSERT_NE(block, nullptr);
  std::memset(block, 0x3C, 64);
  // Trimming leaves 64 + 16 + 64 = 144 bytes in the heap to be moved.
  moved.TrimFreeEnd();
  moved.MoveArena(lower);
  EXPECT_EQ(moved.GetArena(), lower);
  // The move does not update pointers held by callers; each has to be shifted by the distance the
  // arena moved, here 256 bytes down.
  uint8_t* shifted = block - 256;
  EXPECT_EQ(moved.GetBlockSize(shifted), 64u);
  EXPECT_EQ(shifted[0], 0x3C);
  EXPECT_EQ(shifted[63], 0x3C);
  EXPECT_TRUE(moved.Verify());
  moved.Free(shifted);
  EXPECT_EQ(moved.GetUsedSize(), 0u);
  EXPECT_NE(moved.Alloc(16, kTag), nullptr);  // the freed block is there to take
  moved.Detach();
  EXPECT_EQ(b[0], 0x5A);  // the first heap's block is not touched
}

}  // namespace
