#include "engine/core/threads/worker_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/memory/dx9_critical_section.h"
#include "engine/core/threads/dx9_simple_thread.h"
#include "pf/os/sync.h"
#include "pf/os/thread.h"
#include "tests/engine/core/threads/counted_system_env.h"
#include "tests/engine/core/threads/thread_test_env.h"

namespace {

// Work functions take no arguments, so what they touch is global.
std::atomic<int32_t> g_calls{0};
std::atomic<int32_t> g_selfKicks{0};
Gate g_gate;
CWorkerThread* g_worker = nullptr;
std::string g_threadName;

void Count() { g_calls.fetch_add(1); }

// Long enough that a kick lands while it runs now and then.
void CountSlowly() {
  Spin(2000);
  g_calls.fetch_add(1);
}

void CountBehindGate() {
  g_calls.fetch_add(1);
  g_gate.Pass();
}

void CountAndKickSelf() {
  if (g_calls.fetch_add(1) + 1 < g_selfKicks.load()) g_worker->Kick();
}

std::atomic<int32_t> g_started{0};
std::atomic<int32_t> g_finished{0};

void CountRound() {
  g_started.fetch_add(1);
  Spin(200);
  g_finished.fetch_add(1);
}

void RecordThreadName() {
  g_threadName = pf::os::CurrentThreadName();
  g_calls.fetch_add(1);
}

class WorkerThreadTest : public ThreadTestEnv {
 protected:
  void SetUp() override {
    ThreadTestEnv::SetUp();
    g_calls = 0;
    g_gate.Reset();
    g_worker = &worker_;
    baseline_ = SystemBlocks();
  }
  void TearDown() override {
    g_gate.Open();
    worker_.Stop();
    EXPECT_EQ(SystemBlocks(), baseline_) << "thread or lock left behind";
    g_worker = nullptr;
  }

  CWorkerThread worker_;
  int32_t baseline_ = 0;
};

TEST_F(WorkerThreadTest, IsIdleFromStartUntilTheFirstKickAndStopsWhileIdle) {
  ASSERT_TRUE(worker_.Start(&RecordThreadName, 2, 0x8000, "FileReader"));
  EXPECT_TRUE(worker_.IsIdle());
  EXPECT_NE(worker_.GetLock(), nullptr);
  EXPECT_STREQ(worker_.GetThread()->GetName(), "FileReader");
  worker_.Kick();
  worker_.WaitIdle();
  EXPECT_EQ(g_calls.load(), 1);
  EXPECT_EQ(g_threadName, "FileReader");

  worker_.Stop();
  EXPECT_EQ(g_calls.load(), 1) << "stopping ran the work again";
  EXPECT_EQ(worker_.GetThread(), nullptr);
  EXPECT_EQ(worker_.GetLock(), nullptr);
}

TEST_F(WorkerThreadTest, WaitIdleAfterKickReturnsOnlyOnceTheWorkHasRun) {
  ASSERT_TRUE(worker_.Start(&CountSlowly, 3, 0x8000, "Kicked"));
  for (int32_t round = 1; round <= 3000; ++round) {
    worker_.Kick();
    worker_.WaitIdle();
    ASSERT_EQ(g_calls.load(), round);
  }
}

// Kicks while a round runs fold into one more round, and the worker stays
// busy until that round has run.
TEST_F(WorkerThreadTest, KicksDuringARoundRunOneMoreRoundBeforeIdle) {
  ASSERT_TRUE(worker_.Start(&CountBehindGate, 3, 0x8000, "Gated"));
  for (int32_t round = 0; round < 50; ++round) {
    g_calls = 0;
    g_gate.Reset();
    worker_.Kick();
    ASSERT_TRUE(WaitUntil([] { return g_gate.Arrived() == 1; }));
    worker_.Kick();
    worker_.Kick();
    EXPECT_FALSE(worker_.IsIdle());
    g_gate.Open();
    worker_.WaitIdle();
    ASSERT_EQ(g_calls.load(), 2) << "round " << round;
  }
}

// Kicks that come before the worker has woken fold into one round: the
// worker is held in its wait (a suspended thread takes no event) while the
// kicks land.
TEST_F(WorkerThreadTest, TwoKicksBeforeTheWorkerWakesRunOneRound) {
  ASSERT_TRUE(worker_.Start(&Count, 3, 0x8000, "Folded"));
  pf::os::CThread* handle = worker_.GetThread()->GetHandle();
  for (int32_t round = 0; round < 100; ++round) {
    g_calls = 0;
    // The first round also lets the worker reach its wait between rounds.
    worker_.Kick();
    worker_.WaitIdle();
    ASSERT_EQ(g_calls.load(), 1);
    ASSERT_EQ(handle->Suspend(), 0u);
    worker_.Kick();
    worker_.Kick();
    EXPECT_FALSE(worker_.IsIdle());
    EXPECT_EQ(g_calls.load(), 1);
    ASSERT_EQ(handle->Resume(), 1u);
    worker_.WaitIdle();
    ASSERT_EQ(g_calls.load(), 2) << "round " << round;
  }
}

TEST_F(WorkerThreadTest, AKickFromTheWorkItselfKeepsTheWorkerBusy) {
  ASSERT_TRUE(worker_.Start(&CountAndKickSelf, 3, 0x8000, "SelfKick"));
  for (int32_t round = 0; round < 100; ++round) {
    g_calls = 0;
    g_selfKicks = 20;
    worker_.Kick();
    worker_.WaitIdle();
    ASSERT_EQ(g_calls.load(), 20) << "round " << round;
  }
}

// Threads kick and wait at the same time: each wait sleeps until a round
// that started after its kick has finished, and none is left asleep.
TEST_F(WorkerThreadTest, ConcurrentKicksAndIdleWaitsNeitherHangNorReturnEarly) {
  ASSERT_TRUE(worker_.Start(&CountRound, 3, 0x8000, "Waited"));
  constexpr int32_t kThreads = 3;
  constexpr int32_t kRounds = 2000;
  std::atomic<int32_t> finished{0};
  std::atomic<int32_t> early{0};
  std::vector<std::thread> threads;
  for (int32_t t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int32_t round = 0; round < kRounds; ++round) {
        const int32_t startedBefore = g_started.load();
        worker_.Kick();
        worker_.WaitIdle();
        if (g_finished.load() <= startedBefore) early.fetch_add(1);
      }
      finished.fetch_add(1);
    });
  }
  if (!WaitUntil([&] { return finished.load() == kThreads; })) {
    // A wait that nothing will ever wake: end the run rather than hang it.
    ADD_FAILURE() << "an idle wait was never woken";
    std::abort();
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(early.load(), 0);
}

TEST_F(WorkerThreadTest, StopWhileBusyLetsTheRoundFinishFirst) {
  for (int32_t round = 1; round <= 200; ++round) {
    ASSERT_TRUE(worker_.Start(&CountSlowly, 3, 0x8000, "Busy"));
    worker_.Kick();
    worker_.Stop();
    ASSERT_EQ(g_calls.load(), round);
    ASSERT_EQ(worker_.GetThread(), nullptr);
    ASSERT_EQ(SystemBlocks(), baseline_);
  }
}

TEST_F(WorkerThreadTest, WithoutAThreadOnlyTheLockIsReleased) {
  // Priority index 9 does not exist: no thread, but the lock is made.
  EXPECT_FALSE(worker_.Start(&Count, 9, 0x8000, "NoThread"));
  EXPECT_EQ(worker_.GetThread(), nullptr);
  EXPECT_NE(worker_.GetLock(), nullptr);
  worker_.Kick();
  worker_.WaitIdle();
  EXPECT_EQ(g_calls.load(), 0);
  worker_.Stop();
  EXPECT_EQ(worker_.GetLock(), nullptr);
  EXPECT_EQ(SystemBlocks(), baseline_);
}

TEST_F(WorkerThreadTest, RefusesANullWorkFunctionAndASecondStart) {
  EXPECT_FALSE(worker_.Start(nullptr, 3, 0x8000, "NoWork"));
  EXPECT_EQ(worker_.GetLock(), nullptr);
  ASSERT_TRUE(worker_.Start(&Count, 3, 0x8000, "First"));
  hxgl::CDX9SimpleThread* first = worker_.GetThread();
  EXPECT_FALSE(worker_.Start(&CountSlowly, 3, 0x8000, "Second"));
  EXPECT_EQ(worker_.GetThread(), first);
  worker_.Kick();
  worker_.WaitIdle();
  EXPECT_EQ(g_calls.load(), 1);
}

TEST_F(WorkerThreadTest, StartClearsAQuitRequestLeftOnTheRecord) {
  worker_.Clear();
  worker_.RequestQuit();
  ASSERT_TRUE(worker_.Start(&Count, 3, 0x8000, "Again"));
  EXPECT_FALSE(worker_.IsQuitting());
  worker_.Kick();
  worker_.WaitIdle();
  EXPECT_EQ(g_calls.load(), 1);
}

// The worker's thread and lock are system objects from the global system's
// allocator; a worker that finds no room for its lock works under the
// global resource lock instead.
class WorkerThreadAllocationTest : public CountedSystemEnv {
 protected:
  void SetUp() override {
    CountedSystemEnv::SetUp();
    g_calls = 0;
  }
};

TEST_F(WorkerThreadAllocationTest, ThreadAndLockAreTaggedSystemObjects) {
  const int32_t before = Blocks();
  const size_t tagsBefore = allocator_.Tags().size();
  CWorkerThread worker;
  ASSERT_TRUE(worker.Start(&Count, 3, 0x8000, "Tags"));
  ASSERT_NE(worker.GetLock(), nullptr);
  EXPECT_EQ(Blocks(), before + 2);
  ASSERT_EQ(allocator_.Tags().size(), tagsBefore + 2);
  for (size_t i = tagsBefore; i < tagsBefore + 2; ++i) {
    EXPECT_EQ(allocator_.Tags()[i].kind, 2u);
    EXPECT_EQ(allocator_.Tags()[i].detail, 0u);
  }
  EXPECT_EQ(allocator_.GetBlockSize(worker.GetThread()), hxgl::CDX9SimpleThread::ObjectSize("Tags"));
  worker.Kick();
  worker.WaitIdle();
  worker.Stop();
  EXPECT_EQ(g_calls.load(), 1);
  EXPECT_EQ(Blocks(), before);
}

TEST_F(WorkerThreadAllocationTest, WithoutRoomForItsLockTheWorkerUsesTheGlobalLock) {
  const int32_t before = Blocks();
  CWorkerThread worker;
  // The thread object is the first allocation, the lock the second.
  allocator_.Refuse(2);
  ASSERT_TRUE(worker.Start(&Count, 3, 0x8000, "NoLock"));
  EXPECT_NE(worker.GetThread(), nullptr);
  EXPECT_EQ(worker.GetLock(), nullptr);
  for (int32_t round = 1; round <= 200; ++round) {
    worker.Kick();
    worker.WaitIdle();
    ASSERT_EQ(g_calls.load(), round);
  }
  worker.SetIdle(false);
  EXPECT_FALSE(worker.IsIdle());
  worker.SetIdle(true);
  EXPECT_TRUE(worker.IsIdle());
  worker.Stop();
  EXPECT_EQ(worker.GetThread(), nullptr);
  EXPECT_EQ(Blocks(), before);
}

TEST_F(WorkerThreadAllocationTest, WithoutRoomForItsThreadTheRecordHoldsOnlyItsLock) {
  const int32_t before = Blocks();
  CWorkerThread worker;
  allocator_.Refuse(1);
  EXPECT_FALSE(worker.Start(&Count, 3, 0x8000, "NoThread"));
  EXPECT_EQ(worker.GetThread(), nullptr);
  EXPECT_NE(worker.GetLock(), nullptr);
  EXPECT_EQ(Blocks(), before + 1);
  worker.Kick();
  worker.WaitIdle();
  worker.Stop();
  EXPECT_EQ(g_calls.load(), 0);
  EXPECT_EQ(worker.GetLock(), nullptr);
  EXPECT_EQ(Blocks(), before);
}

}  // namespace
