// The physics job threads: worker pools and their rounds, the job queue,
// the scene's step thread.

#include <gtest/gtest.h>

#include <atomic>
#include <set>

#include "engine/core/threads/phys_worker_thread.h"
#include "engine/physics/rigid/phys_job_dispatcher.h"
#include "engine/physics/rigid/phys_step_thread.h"
#include "pf/os/sync.h"
#include "pf/os/wait.h"
#include "tests/engine/physics/rigid/phys_array_fixture.h"
#include "tests/engine/physics/rigid/phys_scene_builder.h"

namespace {

using hxgl::CPhysJobQueue;
using hxgl::CPhysWorkerPool;
using hxgl::PhysWorkerThread;

// What the test pool's workers share: the queue they drain, how many jobs
// ran, which worker ran them, and how many workers have ended.
struct JobThreadsBench {
  CPhysJobQueue queue;
  std::atomic<int32_t> ran{0};
  std::atomic<int32_t> ended{0};
  std::atomic<uint32_t> workerMask{0};  // bit k: worker k ran a job
  PhysWorkerThread* records = nullptr;   // the pool's block, set before a kick
};

thread_local PhysWorkerThread* t_jobThreadsRecord = nullptr;

void JobThreadsCount(void* job) {
  JobThreadsBench* bench = static_cast<JobThreadsBench*>(job);
  bench->ran.fetch_add(1);
  if (bench->records != nullptr) bench->workerMask.fetch_or(1u << (t_jobThreadsRecord - bench->records));
}

// Every job is the bench itself: a job only counts.
uint32_t JobThreadsBody(void* record) {
  PhysWorkerThread* worker = static_cast<PhysWorkerThread*>(record);
  JobThreadsBench* bench = static_cast<JobThreadsBench*>(worker->argument);
  t_jobThreadsRecord = worker;
  const uint32_t result = hxgl::RunWorkerRounds(worker, &bench->queue, JobThreadsCount);
  bench->ended.fetch_add(1);
  return result;
}

class PhysJobThreadsTest : public PhysArrayFixture {
 protected:
  void SetUp() override {
    PhysArrayFixture::SetUp();
    ASSERT_TRUE(bench_.queue.Init());
  }
  void TearDown() override {
    StopPool(&pool_);
    bench_.queue.Destroy();
    EXPECT_EQ(recordAllocator_.LiveBlocks(), 0);
    PhysArrayFixture::TearDown();
  }
  void Push(int32_t jobs) {
    for (int32_t k = 0; k < jobs; ++k) ASSERT_TRUE(bench_.queue.Push(&bench_));
  }

  TestAllocator recordAllocator_;
  JobThreadsBench bench_;
  CPhysWorkerPool pool_{&recordAllocator_};
};

TEST_F(PhysJobThreadsTest, StoppingAWaitingPoolEndsEveryThreadAndAWorkerNeverKickedRunsNothing) {
  ASSERT_TRUE(StartPool(&pool_, 4, -2, &bench_, JobThreadsBody));
  EXPECT_EQ(pool_.Count(), 4);
  EXPECT_EQ(pool_.activeCount, 4);
  // Queued but never kicked: nothing runs, and every done event is set.
  Push(3);
  for (int32_t k = 0; k < 4; ++k) {
    EXPECT_EQ(pf::os::WaitOne(pool_.workers.items[k]->doneEvent, 0), pf::os::kWaitObject0);
  }
  StopPool(&pool_);
  EXPECT_EQ(bench_.ended.load(), 4);
  EXPECT_EQ(bench_.ran.load(), 0);
  EXPECT_EQ(pool_.Count(), 0);
  EXPECT_EQ(pool_.block, nullptr);
}

// One wait watches every worker of a round: a pool larger than a wait can
// watch would end its rounds before its jobs.
TEST_F(PhysJobThreadsTest, APoolLargerThanOneWaitIsRefused) {
  EXPECT_FALSE(StartPool(&pool_, static_cast<int32_t>(pf::os::kMaximumWaitObjects) + 1, 0, &bench_, JobThreadsBody));
  EXPECT_EQ(pool_.block, nullptr);
}

TEST_F(PhysJobThreadsTest, ThousandRoundsCountExactly) {
  ASSERT_TRUE(StartPool(&pool_, 4, 0, &bench_, JobThreadsBody));
  for (int32_t round = 0; round < 1000; ++round) {
    Push(3);
    KickPool(&pool_);
    WaitPool(&pool_);
    ASSERT_EQ(bench_.ran.load(), 3 * (round + 1)) << round;
  }
  EXPECT_EQ(bench_.queue.Count(), 0);
}

TEST_F(PhysJobThreadsTest, ARoundOfAThousandJobsGrowsTheQueueAndCompletes) {
  ASSERT_TRUE(StartPool(&pool_, 4, 0, &bench_, JobThreadsBody));
  Push(1000);
  EXPECT_GE(bench_.queue.Capacity(), 1000);
  KickPool(&pool_);
  // A watchdog instead of the wait without time-out: a lost job or worker
  // fails the test instead of hanging it.
  ASSERT_EQ(pf::os::WaitMany(pool_.doneEvents.items, 4, true, 60000), pf::os::kWaitObject0);
  EXPECT_EQ(bench_.ran.load(), 1000);
}

TEST_F(PhysJobThreadsTest, TwoActiveWorkersServeARoundAndShutdownResumesTheOthers) {
  ASSERT_TRUE(StartPool(&pool_, 4, 0, &bench_, JobThreadsBody));
  SetActiveCount(&pool_, 2);
  EXPECT_EQ(pool_.activeCount, 2);
  bench_.records = pool_.block;
  Push(40);
  KickPool(&pool_);
  WaitPool(&pool_);
  EXPECT_EQ(bench_.ran.load(), 40);
  EXPECT_NE(bench_.workerMask.load(), 0u);
  EXPECT_EQ(bench_.workerMask.load() & ~3u, 0u);
  // The suspended two were never kicked: their done events stay set.
  for (int32_t k = 2; k < 4; ++k) {
    EXPECT_EQ(pf::os::WaitOne(pool_.workers.items[k]->doneEvent, 0), pf::os::kWaitObject0);
  }
  SetActiveCount(&pool_, 9);
  EXPECT_EQ(pool_.activeCount, 4);
  SetActiveCount(&pool_, 0);
  EXPECT_EQ(pool_.activeCount, 1);
  // Stopping resumes every suspended worker first, so each sees its stop.
  StopPool(&pool_);
  EXPECT_EQ(bench_.ended.load(), 4);
}

TEST_F(PhysJobThreadsTest, RefusedRecordsOrArraysStartNothing) {
  for (int32_t k = 1; k <= 3; ++k) {
    TestAllocator& refusing = k == 1 ? recordAllocator_ : allocator_;
    refusing.RefuseAllocation(k == 1 ? 1 : k - 1);
    EXPECT_FALSE(StartPool(&pool_, 2, 0, &bench_, JobThreadsBody)) << k;
    refusing.RefuseAllocation(0);
    EXPECT_EQ(pool_.Count(), 0);
    EXPECT_EQ(pool_.block, nullptr);
    EXPECT_EQ(recordAllocator_.LiveBlocks(), 0);
  }
  // The worker started before each refused array has ended again.
  EXPECT_EQ(bench_.ended.load(), 2);
}

TEST(PhysStepThread, AKickRunsOneSimulateAndSetsDone) {
  physbuild::PhysTestWorld world;
  ASSERT_TRUE(world.Ok());
  hxgl::CPhysScene* scene = world.Scene();
  ASSERT_NE(scene->stepThread, nullptr);
  ASSERT_NE(world.AddHeightFieldPlane(), nullptr);
  hxgl::CPhysEntity* box = world.AddBox({0.0f, 60.0f, 0.0f, 1.0f}, 10.0f, 10.0f, 0.0f);
  ASSERT_NE(box, nullptr);
  // Done starts signalled; nothing ran.
  EXPECT_EQ(pf::os::WaitOne(scene->stepThread->doneEvent, 0), pf::os::kWaitObject0);
  EXPECT_EQ(scene->stepCounter, 0);
  for (int32_t k = 1; k <= 3; ++k) {
    ASSERT_TRUE(world.World()->Collide());
    world.World()->DeliverResults();
    hxgl::KickWorker(scene->stepThread);
    hxgl::WaitForDone(scene->stepThread);
    EXPECT_EQ(scene->stepCounter, k);
  }
  EXPECT_LT(box->GetBodyPosition().y, 60.0f);
}

}  // namespace
