/*
 * Checks a heap that splits a power-of-two root into blocks and merges them again, and the record
 * pools that are built on such blocks or on an allocation of their own. The fixture keeps each
 * root it makes, destroys them after the test and then expects the shared test allocator to hold
 * nothing. The heap tests follow the root's free bytes and split count through allocation and
 * freeing. The pool tests take and give records, then go on to pools made inside heap blocks,
 * which must be rebuilt from a template before records are taken and are freed as a chain.
 */
#include "engine/effect/effect_heap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "engine/effect/effect_record_pool.h"
#include "tests/support/test_allocator.h"

namespace hxgl {
namespace {

class EffectHeapTest : public ::testing::Test {
 protected:
  // The roots go first, because the live count covers their memory too. A test may leave heap
  // blocks allocated, since destroying the root releases the whole heap.
  void TearDown() override {
    for (EffectBlockHeader* root : roots_) EffectHeap::Destroy(root);
    EXPECT_EQ(allocator_.LiveBlocks(), 0);
  }
  // The fixture owns the returned root, so a test must not destroy it. A failed creation is passed
  // on as null and not recorded.
  EffectBlockHeader* Make(uint32_t size) {
    EffectBlockHeader* root = EffectHeap::Create(size, &allocator_);
    if (root != nullptr) roots_.push_back(root);
    return root;
  }
  TestAllocator allocator_;
  std::vector<EffectBlockHeader*> roots_;
};

TEST_F(EffectHeapTest, CreateRoundsUpToAPowerOfTwoOfAtLeast1024) {
  // 1025 is one byte past 2^10, so it takes 2^11 = 2048; 5000 lies between 4096 and 8192 and takes
  // 2^13.
  const struct Case {
    uint32_t asked, size, order;
  } cases[] = {{0, 1024, 10}, {1000, 1024, 10}, {1024, 1024, 10}, {1025, 2048, 11}, {5000, 8192, 13}};
  for (const Case& c : cases) {
    EffectBlockHeader* root = Make(c.asked);
    ASSERT_NE(root, nullptr) << c.asked;
    EXPECT_EQ(root->size, c.size) << c.asked;
    EXPECT_EQ(root->order, c.order) << c.asked;
    EXPECT_EQ(root->freeBytes, c.size) << c.asked;
    EXPECT_EQ(root->flags, kEffectBlockRoot) << c.asked;
  }
  for (const AllocTag& tag : allocator_.Tags()) EXPECT_EQ(tag.kind, 9u);
  allocator_.RefuseAllocation(1);
  EXPECT_EQ(EffectHeap::Create(1024, &allocator_), nullptr);
  // One more than 2^31 would round up to 2^32, which a 32-bit size cannot hold.
  EXPECT_EQ(EffectHeap::Create(0x80000001u, &allocator_), nullptr);
}

// The order covers the request plus 32 bytes: 992 + 32 = 1024 fits order 10, while 993 + 32 = 1025
// needs order 11. The same edge returns at 2016 + 32 = 2048.
TEST_F(EffectHeapTest, OrderCountsThePoolHeader) {
  EXPECT_EQ(EffectHeap::OrderFor(0), 10u);
  EXPECT_EQ(EffectHeap::OrderFor(992), 10u);
  EXPECT_EQ(EffectHeap::OrderFor(993), 11u);
  EXPECT_EQ(EffectHeap::OrderFor(2016), 11u);
  EXPECT_EQ(EffectHeap::OrderFor(2017), 12u);
}

// Three order-10 blocks of a 4 KiB heap, freed in every order, give back one
// unsplit root.
TEST_F(EffectHeapTest, ThreeBlocksFreedInAnyOrderMergeBackToTheRoot) {
  const int orders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
  EffectBlockHeader* root = Make(4096);
  ASSERT_NE(root, nullptr);
  // All six passes share one root, so each also depends on the previous pass having merged it
  // completely.
  for (const auto& order : orders) {
    EffectBlockHeader* blocks[3];
    for (EffectBlockHeader*& block : blocks) {
      block = EffectHeap::AllocBytes(root, 992);
      ASSERT_NE(block, nullptr);
      // A block keeps the order it had before splitting and counts the splits. The 4096-byte root
      // has order 12, and after two splits its own part is 12 - 2 = 10.
      EXPECT_EQ(block->order - block->splitCount, 10);  // its own part
    }
    EXPECT_EQ(blocks[0], root);  // the root's own part comes first
    EXPECT_EQ(root->freeBytes, 1024u);
    for (int k : order) EffectHeap::Free(blocks[k]);
    EXPECT_EQ(root->splitCount, 0);
    EXPECT_EQ(root->freeBytes, 4096u);
    EXPECT_EQ(root->flags, kEffectBlockRoot);
  }
}

TEST_F(EffectHeapTest, TheWholeHeapOnlyWhileEmpty) {
  EffectBlockHeader* root = Make(4096);
  // 4065 + 32 = 4097 is one byte too many, while 4064 + 32 below fills the 4096 bytes exactly.
  EXPECT_EQ(EffectHeap::AllocBytes(root, 4096 - 31), nullptr);  // larger than the heap
  EffectBlockHeader* whole = EffectHeap::AllocBytes(root, 4096 - 32);
  ASSERT_EQ(whole, root);
  EXPECT_EQ(EffectHeap::AllocBytes(root, 1), nullptr);
  EffectHeap::Free(whole);
  EffectBlockHeader* small = EffectHeap::AllocBytes(root, 1);
  ASSERT_NE(small, nullptr);
  // The one-byte request still occupies a 1024-byte block, so the root stays split and cannot be
  // handed out whole until that block is freed.
  EXPECT_EQ(EffectHeap::AllocBytes(root, 4096 - 32), nullptr);
  EffectHeap::Free(small);
  EXPECT_NE(EffectHeap::AllocBytes(root, 4096 - 32), nullptr);
}

// Root free bytes always equal the size less the live block sizes, and the
// heap ends merged.
TEST_F(EffectHeapTest, RandomAllocFreeKeepsTheFreeCountAndEndsMerged) {
  EffectBlockHeader* root = Make(1u << 16);
  // The fixed seed repeats the same sequence on every run, so a reported step number can be
  // reproduced.
  std::mt19937 random(66);
  std::vector<EffectBlockHeader*> live;
  uint32_t liveBytes = 0;
  for (int step = 0; step < 4000; ++step) {
    if (live.empty() || random() % 3 != 0) {
      const uint32_t bytes = random() % 9000;
      EffectBlockHeader* block = EffectHeap::AllocBytes(root, bytes);
      // Null is an accepted result when no free block is large enough. Nothing is recorded then,
      // and the check at the end of the step proves that the refusal left the free count alone.
      if (block != nullptr) {
        EXPECT_EQ(uint32_t{block->order} - block->splitCount, EffectHeap::OrderFor(bytes));
        live.push_back(block);
        liveBytes += 1u << EffectHeap::OrderFor(bytes);
      }
    } else {
      const size_t k = random() % live.size();
      // The size comes from the block's header, so it is read before the block is freed. Order 16
      // with 6 splits, for example, gives 1 << 10 = 1024 bytes.
      liveBytes -= 1u << (live[k]->order - live[k]->splitCount);
      EffectHeap::Free(live[k]);
      live.erase(live.begin() + static_cast<std::ptrdiff_t>(k));
    }
    ASSERT_EQ(root->freeBytes, root->size - liveBytes) << "step " << step;
  }
  while (!live.empty()) {
    EffectHeap::Free(live.back());
    live.pop_back();
  }
  EXPECT_EQ(root->splitCount, 0);
  EXPECT_EQ(root->freeBytes, root->size);
  EXPECT_NE(EffectHeap::AllocBytes(root, root->size - 32), nullptr);
}

struct HeapTestRecord {
  EffectRecordHeader head;
  uint64_t payload[2];
};

// The payload is deliberately not zero: a pool that copied more than the header would show 0x1234
// in its records.
HeapTestRecord HeapTestTemplate() {
  HeapTestRecord t{};
  t.head.size = sizeof(HeapTestRecord);
  t.head.word = 0x55;
  t.head.user = 0xABCD;
  t.payload[0] = 0x1234;  // past the 32 bytes a pool copies
  return t;
}

TEST_F(EffectHeapTest, StandAlonePoolTakesGivesAndFreesItsAllocation) {
  const HeapTestRecord t = HeapTestTemplate();
  // A capacity of zero still gives a valid pool that must be freed; it simply has no record to
  // hand out.
  EffectRecordPool* empty = EffectRecordPool::Create(&allocator_, &t, 0);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(EffectRecordPool::Take(empty, nullptr), nullptr);
  EffectHeap::Free(empty->Block());
  EXPECT_EQ(allocator_.LiveBlocks(), 0);

  EffectRecordPool* pool = EffectRecordPool::Create(&allocator_, &t, 3);
  ASSERT_NE(pool, nullptr);
  EXPECT_EQ(pool->capacity, 3);
  EffectRecordPool* source = nullptr;
  EffectRecordHeader* taken[3];
  for (EffectRecordHeader*& record : taken) {
    record = EffectRecordPool::Take(pool, &source);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(source, pool);
    EXPECT_EQ(record->state, kEffectRecordTaken);
    EXPECT_EQ(record->user, 0xABCDu);
    EXPECT_EQ(record->word, 0x55);
    EXPECT_EQ(reinterpret_cast<HeapTestRecord*>(record)->payload[0], 0u);
  }
  // Records come in address order and the used list runs newest first.
  EXPECT_LT(taken[0], taken[1]);
  EXPECT_EQ(pool->UsedHead(), taken[2]);
  EXPECT_EQ(pool->liveCount, 3);
  EXPECT_EQ(EffectRecordPool::Take(pool, &source), nullptr);
  // Giving back the middle record of the used list 2, 1, 0 must join its neighbours, leaving 2, 0.
  // It is then the only free record, so the next take returns it.
  EffectRecordPool::Give(taken[1], pool);
  EXPECT_EQ(taken[1]->state, kEffectRecordFree);
  EXPECT_EQ(taken[2]->next, taken[0]);
  EXPECT_EQ(taken[0]->previous, taken[2]);
  EXPECT_EQ(EffectRecordPool::Take(pool, nullptr), taken[1]);
  EXPECT_EQ(pool->liveCount, 3);
  EffectHeap::Free(pool->Block());
  EXPECT_EQ(allocator_.LiveBlocks(), 0);

  HeapTestRecord tooSmall = t;
  // 24 bytes cannot hold the 32 header bytes that are copied into each record.
  tooSmall.head.size = 24;
  EXPECT_EQ(EffectRecordPool::Create(&allocator_, &tooSmall, 3), nullptr);
  allocator_.RefuseAllocation(1);
  EXPECT_EQ(EffectRecordPool::Create(&allocator_, &t, 3), nullptr);
}

// A pool carved from heap bytes something else used starts with clean
// records: only the header comes from the template, the rest is zero.
TEST_F(EffectHeapTest, APoolBuiltOverUsedBytesHandsOutCleanRecords) {
  EffectBlockHeader* root = Make(8192);
  const HeapTestRecord t = HeapTestTemplate();
  auto* pool = reinterpret_cast<EffectRecordPool*>(EffectHeap::AllocBytes(root, 992));
  ASSERT_NE(pool, nullptr);
  // The fill starts after the first 32 bytes because they hold the live block header, which the
  // heap needs to free the block. It ends at byte 992, inside the 1024-byte block.
  std::memset(reinterpret_cast<uint8_t*>(pool) + 32, 0xEE, 992 - 32);  // what the block held before
  ASSERT_TRUE(EffectRecordPool::Rebuild(pool, &t));
  // Taking until null visits every record of the pool, so stale bytes in a later record are caught
  // as well.
  for (EffectRecordHeader* record = EffectRecordPool::Take(pool, nullptr); record != nullptr;
       record = EffectRecordPool::Take(pool, nullptr)) {
    const auto* r = reinterpret_cast<const HeapTestRecord*>(record);
    EXPECT_EQ(r->payload[0], 0u);
    EXPECT_EQ(r->payload[1], 0u);
  }
  EffectRecordPool::FreeChain(pool);
}

TEST_F(EffectHeapTest, HeapPoolsChainRebuildAndFreeBack) {
  EffectBlockHeader* root = Make(8192);
  const HeapTestRecord t = HeapTestTemplate();
  auto* first = reinterpret_cast<EffectRecordPool*>(EffectHeap::AllocBytes(root, 992));
  auto* second = reinterpret_cast<EffectRecordPool*>(EffectHeap::AllocBytes(root, 992));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  ASSERT_TRUE(EffectRecordPool::Rebuild(first, &t));
  ASSERT_TRUE(EffectRecordPool::Rebuild(second, &t));
  // The block is 1024 bytes with its header, so 992 remain for records, and a remainder too small
  // for a whole record is left unused.
  EXPECT_EQ(first->capacity, (1024 - 32) / sizeof(HeapTestRecord));
  ASSERT_TRUE(EffectRecordPool::AppendBlock(first, second));
  EXPECT_EQ(first->Next(), second);
  EXPECT_EQ(second->Previous(), first);

  EffectRecordPool* source = nullptr;
  for (uint32_t i = 0; i < first->capacity; ++i) ASSERT_NE(EffectRecordPool::Take(first, &source), nullptr);
  EXPECT_EQ(source, first);
  ASSERT_NE(EffectRecordPool::Take(first, &source), nullptr);
  EXPECT_EQ(source, second);  // the chain grows into the next block

  // Relinking from the head resets both pools at once, although records are still taken from each,
  // and keeps their blocks allocated.
  EffectRecordPool::RelinkChain(first, sizeof(HeapTestRecord));
  EXPECT_EQ(first->liveCount, 0);
  EXPECT_EQ(second->liveCount, 0);
  EXPECT_EQ(first->UsedHead(), nullptr);
  // With the first pool empty again, taking restarts there, at the record directly behind the
  // 32-byte header.
  EXPECT_EQ(EffectRecordPool::Take(first, &source),
            reinterpret_cast<EffectRecordHeader*>(reinterpret_cast<uint8_t*>(first) + 32));

  // One record is still taken here; freeing the chain does not need it back. Both 1024-byte blocks
  // return, so 6144 + 2048 = 8192 bytes are free.
  EffectRecordPool::FreeChain(first);
  EXPECT_EQ(root->freeBytes, 8192u);
  EXPECT_EQ(root->splitCount, 0);
}

}  // namespace
}  // namespace hxgl
