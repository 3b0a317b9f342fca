/*
 * Checks the locks, events, semaphores and named mutexes of pf::os against real threads. State is
 * probed with zero-time waits on the test's own thread, while Runner threads supply contention,
 * blocked waiters or a second owner. Tests that measure a wake-up first spin until the object
 * reports the expected number of waiters, then signal it, so the result does not depend on how
 * quickly the threads start. Results from other threads come back through atomics and are read
 * after a join, or through the thread's exit code.
 */
#include "pf/os/sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "pf/os/error.h"
#include "tests/platform/os/thread_helpers.h"

namespace pf::os {
namespace {

using test::kHangMs;
using test::RealClockTest;
using test::Runner;
using test::SpinUntil;

using SyncTest = RealClockTest;

// N threads, each waiting once on `object` with no time-out; `woken` counts
// the ones that got through.
class Waiters {
 public:
  // The runners capture this and write to woken, so the object must stay in place until they have
  // finished. Each wait is bounded by kHangMs; a wait that ends any other way than kWaitObject0
  // leaves woken short of count.
  Waiters(CWaitable* object, int count) {
    for (int i = 0; i < count; ++i) {
      threads_.push_back(std::make_unique<Runner>([this, object] {
        const uint32_t r = WaitOne(object, kHangMs);
        if (r == kWaitObject0) woken.fetch_add(1);
        return r;
      }));
    }
  }
  // Join stands to the left of &&, so every thread is still joined after an earlier one has
  // failed.
  bool JoinAll() {
    bool ok = true;
    for (auto& t : threads_) ok = t->Join() && ok;
    return ok;
  }
  // Declared before threads_, so it is destroyed after the runners that increment it.
  std::atomic<int> woken{0};

 private:
  std::vector<std::unique_ptr<Runner>> threads_;
};

// --- CCriticalSection and CSpinLock ---

// Threads add to a plain counter under the lock; any overlap loses counts.
void ExpectMutualExclusion(const std::function<void()>& lock, const std::function<void()>& unlock) {
  constexpr int kThreads = 4, kRounds = 20'000;
  int counter = 0;
  std::vector<std::unique_ptr<Runner>> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.push_back(std::make_unique<Runner>([&] {
      for (int i = 0; i < kRounds; ++i) {
        lock();
        // The read and the write are separate steps: if two threads both read 7, both store 8 and
        // one count is gone. With 4 threads of 20,000 rounds the total must be exactly 80,000.
        counter = counter + 1;
        unlock();
      }
      return 0u;
    }));
  }
  for (auto& t : threads) ASSERT_TRUE(t->Join());
  EXPECT_EQ(counter, kThreads * kRounds);
}

TEST_F(SyncTest, LocksExcludeEachOther) {
  CCriticalSection section;
  ExpectMutualExclusion([&] { section.Enter(); }, [&] { section.Leave(); });
  CSpinLock spin;
  ExpectMutualExclusion([&] { spin.Lock(); }, [&] { spin.Unlock(); });
  // Every Lock was paired with an Unlock, so the word must be back at its free value.
  EXPECT_EQ(*spin.Word(), 0u);
}

TEST_F(SyncTest, CriticalSectionIsRecursiveAndOwned) {
  CCriticalSection section;
  section.Enter();
  EXPECT_TRUE(section.TryEnter());
  // Tries from a second thread, because the owner's own TryEnter succeeds recursively and would
  // prove nothing. A successful try is undone at once on that same thread, so the probe leaves the
  // section as it found it.
  auto otherTries = [&] {
    std::atomic<bool> got{false};
    Runner other([&] {
      got = section.TryEnter();
      if (got) section.Leave();
      return 0u;
    });
    EXPECT_TRUE(other.Join());
    return got.load();
  };
  EXPECT_FALSE(otherTries());
  section.Leave();
  EXPECT_FALSE(otherTries());  // still held once
  section.Leave();
  EXPECT_TRUE(otherTries());
}

TEST_F(SyncTest, SpinLockIsNotReentrant) {
  CSpinLock spin;
  spin.Lock();
  EXPECT_EQ(*spin.Word(), 1u);
  // The same thread is refused here, where a critical section would let it in again.
  EXPECT_FALSE(spin.TryLock());
  spin.Unlock();
  EXPECT_TRUE(spin.TryLock());
  spin.Unlock();
}

// --- CEvent ---

TEST_F(SyncTest, EventStatesAndResets) {
  struct Case {
    bool manual, initial;
    uint32_t first, second;  // two zero-time waits in a row
  };
  const Case cases[] = {
      {false, false, kWaitTimeout, kWaitTimeout},
      {false, true, kWaitObject0, kWaitTimeout},
      {true, false, kWaitTimeout, kWaitTimeout},
      {true, true, kWaitObject0, kWaitObject0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "manual " << c.manual << " initial " << c.initial);
    CEvent event(c.manual, c.initial);
    EXPECT_EQ(event.IsSet(), c.initial);
    // An auto-reset event is used up by the first successful wait, so {false, true} gives success
    // and then a time-out; a manual one stays set for both.
    EXPECT_EQ(WaitOne(&event, 0), c.first);
    EXPECT_EQ(WaitOne(&event, 0), c.second);
    // A set made before the wait is kept for it; sets do not add up.
    event.Set();
    event.Set();
    EXPECT_EQ(WaitOne(&event, 0), kWaitObject0);
    EXPECT_EQ(WaitOne(&event, 0), c.manual ? kWaitObject0 : kWaitTimeout);
    // Matters for the manual event, which is still set here; the auto-reset one was already
    // cleared by the waits above.
    event.Reset();
    EXPECT_EQ(WaitOne(&event, 0), kWaitTimeout);
  }
}

TEST_F(SyncTest, SetWakesOneWaiterOfAnAutoResetEventAndAllOfAManualOne) {
  constexpr int kCount = 4;
  for (bool manual : {false, true}) {
    SCOPED_TRACE(manual ? "manual" : "auto");
    CEvent event(manual, false);
    Waiters waiters(&event, kCount);
    // A Set that came before the threads were queued would be stored in the event instead of
    // handed to a waiter, and the counts below would be wrong.
    ASSERT_TRUE(SpinUntil([&] { return event.Waiters() == kCount; }));

    event.Set();
    // The hand-over happens inside Set.
    EXPECT_EQ(event.Waiters(), manual ? 0u : kCount - 1u);
    EXPECT_EQ(event.IsSet(), manual);
    if (!manual) {
      // The first Set released one of the four, so three more are needed. They can follow without
      // a pause because each hands over before it returns; otherwise they would merge into one.
      for (int i = 1; i < kCount; ++i) event.Set();
    }
    ASSERT_TRUE(waiters.JoinAll());
    EXPECT_EQ(waiters.woken.load(), kCount);
    EXPECT_EQ(event.IsSet(), manual);
  }
}

TEST_F(SyncTest, PulseReleasesOnlyThePresentWaitersAndLeavesTheEventReset) {
  struct Case {
    bool manual;
    int waiting;
    uint32_t released;
  };
  // With three threads waiting, a pulse frees one from an auto-reset event and all three from a
  // manual one.
  const Case cases[] = {{false, 0, 0}, {false, 3, 1}, {true, 0, 0}, {true, 3, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.manual ? "manual " : "auto ") << c.waiting);
    CEvent event(c.manual, false);
    Waiters waiters(&event, c.waiting);
    ASSERT_TRUE(SpinUntil([&] { return event.Waiters() == static_cast<uint32_t>(c.waiting); }));

    event.Pulse();
    EXPECT_FALSE(event.IsSet());
    EXPECT_EQ(event.Waiters(), c.waiting - c.released);
    // A later arrival finds nothing.
    EXPECT_EQ(WaitOne(&event, 0), kWaitTimeout);

    while (event.Waiters() != 0) event.Pulse();
    ASSERT_TRUE(waiters.JoinAll());
    EXPECT_EQ(waiters.woken.load(), c.waiting);
  }
}

// --- CSemaphore ---

TEST_F(SyncTest, SemaphoreReleaseStopsAtTheMaximum) {
  struct Case {
    int32_t initial, maximum, release;
    bool ok;
    uint32_t error;
    int32_t after;
  };
  // A release is all or nothing: 3 + 3 exceeds 5, so the count stays 3 and is not clamped to 5,
  // while 4 + 1 lands on the maximum and passes. In the 0x7FFFFFFF row the sum does not fit in
  // int32_t, so the limit check must not depend on adding first.
  const Case cases[] = {
      {0, 5, 1, true, 0, 1},
      {4, 5, 1, true, 0, 5},
      {0, 5, 5, true, 0, 5},
      {5, 5, 1, false, kErrorTooManyPosts, 5},
      {3, 5, 3, false, kErrorTooManyPosts, 3},
      {2, 0x7FFFFFFF, 0x7FFFFFFF, false, kErrorTooManyPosts, 2},
      {2, 5, 0, false, kErrorInvalidParameter, 2},
      {2, 5, -1, false, kErrorInvalidParameter, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.initial << "/" << c.maximum << " +" << c.release);
    CSemaphore semaphore(c.initial, c.maximum);
    SetLastError(0);
    // The marker -7 is no possible count, so finding it afterwards shows that a refused release
    // left the output untouched.
    int32_t previous = -7;
    EXPECT_EQ(semaphore.Release(c.release, &previous), c.ok);
    EXPECT_EQ(previous, c.ok ? c.initial : -7);
    if (!c.ok) {
      EXPECT_EQ(GetLastError(), c.error);
    }
    EXPECT_EQ(semaphore.Count(), c.after);
  }
}

TEST_F(SyncTest, SemaphoreCountsWaitsAndWakesOneWaiterPerUnit) {
  CSemaphore semaphore(2, 5);
  EXPECT_EQ(WaitOne(&semaphore, 0), kWaitObject0);
  EXPECT_EQ(WaitOne(&semaphore, 0), kWaitObject0);
  EXPECT_EQ(WaitOne(&semaphore, 0), kWaitTimeout);

  Waiters waiters(&semaphore, 3);
  ASSERT_TRUE(SpinUntil([&] { return semaphore.Waiters() == 3; }));
  // Both units go straight to waiters, so one thread stays queued and the count remains 0.
  ASSERT_TRUE(semaphore.Release(2));
  EXPECT_EQ(semaphore.Waiters(), 1u);
  EXPECT_EQ(semaphore.Count(), 0);
  // One unit frees the last waiter and the other two stay in the semaphore, which gives the final
  // count of 2.
  ASSERT_TRUE(semaphore.Release(3));
  ASSERT_TRUE(waiters.JoinAll());
  EXPECT_EQ(waiters.woken.load(), 3);
  EXPECT_EQ(semaphore.Count(), 2);
}

// --- CMutex ---

TEST_F(SyncTest, NamedMutexIsSharedByNameUntilTheLastClose) {
  // A non-zero starting code shows that a successful Create resets it to 0, which is how callers
  // tell a new mutex from an existing one.
  SetLastError(99);
  CMutex* first = CMutex::Create(false, "pf-sync-test");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(GetLastError(), 0u);

  CMutex* second = CMutex::Create(true, "pf-sync-test");
  EXPECT_EQ(second, first);
  EXPECT_EQ(GetLastError(), kErrorAlreadyExists);
  // The owner request does not apply to an existing mutex.
  EXPECT_FALSE(second->Release());

  CMutex* other = CMutex::Create(false, "pf-sync-test-2");
  EXPECT_NE(other, first);
  EXPECT_EQ(GetLastError(), 0u);
  CMutex* unnamed1 = CMutex::Create(false);
  CMutex* unnamed2 = CMutex::Create(false, "");
  EXPECT_NE(unnamed1, unnamed2);
  EXPECT_EQ(GetLastError(), 0u);

  second->Close();
  CMutex* third = CMutex::Create(false, "pf-sync-test");
  EXPECT_EQ(third, first);  // one reference was still open
  EXPECT_EQ(GetLastError(), kErrorAlreadyExists);
  // These two closes drop the last references, so the name is free again. The next Create is
  // judged by its error code and not by its pointer, since a new mutex could reuse the old
  // address.
  third->Close();
  first->Close();
  CMutex* fresh = CMutex::Create(false, "pf-sync-test");
  EXPECT_EQ(GetLastError(), 0u);
  fresh->Close();
  other->Close();
  unnamed1->Close();
  unnamed2->Close();
}

TEST_F(SyncTest, MutexIsRecursiveAndReleasedOnlyByItsOwner) {
  CMutex* mutex = CMutex::Create(true);
  // Runs body on a thread that does not own the mutex and returns its result; 0xDEAD remains if
  // body never ran.
  auto otherThread = [&](auto&& body) {
    std::atomic<uint32_t> out{0xDEAD};
    Runner other([&] {
      out = body();
      return 0u;
    });
    EXPECT_TRUE(other.Join());
    return out.load();
  };

  EXPECT_EQ(otherThread([&] { return WaitOne(mutex, 0); }), kWaitTimeout);
  EXPECT_EQ(otherThread([&] {
              SetLastError(0);
              return mutex->Release() ? 0u : GetLastError();
            }),
            kErrorNotOwner);

  // Owned once by creation, twice more by waits: three releases.
  EXPECT_EQ(WaitOne(mutex, 0), kWaitObject0);
  EXPECT_EQ(WaitOne(mutex, 0), kWaitObject0);
  EXPECT_TRUE(mutex->Release());
  EXPECT_TRUE(mutex->Release());
  // Two of the three holds are gone, so another thread must still be shut out.
  EXPECT_EQ(otherThread([&] { return WaitOne(mutex, 0); }), kWaitTimeout);
  EXPECT_TRUE(mutex->Release());
  SetLastError(0);
  EXPECT_FALSE(mutex->Release());
  EXPECT_EQ(GetLastError(), kErrorNotOwner);

  // Free now: a waiter takes it over as soon as the owner lets go.
  EXPECT_EQ(WaitOne(mutex, 0), kWaitObject0);
  std::atomic<bool> released{false};
  // The waiter releases the mutex itself, since ownership passed to its thread, and returns the
  // wait result as its exit code.
  Runner waiter([&] {
    const uint32_t r = WaitOne(mutex, kHangMs);
    released = mutex->Release();
    return r;
  });
  // The waiter must be queued before the release, or it could simply find the mutex free and no
  // hand-over would be tested.
  ASSERT_TRUE(SpinUntil([&] { return mutex->Waiters() == 1; }));
  EXPECT_TRUE(mutex->Release());
  ASSERT_TRUE(waiter.Join());
  EXPECT_EQ(waiter.Thread()->ExitCode(), kWaitObject0);
  EXPECT_TRUE(released.load());
  mutex->Close();
}

}  // namespace
}  // namespace pf::os
