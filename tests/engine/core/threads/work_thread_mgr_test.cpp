/*
 * Tests the work-thread manager, which runs queued jobs on six rows, each with one worker and a
 * ring of its own, while all rows share one pool of job records. A job's argument leads to a Work
 * object where it leaves its traces, and a gate holds workers in place when a test needs full
 * rings. The usual path is to queue, wait with WaitAll, then compare the finished count and the
 * number of free records. The fixture starts the global manager and afterwards checks that
 * stopping it gave back its heap memory, threads and locks.
 */
#include "engine/core/threads/work_thread_mgr.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/threads/dx9_simple_thread.h"
#include "pf/os/thread.h"
#include "tests/engine/core/threads/thread_test_env.h"

namespace {

constexpr int32_t kRows = CWorkThreadMgr::kRowCount;

// Shared by the jobs of one test, passed as their argument.
struct Work {
  // Jobs raise this as their last step, so a test that has seen the count may also read what those
  // jobs wrote before it.
  std::atomic<int32_t> done{0};
  Gate gate;
  // Each worker writes only its own row's slot, so the strings need no lock.
  std::string rowThreadName[kRows];
  std::vector<int32_t> order;  // appended by the jobs of one row only
};

void CountJob(void* argument) { static_cast<Work*>(argument)->done.fetch_add(1); }

// The extra work lets queues build up, so that a wait or restart meets jobs that have not run yet.
void SlowCountJob(void* argument) {
  Spin(500);
  static_cast<Work*>(argument)->done.fetch_add(1);
}

void GatedJob(void* argument) {
  Work* work = static_cast<Work*>(argument);
  // The arrival is counted before blocking, which tells the test that a worker has taken this job
  // off its ring.
  work->gate.Pass();
  work->done.fetch_add(1);
}

// The row is read back from the worker's name.
void NameJob(void* argument) {
  Work* work = static_cast<Work*>(argument);
  const std::string name = pf::os::CurrentThreadName();
  // Uses the last character only, which is enough for rows 0 to 5: a name ending in ::3 gives 3.
  // The check below keeps any other character from indexing the array.
  const int32_t row = name.back() - '0';
  if (row >= 0 && row < kRows) work->rowThreadName[row] = name;
  work->done.fetch_add(1);
}

struct OrderedArgument {
  Work* work;
  int32_t index;
};

void OrderJob(void* argument) {
  OrderedArgument* ordered = static_cast<OrderedArgument*>(argument);
  // The vector has no lock. It relies on one row having one worker, so these jobs must go to a
  // single row.
  ordered->work->order.push_back(ordered->index);
  ordered->work->done.fetch_add(1);
}

// Queues until accepted, yielding while the rows are full.
void QueueRetrying(int32_t row, JobFunction function, void* argument) {
  // Retries for any refusal, not just a full row, so a bad row would spin until the time-out. The
  // assert leaves only this helper, and the caller carries on after a failure.
  ASSERT_TRUE(WaitUntil([&] { return QueueWork(row, function, "Retry", argument); }));
}

class WorkThreadMgrTest : public ThreadTestEnv {
 protected:
  void SetUp() override {
    ThreadTestEnv::SetUp();
    // The baselines are taken after the heap is set up but before the manager starts, so whatever
    // the manager keeps after its stop shows up as a difference.
    heapFree_ = GetProgramHeap().heap.GetFreeBytes();
    systemBlocks_ = SystemBlocks();
    ASSERT_TRUE(StartWorkThreadMgr());
    mgr_ = GetWorkThreadMgr();
  }
  void TearDown() override {
    // Opened first, because a worker still held at the gate, for instance after a failed assert,
    // would hold up the stop.
    work_.gate.Open();
    StopWorkThreadMgr();
    EXPECT_EQ(GetWorkThreadMgr(), nullptr);
    EXPECT_EQ(GetProgramHeap().heap.GetFreeBytes(), heapFree_) << "program heap memory kept";
    EXPECT_EQ(SystemBlocks(), systemBlocks_) << "thread or lock left behind";
  }

  // Blocks every row's worker on the gate; each holds one job record.
  void BlockAllRows() {
    for (int32_t row = 0; row < kRows; ++row) {
      ASSERT_TRUE(mgr_->Queue(row, &GatedJob, "Gate", &work_));
    }
    // Waiting for six arrivals makes sure the gated jobs are running and no longer take up places
    // in the rings.
    ASSERT_TRUE(WaitUntil([&] { return work_.gate.Arrived() == kRows; }));
  }

  CWorkThreadMgr* mgr_ = nullptr;
  Work work_;
  uint32_t heapFree_ = 0;
  int32_t systemBlocks_ = 0;
};

TEST_F(WorkThreadMgrTest, StartsSixIdleWorkersNamedByRow) {
  EXPECT_TRUE(mgr_->HasJobHeap());
  EXPECT_EQ(mgr_->CountFreeJobs(), CJobPool::kJobCount);
  for (int32_t row = 0; row < kRows; ++row) {
    SCOPED_TRACE(row);
    char expected[32];
    std::snprintf(expected, sizeof(expected), "WORKTHREADMGR::%d", static_cast<int>(row));
    hxgl::CDX9SimpleThread* thread = mgr_->GetWorker(row).GetThread();
    ASSERT_NE(thread, nullptr);
    EXPECT_STREQ(thread->GetName(), expected);
    EXPECT_EQ(thread->GetHandle()->Priority(), 1) << "priority index 4";
    EXPECT_GE(thread->GetHandle()->StackBytes(), CWorkThreadMgr::kWorkerStackBytes);
    EXPECT_TRUE(mgr_->GetWorker(row).IsIdle());
    EXPECT_FALSE(mgr_->IsRingFromProgramHeap(row));
  }
}

TEST_F(WorkThreadMgrTest, AQueuedJobRunsOnItsRowsWorkerWithoutFurtherCalls) {
  for (int32_t row = 0; row < kRows; ++row) ASSERT_TRUE(mgr_->Queue(row, &NameJob, "Name", &work_));
  ASSERT_TRUE(WaitUntil([&] { return work_.done.load() == kRows; }));
  for (int32_t row = 0; row < kRows; ++row) {
    EXPECT_EQ(work_.rowThreadName[row], "WORKTHREADMGR::" + std::to_string(row));
  }
  // A job raises the count before its worker has freed the record, so the free records can be
  // compared only after WaitAll.
  mgr_->WaitAll();
  EXPECT_EQ(mgr_->CountFreeJobs(), CJobPool::kJobCount);
}

TEST_F(WorkThreadMgrTest, JobsOfOneRowRunInQueueOrder) {
  // The jobs get pointers into this array, so it has to live until WaitAll returns.
  OrderedArgument arguments[40];
  for (int32_t i = 0; i < 40; ++i) {
    arguments[i] = {&work_, i};
    // Forty jobs are more than one ring holds, so some requests may have to wait for room.
    QueueRetrying(2, &OrderJob, &arguments[i]);
  }
  mgr_->WaitAll();
  ASSERT_EQ(work_.order.size(), 40u);
  for (int32_t i = 0; i < 40; ++i) EXPECT_EQ(work_.order[i], i);
}

TEST_F(WorkThreadMgrTest, TheSeventeenthJobOnARowIsRefused) {
  ASSERT_TRUE(mgr_->Queue(3, &GatedJob, "Gate", &work_));
  // Without this wait the gated job could still sit in the ring, and the sixteenth filler would be
  // refused instead of the seventeenth.
  ASSERT_TRUE(WaitUntil([&] { return work_.gate.Arrived() == 1; }));
  for (int32_t i = 0; i < 16; ++i) ASSERT_TRUE(mgr_->Queue(3, &CountJob, "Fill", &work_)) << i;
  EXPECT_EQ(mgr_->GetQueuedCount(3), 16u);
  EXPECT_FALSE(mgr_->Queue(3, &CountJob, "Over", &work_));
  EXPECT_TRUE(mgr_->Queue(4, &CountJob, "OtherRow", &work_));
  work_.gate.Open();
  mgr_->WaitAll();
  // The gated job, the sixteen fillers and the one on the other row make 18. The refused job must
  // not run.
  EXPECT_EQ(work_.done.load(), 1 + 16 + 1);
  EXPECT_EQ(mgr_->CountFreeJobs(), CJobPool::kJobCount);
}

TEST_F(WorkThreadMgrTest, With96JobsPendingEveryRowRefuses) {
  BlockAllRows();
  // Six running plus fifteen waiting on each row: all 96 records held,
  // while every ring still has room for one more.
  for (int32_t row = 0; row < kRows; ++row) {
    for (int32_t i = 0; i < 15; ++i) ASSERT_TRUE(mgr_->Queue(row, &CountJob, "Fill", &work_));
  }
  EXPECT_EQ(mgr_->CountFreeJobs(), 0u);
  for (int32_t row = 0; row < kRows; ++row) {
    EXPECT_EQ(mgr_->GetQueuedCount(row), 15u);
    // The ring has a place left, so this refusal comes from the empty record pool that the rows
    // share.
    EXPECT_FALSE(mgr_->Queue(row, &CountJob, "Over", &work_)) << "row " << row;
  }
  work_.gate.Open();
  mgr_->WaitAll();
  EXPECT_EQ(work_.done.load(), 96);
  EXPECT_EQ(mgr_->CountFreeJobs(), CJobPool::kJobCount);
}

TEST_F(WorkThreadMgrTest, RefusesBadRowsKeysAndFunctions) {
  struct Case {
    const char* what;
    int32_t row;
    JobFunction function;
  };
  static constexpr Case kCases[] = {
      {"row -1", -1, &CountJob},
      {"row 6", 6, &CountJob},
      {"row 100", 100, &CountJob},
      {"no function", 0, nullptr},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(mgr_->Queue(c.row, c.function, "Bad", &work_));
    EXPECT_FALSE(QueueWork(c.row, c.function, "Bad", &work_));
  }
  // A refused request must not keep a record, so the pool is still full after all the bad calls.
  EXPECT_EQ(mgr_->CountFreeJobs(), CJobPool::kJobCount);
  EXPECT_TRUE(QueueWork(5, &CountJob, "Key5", &work_));
  mgr_->WaitAll();
  EXPECT_EQ(work_.done.load(), 1);

  // From here on mgr_ must not be used. QueueWork looks up the global manager itself and refuses
  // when there is none. The fixture's own stop then becomes a second one, which has to do no harm.
  StopWorkThreadMgr();
  EXPECT_FALSE(QueueWork(0, &CountJob, "NoManager", &work_));
}

TEST_F(WorkThreadMgrTest, WaitAllReturnsOnlyOnceEveryQueueHasDrained) {
  int32_t queued = 0;
  for (int32_t round = 0; round < 500; ++round) {
    // Puts four jobs on each row and starts one row further along every round.
    for (int32_t i = 0; i < 24; ++i) QueueRetrying((round + i) % kRows, &SlowCountJob, &work_);
    queued += 24;
    mgr_->WaitAll();
    // Read once, without polling, so a WaitAll that came back too early would show as a count that
    // is short.
    ASSERT_EQ(work_.done.load(), queued) << "round " << round;
  }
  EXPECT_EQ(mgr_->CountFreeJobs(), CJobPool::kJobCount);
}

// One job at a time on the same row, queued after a delay that sweeps
// across the moment the worker finds its queue empty and goes idle.
TEST_F(WorkThreadMgrTest, AQueueAndDrainLoopNeverStrandsAJob) {
  for (int32_t round = 0; round < 20000; ++round) {
    Spin(static_cast<uint32_t>(round % 256) * 2);
    // Stays on one row for 100 rounds before moving on: round 250 uses row 2, and round 650 is
    // back on row 0.
    ASSERT_TRUE(mgr_->Queue((round / 100) % kRows, &CountJob, "Loop", &work_));
    // Watches the job's own count instead of calling WaitAll, so the job has to run with no
    // further call to the manager.
    ASSERT_TRUE(WaitUntil([&] { return work_.done.load() == round + 1; }))
        << "job of round " << round << " never ran";
  }
  mgr_->WaitAll();
}

// Queueing threads take records while the workers of all rows free them.
TEST_F(WorkThreadMgrTest, SeveralProducersNeverLoseOrRepeatAJob) {
  constexpr int32_t kProducers = 3;
  constexpr int32_t kJobsEach = 3000;
  std::vector<std::thread> producers;
  for (int32_t p = 0; p < kProducers; ++p) {
    producers.emplace_back([this, p] {
      // Each producer starts at a different row and then visits them all, so every ring is fed by
      // several threads.
      for (int32_t i = 0; i < kJobsEach; ++i) QueueRetrying((p + i) % kRows, &CountJob, &work_);
    });
  }
  for (std::thread& producer : producers) producer.join();
  ASSERT_TRUE(WaitUntil([&] { return work_.done.load() == kProducers * kJobsEach; }));
  mgr_->WaitAll();
  // Checked again after the drain, because a job that ran twice could push the count past 9000
  // only after the first check had passed.
  EXPECT_EQ(work_.done.load(), kProducers * kJobsEach);
  EXPECT_EQ(mgr_->CountFreeJobs(), CJobPool::kJobCount);
}

TEST_F(WorkThreadMgrTest, ASecondStartDrainsStopsAndRebuilds) {
  // Despite its name this is the free byte count while the manager holds its memory. The same
  // number after the restart shows that the old memory was returned.
  const uint32_t heapInUse = GetProgramHeap().heap.GetFreeBytes();
  uint32_t oldIds[kRows];
  // The ids are read now because Start replaces the threads.
  for (int32_t row = 0; row < kRows; ++row) oldIds[row] = mgr_->GetWorker(row).GetThread()->GetThreadId();
  // Five jobs per row fit in the rings, so no retry is needed.
  for (int32_t i = 0; i < 30; ++i) ASSERT_TRUE(mgr_->Queue(i % kRows, &SlowCountJob, "Before", &work_));

  ASSERT_TRUE(mgr_->Start());
  // Start has to finish the old queues before it rebuilds, so the count is complete as soon as it
  // returns.
  EXPECT_EQ(work_.done.load(), 30) << "jobs queued before the restart were dropped";
  EXPECT_EQ(GetProgramHeap().heap.GetFreeBytes(), heapInUse);
  EXPECT_EQ(mgr_->CountFreeJobs(), CJobPool::kJobCount);
  for (int32_t row = 0; row < kRows; ++row) {
    EXPECT_NE(mgr_->GetWorker(row).GetThread()->GetThreadId(), oldIds[row]);
    EXPECT_TRUE(mgr_->Queue(row, &CountJob, "After", &work_));
  }
  mgr_->WaitAll();
  EXPECT_EQ(work_.done.load(), 30 + kRows);
}

TEST_F(WorkThreadMgrTest, OnlyTheGlobalManagerStarts) {
  CWorkThreadMgr local;
  // Any manager but the global one refuses to start, makes no thread and so takes no jobs.
  EXPECT_FALSE(local.Start());
  EXPECT_EQ(local.GetWorker(0).GetThread(), nullptr);
  EXPECT_FALSE(local.Queue(0, &CountJob, "Local", &work_));
}

// A program heap too small for the job heap: rings come from the program
// heap, there are no job records, and every request is refused.
class WorkThreadMgrNoRoomTest : public ThreadTestEnv {};

TEST_F(WorkThreadMgrNoRoomTest, WithoutAJobHeapEveryRequestIsRefused) {
  // Sets the heap up again over the same arena, now with 64 KB in place of the 1 MB the base
  // fixture gave it.
  ASSERT_TRUE(GetProgramHeap().heap.Init(ProgramArena(), 64 * 1024));
  const uint32_t heapFree = GetProgramHeap().heap.GetFreeBytes();
  const int32_t systemBlocks = SystemBlocks();
  Work work;

  EXPECT_FALSE(QueueWork(0, &CountJob, "NoManager", &work));
  ASSERT_NE(CreateWorkThreadMgr(), nullptr);
  // A manager that exists but has not been started refuses work too, without running it on the
  // caller's thread.
  EXPECT_FALSE(QueueWork(0, &CountJob, "NotStarted", &work));

  // False here does not mean that nothing was built: the manager stays, with its workers and
  // rings, and still has to be stopped.
  EXPECT_FALSE(StartWorkThreadMgr());
  CWorkThreadMgr* mgr = GetWorkThreadMgr();
  ASSERT_NE(mgr, nullptr);
  EXPECT_FALSE(mgr->HasJobHeap());
  EXPECT_EQ(mgr->CountFreeJobs(), 0u);
  for (int32_t row = 0; row < kRows; ++row) {
    EXPECT_TRUE(mgr->IsRingFromProgramHeap(row));
    EXPECT_NE(mgr->GetWorker(row).GetThread(), nullptr);
    EXPECT_FALSE(mgr->Queue(row, &CountJob, "NoRecord", &work));
  }
  // With nothing ever queued this must return at once instead of waiting for a job.
  mgr->WaitAll();

  StopWorkThreadMgr();
  EXPECT_EQ(work.done.load(), 0);
  EXPECT_EQ(GetProgramHeap().heap.GetFreeBytes(), heapFree);
  EXPECT_EQ(SystemBlocks(), systemBlocks);
}

}  // namespace
