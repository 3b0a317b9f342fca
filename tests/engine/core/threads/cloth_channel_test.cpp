/*
 * These tests submit cloth steps to a channel with several worker threads and check that each job
 * runs once, with the worker's own data, whatever the workers are doing at the time. Each submit
 * raises a pending counter owned by the caller, and the counter falls back to zero when the jobs
 * are done. Waiting for zero is therefore what allows a test to read its cloths or let them go out
 * of scope. Releasing the channel must finish outstanding work and return every block it took.
 */
#include "engine/core/threads/cloth_channel.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/threads/model_object_item.h"
#include "tests/engine/core/threads/channel_doubles.h"

namespace {

using hxgl::CClothChannel;
using hxgl::ClothChannelConfig;

// The 4 is the worker count, as GetWorkerCount confirms below. Tests that need another number
// change workerCount in a copy.
constexpr ClothChannelConfig kConfig{3, 4, {0, 0}, 65536};

class ClothChannelTest : public ChannelTestEnv {};

// Each row has one fault and must give null. The bind failure appears only after creation has
// begun, so the block count also checks that a half-built channel is taken down.
TEST_F(ClothChannelTest, CreationRefusals) {
  struct Case {
    const char* what;
    int32_t workers;
    bool noServices;
    bool failBinds;
  };
  const Case cases[] = {
      {"no workers", 0, false, false},
      {"too many workers", CClothChannel::kMaxWorkers + 1, false, false},
      {"no cloth services", 2, true, false},
      {"no work data can be bound", 2, false, true},
  };
  const int32_t before = SystemBlocks();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Set in every pass, so a row without the fault does not inherit it from an earlier one.
    doubles_.failBinds = c.failBinds;
    ClothChannelConfig config = kConfig;
    config.workerCount = c.workers;
    EXPECT_EQ(CClothChannel::Create(nullptr, config, c.noServices ? nullptr : &kFakeClothServices,
                                    &kFakeModelCommands),
              nullptr);
    EXPECT_EQ(SystemBlocks(), before);
  }
}

TEST_F(ClothChannelTest, StepsWithTheWorkersDataAndGivesTheObjectsDataBack) {
  const int32_t before = SystemBlocks();
  CClothChannel* channel = CClothChannel::Create(nullptr, kConfig, &kFakeClothServices, &kFakeModelCommands);
  ASSERT_NE(channel, nullptr);
  EXPECT_EQ(channel->GetWorkerCount(), 4);
  EXPECT_EQ(doubles_.binds.load(), 4);

  // The cloth starts with this data and a reference count of 1. A worker swaps in its own data for
  // the step and must then put this back with the count unchanged.
  hxgl::ClothSharedData own{nullptr, nullptr, 0, 1};
  FakeCloth cloth;
  cloth.shared = &own;
  hxgl::ModelObjectItemHeader binding{};
  binding.skeletonIndex = 9;
  int32_t skin = 0;
  int32_t pending = 0;
  constexpr int32_t kJobs = 200;
  for (int32_t i = 0; i < kJobs; ++i) {
    // Only one object, so each job runs alone; the pending counter still
    // sees every job.
    ASSERT_TRUE(WaitUntil([&] { return pf::os::Load(pending) == 0; }));
    // Only odd jobs pass a skinning record, and only those rebuild the palette: 100 of the 200.
    // The skeleton index 9 in the binding must reach the cloth.
    ASSERT_TRUE(CClothChannel::SubmitJob(&pending, channel, &cloth, 1.0f / 60, &binding,
                                         (i % 2) != 0 ? &skin : nullptr));
  }
  ASSERT_TRUE(WaitUntil([&] { return pf::os::Load(pending) == 0; }));
  EXPECT_EQ(cloth.steps.load(), kJobs);
  EXPECT_EQ(doubles_.paletteRebuilds.load(), kJobs / 2);
  EXPECT_NE(cloth.steppedWith, &own);
  EXPECT_NE(cloth.steppedWith, nullptr);
  EXPECT_EQ(cloth.skeletonIndex, 9);
  EXPECT_EQ(cloth.shared, &own);
  EXPECT_EQ(own.refCount, 1);

  channel->Release();
  EXPECT_EQ(SystemBlocks(), before);
}

// Covers jobs that arrive when no worker is idle to be woken. A worker that finishes a step must
// look for more work before it sleeps, or these jobs would stay queued for good.
TEST_F(ClothChannelTest, JobsSubmittedWhileEveryWorkerIsBusyStillRun) {
  ClothChannelConfig config = kConfig;
  config.workerCount = 2;
  CClothChannel* channel = CClothChannel::Create(nullptr, config, &kFakeClothServices, &kFakeModelCommands);
  ASSERT_NE(channel, nullptr);
  // Set before the first submit so that each worker stops inside its first step and stays busy
  // until the gate opens.
  doubles_.holdSteps = true;
  std::vector<FakeCloth> cloths(40);
  int32_t pending = 0;
  // A job wakes the first worker whose idle flag is set, and a worker
  // clears its flag only once it runs: jobs submitted before the first
  // woken worker has run would all wake that one. So the first two jobs go
  // one at a time, each once the previous one holds its worker.
  for (int32_t busy = 1; busy <= 2; ++busy) {
    ASSERT_TRUE(CClothChannel::SubmitJob(&pending, channel, &cloths[busy - 1], 0.1f, nullptr, nullptr));
    ASSERT_TRUE(WaitUntil([&] { return doubles_.stepGate.Arrived() == busy; }));
  }
  for (size_t i = 2; i < cloths.size(); ++i) {
    ASSERT_TRUE(CClothChannel::SubmitJob(&pending, channel, &cloths[i], 0.1f, nullptr, nullptr));
  }
  EXPECT_EQ(channel->GetBusyCount(), 2);
  // Both workers are busy; these jobs wake nobody and must still run.
  std::vector<FakeCloth> late(10);
  for (FakeCloth& c : late) ASSERT_TRUE(CClothChannel::SubmitJob(&pending, channel, &c, 0.1f, nullptr, nullptr));
  doubles_.stepGate.Open();
  // All 50 jobs share this counter, so zero means that the 48 queued behind the two held ones have
  // run as well.
  ASSERT_TRUE(WaitUntil([&] { return pf::os::Load(pending) == 0; }));
  for (FakeCloth& c : late) EXPECT_EQ(c.steps.load(), 1);
  channel->Release();
}

// Every round lets the channel run dry and then submits at once, so new jobs often meet workers
// that are just going to sleep. A missed wake-up would leave pending above zero and fail the wait.
TEST_F(ClothChannelTest, NoWakeUpIsLostBetweenRounds) {
  CClothChannel* channel = CClothChannel::Create(nullptr, kConfig, &kFakeClothServices, &kFakeModelCommands);
  ASSERT_NE(channel, nullptr);
  std::vector<FakeCloth> cloths(8);
  int32_t pending = 0;
  for (int round = 0; round < 500; ++round) {
    for (FakeCloth& c : cloths) ASSERT_TRUE(CClothChannel::SubmitJob(&pending, channel, &c, 0.1f, nullptr, nullptr));
    ASSERT_TRUE(WaitUntil([&] { return pf::os::Load(pending) == 0; })) << round;
  }
  // Exactly 500 steps per cloth rules out both dropped and repeated jobs.
  for (FakeCloth& c : cloths) EXPECT_EQ(c.steps.load(), 500);
  channel->Release();
}

// Releases the channel straight after 100 submits, with no wait in between. The cloths and the
// counter are locals of the round, so no worker may touch them once Release has returned.
TEST_F(ClothChannelTest, DestroyWhileBusyFinishesTheHeldJobs) {
  const int32_t before = SystemBlocks();
  for (int round = 0; round < 20; ++round) {
    CClothChannel* channel = CClothChannel::Create(nullptr, kConfig, &kFakeClothServices, &kFakeModelCommands);
    ASSERT_NE(channel, nullptr);
    std::vector<FakeCloth> cloths(100);
    int32_t pending = 0;
    for (FakeCloth& c : cloths) ASSERT_TRUE(CClothChannel::SubmitJob(&pending, channel, &c, 0.1f, nullptr, nullptr));
    channel->Release();
    // A plain read is enough because the release has already ended the workers.
    EXPECT_EQ(pending, 0);
    EXPECT_EQ(SystemBlocks(), before);
  }
}

}  // namespace
