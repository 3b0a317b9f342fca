#include "pf/os/wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

#include "pf/os/error.h"
#include "pf/os/interlocked.h"
#include "pf/os/sync.h"
#include "pf/os/thread.h"
#include "tests/platform/os/thread_helpers.h"

namespace pf::os {
namespace {

using test::kHangMs;
using test::RealClockTest;
using test::Runner;
using test::SpinUntil;

using WaitTest = RealClockTest;

// --- argument checks ---

TEST_F(WaitTest, BadListsFailWithTheirError) {
  CEvent a(true, true), b(true, true);
  CWaitable* many[kMaximumWaitObjects + 1];
  for (CWaitable*& w : many) w = &a;
  CWaitable* withNull[] = {&a, nullptr};
  CWaitable* twice[] = {&a, &b, &a};
  struct Case {
    const char* name;
    CWaitable* const* list;
    uint32_t count;
    bool waitAll;
    uint32_t error;
  };
  const Case cases[] = {
      {"no list", nullptr, 1, false, kErrorInvalidParameter},
      {"count 0", twice, 0, false, kErrorInvalidParameter},
      {"count 65", many, kMaximumWaitObjects + 1, false, kErrorInvalidParameter},
      {"null entry", withNull, 2, false, kErrorInvalidHandle},
      {"null entry, all", withNull, 2, true, kErrorInvalidHandle},
      {"duplicate, all", twice, 3, true, kErrorInvalidParameter},
  };
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_EQ(WaitMany(c.list, c.count, c.waitAll, 0), kWaitFailed) << c.name;
    EXPECT_EQ(GetLastError(), c.error) << c.name;
  }
  SetLastError(0);
  EXPECT_EQ(WaitOne(nullptr, 0), kWaitFailed);
  EXPECT_EQ(GetLastError(), kErrorInvalidHandle);

  // The largest list and a duplicate in a wait-any are fine.
  EXPECT_EQ(WaitMany(many, kMaximumWaitObjects, false, 0), kWaitObject0);
  EXPECT_EQ(WaitMany(twice, 3, false, 0), kWaitObject0);
}

// --- wait-any and wait-all without blocking ---

TEST_F(WaitTest, WaitAnyTakesTheFirstSignalledObjectOnly) {
  struct Case {
    bool set[3];
    uint32_t expected;
  };
  const Case cases[] = {
      {{false, false, false}, kWaitTimeout}, {{true, false, false}, 0}, {{false, true, false}, 1},
      {{false, false, true}, 2},             {{false, true, true}, 1},  {{true, true, true}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.set[0] << c.set[1] << c.set[2]);
    CEvent e0(false, c.set[0]), e1(false, c.set[1]), e2(false, c.set[2]);
    CWaitable* list[] = {&e0, &e1, &e2};
    EXPECT_EQ(WaitMany(list, 3, false, 0), c.expected);
    CEvent* events[] = {&e0, &e1, &e2};
    for (uint32_t i = 0; i < 3; ++i) {
      EXPECT_EQ(events[i]->IsSet(), c.set[i] && i != c.expected) << "event " << i;
    }
  }
}

TEST_F(WaitTest, WaitAllTakesEverythingOrNothing) {
  CEvent event(false, true);
  CSemaphore semaphore(0, 2);
  CMutex* mutex = CMutex::Create(false);
  CWaitable* list[] = {&event, &semaphore, mutex};

  // The semaphore is empty: nothing is taken.
  EXPECT_EQ(WaitMany(list, 3, true, 0), kWaitTimeout);
  EXPECT_TRUE(event.IsSet());
  EXPECT_EQ(mutex->Waiters(), 0u);

  ASSERT_TRUE(semaphore.Release(2));
  EXPECT_EQ(WaitMany(list, 3, true, 0), kWaitObject0);
  EXPECT_FALSE(event.IsSet());
  EXPECT_EQ(semaphore.Count(), 1);
  // The mutex is ours now: another thread cannot have it.
  std::atomic<uint32_t> other{0};
  Runner probe([&] {
    other = WaitOne(mutex, 0);
    return 0u;
  });
  ASSERT_TRUE(probe.Join());
  EXPECT_EQ(other.load(), kWaitTimeout);
  EXPECT_TRUE(mutex->Release());
  mutex->Close();
}

TEST_F(WaitTest, BlockedWaitAllHoldsNoPartOfItsList) {
  CEvent a(false, false), b(false, false);
  std::atomic<uint32_t> result{0xDEAD};
  Runner waiter([&] {
    CWaitable* list[] = {&a, &b};
    result = WaitMany(list, 2, true, kHangMs);
    return 0u;
  });
  ASSERT_TRUE(SpinUntil([&] { return a.Waiters() == 1 && b.Waiters() == 1; }));

  a.Set();
  // Still free for anyone else while b is missing.
  EXPECT_EQ(WaitOne(&a, 0), kWaitObject0);
  a.Set();
  b.Set();
  ASSERT_TRUE(waiter.Join());
  EXPECT_EQ(result.load(), kWaitObject0);
  EXPECT_FALSE(a.IsSet());
  EXPECT_FALSE(b.IsSet());
}

TEST_F(WaitTest, BlockedWaitAnyReportsTheObjectThatWokeIt) {
  for (uint32_t which = 0; which < 3; ++which) {
    SCOPED_TRACE(which);
    CEvent e0(false, false), e1(false, false), e2(false, false);
    CEvent* events[] = {&e0, &e1, &e2};
    std::atomic<uint32_t> result{0xDEAD};
    Runner waiter([&] {
      CWaitable* list[] = {&e0, &e1, &e2};
      result = WaitMany(list, 3, false, kHangMs);
      return 0u;
    });
    ASSERT_TRUE(SpinUntil([&] { return e2.Waiters() == 1; }));
    events[which]->Set();
    ASSERT_TRUE(waiter.Join());
    EXPECT_EQ(result.load(), kWaitObject0 + which);
    EXPECT_FALSE(events[which]->IsSet());
  }
}

TEST_F(WaitTest, FiniteWaitTimesOut) {
  CEvent event(false, false);
  CSemaphore semaphore(0, 1);
  CWaitable* list[] = {&event, &semaphore};
  EXPECT_EQ(WaitOne(&event, 20), kWaitTimeout);
  EXPECT_EQ(WaitMany(list, 2, false, 20), kWaitTimeout);
  EXPECT_EQ(WaitMany(list, 2, true, 20), kWaitTimeout);
  EXPECT_EQ(event.Waiters(), 0u);
  EXPECT_EQ(semaphore.Waiters(), 0u);
}

// --- stress ---

// Failures seen on worker threads, checked once they have all ended.
struct Faults {
  std::atomic<int> lost{0};    // a wait timed out: a wake-up went missing
  std::atomic<int> double_{0};  // two threads held what only one may hold
  std::atomic<int> order{0};   // a hand-off arrived out of turn
};

// Pairs of threads pass a ball back and forth through two auto-reset events.
void PingPong(Faults& faults, int pairs, int rounds) {
  struct Pair {
    CEvent ping{false, false}, pong{false, false};
    std::atomic<int> ball{0};
  };
  std::vector<std::unique_ptr<Pair>> table;
  std::vector<std::unique_ptr<Runner>> threads;
  for (int p = 0; p < pairs; ++p) table.push_back(std::make_unique<Pair>());
  for (int p = 0; p < pairs; ++p) {
    Pair& pair = *table[p];
    threads.push_back(std::make_unique<Runner>([&pair, &faults, rounds] {
      for (int r = 0; r < rounds; ++r) {
        if (pair.ball.load() != 2 * r) ++faults.order;
        pair.ball.store(2 * r + 1);
        pair.ping.Set();
        if (WaitOne(&pair.pong, kHangMs) != kWaitObject0) return ++faults.lost, 1u;
      }
      return 0u;
    }));
    threads.push_back(std::make_unique<Runner>([&pair, &faults, rounds] {
      for (int r = 0; r < rounds; ++r) {
        if (WaitOne(&pair.ping, kHangMs) != kWaitObject0) return ++faults.lost, 1u;
        if (pair.ball.load() != 2 * r + 1) ++faults.order;
        pair.ball.store(2 * r + 2);
        pair.pong.Set();
      }
      return 0u;
    }));
  }
  for (auto& t : threads) EXPECT_TRUE(t->Join());
}

// Producers and consumers through a ring of four slots counted by two
// semaphores; consumers also watch a stop event, so each of their waits is a
// wait-any. Every item must arrive exactly once.
void BoundedQueue(Faults& faults, int producers, int consumers, int perProducer) {
  constexpr int kSlots = 4;
  CSemaphore free(kSlots, kSlots), used(0, kSlots);
  CEvent stop(true, false);
  CCriticalSection lock;
  int ring[kSlots] = {};
  int head = 0, tail = 0;
  const int total = producers * perProducer;
  std::vector<std::atomic<int>> seen(total);
  std::vector<std::unique_ptr<Runner>> threads;
  for (int p = 0; p < producers; ++p) {
    threads.push_back(std::make_unique<Runner>([&, p] {
      for (int i = 0; i < perProducer; ++i) {
        if (WaitOne(&free, kHangMs) != kWaitObject0) return ++faults.lost, 1u;
        lock.Enter();
        ring[tail] = p * perProducer + i;
        tail = (tail + 1) % kSlots;
        lock.Leave();
        if (!used.Release(1)) ++faults.double_;  // more items than slots
      }
      return 0u;
    }));
  }
  for (int c = 0; c < consumers; ++c) {
    threads.push_back(std::make_unique<Runner>([&] {
      CWaitable* list[] = {&used, &stop};
      for (int i = 0; i < total / consumers; ++i) {
        const uint32_t r = WaitMany(list, 2, false, kHangMs);
        if (r != kWaitObject0) return ++faults.lost, 1u;
        lock.Enter();
        const int item = ring[head];
        head = (head + 1) % kSlots;
        lock.Leave();
        seen[item].fetch_add(1);
        if (!free.Release(1)) ++faults.double_;
      }
      return 0u;
    }));
  }
  for (auto& t : threads) EXPECT_TRUE(t->Join());
  int missing = 0, repeated = 0;
  for (auto& s : seen) {
    missing += s.load() == 0;
    repeated += s.load() > 1;
  }
  EXPECT_EQ(missing, 0);
  EXPECT_EQ(repeated, 0);
  EXPECT_EQ(free.Count(), kSlots);
  EXPECT_EQ(used.Count(), 0);
}

// Threads compete for three kinds of token (an auto-reset event and a mutex
// held by one thread at a time, a semaphore by two) with wait-any and, every
// third round, a wait-all on the event and the mutex together.
void Tokens(Faults& faults, int threadCount, int rounds, int* taken) {
  CEvent event(false, true);
  CSemaphore semaphore(2, 2);
  CMutex* mutex = CMutex::Create(false);
  std::atomic<int> holders[3] = {};
  const int capacity[3] = {1, 2, 1};
  std::atomic<int> total{0};
  auto hold = [&](int token) {
    if (holders[token].fetch_add(1) + 1 > capacity[token]) ++faults.double_;
  };
  auto give = [&](int token) {
    holders[token].fetch_sub(1);
    if (token == 0) event.Set();
    if (token == 1 && !semaphore.Release(1)) ++faults.double_;
    if (token == 2 && !mutex->Release()) ++faults.double_;
  };
  std::vector<std::unique_ptr<Runner>> threads;
  for (int t = 0; t < threadCount; ++t) {
    threads.push_back(std::make_unique<Runner>([&] {
      CWaitable* any[] = {&event, &semaphore, mutex};
      CWaitable* all[] = {&event, mutex};
      for (int r = 0; r < rounds; ++r) {
        if (r % 3 == 2) {
          if (WaitMany(all, 2, true, kHangMs) != kWaitObject0) return ++faults.lost, 1u;
          hold(0);
          hold(2);
          Sleep(0);
          give(2);
          give(0);
        } else {
          const uint32_t got = WaitMany(any, 3, false, kHangMs);
          if (got > 2) return ++faults.lost, 1u;
          hold(static_cast<int>(got));
          Sleep(0);
          give(static_cast<int>(got));
        }
        total.fetch_add(1);
      }
      return 0u;
    }));
  }
  for (auto& t : threads) EXPECT_TRUE(t->Join());
  EXPECT_TRUE(event.IsSet());
  EXPECT_EQ(semaphore.Count(), 2);
  EXPECT_EQ(WaitOne(mutex, 0), kWaitObject0);  // nobody kept it
  EXPECT_TRUE(mutex->Release());
  mutex->Close();
  *taken = total.load();
}

TEST_F(WaitTest, StressNoLostWakeUpAndNoDoubleAcquisition) {
  Faults faults;
  PingPong(faults, 3, 2000);
  BoundedQueue(faults, 3, 3, 2000);
  int taken = 0;
  Tokens(faults, 6, 1500, &taken);
  EXPECT_EQ(taken, 6 * 1500);
  EXPECT_EQ(faults.lost.load(), 0);
  EXPECT_EQ(faults.double_.load(), 0);
  EXPECT_EQ(faults.order.load(), 0);
}

}  // namespace
}  // namespace pf::os
