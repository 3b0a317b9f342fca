// The residence frame's two load jobs on the real "BackRead" worker: the
// frame's load phases advance only once the reader has run the whole job,
// each job runs once per visit, and the frame's release waits for a job
// that is still running before it gives back what the set-up job made.

#include "game/realm/residence/residence_frame.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/frame_timer.h"
#include "engine/core/memory/program_heap.h"
#include "game/app/render_systems.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/archive/back_readers.h"
#include "game/realm/residence/dominy_residence_step.h"
#include "game/render/frame/render_queue.h"
#include "game/render/manager/render_mgr.h"
#include "tests/engine/core/memory/system_fixture.h"
#include "tests/game/app/frame_world.h"

namespace {

// A residence frame whose load hooks record, from whichever thread runs
// them, the order they ran in. Hook 43 can hold the set-up job for a
// while, so that a release finds it running.
class RecordingResidenceFrame : public CDominyResidenceFrame {
 public:
  void Hook43() override {
    entered43.store(true);
    for (int32_t i = 0; i < hold43; ++i) SleepYield();
    Record(43);
  }
  void Hook44() override { Record(44); }
  void Hook46() override { Record(46); }
  void Hook47() override { Record(47); }
  void Hook48() override { Record(48); }
  void Hook49() override { Record(49); }

  std::vector<int32_t> Hooks() {
    std::lock_guard<std::mutex> hold(lock_);
    return hooks_;
  }
  std::thread::id HookThread() {
    std::lock_guard<std::mutex> hold(lock_);
    return thread_;
  }

  int32_t hold43 = 0;
  std::atomic<bool> entered43{false};

 private:
  void Record(int32_t hook) {
    std::lock_guard<std::mutex> hold(lock_);
    hooks_.push_back(hook);
    thread_ = std::this_thread::get_id();
  }
  std::mutex lock_;
  std::vector<int32_t> hooks_;
  std::thread::id thread_;
};

const std::vector<int32_t> kSetUpHooks = {43, 49, 46};
const std::vector<int32_t> kBothJobsHooks = {43, 49, 46, 48, 44, 47};

// Enough polls for a job of a few hooks on an idle worker, with room to
// spare on a loaded machine.
constexpr int32_t kPollLimit = 2000000;

class ResidenceLoadJobsThreadsTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kBytes = 8u << 20;
  void SetUp() override {
    alignas(16) static uint8_t arena[kBytes];
    ASSERT_TRUE(GetProgramHeap().heap.Init(arena, kBytes));
    world_ = std::make_unique<FrameWorld>(FrameWorld::Heap::kCallers);
    InitGameModeState();
    ASSERT_TRUE(StartBackReaders());
  }
  void TearDown() override {
    ShutdownBackReaders();
    ReleaseSceneRenderSystems();
    DestroyRenderMgr();
    InitGameModeState();
    world_.reset();
  }
  static RecordingResidenceFrame* NewFrame() {
    auto* frame = NewOnProgramHeap<RecordingResidenceFrame>();
    EXPECT_NE(frame, nullptr);
    if (frame != nullptr) {
      frame->SetSceneState(kResidenceFirstLoad);
      frame->SetWorkerSceneState(kResidenceFirstLoad);
    }
    return frame;
  }

  SystemArena system_;
  std::unique_ptr<FrameWorld> world_;
};

// Each round is one visit: the frame's step in phase 2 keeps asking for 2
// until the reader has run the whole set-up job, gives its slot back when
// it asks for 3, and the change to 3 queues the tear-down job, whose wait
// asks for 4 only after that job has run whole as well. A finished job
// never runs a second time.
TEST_F(ResidenceLoadJobsThreadsTest, EachLoadPhaseEndsOnlyAfterItsWholeJobHasRunOnTheReader) {
  for (int32_t round = 0; round < 20; ++round) {
    InitGameModeState();
    RecordingResidenceFrame* frame = NewFrame();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(RequestBackRead(0, &ResidenceSetUpJob, nullptr, 32));

    int32_t i = 0;
    // The frame still waits in `phase` (a vanished job would end it).
    auto waits = [frame](int32_t phase) {
      return frame->GetRequestedPhase() == phase && frame->resultCode.load() == kFrameRunning;
    };
    for (; i < kPollLimit && waits(kResidenceFirstLoad); ++i) {
      PollBackReaders();
      frame->Update();
      if (waits(kResidenceFirstLoad)) SleepYield();
    }
    ASSERT_EQ(frame->GetRequestedPhase(), kResidenceSecondLoad) << round;
    EXPECT_EQ(frame->resultCode.load(), kFrameRunning) << round;
    EXPECT_EQ(frame->Hooks(), kSetUpHooks) << round << ": phase 3 is asked only once the set-up job has ended";
    EXPECT_FALSE(HasBackReadRequest(0, &ResidenceSetUpJob)) << round;
    EXPECT_NE(frame->HookThread(), std::this_thread::get_id()) << round << ": the job runs on the reader";

    // The change to phase 3 queues the tear-down job; the reader starts it
    // only at a poll, so it is still waiting here.
    frame->Update();
    EXPECT_EQ(frame->GetPhase(), kResidenceSecondLoad) << round;
    EXPECT_EQ(GetBackReadResult(0, &ResidenceTearDownJob), kBackReadQueued) << round;
    EXPECT_EQ(frame->Hooks(), kSetUpHooks) << round;

    for (i = 0; i < kPollLimit && waits(kResidenceSecondLoad); ++i) {
      PollBackReaders();
      frame->Update();
      if (waits(kResidenceSecondLoad)) SleepYield();
    }
    ASSERT_EQ(frame->GetRequestedPhase(), kResidenceFadeIn) << round;
    EXPECT_EQ(frame->resultCode.load(), kFrameRunning) << round;
    EXPECT_EQ(frame->Hooks(), kBothJobsHooks) << round << ": phase 4 is asked only once the tear-down job has ended";
    EXPECT_TRUE(TestGameModeFlags(kResidenceScenePrepared, 0)) << round;
    EXPECT_FALSE(HasBackReadRequest(0, &ResidenceTearDownJob)) << round;

    // More polls and steps run neither job again.
    for (i = 0; i < 50; ++i) {
      PollBackReaders();
      SleepYield();
    }
    EXPECT_EQ(frame->Hooks(), kBothJobsHooks) << round;
    DeleteOnProgramHeap(frame);
    ReleaseSceneRenderSystems();
  }
}

// A frame released while its set-up job still runs on the reader: the
// release waits for the job to end rather than free what it writes into,
// then gives back the render systems the job made.
TEST_F(ResidenceLoadJobsThreadsTest, TheReleaseWaitsForARunningSetUpJobAndGivesBackWhatItMade) {
  for (int32_t round = 0; round < 10; ++round) {
    InitGameModeState();
    RecordingResidenceFrame* frame = NewFrame();
    ASSERT_NE(frame, nullptr);
    frame->hold43 = 2000;
    ASSERT_TRUE(RequestBackRead(0, &ResidenceSetUpJob, nullptr, 32));
    for (int32_t i = 0; i < kPollLimit && !frame->entered43.load(); ++i) {
      PollBackReaders();
      SleepYield();
    }
    ASSERT_TRUE(frame->entered43.load()) << round;
    // The job now holds in hook 43 (on a busy machine it may have ended
    // already; the release must wait either way).

    ReleaseResidenceFrame(frame);
    EXPECT_EQ(frame->Hooks(), kSetUpHooks) << round << ": the running job was waited for";
    EXPECT_FALSE(HasBackReadRequest(0, &ResidenceSetUpJob)) << round;
    EXPECT_FALSE(HasBackReadRequest(0, &ResidenceTearDownJob)) << round;
    EXPECT_EQ(GetRenderQueue(), nullptr) << round << ": the job's render queue went with the release";
    DeleteOnProgramHeap(frame);
  }
}

// A queued job that the reader has not started yet is taken off the
// reader by the release: it never runs into a released scene.
TEST_F(ResidenceLoadJobsThreadsTest, TheReleaseTakesAQueuedJobOffTheReaderBeforeItRuns) {
  RecordingResidenceFrame* frame = NewFrame();
  ASSERT_NE(frame, nullptr);
  // Not polled: the reader has not been handed the job.
  ASSERT_TRUE(RequestBackRead(0, &ResidenceTearDownJob, nullptr, 32));
  ReleaseResidenceFrame(frame);
  for (int32_t i = 0; i < 50; ++i) {
    PollBackReaders();
    SleepYield();
  }
  EXPECT_TRUE(frame->Hooks().empty());
  EXPECT_FALSE(HasBackReadRequest(0, &ResidenceTearDownJob));
  DeleteOnProgramHeap(frame);
}

}  // namespace
