// CBlockHeap: byte accounting, the split and first-fit rules, coalescing,
// foreign pointers, the singleton and array patterns, agreement with a
// plain block-by-block walk, and the lock once it exists.

#include "engine/core/memory/block_heap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "engine/core/memory/arena_poison.h"
#include "engine/core/memory/dx9_critical_section.h"
#include "tests/engine/core/memory/page_arena.h"
#include "tests/engine/core/memory/system_fixture.h"

namespace {

struct HeapOver {
  explicit HeapOver(uint32_t size) : arena(size) { EXPECT_TRUE(heap.Init(arena.data(), size)); }
  uint32_t Offset(const void* p) const { return static_cast<uint32_t>(static_cast<const uint8_t*>(p) - arena.data()); }
  PageArena arena;
  CBlockHeap heap;
};

// ------------------------------------------------------ byte accounting ---

struct AlignedCase {
  const char* name;
  uint32_t size;
  uint32_t alignment;
  uint32_t consumed;  // 0: the request must fail and change nothing
};

const AlignedCase kAlignedCases[] = {
    {"64 at 16 takes 96", 64, 16, 96},
    {"64 at 128 takes 208", 64, 128, 208},
    {"1 at 16 takes 32", 1, 16, 32},
    {"100 at 32 takes 160", 100, 32, 160},
    {"size 0 fails", 0, 16, 0},
    {"alignment 0 fails", 64, 0, 0},
    {"need past 32 bits fails", 0xFFFFFFE0u, 16, 0},
    {"array overflow marker fails", CBlockHeap::kOverflowSize, 16, 0},
    {"more than the free bytes fails", 1 << 20, 16, 0},
};

TEST(BlockHeapAccounting, AlignedRequestsConsumeTheSpecifiedBytes) {
  for (const AlignedCase& c : kAlignedCases) {
    SCOPED_TRACE(c.name);
    HeapOver h(64 * 1024);
    const uint32_t before = h.heap.GetFreeBytes();
    void* p = h.heap.AllocAligned(c.size, c.alignment);
    if (c.consumed == 0) {
      EXPECT_EQ(p, nullptr);
      EXPECT_EQ(h.heap.GetFreeBytes(), before);
    } else {
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(before - h.heap.GetFreeBytes(), c.consumed);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % c.alignment, 0u);
      std::memset(p, 0xAB, c.size);
      h.heap.Free(p);
      EXPECT_EQ(h.heap.GetFreeBytes(), before);
    }
    EXPECT_TRUE(h.heap.Verify());
  }
}

TEST(BlockHeapAccounting, FreshArenaIsOneFreeBlockOfSizeLess16) {
  HeapOver h(4096);
  EXPECT_EQ(h.heap.GetFreeBytes(), 4096u - 16);
  EXPECT_EQ(h.heap.GetBlockSize(h.heap.GetFirstBlock()), 4096u - 16);
  EXPECT_EQ(h.heap.GetRover(), h.heap.GetFirstBlock());
  EXPECT_EQ(h.heap.GetTail(), h.heap.GetFirstBlock());
  EXPECT_EQ(h.heap.GetBlockUser(h.heap.GetFirstBlock()), nullptr);
}

TEST(BlockHeapAccounting, InitRefusesArenasThatCannotHoldABlock) {
  PageArena arena(64);
  CBlockHeap heap;
  EXPECT_FALSE(heap.Init(nullptr, 4096));
  EXPECT_FALSE(heap.Init(arena.data(), 31));
  EXPECT_EQ(heap.AllocAligned(16, 16), nullptr);
  heap.Free(arena.data() + 16);  // no arena: ignored
}

TEST(BlockHeapAccounting, InitZeroesTheArenaUnlessToldItIsZero) {
  PageArena arena(4096);
  std::memset(arena.data(), 0x5A, 4096);
  CBlockHeap heap;
  // Free space is poisoned under the sanitizer: read it unchecked.
  ASSERT_TRUE(heap.Init(arena.data(), 4096, /*arenaIsZeroed=*/true));
  EXPECT_EQ(hxgl::LoadArenaWord(arena.data() + 2048), 0x5A5A5A5Au);
  ASSERT_TRUE(heap.Init(arena.data(), 4096));
  EXPECT_EQ(hxgl::LoadArenaWord(arena.data() + 2048), 0u);
  // The heap keeps nothing in free space: memory handed out reads zero.
  auto* p = static_cast<uint8_t*>(heap.AllocAligned(64, 16));
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 64; ++i) ASSERT_EQ(p[i], 0) << i;
}

// ---------------------------------------------------------- split rule ---

struct SplitCase {
  const char* name;
  uint32_t request;
  uint32_t blockSize;  // size of the only free block
  bool served;
};

const SplitCase kSplitCases[] = {
    {"exactly request + 16 is passed over", 64, 64 + 16, false},
    {"request + 17 is split", 64, 64 + 17, true},
    {"smaller than the request", 64, 40, false},
    {"odd request + 17", 37, 37 + 17, true},
    {"a request that cannot hold a header", 8, 4096, false},
};

TEST(BlockHeapSplit, OnlyBlocksLargerThanRequestPlus16AreTaken) {
  for (const SplitCase& c : kSplitCases) {
    SCOPED_TRACE(c.name);
    // A fresh arena's only block is the arena size less 16.
    HeapOver h(c.blockSize + 16);
    void* header = h.heap.AllocBlock(c.request);
    if (!c.served) {
      EXPECT_EQ(header, nullptr);
      EXPECT_EQ(h.heap.GetFreeBytes(), c.blockSize);
      continue;
    }
    ASSERT_EQ(header, h.heap.GetFirstBlock());
    EXPECT_EQ(h.heap.GetBlockSize(header), c.request);
    EXPECT_EQ(h.heap.GetBlockUser(header), h.arena.data() + 16);
    void* rest = h.heap.GetNextBlock(header);
    EXPECT_EQ(h.Offset(rest), c.request);
    EXPECT_EQ(h.heap.GetBlockSize(rest), c.blockSize - c.request);
    EXPECT_EQ(h.heap.GetRover(), rest);
    EXPECT_EQ(h.heap.GetTail(), rest);
    EXPECT_EQ(h.heap.GetFreeBytes(), c.blockSize - c.request);
    EXPECT_TRUE(h.heap.Verify());
  }
}

// -------------------------------------------------- reuse and coalescing ---

TEST(BlockHeapReuse, FreeingTheNewestBlockGivesItsAddressBack) {
  HeapOver h(64 * 1024);
  void* a = h.heap.AllocAligned(100, 16);
  void* b = h.heap.AllocAligned(100, 16);
  h.heap.Free(b);
  EXPECT_EQ(h.heap.GetRover(), static_cast<uint8_t*>(b) - 16);
  EXPECT_EQ(h.heap.AllocAligned(100, 16), b);
  EXPECT_NE(a, b);
}

TEST(BlockHeapReuse, BlockBelowTheRoverWaitsForAFreeToMoveItDown) {
  HeapOver h(64 * 1024);
  void* a = h.heap.AllocAligned(200, 16);
  void* b = h.heap.AllocAligned(16, 16);
  h.heap.Free(a);                           // rover moves down to a's block
  void* c = h.heap.AllocAligned(16, 16);    // split from a's block
  EXPECT_EQ(c, a);
  void* d = h.heap.AllocAligned(16, 16);    // rover is the rest of a's block
  EXPECT_GT(d, c);
  EXPECT_LT(d, b);
  // A request too big for the rest of a's block moves the rover past b;
  // what remains below is not found again...
  void* e = h.heap.AllocAligned(512, 16);
  EXPECT_GT(e, b);
  void* f = h.heap.AllocAligned(16, 16);
  EXPECT_GT(f, e);
  // ...until a free below moves the rover down. c's own 48-byte block is
  // too small for a 48-byte need (it must exceed need + 16), so the search
  // goes on to the rest of a's block, passed over before.
  h.heap.Free(c);
  EXPECT_EQ(h.heap.GetRover(), static_cast<uint8_t*>(c) - 16);
  EXPECT_EQ(h.heap.AllocAligned(16, 16), static_cast<uint8_t*>(d) + 48);
  EXPECT_TRUE(h.heap.Verify());
}

struct CoalesceCase {
  const char* name;
  int order[3];  // indices of a, b, c freed in this order; -1 ends
};

const CoalesceCase kCoalesceCases[] = {
    {"lower then upper neighbour", {0, 1, -1}},
    {"upper then lower neighbour", {1, 0, -1}},
    {"middle last joins both sides", {0, 2, 1}},
    {"block below the tail merges into it", {2, -1, -1}},
    {"all three, top first", {2, 1, 0}},
};

TEST(BlockHeapReuse, NeighboursMergeIntoOneFreeBlockInEitherOrder) {
  for (const CoalesceCase& c : kCoalesceCases) {
    SCOPED_TRACE(c.name);
    HeapOver h(64 * 1024);
    void* guard = h.heap.AllocAligned(16, 16);
    // 64 bytes at alignment 16 take 96.
    void* blocks[3] = {h.heap.AllocAligned(64, 16), h.heap.AllocAligned(64, 16), h.heap.AllocAligned(64, 16)};
    const uint32_t full = h.heap.GetFreeBytes() + 3 * 96;
    uint32_t freed = 0;
    for (int index : c.order) {
      if (index < 0) break;
      h.heap.Free(blocks[index]);
      freed += 96;
      ASSERT_TRUE(h.heap.Verify());
    }
    EXPECT_EQ(h.heap.GetFreeBytes(), full - 3 * 96 + freed);
    // Walking the blocks shows no two free neighbours.
    int freeRun = 0;
    for (void* b = h.heap.GetFirstBlock(); b != nullptr; b = h.heap.GetNextBlock(b)) {
      freeRun = h.heap.GetBlockUser(b) == nullptr ? freeRun + 1 : 0;
      EXPECT_LT(freeRun, 2);
    }
    h.heap.Free(guard);
    EXPECT_EQ(h.heap.GetFreeBytes(), 64u * 1024 - 16 - (3 * 96 - freed));
  }
}

TEST(BlockHeapReuse, FreeingEverythingLeavesOneBlock) {
  HeapOver h(64 * 1024);
  std::vector<void*> blocks;
  for (int i = 0; i < 40; ++i) blocks.push_back(h.heap.AllocAligned(16 + i * 7, i % 3 == 0 ? 128 : 16));
  for (size_t i = 0; i < blocks.size(); i += 2) h.heap.Free(blocks[i]);
  for (size_t i = 1; i < blocks.size(); i += 2) h.heap.Free(blocks[i]);
  EXPECT_EQ(h.heap.GetFreeBytes(), 64u * 1024 - 16);
  EXPECT_EQ(h.heap.GetNextBlock(h.heap.GetFirstBlock()), nullptr);
  EXPECT_EQ(h.heap.GetRover(), h.heap.GetFirstBlock());
  EXPECT_TRUE(h.heap.Verify());
}

// ----------------------------------------------------- foreign pointers ---

TEST(BlockHeapForeign, PointersTheHeapNeverReturnedAreIgnored) {
  HeapOver h(64 * 1024);
  auto* a = static_cast<uint8_t*>(h.heap.AllocAligned(64, 16));
  auto* b = static_cast<uint8_t*>(h.heap.AllocAligned(64, 128));
  const uint32_t freeBytes = h.heap.GetFreeBytes();
  int outside = 0;
  void* const foreign[] = {&outside, a + 16, a - 16, a + 1, b - 16, b - 4, h.arena.data(),
                           h.arena.data() + h.arena.size() - 1, h.arena.data() + h.arena.size()};
  for (void* p : foreign) {
    h.heap.Free(p);
    EXPECT_EQ(h.heap.GetFreeBytes(), freeBytes);
  }
  h.heap.Free(nullptr);
  EXPECT_TRUE(h.heap.Verify());
  h.heap.Free(b);
  h.heap.Free(a);
  h.heap.Free(a);  // twice: the second matches no used block
  EXPECT_EQ(h.heap.GetFreeBytes(), 64u * 1024 - 16);
}

// Headers written into a live block's bytes, linked to each other as real
// ones are, on 16-byte boundaries where blocks normally start: freeing the
// address they describe must change nothing.
TEST(BlockHeapForeign, HeadersForgedInsideABlockAreNotTakenForOne) {
  HeapOver h(64 * 1024);
  auto* host = static_cast<uint8_t*>(h.heap.AllocAligned(256, 16));
  void* above = h.heap.AllocAligned(64, 16);
  ASSERT_NE(host, nullptr);
  const uint32_t forged = h.Offset(host) + 64;
  ASSERT_EQ(forged % 16, 0u);
  const auto put = [&h](uint32_t at, std::array<uint32_t, 4> words) { std::memcpy(h.arena.data() + at, words.data(), 16); };
  put(forged - 32, {0, forged, forged - 16, 32});
  put(forged, {forged - 32, forged + 64, forged + 16, 64});
  put(forged + 64, {forged, forged + 128, forged + 80, 64});
  const uint32_t freeBytes = h.heap.GetFreeBytes();
  h.heap.Free(h.arena.data() + forged + 16);
  EXPECT_EQ(h.heap.GetFreeBytes(), freeBytes);
  EXPECT_TRUE(h.heap.Verify());
  h.heap.Free(host);
  h.heap.Free(above);
  EXPECT_EQ(h.heap.GetFreeBytes(), 64u * 1024 - 16);
  EXPECT_TRUE(h.heap.Verify());
}

// --------------------------------------------------- objects and arrays ---

TEST(BlockHeapPatterns, ObjectPatternMatchesAlignedAllocationForMultiplesOf16) {
  HeapOver objects(64 * 1024);
  HeapOver aligned(64 * 1024);
  for (uint32_t size : {16u, 64u, 96u, 4000u}) {
    void* p = objects.heap.AllocObject(size);
    void* q = aligned.heap.AllocAligned(size, 16);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(objects.Offset(p), aligned.Offset(q));
    EXPECT_EQ(objects.heap.GetFreeBytes(), aligned.heap.GetFreeBytes());
  }
  // Odd object sizes give odd block sizes; addresses stay 16-aligned.
  void* odd = objects.heap.AllocObject(40);
  void* next = objects.heap.AllocObject(24);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(odd) % 16, 0u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(next) % 16, 0u);
  objects.heap.Free(odd);
  objects.heap.Free(next);
  EXPECT_TRUE(objects.heap.Verify());
  EXPECT_EQ(objects.heap.AllocObject(0xFFFFFFF0u), nullptr);
}

struct ArrayCase {
  uint32_t count;
  uint32_t elementSize;
  bool served;
};

TEST(BlockHeapPatterns, ArraysFailWhenCountTimesSizeOverflows) {
  const ArrayCase cases[] = {{10, 12, true}, {0, 12, false}, {0x10000, 0x10000, false},
                             {0x80000000u, 2, false}, {3, 0x55555556u, false}};
  for (const ArrayCase& c : cases) {
    HeapOver h(64 * 1024);
    void* p = h.heap.AllocArray(c.count, c.elementSize);
    EXPECT_EQ(p != nullptr, c.served) << c.count << " x " << c.elementSize;
    EXPECT_TRUE(h.heap.Verify());
  }
}

// -------------------------------------------- agreement with a plain walk ---

// The rule written out block by block: the summary of CBlockHeap must lead
// to exactly the blocks this walk chooses.
class PlainHeap {
 public:
  PlainHeap(uint8_t* base, uint32_t size) : base_(base), size_(size) {
    std::memset(base, 0, size);
    Set(0, kPrev, kNone);
    Set(0, kNext, kNone);
    Set(0, kSize, size - 16);
    rover_ = tail_ = 0;
    free_ = size - 16;
  }

  uint32_t AllocBlock(uint32_t request) {
    if (request < 16) return kNone;
    for (uint32_t b = rover_; b != kNone; b = Get(b, kNext)) {
      if (Get(b, kUser) != 0 || Get(b, kSize) <= uint64_t{request} + 16) continue;
      const uint32_t n = b + request;
      Set(n, kPrev, b);
      Set(n, kNext, Get(b, kNext));
      Set(n, kUser, 0);
      Set(n, kSize, Get(b, kSize) - request);
      if (Get(b, kNext) != kNone) Set(Get(b, kNext), kPrev, n);
      Set(b, kNext, n);
      Set(b, kUser, b + 16);
      Set(b, kSize, request);
      last_ = b;
      rover_ = n;
      if (n > tail_) tail_ = n;
      free_ -= request;
      return b;
    }
    return kNone;
  }

  uint32_t AllocAligned(uint32_t size, uint32_t alignment) {
    if (size == 0) return kNone;
    const uint64_t need = (uint64_t{size} + alignment + 30) & ~uint64_t{15};
    if (need > 0xFFFFFFFFu || free_ < need) return kNone;
    return Raise(AllocBlock(static_cast<uint32_t>(need)), alignment);
  }

  uint32_t AllocObject(uint32_t objectSize) {
    if (free_ < uint64_t{objectSize} + 32) return kNone;
    return Raise(AllocBlock(objectSize + 32), 16);
  }

  // Finds the block by its user address, walking down from the tail.
  void Free(uint32_t user) {
    uint32_t b = Get(tail_, kPrev);
    while (b != kNone && Get(b, kUser) != user) b = Get(b, kPrev);
    if (b != kNone) FreeBlock(b);
  }

  void FreeBlock(uint32_t b) {
    Set(b, kUser, 0);
    free_ += Get(b, kSize);
    const uint32_t lower = Get(b, kPrev);
    if (lower != kNone && Get(lower, kUser) == 0) {
      Set(lower, kNext, Get(b, kNext));
      Set(lower, kSize, Get(lower, kSize) + Get(b, kSize));
      if (Get(b, kNext) != kNone) Set(Get(b, kNext), kPrev, lower); else tail_ = lower;
      b = lower;
    }
    const uint32_t upper = Get(b, kNext);
    if (upper != kNone && Get(upper, kUser) == 0) {
      Set(b, kSize, Get(b, kSize) + Get(upper, kSize));
      Set(b, kNext, Get(upper, kNext));
      if (Get(upper, kNext) != kNone) Set(Get(upper, kNext), kPrev, b); else tail_ = b;
    }
    if (rover_ > b) rover_ = b;
  }

  // Every block as {offset, user, size}, in address order.
  std::vector<std::array<uint32_t, 3>> Blocks() const {
    std::vector<std::array<uint32_t, 3>> blocks;
    for (uint32_t b = 0; b != kNone; b = Get(b, kNext)) blocks.push_back({b, Get(b, kUser), Get(b, kSize)});
    return blocks;
  }

  uint32_t rover() const { return rover_; }
  uint32_t tail() const { return tail_; }
  uint32_t lastBlock() const { return last_; }  // of the latest allocation
  uint32_t freeBytes() const { return free_; }
  static constexpr uint32_t kNone = 0xFFFFFFFFu;

 private:
  enum Field : uint32_t { kPrev = 0, kNext = 4, kUser = 8, kSize = 12 };
  uint32_t Get(uint32_t b, Field f) const {
    uint32_t v;
    std::memcpy(&v, base_ + b + f, 4);
    return v;
  }
  void Set(uint32_t b, Field f, uint32_t v) { std::memcpy(base_ + b + f, &v, 4); }
  uint32_t Raise(uint32_t b, uint32_t alignment) {
    if (b == kNone) return kNone;
    uint32_t user = b + 16;
    const uint32_t misalign = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(base_ + user) % alignment);
    if (misalign != 0) user += alignment - misalign;
    Set(b, kUser, user);
    return user;
  }

  uint8_t* base_;
  uint32_t size_;
  uint32_t rover_, tail_, free_;
  uint32_t last_ = kNone;
};

// The same list read through the heap's inspection calls.
std::vector<std::array<uint32_t, 3>> BlocksOf(const CBlockHeap& heap) {
  const auto offset = [&heap](const void* p) {
    return static_cast<uint32_t>(static_cast<const uint8_t*>(p) - static_cast<const uint8_t*>(heap.GetArenaBase()));
  };
  std::vector<std::array<uint32_t, 3>> blocks;
  for (void* b = heap.GetFirstBlock(); b != nullptr; b = heap.GetNextBlock(b)) {
    void* user = heap.GetBlockUser(b);
    blocks.push_back({offset(b), user == nullptr ? 0 : offset(user), heap.GetBlockSize(b)});
  }
  return blocks;
}

TEST(BlockHeapFirstFit, ChoosesTheSameBlocksAsAPlainWalkOverEveryBlock) {
  constexpr uint32_t kSize = 256 * 1024;
  for (uint32_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    HeapOver h(kSize);
    PageArena plainArena(kSize);
    PlainHeap plain(plainArena.data(), kSize);
    std::mt19937 rng(seed);
    std::vector<uint32_t> live;
    for (int step = 0; step < 20000; ++step) {
      const uint32_t roll = rng() % 100;
      if (roll < 55 || live.empty()) {
        uint32_t size = rng() % 100 < 90 ? 1 + rng() % 300 : 1 + rng() % 20000;
        uint32_t got;
        uint32_t expected;
        if (roll % 5 == 0) {
          // Object sizes need not be multiples of 16.
          void* p = h.heap.AllocObject(size);
          got = p == nullptr ? PlainHeap::kNone : h.Offset(p);
          expected = plain.AllocObject(size);
        } else {
          const uint32_t alignment = (rng() % 4 == 0) ? 128 : (rng() % 3 == 0 ? 32 : 16);
          void* p = h.heap.AllocAligned(size, alignment);
          got = p == nullptr ? PlainHeap::kNone : h.Offset(p);
          expected = plain.AllocAligned(size, alignment);
        }
        ASSERT_EQ(got, expected) << "step " << step;
        if (got != PlainHeap::kNone) live.push_back(got);
      } else if (roll < 97) {
        const size_t index = rng() % live.size();
        h.heap.Free(h.arena.data() + live[index]);
        plain.Free(live[index]);
        live[index] = live.back();
        live.pop_back();
      } else {
        // Addresses inside live blocks: both ignore them or both match
        // the same block.
        const uint32_t bogus = live[rng() % live.size()] + 16 * (1 + rng() % 4);
        h.heap.Free(h.arena.data() + bogus);
        plain.Free(bogus);
        std::erase(live, bogus);
      }
      ASSERT_EQ(h.heap.GetFreeBytes(), plain.freeBytes()) << "step " << step;
      ASSERT_EQ(h.Offset(h.heap.GetRover()), plain.rover()) << "step " << step;
      ASSERT_EQ(h.Offset(h.heap.GetTail()), plain.tail()) << "step " << step;
      if (step % 500 == 0) {
        ASSERT_TRUE(h.heap.Verify()) << "step " << step;
      }
    }
    ASSERT_TRUE(h.heap.Verify());
  }
}

// A million operations of every kind: raw blocks of any byte count (headers
// off any boundary), objects of odd sizes, arrays, and aligned requests from
// 1 to 4096 bytes of alignment, powers of two or not; sizes from a few
// bytes to 32 KiB. Phases that favour allocating and freeing in turn fill
// the arena until requests fail and drain it again. Besides every address,
// the whole block list (offsets, users, sizes) must match now and then.
TEST(BlockHeapFirstFit, AMillionMixedOperationsSplitAndMergeAsThePlainWalkDoes) {
  constexpr uint32_t kSize = 192 * 1024;
  constexpr int kOperations = 1000000;
  constexpr uint32_t kAlignments[] = {1, 2, 4, 8, 16, 16, 16, 16, 32, 64, 128, 256, 4096, 3, 12, 80};
  // Alignment is of addresses: both arenas lie in one buffer, a multiple of
  // 61,440 bytes apart, so their addresses agree modulo every alignment
  // above.
  constexpr uint32_t kApart = 4 * 61440;
  static_assert(kApart >= kSize && kApart % (4096 * 15) == 0);
  struct Over {
    uint32_t Offset(const void* p) const { return static_cast<uint32_t>(static_cast<const uint8_t*>(p) - base); }
    uint8_t* base;
    CBlockHeap heap;
  };
  PageArena memory(kApart + kSize);
  Over h{memory.data(), {}};
  ASSERT_TRUE(h.heap.Init(h.base, kSize));
  PlainHeap plain(memory.data() + kApart, kSize);
  std::mt19937 rng(21);
  struct Live {
    uint32_t user;
    uint32_t block;  // in the plain heap
  };
  std::vector<Live> live;
  size_t served = 0, refused = 0, mostLive = 0;
  const auto randomSize = [&rng] {
    const uint32_t kind = rng() % 100;
    if (kind < 70) return 1 + rng() % 256;
    if (kind < 95) return 257 + rng() % 3840;
    return 4097 + rng() % 28672;
  };
  for (int step = 0; step < kOperations; ++step) {
    const bool filling = (step / 25000) % 2 == 0;
    const uint32_t roll = rng() % 100;
    if (live.empty() || roll < (filling ? 62u : 38u)) {
      uint32_t got;
      uint32_t expected;
      switch (rng() % 8) {
        case 0: {
          const uint32_t request = 16 + rng() % 600;
          void* header = h.heap.AllocBlock(request);
          got = header == nullptr ? PlainHeap::kNone : h.Offset(header) + 16;
          const uint32_t b = plain.AllocBlock(request);
          expected = b == PlainHeap::kNone ? PlainHeap::kNone : b + 16;
          break;
        }
        case 1: {
          const uint32_t size = randomSize();
          void* p = h.heap.AllocObject(size);
          got = p == nullptr ? PlainHeap::kNone : h.Offset(p);
          expected = plain.AllocObject(size);
          break;
        }
        case 2: {
          const uint32_t count = 1 + rng() % 64;
          const uint32_t element = rng() % 16 == 0 ? 0x8000000u : 1 + rng() % 96;  // sometimes past 32 bits
          void* p = h.heap.AllocArray(count, element);
          got = p == nullptr ? PlainHeap::kNone : h.Offset(p);
          const uint64_t bytes = uint64_t{count} * element;
          expected = plain.AllocAligned(bytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(bytes), 16);
          break;
        }
        default: {
          const uint32_t size = randomSize();
          const uint32_t alignment = kAlignments[rng() % std::size(kAlignments)];
          void* p = h.heap.AllocAligned(size, alignment);
          got = p == nullptr ? PlainHeap::kNone : h.Offset(p);
          expected = plain.AllocAligned(size, alignment);
          break;
        }
      }
      ASSERT_EQ(got, expected) << "step " << step;
      if (got != PlainHeap::kNone) live.push_back({got, plain.lastBlock()});
      ++(got != PlainHeap::kNone ? served : refused);
      mostLive = std::max(mostLive, live.size());
    } else if (roll < 99) {
      const size_t index = rng() % live.size();
      h.heap.Free(h.base + live[index].user);
      plain.FreeBlock(live[index].block);
      live[index] = live.back();
      live.pop_back();
    } else {
      const uint32_t bogus = live[rng() % live.size()].user + 8 * (1 + rng() % 6);
      h.heap.Free(h.base + bogus);
      plain.Free(bogus);
      std::erase_if(live, [bogus](const Live& l) { return l.user == bogus; });
    }
    ASSERT_EQ(h.heap.GetFreeBytes(), plain.freeBytes()) << "step " << step;
    ASSERT_EQ(h.Offset(h.heap.GetRover()), plain.rover()) << "step " << step;
    ASSERT_EQ(h.Offset(h.heap.GetTail()), plain.tail()) << "step " << step;
    if (step % 20000 == 0) {
      ASSERT_TRUE(h.heap.Verify()) << "step " << step;
      ASSERT_EQ(BlocksOf(h.heap), plain.Blocks()) << "step " << step;
    }
  }
  ASSERT_TRUE(h.heap.Verify());
  ASSERT_EQ(BlocksOf(h.heap), plain.Blocks());
  // The run went through both regimes: hundreds of blocks live, and a full
  // arena refusing requests.
  EXPECT_GT(served, 300000u);
  EXPECT_GT(refused, 50000u);
  EXPECT_GT(mostLive, 500u);
}

// Blocks from a few bytes to several MiB, raw requests of any byte count
// close to the sizes of the blocks left free: the summary keeps sizes in
// 16-byte classes and holds everything from 512 KiB in its top class, so
// free blocks just below a request, in the request's own class or in the
// top class, must be passed over as the walk passes them.
TEST(BlockHeapFirstFit, LargeAndNearMissBlocksAreChosenAsThePlainWalkChoosesThem) {
  constexpr uint32_t kSize = 24u << 20;
  HeapOver h(kSize);
  PageArena plainArena(kSize);
  PlainHeap plain(plainArena.data(), kSize);
  std::mt19937 rng(2121);
  std::vector<uint32_t> live;        // header offsets
  std::vector<uint32_t> freedSizes;  // sizes of blocks freed lately
  for (int step = 0; step < 30000; ++step) {
    const uint32_t roll = rng() % 100;
    if (roll < 52 || live.empty()) {
      uint32_t request;
      const uint32_t kind = rng() % 10;
      if (kind < 4 && !freedSizes.empty()) {
        // Just around a size freed lately: equal, a few bytes under or over.
        const uint32_t near = std::max<uint32_t>(freedSizes[rng() % freedSizes.size()], 24);
        request = near - 24 + rng() % 17;
      } else if (kind < 7) {
        request = 16 + rng() % 2000;
      } else {
        request = (256u << 10) + rng() % (3u << 20);
      }
      if (request < 16) request = 16;
      void* header = h.heap.AllocBlock(request);
      const uint32_t got = header == nullptr ? PlainHeap::kNone : h.Offset(header);
      ASSERT_EQ(got, plain.AllocBlock(request)) << "step " << step;
      if (got != PlainHeap::kNone) live.push_back(got);
    } else {
      const size_t index = rng() % live.size();
      const uint32_t b = live[index];
      freedSizes.push_back(h.heap.GetBlockSize(h.arena.data() + b));
      if (freedSizes.size() > 64) freedSizes.erase(freedSizes.begin());
      h.heap.Free(h.arena.data() + b + 16);
      plain.FreeBlock(b);
      live[index] = live.back();
      live.pop_back();
    }
    ASSERT_EQ(h.heap.GetFreeBytes(), plain.freeBytes()) << "step " << step;
    ASSERT_EQ(h.Offset(h.heap.GetRover()), plain.rover()) << "step " << step;
    if (step % 1000 == 0) {
      ASSERT_TRUE(h.heap.Verify()) << "step " << step;
      ASSERT_EQ(BlocksOf(h.heap), plain.Blocks()) << "step " << step;
    }
  }
  ASSERT_TRUE(h.heap.Verify());
  ASSERT_EQ(BlocksOf(h.heap), plain.Blocks());
}

// The top size class holds every block from 512 KiB: a request whose
// bound falls at or past it must still find a fitting block above the
// rover's chunk, not read the bound as a negative 16-bit class.
TEST(BlockHeapFirstFit, RequestsAtTheTopClassFindTheBlockAboveTheRover) {
  for (const uint32_t request : {524239u, 524240u, 524241u, 524255u, 524256u, 524257u, 524271u, 524272u, 524273u,
                                 600000u, 1048576u}) {
    SCOPED_TRACE(request);
    HeapOver h(4u << 20);
    void* a = h.heap.AllocBlock(400000);
    ASSERT_NE(h.heap.AllocBlock(64), nullptr);
    void* c = h.heap.AllocBlock(request + 17);
    ASSERT_NE(h.heap.AllocBlock(64), nullptr);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(c, nullptr);
    h.heap.Free(static_cast<uint8_t*>(a) + 16);
    h.heap.Free(static_cast<uint8_t*>(c) + 16);
    EXPECT_EQ(h.heap.AllocBlock(request), c);
    EXPECT_TRUE(h.heap.Verify());
  }
}

// With the tail in chunk 32 the summary grows a level: the search must
// reach the top level's second group, where the only fit lies.
TEST(BlockHeapFirstFit, AFitInTheGroupAddedByANewLevelIsFound) {
  HeapOver h(64u << 10);
  void* a = h.heap.AllocBlock(100);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(h.heap.AllocBlock(16300), nullptr);
  ASSERT_TRUE(h.heap.Verify());
  h.heap.Free(static_cast<uint8_t*>(a) + 16);
  void* b = h.heap.AllocBlock(200);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(h.Offset(b), 16400u);
}

// Chunk counts that fill whole groups at every level below the top: a
// search from the last chunk steps one group past the end of each level it
// climbs. Those steps must find nothing, though a fitting block lies below
// the rover, where first fit from the rover does not look.
TEST(BlockHeapFirstFit, ASearchFromTheLastChunkFindsNothingPastTheEnd) {
  for (const uint32_t size : {512u << 10, 16u << 20}) {
    SCOPED_TRACE(size);
    HeapOver h(size);
    void* a = h.heap.AllocBlock(300);
    ASSERT_NE(a, nullptr);
    // Leaves 656 bytes at the end, starting in the last chunk but one.
    void* b = h.heap.AllocBlock(size - 672 - 300);
    ASSERT_NE(b, nullptr);
    h.heap.Free(static_cast<uint8_t*>(a) + 16);
    // Too large for the freed block: taken at the end, the rover follows
    // into the last chunk with 256 bytes after it.
    void* c = h.heap.AllocBlock(400);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(h.Offset(h.heap.GetRover()), size - 272);
    EXPECT_EQ(h.heap.AllocBlock(250), nullptr);
    EXPECT_TRUE(h.heap.Verify());
    // Once a free moves the rover down, the freed block is found.
    h.heap.Free(static_cast<uint8_t*>(b) + 16);
    EXPECT_EQ(h.heap.AllocBlock(250), a);
    EXPECT_TRUE(h.heap.Verify());
  }
}

// ----------------------------------------------------------------- lock ---

TEST(BlockHeapLock, RunsWithoutALockUntilOneIsCreated) {
  SystemArena system;
  HeapOver h(1 << 20);
  EXPECT_EQ(h.heap.GetLock(), nullptr);
  void* early = h.heap.AllocAligned(64, 16);
  ASSERT_NE(early, nullptr);
  ASSERT_TRUE(h.heap.CreateLock());
  hxgl::CDX9CriticalSection* lock = h.heap.GetLock();
  ASSERT_NE(lock, nullptr);
  EXPECT_TRUE(h.heap.CreateLock());
  EXPECT_EQ(h.heap.GetLock(), lock);  // created once

  // With the lock, threads allocate and free side by side.
  constexpr int kThreads = 4;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&h, t] {
      std::mt19937 rng(t);
      std::vector<uint8_t*> mine;
      for (int i = 0; i < 3000; ++i) {
        if (mine.size() < 20 && rng() % 3 != 0) {
          auto* p = static_cast<uint8_t*>(h.heap.AllocAligned(1 + rng() % 200, 16));
          if (p != nullptr) {
            p[0] = static_cast<uint8_t>(t);
            mine.push_back(p);
          }
        } else if (!mine.empty()) {
          uint8_t* p = mine.back();
          mine.pop_back();
          EXPECT_EQ(p[0], static_cast<uint8_t>(t));
          h.heap.Free(p);
        }
      }
      for (uint8_t* p : mine) h.heap.Free(p);
    });
  }
  for (std::thread& thread : threads) thread.join();
  h.heap.Free(early);
  EXPECT_TRUE(h.heap.Verify());
  EXPECT_EQ(h.heap.GetFreeBytes(), (1u << 20) - 16);
  h.heap.ReleaseLock();
  EXPECT_EQ(h.heap.GetLock(), nullptr);
}

}  // namespace
