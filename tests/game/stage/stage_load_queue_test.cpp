// The stage job queue: sixteen records handed out in order under the stage
// lock, handles from a wrapping 16-bit serial, the pending test over the
// queued and current jobs, and the frame stamps' five-frame wait.

#include "game/stage/stage_load_queue.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/memory/dx9_critical_section.h"
#include "engine/core/memory/program_heap.h"
#include "game/data/archive/back_readers.h"
#include "tests/engine/core/memory/system_fixture.h"

namespace {

class StageJobQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(GetProgramHeap().heap.Init(arena_, sizeof(arena_)));
    freeBefore_ = GetProgramHeap().heap.GetFreeBytes();
  }
  void TearDown() override {
    DestroyStageLoadQueue();
    EXPECT_EQ(GetStageLoadQueue(), nullptr);
    EXPECT_EQ(GetProgramHeap().heap.GetFreeBytes(), freeBefore_);
  }
  alignas(16) static inline uint8_t arena_[64 * 1024];
  uint32_t freeBefore_ = 0;
};

TEST_F(StageJobQueueTest, WithoutAQueueNothingIsQueuedOrPending) {
  EXPECT_EQ(SubmitStageLoadRequest(3), kStageJobNone);
  EXPECT_FALSE(IsStageLoadRequestQueued(0));
  EXPECT_FALSE(CancelStageLoadRequest(0));
  UpdateStageLoadQueue(1.0f);
  DestroyStageLoadQueue();
}

TEST_F(StageJobQueueTest, SixteenJobsQueueInOrderAndTheSeventeenthIsRefused) {
  StageLoadQueue* queue = CreateStageLoadQueue();
  ASSERT_NE(queue, nullptr);
  EXPECT_EQ(CreateStageLoadQueue(), queue) << "a second create keeps the queue";
  EXPECT_EQ(queue->current.handle, kStageJobNone);
  std::vector<uint32_t> handles;
  for (int32_t i = 0; i < kStageJobCount; ++i) handles.push_back(SubmitStageLoadRequest(100 + i));
  for (int32_t i = 0; i < kStageJobCount; ++i) EXPECT_EQ(handles[i], static_cast<uint32_t>(i));
  EXPECT_EQ(SubmitStageLoadRequest(99), kStageJobNone) << "every record taken";
  EXPECT_TRUE(IsStageLoadRequestQueued(5));
  EXPECT_FALSE(IsStageLoadRequestQueued(16));
  EXPECT_FALSE(IsStageLoadRequestQueued(kStageJobNone));

  // The first job becomes the current one; its record stays taken until
  // the job is over, and no second job starts while one is current.
  UpdateStageLoadQueue(0.0f);
  const StageLoadRequest& job = queue->current;
  EXPECT_EQ(job.handle, 0u);
  EXPECT_EQ(job.kind, kStageJobSwappableReload);
  EXPECT_EQ(job.value, 100);
  EXPECT_EQ(job.stepCount, 1);
  EXPECT_EQ(job.done, &OnStageModelLoaded);
  EXPECT_TRUE(IsStageLoadRequestQueued(0)) << "the current job is still pending";
  UpdateStageLoadQueue(0.0f);
  EXPECT_EQ(job.handle, 0u) << "no second job while one is current";
  EXPECT_EQ(SubmitStageLoadRequest(7), kStageJobNone) << "the current job holds its record";
  ASSERT_TRUE(CancelStageLoadRequest(0)) << "not started by the reader yet";
  EXPECT_FALSE(IsStageLoadRequestQueued(0));
  EXPECT_EQ(SubmitStageLoadRequest(7), 16u);
  UpdateStageLoadQueue(0.0f);
  EXPECT_EQ(job.handle, 1u);
  EXPECT_EQ(job.value, 101);
}

// Handles run 0..65,534: 65,535 is never handed out and never pending.
TEST_F(StageJobQueueTest, TheSerialWrapsFrom65534To0) {
  StageLoadQueue* queue = CreateStageLoadQueue();
  ASSERT_NE(queue, nullptr);
  queue->serial = 65534;
  EXPECT_EQ(SubmitStageLoadRequest(0), 65534u);
  EXPECT_EQ(SubmitStageLoadRequest(0), 0u);
  EXPECT_TRUE(IsStageLoadRequestQueued(65534));
  EXPECT_FALSE(IsStageLoadRequestQueued(65535));
}

void NoStep(int32_t, int32_t) {}

TEST_F(StageJobQueueTest, TakenRequestsAreCopiedQueuedAndReturnedOnce) {
  StageLoadQueue* queue = CreateStageLoadQueue();
  ASSERT_NE(queue, nullptr);
  StageLoadRequest request;
  request.kind = 4;
  request.step = &NoStep;
  request.done = &NoStep;
  request.delay = -2.0f;
  request.value = 77;
  request.stepCount = 3;
  request.stepsDone = 9;      // a copy starts with no step done
  request.handle = 12345;     // and takes the queue's next serial
  queue->serial = 40;
  const uint32_t first = TakeLoadRequest(queue, request);
  ASSERT_EQ(first, 40u);
  StageLoadRequest* taken = FindLoadRequestById(queue, first);
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(taken->kind, 4);
  EXPECT_EQ(taken->step, &NoStep);
  EXPECT_EQ(taken->value, 77);
  EXPECT_EQ(taken->stepCount, 3);
  EXPECT_EQ(taken->stepsDone, 0);
  EXPECT_EQ(taken->delay, 0.0f) << "a negative delay is due at once";
  EXPECT_TRUE(IsStageLoadRequestQueued(first));
  request.delay = 1.5f;
  const uint32_t second = TakeLoadRequest(queue, request);
  EXPECT_EQ(second, 41u);
  EXPECT_EQ(FindLoadRequestById(queue, second)->delay, 1.5f);

  // Returned, the record leaves the queue and is free for the next.
  ReturnLoadRequest(queue, taken);
  EXPECT_FALSE(IsStageLoadRequestQueued(first));
  EXPECT_EQ(FindLoadRequestById(queue, first), nullptr);
  EXPECT_TRUE(IsStageLoadRequestQueued(second)) << "the other request stays queued";
  // A second return of the same record must not put it on the free list
  // twice: then two requests would share one record.
  ReturnLoadRequest(queue, taken);
  StageLoadRequest outside;
  ReturnLoadRequest(queue, &outside);
  ReturnLoadRequest(queue, nullptr);
  ReturnLoadRequest(nullptr, taken);
  std::vector<uint32_t> handles;
  for (int32_t i = 0; i < kStageJobCount - 1; ++i) handles.push_back(TakeLoadRequest(queue, request));
  for (uint32_t h : handles) EXPECT_NE(h, kStageJobNone);
  EXPECT_EQ(TakeLoadRequest(queue, request), kStageJobNone) << "fifteen free records, not sixteen";
  for (uint32_t h : handles) {
    ASSERT_NE(FindLoadRequestById(queue, h), nullptr) << h;
    EXPECT_EQ(FindLoadRequestById(queue, h)->handle, h) << "every request has a record of its own";
  }
  EXPECT_EQ(TakeLoadRequest(nullptr, request), kStageJobNone);
}

// The free stack hands each record out once, then nothing; a record given
// back is the next one handed out.
TEST_F(StageJobQueueTest, TheFreeStackHandsEachRecordOutOnce) {
  EXPECT_EQ(PopFreeLoadRequest(nullptr), nullptr);
  StageLoadQueue* queue = CreateStageLoadQueue();
  ASSERT_NE(queue, nullptr);
  std::vector<StageLoadRequest*> popped;
  for (int32_t i = 0; i < kStageJobCount; ++i) {
    StageLoadRequest* entry = PopFreeLoadRequest(queue);
    ASSERT_NE(entry, nullptr) << i;
    EXPECT_GE(entry, queue->jobs);
    EXPECT_LT(entry, queue->jobs + kStageJobCount);
    EXPECT_EQ(entry->next, -1) << "its stack word cleared";
    for (StageLoadRequest* other : popped) EXPECT_NE(entry, other);
    popped.push_back(entry);
  }
  EXPECT_EQ(PopFreeLoadRequest(queue), nullptr) << "the stack is empty";
  EXPECT_EQ(SubmitStageLoadRequest(1), kStageJobNone);
  // Taken by hand, a record carries a handle so that it can be given back.
  popped[4]->handle = 3;
  ReturnLoadRequest(queue, popped[4]);
  EXPECT_EQ(PopFreeLoadRequest(queue), popped[4]);
}

TEST_F(StageJobQueueTest, AFrameStampIsOldAfterFiveFrames) {
  struct Case {
    uint32_t stamp;
    uint32_t now;
    bool old;
  };
  const Case cases[] = {{10, 10, false}, {10, 14, false}, {10, 15, true}, {10, 400, true},
                        {0xFFFFFFFEu, 2, false}, {0xFFFFFFFEu, 3, true}};
  for (const Case& c : cases) EXPECT_EQ(IsFrameStampOld(c.stamp, c.now), c.old) << c.stamp << " " << c.now;
}

// With an engine system object the queue takes a lock of its own, and
// gives it back with itself.
TEST_F(StageJobQueueTest, TheQueueTakesALockOfItsOwnAndGivesItBack) {
  SystemArena system;
  hxgl::IMemoryAllocator* allocator = system.system()->GetAllocator();
  ASSERT_NE(allocator, nullptr);
  const uint32_t before = allocator->GetUsedSize();
  StageLoadQueue* queue = CreateStageLoadQueue();
  ASSERT_NE(queue, nullptr);
  EXPECT_NE(queue->lock, nullptr);
  DestroyStageLoadQueue();
  EXPECT_EQ(allocator->GetUsedSize(), before);
}

TEST_F(StageJobQueueTest, WithoutRoomForTheQueueThereIsNone) {
  alignas(16) static uint8_t tiny[256];
  ASSERT_TRUE(GetProgramHeap().heap.Init(tiny, sizeof(tiny)));
  EXPECT_EQ(CreateStageLoadQueue(), nullptr);
  EXPECT_EQ(SubmitStageLoadRequest(0), kStageJobNone);
  ASSERT_TRUE(GetProgramHeap().heap.Init(arena_, sizeof(arena_)));
  freeBefore_ = GetProgramHeap().heap.GetFreeBytes();
}

}  // namespace

// ------------------------------------------------- the reader hand-over

namespace {

struct JobStepLog {
  std::vector<int32_t> steps;
  std::vector<int32_t> done;
};
JobStepLog g_jobStepLog;

void LogJobStep(int32_t, int32_t value) { g_jobStepLog.steps.push_back(value); }
void LogJobDone(int32_t, int32_t value) { g_jobStepLog.done.push_back(value); }

class StageJobHandOverTest : public StageJobQueueTest {
 protected:
  void SetUp() override {
    StageJobQueueTest::SetUp();
    g_jobStepLog = {};
    ASSERT_NE(CreateStageLoadQueue(), nullptr);
  }
  void TearDown() override {
    RemoveStageReaderStep();
    StageJobQueueTest::TearDown();
  }
  static bool StepRequested() { return HasBackReadRequest(kStageJobReader, &RunStageJobStep); }
  // What the reader does with a request: the step on its thread, then
  // "done" to the notify.
  static void ReaderRunsTheStep() {
    RunStageJobStep();
    OnStageRequestStep(kBackReadDone, 0);
  }
};

TEST_F(StageJobHandOverTest, SeventeenSubmissionsWithoutAnUpdateRefuseTheLast) {
  for (int32_t i = 0; i < kStageJobCount; ++i) EXPECT_EQ(SubmitStageLoadRequest(i), uint32_t(i));
  EXPECT_EQ(SubmitStageLoadRequest(16), kStageJobNone);
}

// Delay 0: current at the next update and handed to reader 0; the
// completion runs after the last of its steps, then the record is free.
TEST_F(StageJobHandOverTest, ADueJobRunsItsStepsThenItsCompletion) {
  const uint32_t id = SubmitStageLoadRequestWith(2, 41, &LogJobStep, &LogJobDone, 0.0f, 2);
  ASSERT_EQ(id, 0u);
  EXPECT_FALSE(StepRequested());
  UpdateStageLoadQueue(1.0f / 60);
  EXPECT_EQ(GetStageLoadQueue()->current.handle, id);
  EXPECT_TRUE(StepRequested());
  ReaderRunsTheStep();
  EXPECT_EQ(g_jobStepLog.steps, (std::vector<int32_t>{41}));
  EXPECT_TRUE(g_jobStepLog.done.empty()) << "one step remains";
  EXPECT_TRUE(StepRequested()) << "requested again for its second step";
  ReaderRunsTheStep();
  EXPECT_EQ(g_jobStepLog.steps, (std::vector<int32_t>{41, 41}));
  EXPECT_EQ(g_jobStepLog.done, (std::vector<int32_t>{41}));
  EXPECT_FALSE(IsStageLoadRequestQueued(id));
  EXPECT_FALSE(StepRequested());
  EXPECT_EQ(GetStageLoadQueue()->current.handle, kStageJobNone);
}

TEST_F(StageJobHandOverTest, DelaysCountDownAndTheFirstDueJobIsChosen) {
  const uint32_t late = SubmitStageLoadRequestWith(2, 1, &LogJobStep, &LogJobDone, 0.5f, 1);
  const uint32_t soon = SubmitStageLoadRequestWith(2, 2, &LogJobStep, &LogJobDone, 0.1f, 1);
  UpdateStageLoadQueue(0.25f);
  EXPECT_EQ(GetStageLoadQueue()->current.handle, soon) << "the older job is not due yet";
  ReaderRunsTheStep();
  UpdateStageLoadQueue(0.2f);
  EXPECT_EQ(GetStageLoadQueue()->current.handle, kStageJobNone) << "0.05 s left";
  UpdateStageLoadQueue(0.1f);
  EXPECT_EQ(GetStageLoadQueue()->current.handle, late);
}

TEST_F(StageJobHandOverTest, CancellingFollowsWhetherTheReaderStartedTheJob) {
  EXPECT_FALSE(CancelStageLoadRequest(7)) << "not queued";
  EXPECT_FALSE(CancelStageLoadRequest(kStageJobNone));
  const uint32_t first = SubmitStageLoadRequestWith(2, 1, &LogJobStep, &LogJobDone, 0.0f, 2);
  const uint32_t second = SubmitStageLoadRequestWith(2, 2, &LogJobStep, &LogJobDone, 0.0f, 1);
  EXPECT_TRUE(CancelStageLoadRequest(second)) << "a waiting job";
  EXPECT_FALSE(IsStageLoadRequestQueued(second));
  UpdateStageLoadQueue(0.0f);
  ASSERT_EQ(GetStageLoadQueue()->current.handle, first);
  // The reader holds it queued, no step ran yet: it can still go.
  EXPECT_TRUE(CancelStageLoadRequest(first));
  EXPECT_FALSE(StepRequested());
  EXPECT_EQ(GetStageLoadQueue()->current.handle, kStageJobNone);
  // Once a step ran the job is waited for.
  const uint32_t third = SubmitStageLoadRequestWith(2, 3, &LogJobStep, &LogJobDone, 0.0f, 2);
  UpdateStageLoadQueue(0.0f);
  ReaderRunsTheStep();
  EXPECT_FALSE(CancelStageLoadRequest(third));
  EXPECT_TRUE(IsStageLoadRequestQueued(third));
  // All sixteen records are free again once it completes.
  ReaderRunsTheStep();
  for (int32_t i = 0; i < kStageJobCount; ++i) EXPECT_NE(SubmitStageLoadRequest(i), kStageJobNone);
}

// A stop of the readers aborts the step: the job ends without its
// completion instead of holding the queue for ever.
TEST_F(StageJobHandOverTest, AnAbortedStepEndsTheJobWithoutItsCompletion) {
  const uint32_t id = SubmitStageLoadRequestWith(2, 5, &LogJobStep, &LogJobDone, 0.0f, 1);
  UpdateStageLoadQueue(0.0f);
  OnStageRequestStep(kBackReadAborted, 0);
  EXPECT_TRUE(g_jobStepLog.done.empty());
  EXPECT_FALSE(IsStageLoadRequestQueued(id));
  const uint32_t next = SubmitStageLoadRequestWith(2, 6, &LogJobStep, &LogJobDone, 0.0f, 1);
  UpdateStageLoadQueue(0.0f);
  EXPECT_EQ(GetStageLoadQueue()->current.handle, next);
}

// Other users of reader 0, eight of them: enough to take every slot.
template <int N>
void OtherReaderJob() {}
constexpr BackReadJob kOtherJobs[kBackReadSlotCount] = {
    &OtherReaderJob<0>, &OtherReaderJob<1>, &OtherReaderJob<2>, &OtherReaderJob<3>,
    &OtherReaderJob<4>, &OtherReaderJob<5>, &OtherReaderJob<6>, &OtherReaderJob<7>};

// The model set's release takes the stage's step off the reader: the job
// it belonged to ends with it, so the next job can start.
TEST_F(StageJobHandOverTest, TakingTheStepOffTheReaderEndsItsJob) {
  const uint32_t first = SubmitStageLoadRequestWith(2, 1, &LogJobStep, &LogJobDone, 0.0f, 1);
  const uint32_t second = SubmitStageLoadRequestWith(2, 2, &LogJobStep, &LogJobDone, 0.0f, 1);
  UpdateStageLoadQueue(0.0f);
  ASSERT_EQ(GetStageLoadQueue()->current.handle, first);
  RemoveStageReaderStep();
  EXPECT_FALSE(StepRequested());
  EXPECT_FALSE(IsStageLoadRequestQueued(first));
  EXPECT_TRUE(g_jobStepLog.done.empty());
  UpdateStageLoadQueue(0.0f);
  EXPECT_EQ(GetStageLoadQueue()->current.handle, second);
  EXPECT_TRUE(StepRequested());
}

// A job that finds every reader slot taken stays queued and goes once a
// slot is free, instead of becoming current without a step.
TEST_F(StageJobHandOverTest, AJobWaitsForAFreeReaderSlot) {
  for (BackReadJob job : kOtherJobs) ASSERT_TRUE(RequestBackRead(kStageJobReader, job, nullptr, 1));
  const uint32_t id = SubmitStageLoadRequestWith(2, 8, &LogJobStep, &LogJobDone, 0.0f, 1);
  UpdateStageLoadQueue(0.0f);
  EXPECT_EQ(GetStageLoadQueue()->current.handle, kStageJobNone);
  EXPECT_FALSE(StepRequested());
  EXPECT_TRUE(IsStageLoadRequestQueued(id));
  CancelBackRead(kStageJobReader, kOtherJobs[3]);
  UpdateStageLoadQueue(0.0f);
  EXPECT_EQ(GetStageLoadQueue()->current.handle, id);
  EXPECT_TRUE(StepRequested());
  ReaderRunsTheStep();
  EXPECT_EQ(g_jobStepLog.done, (std::vector<int32_t>{8}));
  for (BackReadJob job : kOtherJobs) CancelBackRead(kStageJobReader, job);
}

// The stage went away while its step ran: the step's "done" still frees
// the reader slot, which would otherwise stay taken (and be reported to
// the notify every frame).
TEST_F(StageJobHandOverTest, AStepThatOutlivesItsStageGivesItsReaderSlotBack) {
  (void)SubmitStageLoadRequestWith(2, 9, &LogJobStep, &LogJobDone, 0.0f, 1);
  UpdateStageLoadQueue(0.0f);
  BackReadSlot* slot = nullptr;
  for (BackReadSlot& s : GetBackReader(kStageJobReader).slots) {
    if (s.job.load() == &RunStageJobStep) slot = &s;
  }
  ASSERT_NE(slot, nullptr);
  slot->state.store(kBackReadRunning);
  DestroyStageLoadQueue();
  EXPECT_TRUE(StepRequested()) << "a running step is not taken off";
  slot->state.store(kBackReadDone);
  OnStageRequestStep(kBackReadDone, 0);
  EXPECT_FALSE(StepRequested());
  EXPECT_TRUE(g_jobStepLog.done.empty());
}

}  // namespace
