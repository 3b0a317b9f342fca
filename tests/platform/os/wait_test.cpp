#include "pf/os/wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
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

// The pulse is handed to the waiters present, wait-alls included, before
// the event is reset.
TEST_F(WaitTest, PulseCompletesAWaitAllWhoseOtherObjectsAreSignalled) {
  for (bool manual : {false, true}) {
    SCOPED_TRACE(manual ? "manual" : "auto");
    CEvent pulsed(manual, false);
    CSemaphore other(0, 1);
    std::atomic<uint32_t> result{0xDEAD};
    Runner waiter([&] {
      CWaitable* list[] = {&pulsed, &other};
      result = WaitMany(list, 2, true, kHangMs);
      return 0u;
    });
    ASSERT_TRUE(SpinUntil([&] { return pulsed.Waiters() == 1; }));
    pulsed.Pulse();  // the semaphore is empty: nothing is taken
    ASSERT_TRUE(other.Release(1));
    EXPECT_EQ(other.Count(), 1);
    pulsed.Pulse();
    ASSERT_TRUE(waiter.Join());
    EXPECT_EQ(result.load(), kWaitObject0);
    EXPECT_EQ(other.Count(), 0);
    EXPECT_FALSE(pulsed.IsSet());
  }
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

// Philosophers at a round table each take the forks on both sides with
// one wait-all, and every third meal also the next fork on the right: the
// waits overlap in chains, so a wait-all that took part of its list while
// blocked would deadlock the table (a lost wake-up) and one that took a
// fork in use would share it. Forks are of three kinds, each held by one
// thread at a time: auto-reset events, semaphores of one, mutexes.
void Philosophers(Faults& faults, int seats, int meals) {
  struct Fork {
    std::unique_ptr<CEvent> event;
    std::unique_ptr<CSemaphore> semaphore;
    CMutex* mutex = nullptr;
    CWaitable* object = nullptr;
    std::atomic<int> holders{0};
  };
  std::vector<Fork> forks(seats);
  for (int f = 0; f < seats; ++f) {
    Fork& fork = forks[f];
    if (f % 3 == 0) {
      fork.event = std::make_unique<CEvent>(false, true);
      fork.object = fork.event.get();
    } else if (f % 3 == 1) {
      fork.semaphore = std::make_unique<CSemaphore>(1, 1);
      fork.object = fork.semaphore.get();
    } else {
      fork.mutex = CMutex::Create(false);
      fork.object = fork.mutex;
    }
  }
  auto giveBack = [&](Fork& fork) {
    fork.holders.fetch_sub(1);
    if (fork.event) fork.event->Set();
    if (fork.semaphore && !fork.semaphore->Release(1)) ++faults.double_;
    if (fork.mutex && !fork.mutex->Release()) ++faults.double_;
  };
  std::vector<std::unique_ptr<Runner>> threads;
  for (int p = 0; p < seats; ++p) {
    threads.push_back(std::make_unique<Runner>([&, p] {
      for (int meal = 0; meal < meals; ++meal) {
        const int count = meal % 3 == 2 ? 3 : 2;
        Fork* mine[3];
        CWaitable* list[3];
        for (int i = 0; i < count; ++i) {
          mine[i] = &forks[(p + i) % seats];
          list[i] = mine[i]->object;
        }
        if (WaitMany(list, count, true, kHangMs) != kWaitObject0) return ++faults.lost, 1u;
        for (int i = 0; i < count; ++i) {
          if (mine[i]->holders.fetch_add(1) != 0) ++faults.double_;
        }
        Sleep(0);
        for (int i = count; i-- > 0;) giveBack(*mine[i]);
      }
      return 0u;
    }));
  }
  for (auto& t : threads) EXPECT_TRUE(t->Join());
  for (Fork& fork : forks) {
    EXPECT_EQ(WaitOne(fork.object, 0), kWaitObject0) << "a fork was never given back";
    if (fork.mutex) {
      EXPECT_TRUE(fork.mutex->Release());
      fork.mutex->Close();
    }
  }
}

// A waiter blocks on a wait-any of a quiet event and the work event while
// the main thread suspends and resumes it without pause: a signal passed
// over during a suspension must be taken after the resume.
void SuspendedHandOffs(Faults& faults, int rounds) {
  CEvent quiet(false, false), work(false, false), ack(false, false);
  std::atomic<bool> finished{false};
  Runner waiter([&] {
    CWaitable* list[] = {&quiet, &work};
    for (int r = 0; r < rounds; ++r) {
      if (WaitMany(list, 2, false, kHangMs) != kWaitObject0 + 1) return ++faults.lost, 1u;
      ack.Set();
    }
    return 0u;
  });
  Runner setter([&] {
    for (int r = 0; r < rounds; ++r) {
      work.Set();
      if (WaitOne(&ack, kHangMs) != kWaitObject0) return finished = true, ++faults.lost, 1u;
    }
    finished = true;
    return 0u;
  });
  CThread* t = waiter.Thread();
  while (!finished.load()) {
    t->Suspend();
    Sleep(0);
    t->Resume();
  }
  EXPECT_TRUE(setter.Join());
  EXPECT_TRUE(waiter.Join());
  EXPECT_FALSE(quiet.IsSet());
}

// Keeps the calling thread busy, without a wait, for `span` of host time.
void HoldFor(std::chrono::nanoseconds span) {
  const auto end = std::chrono::steady_clock::now() + span;
  while (std::chrono::steady_clock::now() < end) {
  }
}

// A waiter that finds nothing to take watches for a while before it sleeps.
// The signaller lets a different stretch of host time pass before each
// signal, from none to well past that watch, so signals land before the
// wait, while the waiter watches, as it falls asleep and while it sleeps;
// each must be taken once, by a wait-any and by a wait-all (whose second
// object comes after a stretch of its own) alike. The acknowledgements go
// the same way back.
void SignalsAroundTheWatch(Faults& faults, int rounds) {
  CEvent first(false, false), second(false, false), ack(false, false);
  std::atomic<int> ball{0};
  const auto stretch = [](int r) { return std::chrono::nanoseconds((r * 7919) % 60'000); };
  Runner waiter([&] {
    CWaitable* both[] = {&first, &second};
    for (int r = 0; r < rounds; ++r) {
      const uint32_t got = r % 3 == 2 ? WaitMany(both, 2, true, kHangMs) : WaitOne(&first, kHangMs);
      if (got != kWaitObject0) return ++faults.lost, 1u;
      if (ball.load() != r + 1) ++faults.order;
      HoldFor(stretch(r + 1));
      ack.Set();
    }
    return 0u;
  });
  Runner setter([&] {
    for (int r = 0; r < rounds; ++r) {
      HoldFor(stretch(r));
      ball.store(r + 1);
      if (r % 3 == 2) {
        second.Set();
        HoldFor(stretch(r + 2));
      }
      first.Set();
      if (WaitOne(&ack, kHangMs) != kWaitObject0) return ++faults.lost, 1u;
    }
    return 0u;
  });
  EXPECT_TRUE(setter.Join());
  EXPECT_TRUE(waiter.Join());
  // Nothing was set twice or left over.
  EXPECT_EQ(WaitOne(&first, 0), kWaitTimeout);
  EXPECT_EQ(WaitOne(&second, 0), kWaitTimeout);
}

TEST_F(WaitTest, StressSignalsLandingAnywhereAroundTheWatchAreTakenOnce) {
  Faults faults;
  SignalsAroundTheWatch(faults, 3000);
  EXPECT_EQ(faults.lost.load(), 0);
  EXPECT_EQ(faults.order.load(), 0);
}

TEST_F(WaitTest, StressNoLostWakeUpAndNoDoubleAcquisition) {
  Faults faults;
  PingPong(faults, 3, 2000);
  BoundedQueue(faults, 3, 3, 2000);
  int taken = 0;
  Tokens(faults, 6, 1500, &taken);
  EXPECT_EQ(taken, 6 * 1500);
  Philosophers(faults, 5, 1500);
  SuspendedHandOffs(faults, 2000);
  EXPECT_EQ(faults.lost.load(), 0);
  EXPECT_EQ(faults.double_.load(), 0);
  EXPECT_EQ(faults.order.load(), 0);
}

// One round of the test below: what the waiter waits on, and how.
struct Round {
  CWaitable* list[2] = {};
  uint32_t count = 1;
  bool all = false;
  std::function<void()> signal;   // on the signalling thread
  std::function<void()> destroy;  // on the waiter, right after its wait
};

// Two auto-reset events; the signaller sets the second, and for a wait-all
// then the first.
void MakeTwoEvents(Round& r, bool all) {
  auto* a = new CEvent(false, false);
  auto* b = new CEvent(false, false);
  r.list[0] = a;
  r.list[1] = b;
  r.count = 2;
  r.all = all;
  r.signal = [a, b, all] {
    b->Set();
    if (all) a->Set();
  };
  r.destroy = [a, b] {
    delete a;
    delete b;
  };
}

// A thread may destroy what it waited on as soon as its wait returns, while
// the thread that satisfied it is still on its way out of Set, Release or
// its own end. Each round the waiter makes the objects and blocks; the
// signaller signals them and never touches them again.
TEST_F(WaitTest, StressObjectsMayBeDestroyedAsSoonAsTheirWaitReturns) {
  struct Case {
    const char* name;
    std::function<void(Round&)> make;
  };
  auto entry = [](void*) -> uint32_t { return 7; };
  const Case cases[] = {
      {"auto-reset event",
       [](Round& r) {
         auto* e = new CEvent(false, false);
         r.list[0] = e;
         r.signal = [e] { e->Set(); };
         r.destroy = [e] { delete e; };
       }},
      {"pulsed manual-reset event",
       [](Round& r) {
         auto* e = new CEvent(true, false);
         r.list[0] = e;
         // Pulsed until it was taken: a pulse before the waiter blocks is lost.
         r.signal = [e] {
           while (e->Waiters() == 0) Sleep(0);
           e->Pulse();
         };
         r.destroy = [e] { delete e; };
       }},
      {"semaphore",
       [](Round& r) {
         auto* s = new CSemaphore(0, 1);
         r.list[0] = s;
         r.signal = [s] { s->Release(1); };
         r.destroy = [s] { delete s; };
       }},
      {"wait-all of two events", [](Round& r) { MakeTwoEvents(r, true); }},
      {"wait-any of two events", [](Round& r) { MakeTwoEvents(r, false); }},
      {"thread end",
       [entry](Round& r) {
         CThread* t = CThread::Create(entry, nullptr, 0, true);
         r.list[0] = t;
         r.signal = [t] { t->Resume(); };
         r.destroy = [t] { t->Release(); };
       }},
  };
  constexpr int kRounds = 500;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::atomic<Round*> slot{nullptr};
    std::atomic<int> signalled{0};
    std::atomic<int> failures{0};
    Runner signaller([&] {
      for (int i = 0; i < kRounds; ++i) {
        Round* round;
        while ((round = slot.exchange(nullptr)) == nullptr) Sleep(0);
        round->signal();
        signalled.store(i + 1);
      }
      return 0u;
    });
    Runner waiter([&] {
      for (int i = 0; i < kRounds; ++i) {
        Round round;
        c.make(round);
        if (round.list[0] == nullptr) return ++failures, 1u;
        slot.store(&round);
        if (WaitMany(round.list, round.count, round.all, kHangMs) >= round.count) ++failures;
        round.destroy();
        // The round record itself lives until the signaller is done with it.
        while (signalled.load() != i + 1) Sleep(0);
      }
      return 0u;
    });
    ASSERT_TRUE(waiter.Join());
    ASSERT_TRUE(signaller.Join());
    EXPECT_EQ(failures.load(), 0);
  }
}

// A wait-all that times out may destroy its objects at once, even while a
// thread setting one of them has gathered the others' locks to see whether
// the wait can be taken.
TEST_F(WaitTest, StressTimedOutWaitAllMayDestroyItsObjectsAtOnce) {
  CEvent shared(false, false);
  std::atomic<bool> stop{false};
  Runner setter([&] {
    while (!stop.load()) shared.Set();
    return 0u;
  });
  int timedOut = 0;
  for (int round = 0; round < 300; ++round) {
    auto* never = new CEvent(false, false);
    CWaitable* list[] = {&shared, never};
    timedOut += WaitMany(list, 2, true, 1) == kWaitTimeout;
    delete never;
  }
  stop = true;
  ASSERT_TRUE(setter.Join());
  EXPECT_EQ(timedOut, 300);
}

}  // namespace
}  // namespace pf::os
