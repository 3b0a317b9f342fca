#include "engine/core/threads/job_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "engine/core/threads/job_queue.h"

namespace {

void Nothing(void*) {}

class JobPoolTest : public ::testing::Test {
 protected:
  void SetUp() override { pool_.Attach(records_); }
  void TearDown() override { EXPECT_EQ(pool_.Detach(), records_); }

  Job records_[CJobPool::kJobCount];
  CJobPool pool_;
};

TEST_F(JobPoolTest, HandsOutEveryRecordThenRefuses) {
  std::vector<Job*> taken;
  for (uint32_t i = 0; i < CJobPool::kJobCount; ++i) {
    Job* job = pool_.Take(&Nothing, "Fill", &taken);
    ASSERT_NE(job, nullptr) << "record " << i;
    EXPECT_EQ(job->argument, &taken);
    EXPECT_STREQ(job->name, "Fill");
    taken.push_back(job);
  }
  EXPECT_EQ(pool_.CountFree(), 0u);
  EXPECT_EQ(pool_.Take(&Nothing, "Over", nullptr), nullptr);
  pool_.Free(taken[40]);
  EXPECT_EQ(pool_.CountFree(), 1u);
  EXPECT_STREQ(taken[40]->name, "");
  EXPECT_EQ(taken[40]->function, nullptr);
  EXPECT_EQ(pool_.Take(&Nothing, "Again", nullptr), taken[40]);
}

// The only free record is the one handed out last: the search must come
// round to it rather than stop one short.
TEST_F(JobPoolTest, FindsTheRecordHandedOutLastWhenItIsTheOnlyFreeOne) {
  Job* last = nullptr;
  for (uint32_t i = 0; i < CJobPool::kJobCount; ++i) last = pool_.Take(&Nothing, "Fill", nullptr);
  ASSERT_NE(last, nullptr);
  pool_.Free(last);
  EXPECT_EQ(pool_.Take(&Nothing, "Last", nullptr), last);
}

TEST_F(JobPoolTest, RefusesANullFunctionAndAPoolWithoutRecords) {
  EXPECT_EQ(pool_.Take(nullptr, "None", nullptr), nullptr);
  EXPECT_EQ(pool_.CountFree(), CJobPool::kJobCount);
  CJobPool empty;
  empty.Attach(nullptr);
  EXPECT_EQ(empty.Take(&Nothing, "None", nullptr), nullptr);
  EXPECT_EQ(empty.CountFree(), 0u);
}

// Takes and frees from several threads at once, as queueing threads and the
// workers of different rows do: no record is handed out twice, and a free
// never lands on a record someone else has just taken.
TEST_F(JobPoolTest, TakesAndFreesFromSeveralThreadsKeepEveryRecordWhole) {
  constexpr int32_t kThreads = 4;
  constexpr int32_t kRounds = 20000;
  std::atomic<int32_t> inUse[CJobPool::kJobCount] = {};
  std::atomic<bool> doubleHandOut{false};
  std::atomic<bool> overwritten{false};
  int32_t owners[kThreads] = {};
  std::vector<std::thread> threads;
  for (int32_t t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      void* const mine = &owners[t];
      for (int32_t round = 0; round < kRounds; ++round) {
        Job* job = pool_.Take(&Nothing, "Race", mine);
        if (job == nullptr) continue;
        const size_t index = static_cast<size_t>(job - records_);
        if (inUse[index].fetch_add(1) != 0) doubleHandOut = true;
        if (job->argument != mine || job->function != &Nothing) overwritten = true;
        inUse[index].fetch_sub(1);
        pool_.Free(job);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_FALSE(doubleHandOut.load());
  EXPECT_FALSE(overwritten.load());
  EXPECT_EQ(pool_.CountFree(), CJobPool::kJobCount);
}

TEST(JobQueueTest, KeepsOrderAcrossTheRingEndAndRefusesWhenFull) {
  Job jobs[JobQueue::kCapacity + 1] = {};
  Job* ring[JobQueue::kCapacity];
  JobQueue queue;
  EXPECT_FALSE(queue.Push(&jobs[0])) << "no ring yet";
  queue.Attach(ring, false);
  // Move the start near the end of the ring first.
  for (uint32_t i = 0; i < 10; ++i) {
    ASSERT_TRUE(queue.Push(&jobs[i]));
    ASSERT_EQ(queue.Pop(), &jobs[i]);
  }
  for (uint32_t i = 0; i < JobQueue::kCapacity; ++i) ASSERT_TRUE(queue.Push(&jobs[i]));
  EXPECT_FALSE(queue.Push(&jobs[JobQueue::kCapacity]));
  EXPECT_EQ(queue.count, JobQueue::kCapacity);
  for (uint32_t i = 0; i < JobQueue::kCapacity; ++i) ASSERT_EQ(queue.Pop(), &jobs[i]);
  EXPECT_EQ(queue.Pop(), nullptr);
}

}  // namespace
