/*
 * Pins down the interlocked operations: the types they accept, the values they return, how they
 * wrap, and that threads do not lose each other's updates. The type rules are static_asserts, so
 * breaking one stops the build instead of failing a test. The single-threaded tests fix the return
 * values, and the last test relies on them while several threads work on shared counters and
 * compares the results with exact totals.
 */
#include "pf/os/interlocked.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <vector>

#include "tests/platform/os/thread_helpers.h"

namespace pf::os {
namespace {

using test::Runner;

// --- which types the operations take ---

template <typename T>
constexpr bool kHasIncrement = requires(T* p) { InterlockedIncrement(p); };
// A rejected type yields false only if the operation is constrained in its declaration; an error
// inside its body would stop the build instead.
template <typename T>
constexpr bool kHasExchange = requires(T* p, T v) { InterlockedExchange(p, v); };

static_assert(kHasIncrement<int32_t> && kHasIncrement<uint32_t> && kHasIncrement<int64_t> &&
              kHasIncrement<uint64_t>);
static_assert(!kHasIncrement<int16_t> && !kHasIncrement<bool> && !kHasIncrement<float> &&
              !kHasIncrement<void*>);
// Pointers can be exchanged but, as asserted above, not incremented.
static_assert(kHasExchange<int32_t> && kHasExchange<void*> && kHasExchange<const char*>);
static_assert(!kHasExchange<int8_t> && !kHasExchange<double>);

// --- results ---

TEST(InterlockedTest, ResultsAreTheNewOrThePreviousValueAsDocumented) {
  // Increment and decrement return the new value; the exchange forms return the previous one.
  int32_t i = 5;
  EXPECT_EQ(InterlockedIncrement(&i), 6);
  EXPECT_EQ(InterlockedDecrement(&i), 5);
  EXPECT_EQ(InterlockedExchangeAdd(&i, 10), 5);
  EXPECT_EQ(i, 15);
  EXPECT_EQ(InterlockedExchange(&i, -1), 15);
  EXPECT_EQ(i, -1);

  // 2^40 does not fit in 32 bits, so a truncated operation would show.
  int64_t big = int64_t{1} << 40;
  EXPECT_EQ(InterlockedExchangeAdd(&big, 1), int64_t{1} << 40);
  EXPECT_EQ(InterlockedIncrement(&big), (int64_t{1} << 40) + 2);
}

TEST(InterlockedTest, CountersWrapAround) {
  // A plain ++ here would be undefined behaviour for a signed int; the interlocked form must wrap.
  int32_t top = INT32_MAX;
  EXPECT_EQ(InterlockedIncrement(&top), INT32_MIN);
  uint32_t zero = 0;
  EXPECT_EQ(InterlockedDecrement(&zero), 0xFFFFFFFFu);
  uint32_t all = 0xFFFFFFFFu;
  EXPECT_EQ(InterlockedIncrement(&all), 0u);
}

TEST(InterlockedTest, CompareExchangeStoresOnlyOnAMatch) {
  struct Case {
    int32_t start, exchange, comparand;
    int32_t after;
  };
  // The new value comes before the comparand. In {3, 9, 4, 3}, 3 is not 4, so 3 stays; either way
  // the old value is returned.
  const Case cases[] = {{3, 9, 3, 9}, {3, 9, 4, 3}, {-1, 0, -1, 0}, {0, -1, -1, 0}};
  for (const Case& c : cases) {
    int32_t v = c.start;
    EXPECT_EQ(InterlockedCompareExchange(&v, c.exchange, c.comparand), c.start);
    EXPECT_EQ(v, c.after);
  }
  int a = 1, b = 2;
  int* p = &a;
  EXPECT_EQ(InterlockedCompareExchange(&p, &b, &b), &a);
  EXPECT_EQ(p, &a);
  EXPECT_EQ(InterlockedCompareExchange(&p, &b, &a), &a);
  EXPECT_EQ(p, &b);
  EXPECT_EQ(InterlockedExchange(&p, nullptr), &b);
  EXPECT_EQ(p, nullptr);
}

TEST(InterlockedTest, RelaxedLoadAndStore) {
  uint32_t field = 0;
  Store(field, 0xABCDu);
  EXPECT_EQ(Load(field), 0xABCDu);
}

// --- under contention ---

TEST(InterlockedTest, NoUpdateIsLostUnderContention) {
  constexpr int kThreads = 6, kRounds = 20'000;
  int32_t up = 0;
  int64_t down = 0;
  uint32_t added = 0;
  int64_t casSum = 0;
  // A slot claimed by exchanging in -1, as the effect block hand-over does;
  // only the claimer may touch `claimed`, and it puts the value back plus
  // one.
  int32_t slot = 0;
  int claimed = 0;
  {
    // The threads use the locals above by reference, so they are joined inside this block, before
    // the totals are read.
    std::vector<std::unique_ptr<Runner>> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.push_back(std::make_unique<Runner>([&] {
        for (int i = 0; i < kRounds; ++i) {
          InterlockedIncrement(&up);
          InterlockedDecrement(&down);
          InterlockedExchangeAdd(&added, 3u);
          // A failed compare-exchange returns the current value, which becomes the next guess, so
          // no separate reload is needed.
          int64_t seen = Load(casSum);
          while (true) {
            const int64_t previous = InterlockedCompareExchange(&casSum, seen + 2, seen);
            if (previous == seen) break;
            seen = previous;
          }
          int32_t value;
          while ((value = InterlockedExchange(&slot, -1)) == -1) std::this_thread::yield();
          // Deliberately not atomic: two threads holding the slot at once could lose an increment
          // and miss the total.
          claimed = claimed + 1;
          InterlockedExchange(&slot, value + 1);
        }
        return 0u;
      }));
    }
    for (auto& t : threads) ASSERT_TRUE(t->Join());
  }
  // 6 * 20,000 = 120,000 rounds, so casSum must reach 240,000.
  constexpr int64_t kTotal = int64_t{kThreads} * kRounds;
  EXPECT_EQ(up, kTotal);
  EXPECT_EQ(down, -kTotal);
  EXPECT_EQ(added, 3 * kTotal);
  EXPECT_EQ(casSum, 2 * kTotal);
  EXPECT_EQ(slot, kTotal);
  EXPECT_EQ(claimed, kTotal);
}

}  // namespace
}  // namespace pf::os
