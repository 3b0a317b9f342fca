#include "game/actor/core/rt_rig_context.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/memory/dx9_critical_section.h"
#include "engine/core/memory/program_heap.h"
#include "game/actor/core/actor_services.h"
#include "pf/os/thread.h"
#include "tests/engine/core/threads/thread_test_env.h"

namespace {

// What the rig program saw of one job.
struct RigRun {
  RtRigProgramKind kind;
  int32_t rigId;
  void* target;
  uint32_t bytes;
  uint8_t firstByte;
  bool tailZero;  // the copy past `bytes` holds no earlier job's data
  bool scratchAligned;
  std::string thread;
};

std::mutex g_rigRunsLock;
std::vector<RigRun> g_rigRuns;
std::atomic<int32_t> g_rigRunCount{0};

bool TailIsZero(const void* data, uint32_t bytes) {
  const auto* copy = static_cast<const uint8_t*>(data);
  for (uint32_t i = bytes; i < kRtRigDataCopyBytes; ++i) {
    if (copy[i] != 0) return false;
  }
  return true;
}

void RecordRigRun(RtRigProgramKind kind, void* data, uint32_t bytes, const RtRigJob* job, void* scratch) {
  RigRun run{kind,
             job->rigId,
             job->target,
             bytes,
             static_cast<const uint8_t*>(data)[12],
             TailIsZero(data, bytes),
             scratch != nullptr && reinterpret_cast<uintptr_t>(scratch) % 128 == 0,
             pf::os::CurrentThreadName()};
  // The program writes its results into the pose the job points at.
  static_cast<uint8_t*>(job->target)[0] += 1;
  {
    std::lock_guard<std::mutex> hold(g_rigRunsLock);
    g_rigRuns.push_back(run);
  }
  g_rigRunCount.fetch_add(1);
}

class RtRigContextTest : public ThreadTestEnv {
 protected:
  void SetUp() override {
    ThreadTestEnv::SetUp();
    g_rigRuns.clear();
    g_rigRunCount = 0;
    context_ = std::make_unique<RtRigContext>();
    heapBefore_ = GetProgramHeap().heap.GetFreeBytes();
  }
  void TearDown() override {
    RtRigRelease(context_.get());
    EXPECT_EQ(GetProgramHeap().heap.GetFreeBytes(), heapBefore_);
  }
  // Rig data on the program heap, as the resource loader keeps it: the
  // header's third word says `sizeWord` bytes, `readBytes` were read; byte
  // 12 tells the records apart.
  void PutRigData(int32_t record, int32_t modelId, uint32_t sizeWord, uint32_t readBytes, uint8_t tag,
                  uint8_t fill = 0) {
    void* data = GetProgramHeap().heap.AllocAligned(readBytes, 16);
    ASSERT_NE(data, nullptr);
    memset(data, fill, readBytes);
    if (readBytes >= 12) memcpy(static_cast<uint8_t*>(data) + 8, &sizeWord, sizeof sizeWord);
    if (readBytes > 12) static_cast<uint8_t*>(data)[12] = tag;
    context_->data.records[record] = RigRecord{modelId, data, 1, readBytes};
  }
  std::vector<RigRun> Runs() {
    std::lock_guard<std::mutex> hold(g_rigRunsLock);
    return g_rigRuns;
  }

  std::unique_ptr<RtRigContext> context_;
  uint32_t heapBefore_ = 0;
  uint8_t poses_[kRtRigJobCount + 1][48] = {};
};

TEST_F(RtRigContextTest, SetUpStartsAnIdleWorkerAndAFrameWithoutJobsNeverKicksIt) {
  ASSERT_TRUE(ApplyRtRig(context_.get(), &RecordRigRun));
  EXPECT_NE(context_->wake, nullptr);
  EXPECT_NE(context_->lock, nullptr);
  EXPECT_EQ(context_->ringCapacity, kRtRigJobCount);
  EXPECT_EQ(context_->scratchCapacity, static_cast<int32_t>(kRtRigScratchBytes));
  // No archive: both rig files are missing and their containers stay empty.
  EXPECT_EQ(context_->data.containers[0], nullptr);
  EXPECT_EQ(context_->data.containers[1], nullptr);
  EXPECT_TRUE(context_->worker.IsIdle());
  EXPECT_TRUE(ApplyRtRig(context_.get(), &RecordRigRun));  // set up already: left as it is

  DrainRtRigWorker(context_.get());
  EXPECT_EQ(context_->pending.load(), 0);
  EXPECT_EQ(g_rigRunCount.load(), 0);
}

TEST_F(RtRigContextTest, JobsRunOnTheWorkerWithTheirRecordsDataAndProgram) {
  ASSERT_TRUE(ApplyRtRig(context_.get(), &RecordRigRun));
  PutRigData(3, 9605, 64, 64, 0xA1);  // program A
  PutRigData(5, 100, 64, 64, 0xB2);   // program B
  EXPECT_EQ(PostRtRigJob(context_.get(), poses_[0], 111, 9605), 0);
  EXPECT_EQ(PostRtRigJob(context_.get(), poses_[1], 110, 100), 1);
  // Two jobs of one rig id use the same record one after the other.
  EXPECT_EQ(PostRtRigJob(context_.get(), poses_[2], 111, 9605), 2);
  EXPECT_EQ(context_->pending.load(), 1);
  DrainRtRigWorker(context_.get());

  const std::vector<RigRun> runs = Runs();
  ASSERT_EQ(runs.size(), 3u);
  const struct {
    RtRigProgramKind kind;
    int32_t rigId;
    uint8_t tag;
  } expected[] = {{RtRigProgramKind::kA, 9605, 0xA1}, {RtRigProgramKind::kB, 100, 0xB2}, {RtRigProgramKind::kA, 9605, 0xA1}};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(runs[i].kind, expected[i].kind);
    EXPECT_EQ(runs[i].rigId, expected[i].rigId);
    EXPECT_EQ(runs[i].target, poses_[i]);
    EXPECT_EQ(runs[i].bytes, 64u);
    EXPECT_EQ(runs[i].firstByte, expected[i].tag);
    EXPECT_TRUE(runs[i].scratchAligned);
    EXPECT_EQ(runs[i].thread, "ApplyRtRig");
    EXPECT_EQ(poses_[i][0], 1);  // the result is in the pose when the drain returns
  }
  // The drain frees every slot for the next frame.
  EXPECT_EQ(context_->pending.load(), 0);
  EXPECT_EQ(PostRtRigJob(context_.get(), poses_[3], 111, 9605), 0);
  DrainRtRigWorker(context_.get());
  EXPECT_EQ(g_rigRunCount.load(), 4);
}

TEST_F(RtRigContextTest, TheDataCopyIsBoundedByWhatWasReadAndByItsCapacity) {
  ASSERT_TRUE(ApplyRtRig(context_.get(), &RecordRigRun));
  const struct {
    uint32_t sizeWord;
    uint32_t readBytes;
    int32_t copied;  // -1: the job is dropped
  } cases[] = {
      {200, 200, 200},
      {100000, 300, 300},  // a size word past the data read
      {6000, 6000, static_cast<int32_t>(kRtRigDataCopyBytes)},
      {8, 8, -1},  // too short for its own header
      {0, 64, -1},  // a size word short of its own header
      {11, 64, -1},
      {12, 64, 12},
      {64, 64, 64},  // after a full block: its tail must not show through
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sizeWord);
    g_rigRunCount = 0;
    g_rigRuns.clear();
    PutRigData(0, 2000, c.sizeWord, c.readBytes, 0x5C, 0xEE);
    ASSERT_GE(PostRtRigJob(context_.get(), poses_[0], 110, 2000), 0);
    DrainRtRigWorker(context_.get());
    const std::vector<RigRun> runs = Runs();
    if (c.copied < 0) {
      EXPECT_TRUE(runs.empty());
    } else {
      ASSERT_EQ(runs.size(), 1u);
      EXPECT_EQ(runs[0].bytes, static_cast<uint32_t>(c.copied));
      EXPECT_TRUE(runs[0].tailZero);
    }
    GetProgramHeap().heap.Free(context_->data.records[0].data);
    context_->data.records[0] = RigRecord{};
  }
}

TEST_F(RtRigContextTest, JobsThatCannotRunAreRefusedOrDropped) {
  EXPECT_EQ(PostRtRigJob(context_.get(), poses_[0], 111, 9605), -1);  // not set up
  ASSERT_TRUE(ApplyRtRig(context_.get(), &RecordRigRun));
  PutRigData(0, 9605, 64, 64, 1);
  EXPECT_EQ(PostRtRigJob(context_.get(), nullptr, 111, 9605), -1);
  EXPECT_EQ(PostRtRigJob(context_.get(), poses_[0], 111, -1), -1);
  EXPECT_EQ(PostRtRigJob(context_.get(), poses_[0], 111, kLastRigId + 1), -1);
  EXPECT_EQ(context_->pending.load(), 0);
  // A job without loaded data for its id is dropped on the worker.
  EXPECT_EQ(PostRtRigJob(context_.get(), poses_[0], 111, 9606), 0);
  // All 24 slots taken: the 25th job is not posted.
  for (int32_t i = 1; i < kRtRigJobCount; ++i) EXPECT_EQ(PostRtRigJob(context_.get(), poses_[i], 111, 9605), i);
  EXPECT_EQ(PostRtRigJob(context_.get(), poses_[kRtRigJobCount], 111, 9605), -1);
  DrainRtRigWorker(context_.get());
  EXPECT_EQ(g_rigRunCount.load(), kRtRigJobCount - 1);
  EXPECT_EQ(poses_[0][0], 0);
}

TEST_F(RtRigContextTest, JobsPostedAfterTheRingEmptiedStillRunBeforeTheDrainReturns) {
  ASSERT_TRUE(ApplyRtRig(context_.get(), &RecordRigRun));
  PutRigData(0, 15133, 64, 64, 1);
  for (int32_t frame = 0; frame < 200; ++frame) {
    const int32_t before = g_rigRunCount.load();
    ASSERT_EQ(PostRtRigJob(context_.get(), poses_[0], 111, 15133), 0);
    // The worker has emptied the ring and sleeps on its event.
    ASSERT_TRUE(WaitUntil([&] { return g_rigRunCount.load() == before + 1; }));
    const int32_t more = frame % 5;
    for (int32_t j = 0; j < more; ++j) ASSERT_EQ(PostRtRigJob(context_.get(), poses_[1 + j], 111, 15133), 1 + j);
    DrainRtRigWorker(context_.get());
    ASSERT_EQ(g_rigRunCount.load(), before + 1 + more) << frame;
    ASSERT_TRUE(context_->worker.IsIdle());
  }
}

TEST_F(RtRigContextTest, ReleaseOfAKickedWorkerRunsItsJobsAndFreesTheRigData) {
  ASSERT_TRUE(ApplyRtRig(context_.get(), &RecordRigRun));
  PutRigData(0, 9605, 64, 64, 1);
  PutRigData(1, 100, 64, 64, 2);
  ASSERT_EQ(PostRtRigJob(context_.get(), poses_[0], 111, 9605), 0);
  // Released without the frame's drain: the stop must not wait for ever on
  // a worker asleep on its event.
  RtRigRelease(context_.get());
  EXPECT_EQ(g_rigRunCount.load(), 1);
  EXPECT_EQ(context_->wake, nullptr);
  EXPECT_EQ(context_->lock, nullptr);
  EXPECT_EQ(context_->data.records[0].modelId, -1);
  EXPECT_EQ(context_->data.records[1].data, nullptr);
  EXPECT_EQ(GetProgramHeap().heap.GetFreeBytes(), heapBefore_);
  RtRigRelease(context_.get());  // twice: nothing more happens
  EXPECT_EQ(PostRtRigJob(context_.get(), poses_[0], 111, 9605), -1);
  // Set up again after a release, it serves jobs again.
  ASSERT_TRUE(ApplyRtRig(context_.get(), &RecordRigRun));
  PutRigData(0, 9605, 64, 64, 1);
  ASSERT_EQ(PostRtRigJob(context_.get(), poses_[0], 111, 9605), 0);
  DrainRtRigWorker(context_.get());
  EXPECT_EQ(g_rigRunCount.load(), 2);
}

TEST_F(RtRigContextTest, ReleaseFreesTheRecordsOnlyUnderTheirLock) {
  ASSERT_TRUE(ApplyRtRig(context_.get(), &RecordRigRun));
  PutRigData(0, 9605, 64, 64, 1);
  hxgl::CDX9CriticalSection* const lock = context_->lock;
  ASSERT_NE(lock, nullptr);
  // This thread stands for the loader in the middle of a change to the
  // records: the release must wait for it before it frees them.
  EnterLockOrGlobal(lock);
  std::atomic<bool> released{false};
  std::thread releaser([&] {
    RtRigRelease(context_.get());
    released = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(released.load());
  EXPECT_EQ(context_->data.records[0].modelId, 9605);
  EXPECT_NE(context_->data.records[0].data, nullptr);
  EXPECT_EQ(context_->data.lock, lock);
  LeaveLockOrGlobal(lock);
  releaser.join();
  EXPECT_EQ(context_->data.records[0].modelId, -1);
  EXPECT_EQ(context_->data.lock, nullptr);
  EXPECT_EQ(context_->lock, nullptr);
}

TEST_F(RtRigContextTest, OnlyOneContextIsServedAtATime) {
  ASSERT_TRUE(ApplyRtRig(context_.get(), &RecordRigRun));
  auto second = std::make_unique<RtRigContext>();
  EXPECT_FALSE(ApplyRtRig(second.get(), &RecordRigRun));
  EXPECT_EQ(second->wake, nullptr);
  EXPECT_EQ(PostRtRigJob(second.get(), poses_[0], 111, 9605), -1);
  RtRigRelease(second.get());  // never set up: leaves the served one alone
  PutRigData(0, 9605, 64, 64, 1);
  ASSERT_EQ(PostRtRigJob(context_.get(), poses_[0], 111, 9605), 0);
  DrainRtRigWorker(context_.get());
  EXPECT_EQ(g_rigRunCount.load(), 1);
}

TEST_F(RtRigContextTest, AWorkerThatCouldNotStartIsReportedOnEverySetUp) {
  // A thread already in the worker makes its start fail.
  ASSERT_TRUE(context_->worker.Start([] {}, 4, 0x8000, "Occupied"));
  EXPECT_FALSE(ApplyRtRig(context_.get(), &RecordRigRun));
  EXPECT_FALSE(ApplyRtRig(context_.get(), &RecordRigRun));
}

TEST_F(RtRigContextTest, WithoutAProgramJobsAreDroppedAndThePoseKeepsItsBones) {
  // Set up from default services the rig has no program.
  EXPECT_EQ(ActorServices{}.rtRigProgram, nullptr);
  ASSERT_TRUE(ApplyRtRig(context_.get(), nullptr));
  PutRigData(0, 9605, 64, 64, 1);
  poses_[0][0] = 7;
  ASSERT_EQ(PostRtRigJob(context_.get(), poses_[0], 111, 9605), 0);
  DrainRtRigWorker(context_.get());
  EXPECT_EQ(g_rigRunCount.load(), 0);
  EXPECT_EQ(poses_[0][0], 7);
}

TEST(RtRigProgramChoice, IdRangesPickTheProgram) {
  const struct {
    int32_t id;
    RtRigProgramKind kind;
  } cases[] = {{9604, RtRigProgramKind::kB}, {9605, RtRigProgramKind::kA}, {11874, RtRigProgramKind::kA},
               {11875, RtRigProgramKind::kB}, {15132, RtRigProgramKind::kB}, {15133, RtRigProgramKind::kA},
               {21046, RtRigProgramKind::kA}, {21047, RtRigProgramKind::kB}, {0, RtRigProgramKind::kB}};
  for (const auto& c : cases) EXPECT_EQ(RtRigProgramFor(c.id), c.kind) << c.id;
}

TEST(FindLoadedRigData, AnswersTheDataOfTheRecordHoldingTheId) {
  RigDataArea area;
  int32_t first = 0;
  int32_t last = 0;
  area.records[3] = RigRecord{0, &first, 1, 4};
  area.records[11] = RigRecord{kLastRigId, &last, 1, 4};
  // A free record's id (-1) and ids beyond the rig range name nothing,
  // even when a record carries them.
  area.records[5] = RigRecord{kLastRigId + 1, &first, 1, 4};
  const struct {
    int32_t id;
    void* data;
  } cases[] = {{0, &first}, {kLastRigId, &last}, {-1, nullptr}, {kLastRigId + 1, nullptr}, {77, nullptr}};
  for (const auto& c : cases) EXPECT_EQ(FindLoadedRigData(&area, c.id), c.data) << c.id;
  EXPECT_EQ(FindLoadedRigData(nullptr, 0), nullptr);
}

}  // namespace
