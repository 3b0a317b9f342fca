/*
 * Drives CThread from the outside and judges it by its return values, its wait state and what its
 * body leaves in captured variables. In the usual pattern a Runner body blocks on a CEvent,
 * SpinUntil polls until the event counts that waiter, and the test then suspends, resumes, signals
 * or releases before it joins. Events and variables used by a body are declared before its Runner,
 * whose destructor joins first and so ends the body while they still exist. Two tests on
 * references call CThread::Create directly, because Runner would hold a reference for too long.
 * Short sleeps only give an unwanted effect time to appear, while expected effects are bounded by
 * kHangMs.
 */
#include "pf/os/thread.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <set>
#include <string>

#include "pf/os/error.h"
#include "pf/os/sync.h"
#include "tests/platform/os/thread_helpers.h"

namespace pf::os {
namespace {

using test::kHangMs;
using test::RealClockTest;
using test::Runner;
using test::SpinUntil;

using ThreadTest = RealClockTest;

// --- creation, suspension, exit ---

TEST_F(ThreadTest, CreatedSuspendedRunsNothingUntilResumed) {
  std::atomic<int> ran{0};
  Runner runner(
      [&] {
        ran.fetch_add(1);
        return 7u;
      },
      /*suspended=*/true);
  CThread* t = runner.Thread();
  ASSERT_NE(t, nullptr);

  // The pause gives a body that started too early time to count itself. A slow host cannot make
  // these checks fail wrongly.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(ran.load(), 0);
  EXPECT_EQ(t->Wait(0), kWaitTimeout);
  EXPECT_EQ(t->ExitCode(), kStillActive);

  // Suspend counts nest: the thread starts at the last Resume.
  EXPECT_EQ(t->Suspend(), 1u);
  // Both calls return the count from before the call. Creation leaves 1, Suspend returns 1 and
  // makes it 2, and this Resume returns 2 and leaves 1, so the body must still not run.
  EXPECT_EQ(t->Resume(), 2u);
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(ran.load(), 0);
  EXPECT_EQ(t->Resume(), 1u);
  ASSERT_TRUE(runner.Join());
  EXPECT_EQ(ran.load(), 1);
  EXPECT_EQ(t->ExitCode(), 7u);
  // The count is already 0, so Resume reports 0 and has nothing to restart.
  EXPECT_EQ(t->Resume(), 0u);
}

TEST_F(ThreadTest, ExitCodeIsReadAfterTheJoin) {
  // The codes cover both ends of the 32-bit range, including 0xFFFFFFFF, which Suspend returns on
  // failure but which is an ordinary exit code here.
  for (uint32_t code : {0u, 1u, 0x80000000u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(code);
    // The event holds the body back, so the checks before Set are sure to meet a thread that has
    // not ended.
    CEvent go(true, false);
    Runner runner([&] {
      WaitOne(&go, kHangMs);
      return code;
    });
    EXPECT_EQ(runner.Thread()->ExitCode(), kStillActive);
    EXPECT_EQ(runner.Thread()->Wait(0), kWaitTimeout);
    go.Set();
    ASSERT_EQ(runner.Thread()->Wait(kHangMs), kWaitObject0);
    EXPECT_EQ(runner.Thread()->ExitCode(), code);
    // An ended thread stays signalled.
    EXPECT_EQ(runner.Thread()->Wait(0), kWaitObject0);
  }
}

TEST_F(ThreadTest, NullEntryFails) {
  // Clearing the error first keeps a value left by an earlier call from satisfying the check
  // below.
  SetLastError(0);
  EXPECT_EQ(CThread::Create(nullptr, nullptr, 0, false), nullptr);
  EXPECT_EQ(GetLastError(), kErrorInvalidParameter);
}

TEST_F(ThreadTest, StackIsTheRequestDoubledWithAFloor) {
  const long page = sysconf(_SC_PAGESIZE);
  struct Case {
    uint32_t request, expected;
  };
  // 65535 doubles to 131070, two bytes short of the 128 KiB floor, so it gets the floor; 131072
  // doubles to 256 KiB. A request of 0 has its own size of 2 MiB. The last case shows rounding up
  // to whole pages: with 4096-byte pages, 200'000 becomes 49 pages, or 200'704 bytes.
  const Case cases[] = {
      {2048, 128 * 1024},     {16384, 128 * 1024}, {65535, 128 * 1024},
      {131072, 256 * 1024},   {0, 2 * 1024 * 1024},
      {100'000, static_cast<uint32_t>((200'000 + page - 1) / page * page)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    // The thread uses far more stack than it asked for.
    Runner runner(
        [] {
          // 48 KiB fits in the 128 KiB floor but not in the 2048 or 16384 bytes requested by the
          // first cases, nor in twice those amounts.
          volatile char buffer[48 * 1024];
          std::memset(const_cast<char*>(buffer), 1, sizeof(buffer));
          return static_cast<uint32_t>(buffer[100]);
        },
        false, c.request);
    EXPECT_EQ(runner.Thread()->StackBytes(), c.expected);
    ASSERT_TRUE(runner.Join());
    EXPECT_EQ(runner.Thread()->ExitCode(), 1u);
  }
}

// --- cooperative suspension ---

TEST_F(ThreadTest, SuspendedWaiterTakesNothingUntilResumed) {
  CEvent event(false, false);
  Runner runner([&] { return WaitOne(&event, kHangMs); });
  CThread* t = runner.Thread();
  // The thread has to be blocked in the wait before Suspend, otherwise the test would cover a
  // thread stopped on its way into the wait.
  ASSERT_TRUE(SpinUntil([&] { return event.Waiters() == 1; }));

  EXPECT_EQ(t->Suspend(), 0u);
  event.Set();
  // The blocked thread was passed over; the signal is still there.
  EXPECT_TRUE(event.IsSet());
  // Taking the auto-reset signal here shows that it is free for another waiter. The next Set puts
  // one back for the suspended thread to find after its Resume.
  EXPECT_EQ(WaitOne(&event, 0), kWaitObject0);
  event.Set();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(t->Wait(0), kWaitTimeout);

  EXPECT_EQ(t->Resume(), 1u);
  ASSERT_TRUE(runner.Join());
  EXPECT_EQ(t->ExitCode(), kWaitObject0);
  // The resumed wait consumed the signal, so it ended by taking the event and not merely by being
  // woken.
  EXPECT_FALSE(event.IsSet());
}

// Signals passed over during the suspension wait for the resumed thread,
// which then takes the first of them in its list, whatever their order.
TEST_F(ThreadTest, ResumedWaitAnyTakesTheFirstSignalledObjectInItsList) {
  CEvent first(false, false), second(false, false);
  Runner runner([&] {
    CWaitable* list[] = {&first, &second};
    return WaitMany(list, 2, false, kHangMs);
  });
  CThread* t = runner.Thread();
  ASSERT_TRUE(SpinUntil([&] { return first.Waiters() == 1 && second.Waiters() == 1; }));

  EXPECT_EQ(t->Suspend(), 0u);
  // The signals arrive in the reverse of the list order. If arrival decided, the wait would return
  // kWaitObject0 + 1; list order gives kWaitObject0, and only that event is reset.
  second.Set();
  first.Set();
  EXPECT_TRUE(second.IsSet());
  EXPECT_TRUE(first.IsSet());
  EXPECT_EQ(t->Resume(), 1u);
  ASSERT_TRUE(runner.Join());
  EXPECT_EQ(t->ExitCode(), kWaitObject0);
  EXPECT_FALSE(first.IsSet());
  EXPECT_TRUE(second.IsSet());
}

TEST_F(ThreadTest, SuspendTakesEffectAtTheNextSleep) {
  std::atomic<int> count{0};
  std::atomic<bool> stop{false};
  Runner runner([&] {
    while (!stop.load()) {
      count.fetch_add(1);
      // Even a zero sleep is a point where a pending suspension takes hold. Without such a call in
      // the loop, the body would have no place to stop.
      Sleep(0);
    }
    return 0u;
  });
  CThread* t = runner.Thread();
  ASSERT_TRUE(SpinUntil([&] { return count.load() > 10; }));

  EXPECT_EQ(t->Suspend(), 0u);
  // At most the round in progress finishes.
  const int atSuspend = count.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  const int later = count.load();
  // Suspend returns without waiting for the thread to stop. With atSuspend at 50, the thread may
  // still count to 51, but then it reaches Sleep and cannot begin another round.
  EXPECT_LE(later, atSuspend + 1);

  stop = true;
  EXPECT_EQ(t->Resume(), 1u);
  ASSERT_TRUE(runner.Join());
}

TEST_F(ThreadTest, SuspendCountHasACeiling) {
  Runner runner([] { return 0u; }, /*suspended=*/true);
  CThread* t = runner.Thread();
  // Creation already counts as 1, so these 126 calls return 1 to 126 and bring the count to its
  // ceiling of 127.
  for (uint32_t i = 1; i < 127; ++i) ASSERT_EQ(t->Suspend(), i);
  SetLastError(0);
  EXPECT_EQ(t->Suspend(), 0xFFFFFFFFu);
  EXPECT_NE(GetLastError(), 0u);
  // The refused Suspend must leave the count alone: exactly 127 calls are needed, returning 127
  // down to 1, and the last one starts the thread.
  for (uint32_t i = 127; i > 0; --i) ASSERT_EQ(t->Resume(), i);
  ASSERT_TRUE(runner.Join());
}

// --- names ---

TEST_F(ThreadTest, KernelNameIsCutTo15BytesAndTheFullNameKept) {
  // The flag picks the path under test: a name given before the thread starts has to be applied
  // later, while one given to a running thread must reach the kernel at once. Linux keeps 15 bytes
  // and a terminator, so the 16-letter name loses just its P.
  struct Case {
    const char* name;
    const char* kernel;
    bool whileRunning;
  };
  const Case cases[] = {
      {"FrameStepLoop", "FrameStepLoop", false},
      {"ABCDEFGHIJKLMNO", "ABCDEFGHIJKLMNO", false},
      {"ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNO", false},
      {"ThreadRegisterStgWorker", "ThreadRegisterS", false},
      {"ThreadUpdateAlgoWorker", "ThreadUpdateAlg", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CEvent named(true, false);
    // The body writes both buffers without a lock, so they may be read only after Join.
    char kernel[32] = {};
    std::string seen;
    Runner runner(
        [&] {
          WaitOne(&named, kHangMs);
          pthread_getname_np(pthread_self(), kernel, sizeof(kernel));
          seen = CurrentThreadName();
          return 0u;
        },
        /*suspended=*/!c.whileRunning);
    CThread* t = runner.Thread();
    EXPECT_TRUE(t->SetName(c.name));
    EXPECT_EQ(t->Name(), c.name);
    // The event is set after SetName, so the body cannot read its name too early. It is
    // manual-reset and stays set for a thread resumed only afterwards.
    named.Set();
    if (!c.whileRunning) t->Resume();
    ASSERT_TRUE(runner.Join());
    EXPECT_STREQ(kernel, c.kernel);
    EXPECT_EQ(seen, c.name);
  }
  EXPECT_EQ(CurrentThreadName(), "");  // not a pf thread
}

// --- priorities ---

TEST(ThreadPriorityTest, IndexMapsToWin32Priority) {
  // The steps are uneven: the end indexes jump to -15 and 15. Index 3 gives 0, which is also the
  // answer for an index out of range.
  const int expected[] = {-15, -2, -1, 0, 1, 2, 15};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(PriorityFromIndex(i), expected[i]) << i;
  EXPECT_EQ(PriorityFromIndex(-1), 0);
  EXPECT_EQ(PriorityFromIndex(7), 0);
}

TEST_F(ThreadTest, LoweredPrioritySetsTheThreadsNiceValue) {
  // On Linux a nice value belongs to a single thread, and a new thread inherits its creator's.
  // That makes base the value to expect when no change is applied.
  const int base = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
  struct Case {
    int priority;
    int minimumNice;  // what the kernel reports at least
    bool whileRunning;
  };
  const Case cases[] = {
      {-1, 5, false},  {-2, 10, false}, {-15, 19, false},
      {-2, 10, true},  {2, base, false}, {15, base, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.priority << (c.whileRunning ? " running" : ""));
    CEvent go(true, false);
    std::atomic<int> nice{-100};
    Runner runner(
        [&] {
          WaitOne(&go, kHangMs);
          nice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
          return 0u;
        },
        /*suspended=*/!c.whileRunning);
    CThread* t = runner.Thread();
    EXPECT_TRUE(t->SetPriority(c.priority));
    EXPECT_EQ(t->Priority(), c.priority);
    if (!c.whileRunning) t->Resume();
    // The body reads its nice value only after this, so SetPriority has finished in both the
    // suspended and the running case.
    go.Set();
    ASSERT_TRUE(runner.Join());
    if (c.priority > 0) {
      EXPECT_EQ(nice.load(), base);  // raising is not applied
    } else {
      // A lower bound is used because a test process started with a raised nice value may report
      // more than the table says.
      EXPECT_GE(nice.load(), c.minimumNice);
    }
  }
  Runner idle([] { return 0u; });
  SetLastError(0);
  EXPECT_FALSE(idle.Thread()->SetPriority(16));
  EXPECT_EQ(GetLastError(), kErrorInvalidParameter);
  // The refused value leaves the priority at its initial 0.
  EXPECT_EQ(idle.Thread()->Priority(), 0);
}

// --- ids, references, lookups ---

TEST_F(ThreadTest, IdsAreUniqueAndOpenThreadReturnsTheSameObject) {
  constexpr int kCount = 4;
  CEvent go(true, false);
  std::atomic<uint32_t> inside[kCount] = {};
  std::atomic<CThread*> self[kCount] = {};
  std::vector<std::unique_ptr<Runner>> runners;
  for (int i = 0; i < kCount; ++i) {
    runners.push_back(std::make_unique<Runner>([&, i] {
      inside[i] = CurrentThreadId();
      self[i] = CurrentThread();
      WaitOne(&go, kHangMs);
      return 0u;
    }));
  }
  // Each body stores its id and its object before it waits, so four waiters mean that both arrays
  // are filled.
  ASSERT_TRUE(SpinUntil([&] { return go.Waiters() == kCount; }));
  std::set<uint32_t> ids = {CurrentThreadId()};
  EXPECT_NE(CurrentThreadId(), 0u);
  EXPECT_EQ(CurrentThread(), nullptr);
  for (int i = 0; i < kCount; ++i) {
    CThread* t = runners[i]->Thread();
    EXPECT_NE(t->Id(), 0u);
    EXPECT_EQ(inside[i].load(), t->Id());
    EXPECT_EQ(self[i].load(), t);
    ids.insert(t->Id());
    CThread* opened = OpenThread(t->Id());
    EXPECT_EQ(opened, t);
    // OpenThread hands out a reference of its own, separate from the one the Runner releases.
    opened->Release();
  }
  EXPECT_EQ(ids.size(), kCount + 1u);
  SetLastError(0);
  EXPECT_EQ(OpenThread(0), nullptr);
  EXPECT_EQ(GetLastError(), kErrorInvalidParameter);
  EXPECT_EQ(OpenThread(CurrentThreadId()), nullptr);  // main is not a pf thread
  // Without this, the Runner destructors would sit in Join until the bodies' own waits timed out.
  go.Set();
}

// Entry for threads made without a Runner. The pair behind arg lives on the test's stack, so a
// test that lets the body run must wait for the increment, the last use of it, before returning.
uint32_t WaitThenCount(void* arg) {
  auto* state = static_cast<std::pair<CEvent*, std::atomic<int>*>*>(arg);
  WaitOne(state->first, kHangMs);
  state->second->fetch_add(1);
  return 0;
}

TEST_F(ThreadTest, LastReleaseOfARunningThreadLetsItFinishAlone) {
  CEvent go(true, false);
  std::atomic<int> ran{0};
  std::pair<CEvent*, std::atomic<int>*> state{&go, &ran};
  CThread* t = CThread::Create(&WaitThenCount, &state, 0, false);
  ASSERT_NE(t, nullptr);
  const uint32_t id = t->Id();
  t->AddRef();
  t->Release();
  // Create gave one reference and AddRef a second, so this second Release drops the count held by
  // the test to zero.
  t->Release();  // the last reference, while it waits
  CThread* again = OpenThread(id);
  ASSERT_EQ(again, t);  // still alive: it runs
  again->Release();

  go.Set();
  ASSERT_TRUE(SpinUntil([&] { return ran.load() == 1; }));
  // It cleans itself up once its entry returns.
  ASSERT_TRUE(SpinUntil([&] {
    // A probe that finds the thread must give its reference back, or the polling itself would keep
    // the object alive.
    CThread* found = OpenThread(id);
    if (found) found->Release();
    return found == nullptr;
  }));
}

TEST_F(ThreadTest, ThreadReleasedBeforeItsResumeNeverRuns) {
  // The event starts set, so a body that did run would count at once instead of blocking. A final
  // 0 therefore means that it never started.
  CEvent go(true, true);
  std::atomic<int> ran{0};
  std::pair<CEvent*, std::atomic<int>*> state{&go, &ran};
  CThread* t = CThread::Create(&WaitThenCount, &state, 0, true);
  ASSERT_NE(t, nullptr);
  const uint32_t id = t->Id();
  t->Release();
  ASSERT_TRUE(SpinUntil([&] {
    CThread* found = OpenThread(id);
    if (found) found->Release();
    return found == nullptr;
  }));
  EXPECT_EQ(ran.load(), 0);
}

TEST_F(ThreadTest, ThreadsAreWaitable) {
  CEvent go0(true, false), go1(true, false);
  Runner r0([&] { return WaitOne(&go0, kHangMs); });
  Runner r1([&] { return WaitOne(&go1, kHangMs); });
  CWaitable* both[] = {r0.Thread(), r1.Thread()};
  EXPECT_EQ(WaitMany(both, 2, false, 0), kWaitTimeout);
  go1.Set();
  // Only the second thread has ended, so the wait-any result carries its index, 1. The wait-all
  // below still times out because the first one is running.
  EXPECT_EQ(WaitMany(both, 2, false, kHangMs), kWaitObject0 + 1);
  EXPECT_EQ(WaitMany(both, 2, true, 0), kWaitTimeout);
  go0.Set();
  EXPECT_EQ(WaitMany(both, 2, true, kHangMs), kWaitObject0);
  EXPECT_EQ(WaitOne(r0.Thread(), 0), kWaitObject0);
}

}  // namespace
}  // namespace pf::os
