/*
 * Exercises a bounded first-in, first-out ring that copies fixed-size entries into storage the
 * caller provides. Push waits while the ring is full and Pop while it is empty, whereas TryPush
 * returns false instead of waiting. Close wakes waiters on both ends; after it nothing can be
 * added, but entries already held can still be taken. Init must succeed before use, and a ring
 * accepts it only once.
 */
#include "engine/core/threads/blocking_ring.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "engine/core/memory/dx9_critical_section.h"
#include "tests/engine/core/threads/thread_test_env.h"

namespace {

using hxgl::BlockingRing;

// Three related fields let a test notice an entry that was copied only in part or mixed with
// another.
struct Entry {
  uint32_t a;
  uint32_t b;
  uint32_t c;
};

class BlockingRingTest : public ThreadTestEnv {};

TEST_F(BlockingRingTest, InitRefusesBadSetUps) {
  Entry storage[4];
  struct Case {
    const char* what;
    void* entries;
    uint32_t entrySize;
    uint32_t capacity;
  };
  // The last case multiplies 0x10000 by 0x10000, giving 2^32 bytes, one more than 32 bits can
  // express.
  const Case cases[] = {
      {"null entries", nullptr, sizeof(Entry), 4},
      {"zero entry size", storage, 0, 4},
      {"zero capacity", storage, sizeof(Entry), 0},
      {"storage over 32 bits", storage, 0x10000, 0x10000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BlockingRing ring;
    EXPECT_FALSE(ring.Init(c.entries, c.entrySize, c.capacity, nullptr));
    Entry e{};
    EXPECT_FALSE(ring.TryPush(&e));
    // Pop must return at once on a ring that was never set up, since waiting here would hang the
    // test.
    EXPECT_FALSE(ring.Pop(&e));
  }
  BlockingRing ring;
  ASSERT_TRUE(ring.Init(storage, sizeof(Entry), 4, nullptr));
  EXPECT_FALSE(ring.Init(storage, sizeof(Entry), 4, nullptr));
}

TEST_F(BlockingRingTest, KeepsOrderAcrossTheWrap) {
  Entry storage[3];
  BlockingRing ring;
  ASSERT_TRUE(ring.Init(storage, sizeof(Entry), 3, nullptr));
  uint32_t next = 0;
  uint32_t expected = 0;
  // Two entries per round in three slots start the rounds at slots 0, 2, 1, 0 and so on, so
  // entries regularly cross the end of the storage.
  for (int round = 0; round < 10; ++round) {
    for (int i = 0; i < 2; ++i, ++next) {
      const Entry e{next, next * 3, ~next};
      ASSERT_TRUE(ring.Push(&e));
    }
    for (int i = 0; i < 2; ++i, ++expected) {
      Entry out{};
      ASSERT_TRUE(ring.Pop(&out));
      EXPECT_EQ(out.a, expected);
      EXPECT_EQ(out.b, expected * 3);
      EXPECT_EQ(out.c, ~expected);
    }
  }
  Entry e{};
  for (uint32_t i = 0; i < 3; ++i) EXPECT_TRUE(ring.TryPush(&e));
  // All three slots are taken, so a fourth entry is refused without waiting.
  EXPECT_FALSE(ring.TryPush(&e));
  EXPECT_EQ(ring.GetCount(), 3u);
}

TEST_F(BlockingRingTest, PushIntoAFullRingWaitsForAPop) {
  Entry storage[2];
  BlockingRing ring;
  ASSERT_TRUE(ring.Init(storage, sizeof(Entry), 2, hxgl::CDX9CriticalSection::Create(system())));
  for (uint32_t i = 0; i < 2; ++i) {
    const Entry e{i, 0, 0};
    ASSERT_TRUE(ring.Push(&e));
  }
  std::atomic<bool> pushed{false};
  std::thread producer([&] {
    const Entry e{7, 0, 0};
    EXPECT_TRUE(ring.Push(&e));
    pushed.store(true);
  });
  // The producer cannot finish while the ring stays full.
  for (int i = 0; i < 1000; ++i) pf::os::Sleep(0);
  EXPECT_FALSE(pushed.load());
  Entry out{};
  ASSERT_TRUE(ring.Pop(&out));
  EXPECT_EQ(out.a, 0u);
  // The single pop frees the one slot the blocked producer needs.
  EXPECT_TRUE(WaitUntil([&] { return pushed.load(); }));
  producer.join();
  ASSERT_TRUE(ring.Pop(&out));
  // The first of these two pops yields entry 1 and this one overwrites it with 7, which shows that
  // the delayed push went in last.
  ASSERT_TRUE(ring.Pop(&out));
  EXPECT_EQ(out.a, 7u);
}

TEST_F(BlockingRingTest, CloseReleasesWaitersOnBothEnds) {
  Entry storage[1];
  BlockingRing empty;
  ASSERT_TRUE(empty.Init(storage, sizeof(Entry), 1, nullptr));
  std::thread consumer([&] {
    Entry out{};
    EXPECT_FALSE(empty.Pop(&out));
  });
  Entry storage2[1];
  BlockingRing full;
  ASSERT_TRUE(full.Init(storage2, sizeof(Entry), 1, nullptr));
  const Entry e{1, 2, 3};
  ASSERT_TRUE(full.Push(&e));
  std::thread producer([&] { EXPECT_FALSE(full.Push(&e)); });
  // The threads may or may not be waiting yet when the rings close; Pop on the empty ring and Push
  // on the full one must return false either way, or the joins would never finish.
  empty.Close();
  full.Close();
  consumer.join();
  producer.join();
  // What is held can still be taken after the close, but nothing is added.
  Entry out{};
  EXPECT_TRUE(full.Pop(&out));
  EXPECT_EQ(out.c, 3u);
  EXPECT_FALSE(full.Push(&e));
  EXPECT_FALSE(empty.Push(&e));
}

TEST_F(BlockingRingTest, ManyProducersAndConsumersLoseAndDuplicateNothing) {
  constexpr uint32_t kPerProducer = 5000;
  constexpr uint32_t kProducers = 3;
  Entry storage[7];
  BlockingRing ring;
  // Seven slots for 15000 entries keep the ring small enough for both sides to run into its
  // limits.
  ASSERT_TRUE(ring.Init(storage, sizeof(Entry), 7, nullptr));
  std::vector<std::atomic<uint32_t>> seen(kPerProducer * kProducers);
  std::vector<std::thread> threads;
  for (uint32_t p = 0; p < kProducers; ++p) {
    threads.emplace_back([&, p] {
      for (uint32_t i = 0; i < kPerProducer; ++i) {
        // Field a is a unique number, for example 2 * 5000 + 17 = 10017 for producer 2, and can be
        // recomputed from b and c on the other side.
        const Entry e{p * kPerProducer + i, p, i};
        ring.Push(&e);
      }
    });
  }
  for (uint32_t c = 0; c < kProducers; ++c) {
    threads.emplace_back([&] {
      // Consumers together take exactly as many entries as the producers add, so no Pop is left
      // waiting and the ring ends empty.
      for (uint32_t i = 0; i < kPerProducer; ++i) {
        Entry out{};
        ring.Pop(&out);
        EXPECT_EQ(out.a, out.b * kPerProducer + out.c);
        seen[out.a].fetch_add(1);
      }
    });
  }
  for (std::thread& t : threads) t.join();
  // A count of 0 would mean a lost entry, and 2 one that was handed out twice.
  for (uint32_t i = 0; i < seen.size(); ++i) ASSERT_EQ(seen[i].load(), 1u) << i;
  EXPECT_EQ(ring.GetCount(), 0u);
}

}  // namespace
