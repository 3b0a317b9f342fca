#include "engine/physics/cloth/cloth_channel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "engine/core/threads/model_object_channel.h"
#include "engine/core/threads/model_object_commands.h"
#include "engine/core/threads/model_object_item.h"
#include "engine/physics/cloth/cloth_model_object.h"
#include "engine/physics/cloth/cloth_set.h"
#include "engine/scene/model_object.h"
#include "pf/os/interlocked.h"
#include "tests/engine/core/threads/thread_test_env.h"
#include "tests/engine/physics/cloth/cloth_test_support.h"
#include "tests/support/test_allocator.h"

namespace {

using cloth_test::TestClothKind;
using hxgl::CClothChannel;
using hxgl::ClothChannelConfig;
using hxgl::ClothSet;

constexpr ClothChannelConfig kClothChannelConfig{3, 4, {0, 0}, 65536};

// Sets of one test cloth each, over one model; the sets' memory comes from
// the test's allocator on this thread only (the workers allocate nothing).
class ClothChannelTest : public ThreadTestEnv {
 protected:
  void SetUp() override {
    ThreadTestEnv::SetUp();
    cloth_test::ClothModelSpec spec;
    spec.cloths = 1;
    data_ = cloth_test::LoadClothModel(spec, &allocator_);
    ASSERT_NE(data_, nullptr);
    model_.SetModelData(data_);
  }
  void TearDown() override {
    for (ClothSet* set : sets_) hxgl::DestroyClothSet(set);
    model_.ReleaseResources();
    data_->Release();
    EXPECT_EQ(allocator_.LiveBlocks(), 0);
  }
  std::vector<TestClothKind*> MakeSets(size_t count) {
    std::vector<TestClothKind*> kinds;
    for (size_t i = 0; i < count; ++i) {
      ClothSet* set = ClothSet::Create(&allocator_, &model_, &owner_);
      sets_.push_back(set);
      TestClothKind* kind = TestClothKind::Create(set, data_, &owner_, 0);
      set->cloths[0] = kind;
      kinds.push_back(kind);
    }
    return kinds;
  }

  TestAllocator allocator_;
  hxgl::CModelData* data_ = nullptr;
  hxgl::CModelObject model_;
  cloth_test::FakeModelAttachment owner_;
  std::vector<ClothSet*> sets_;
};

TEST_F(ClothChannelTest, PublishingWaitsForTheSetsStepOnAWorker) {
  // The next frame's step start publishes while the last frame's step may
  // still run on a worker; both swap the objects' render buffers.
  CClothChannel* channel = CClothChannel::Create(nullptr, kClothChannelConfig, nullptr);
  ASSERT_NE(channel, nullptr);
  TestClothKind* kind = MakeSets(1)[0];
  std::atomic<bool> stepping{false};
  std::atomic<bool> release{false};
  std::atomic<bool> publishedInStep{false};
  std::atomic<bool> publishReturned{false};
  kind->onUpdate = [&] {
    stepping.store(true);
    while (!release.load()) std::this_thread::yield();
    stepping.store(false);
  };
  kind->onPublish = [&] { publishedInStep.store(publishedInStep.load() || stepping.load()); };
  hxgl::ModelObjectItemHeader binding{};
  int32_t pending = 0;
  ASSERT_TRUE(CClothChannel::SubmitJob(&pending, channel, sets_[0], 1.0f / 60, &binding, nullptr));
  ASSERT_TRUE(WaitUntil([&] { return stepping.load(); }));
  std::thread publisher([&] {
    sets_[0]->StartStep(0);
    publishReturned.store(true);
  });
  // Give a publish that does not wait the time to run beside the step.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(publishReturned.load()) << "the publish waits while the step runs";
  release.store(true);
  publisher.join();
  ASSERT_TRUE(WaitUntil([&] { return pf::os::Load(pending) == 0; }));
  EXPECT_FALSE(publishedInStep.load());
  EXPECT_EQ(kind->published, 1);
  EXPECT_EQ(kind->steps.load(), 1);
  EXPECT_EQ(sets_[0]->stepsInFlight.load(), 0);
  // A publish with no step in flight returns at once; a refused submit
  // leaves nothing in flight.
  sets_[0]->PublishResults();
  EXPECT_EQ(kind->published, 2);
  channel->Release();
  EXPECT_FALSE(CClothChannel::SubmitJob(&pending, nullptr, sets_[0], 1.0f / 60, &binding, nullptr));
  EXPECT_EQ(sets_[0]->stepsInFlight.load(), 0);
}

// The palette rebuild runs after the step gave the results claim back but
// before the step's note ends; it blocks here until the test lets it go.
std::atomic<bool> gChannelRebuildBlocking{false};
std::atomic<bool> gChannelRebuildRelease{false};

void BlockingChannelRebuild(hxgl::S_TEMP_MODEL_OBJECT*, void*) {
  gChannelRebuildBlocking.store(true);
  while (!gChannelRebuildRelease.load()) std::this_thread::yield();
}

TEST_F(ClothChannelTest, PublishingWaitsForACountedStepOutsideTheClaim) {
  // Only the steps-in-flight count keeps the publish back here: the claim
  // is already free while the worker rebuilds the palette.
  gChannelRebuildBlocking.store(false);
  gChannelRebuildRelease.store(false);
  hxgl::ModelObjectCommands commands{};
  commands.rebuildSkinPaletteMatrices = &BlockingChannelRebuild;
  CClothChannel* channel = CClothChannel::Create(nullptr, kClothChannelConfig, &commands);
  ASSERT_NE(channel, nullptr);
  TestClothKind* kind = MakeSets(1)[0];
  hxgl::ModelObjectItemHeader binding{};
  int32_t skinningRecord = 0;
  int32_t pending = 0;
  ASSERT_TRUE(CClothChannel::SubmitJob(&pending, channel, sets_[0], 1.0f / 60, &binding, &skinningRecord));
  ASSERT_TRUE(WaitUntil([&] { return gChannelRebuildBlocking.load(); }));
  EXPECT_EQ(sets_[0]->resultsClaim.load(), 0);
  std::atomic<bool> publishReturned{false};
  std::thread publisher([&] {
    sets_[0]->PublishResults();
    publishReturned.store(true);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(publishReturned.load()) << "the publish waits for the counted step";
  EXPECT_EQ(kind->published, 0);
  gChannelRebuildRelease.store(true);
  publisher.join();
  ASSERT_TRUE(WaitUntil([&] { return pf::os::Load(pending) == 0; }));
  EXPECT_EQ(kind->published, 1);
  channel->Release();
}

TEST_F(ClothChannelTest, ARefusedPushTakesItsStepNoteBack) {
  CClothChannel* channel = CClothChannel::Create(nullptr, kClothChannelConfig, nullptr);
  ASSERT_NE(channel, nullptr);
  MakeSets(1);
  channel->GetRing().Close();
  hxgl::ModelObjectItemHeader binding{};
  int32_t pending = 0;
  EXPECT_FALSE(CClothChannel::SubmitJob(&pending, channel, sets_[0], 1.0f / 60, &binding, nullptr));
  EXPECT_EQ(sets_[0]->stepsInFlight.load(), 0);
  EXPECT_EQ(pf::os::Load(pending), 0);
  channel->Release();
}

TEST_F(ClothChannelTest, DestroyingASetWaitsForItsStepOnAWorker) {
  CClothChannel* channel = CClothChannel::Create(nullptr, kClothChannelConfig, nullptr);
  ASSERT_NE(channel, nullptr);
  TestClothKind* kind = MakeSets(1)[0];
  ClothSet* set = sets_[0];
  sets_.clear();
  std::atomic<bool> stepping{false};
  std::atomic<bool> release{false};
  std::atomic<bool> destroyed{false};
  std::atomic<bool> destroyedInStep{false};
  kind->onUpdate = [&] {
    stepping.store(true);
    while (!release.load()) std::this_thread::yield();
    destroyedInStep.store(destroyed.load());
  };
  hxgl::ModelObjectItemHeader binding{};
  int32_t pending = 0;
  ASSERT_TRUE(CClothChannel::SubmitJob(&pending, channel, set, 1.0f / 60, &binding, nullptr));
  ASSERT_TRUE(WaitUntil([&] { return stepping.load(); }));
  std::thread destroyer([&] {
    hxgl::DestroyClothSet(set);
    destroyed.store(true);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(destroyed.load()) << "the set outlives the step";
  release.store(true);
  destroyer.join();
  EXPECT_FALSE(destroyedInStep.load());
  ASSERT_TRUE(WaitUntil([&] { return pf::os::Load(pending) == 0; }));
  channel->Release();
}

TEST_F(ClothChannelTest, CreationRefusals) {
  struct Case {
    const char* what;
    int32_t workers;
    uint32_t bufferBytes;
  };
  const Case cases[] = {
      {"no workers", 0, 1024},
      {"too many workers", CClothChannel::kMaxWorkers + 1, 1024},
      {"no worker buffer can be had", 2, 0},
  };
  const int32_t before = SystemBlocks();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClothChannelConfig config = kClothChannelConfig;
    config.workerCount = c.workers;
    config.workBufferSize = c.bufferBytes;
    EXPECT_EQ(CClothChannel::Create(nullptr, config, nullptr), nullptr);
    EXPECT_EQ(SystemBlocks(), before);
  }
}

TEST_F(ClothChannelTest, AJobLendsTheWorkersBufferAndGivesTheSetItsOwnBack) {
  const int32_t before = SystemBlocks();
  CClothChannel* channel = CClothChannel::Create(nullptr, kClothChannelConfig, nullptr);
  ASSERT_NE(channel, nullptr);
  EXPECT_EQ(channel->GetWorkerCount(), 4);
  std::vector<TestClothKind*> kinds = MakeSets(2);
  // The second set's cloth is left out of variation 9.
  kinds[1]->skipMask = 1u << 9;
  hxgl::ClothWorkBuffer own{nullptr, nullptr, nullptr, 0, 1};
  ASSERT_TRUE(own.Bind(&allocator_, 1024));
  sets_[0]->SetWorkBuffer(&own);
  ASSERT_EQ(own.references, 2);
  hxgl::ModelObjectItemHeader binding{};
  binding.skeletonIndex = 9;
  int32_t pending = 0;
  constexpr int32_t kJobs = 200;
  for (int32_t i = 0; i < kJobs; ++i) {
    // One job at a time: each set is stepped by one worker at once.
    ASSERT_TRUE(WaitUntil([&] { return pf::os::Load(pending) == 0; }));
    ASSERT_TRUE(CClothChannel::SubmitJob(&pending, channel, sets_[i % 2], 1.0f / 60, &binding, nullptr));
  }
  ASSERT_TRUE(WaitUntil([&] { return pf::os::Load(pending) == 0; }));
  EXPECT_EQ(kinds[0]->steps.load(), kJobs / 2);
  EXPECT_EQ(kinds[1]->steps.load(), 0);
  EXPECT_NE(kinds[0]->steppedWith, &own);
  EXPECT_NE(kinds[0]->steppedWith, nullptr);
  EXPECT_EQ(kinds[0]->lastSnapshot, kinds[0]->GetSnapshotBuffer(1));
  EXPECT_EQ(sets_[0]->workBuffer, &own);
  EXPECT_EQ(pf::os::Load(own.references), 2);
  sets_[0]->SetWorkBuffer(nullptr);
  EXPECT_EQ(own.Release(), 0);
  channel->Release();
  EXPECT_EQ(SystemBlocks(), before);
}

TEST_F(ClothChannelTest, JobsSubmittedWhileEveryWorkerIsBusyStillRun) {
  ClothChannelConfig config = kClothChannelConfig;
  config.workerCount = 2;
  CClothChannel* channel = CClothChannel::Create(nullptr, config, nullptr);
  ASSERT_NE(channel, nullptr);
  std::vector<TestClothKind*> kinds = MakeSets(40);
  Gate gate;
  for (TestClothKind* kind : kinds) kind->onUpdate = [&gate] { gate.Pass(); };
  int32_t pending = 0;
  // A job wakes the first worker whose idle flag is set, and a worker
  // clears its flag only once it runs: jobs submitted before the first
  // woken worker has run would all wake that one. So the first two jobs go
  // one at a time, each once the previous one holds its worker.
  for (int32_t busy = 1; busy <= 2; ++busy) {
    ASSERT_TRUE(CClothChannel::SubmitJob(&pending, channel, sets_[busy - 1], 0.1f, nullptr, nullptr));
    ASSERT_TRUE(WaitUntil([&] { return gate.Arrived() == busy; }));
  }
  for (size_t i = 2; i < 30; ++i) {
    ASSERT_TRUE(CClothChannel::SubmitJob(&pending, channel, sets_[i], 0.1f, nullptr, nullptr));
  }
  EXPECT_EQ(channel->GetBusyCount(), 2);
  // Both workers are busy; these jobs wake nobody and must still run.
  for (size_t i = 30; i < 40; ++i) {
    ASSERT_TRUE(CClothChannel::SubmitJob(&pending, channel, sets_[i], 0.1f, nullptr, nullptr));
  }
  gate.Open();
  ASSERT_TRUE(WaitUntil([&] { return pf::os::Load(pending) == 0; }));
  for (TestClothKind* kind : kinds) EXPECT_EQ(kind->steps.load(), 1);
  channel->Release();
}

TEST_F(ClothChannelTest, NoWakeUpIsLostBetweenRounds) {
  CClothChannel* channel = CClothChannel::Create(nullptr, kClothChannelConfig, nullptr);
  ASSERT_NE(channel, nullptr);
  std::vector<TestClothKind*> kinds = MakeSets(8);
  int32_t pending = 0;
  for (int round = 0; round < 300; ++round) {
    for (ClothSet* set : sets_) ASSERT_TRUE(CClothChannel::SubmitJob(&pending, channel, set, 0.1f, nullptr, nullptr));
    ASSERT_TRUE(WaitUntil([&] { return pf::os::Load(pending) == 0; })) << round;
  }
  for (TestClothKind* kind : kinds) EXPECT_EQ(kind->steps.load(), 300);
  // Every set got the default buffer back each time.
  EXPECT_EQ(pf::os::Load(sets_[0]->workBuffer->references), 8);
  channel->Release();
}

TEST_F(ClothChannelTest, DestroyWhileBusyFinishesTheHeldJobs) {
  const int32_t before = SystemBlocks();
  std::vector<TestClothKind*> kinds = MakeSets(50);
  for (int round = 0; round < 10; ++round) {
    CClothChannel* channel = CClothChannel::Create(nullptr, kClothChannelConfig, nullptr);
    ASSERT_NE(channel, nullptr);
    int32_t pending = 0;
    for (ClothSet* set : sets_) ASSERT_TRUE(CClothChannel::SubmitJob(&pending, channel, set, 0.1f, nullptr, nullptr));
    channel->Release();
    EXPECT_EQ(pending, 0);
    EXPECT_EQ(SystemBlocks(), before);
  }
  for (TestClothKind* kind : kinds) EXPECT_EQ(kind->steps.load(), 10);
}

// The model-object channel queues steps and resets of sets through the
// table this library hands it.
TEST_F(ClothChannelTest, ModelObjectCommandsStepAndResetSets) {
  CClothChannel* cloth = CClothChannel::Create(nullptr, kClothChannelConfig, nullptr);
  ASSERT_NE(cloth, nullptr);
  hxgl::ModelObjectCounts counts{};
  counts.items = 4;
  for (uint32_t& c : counts.commands) c = 4;
  const hxgl::ModelObjectThreadSettings settings{nullptr, 32768, 4};
  hxgl::CModelObjectChannel* channel =
      hxgl::CModelObjectChannel::Create(nullptr, &counts, cloth, &settings, nullptr, &hxgl::ClothChannelServices());
  ASSERT_NE(channel, nullptr);
  std::vector<TestClothKind*> kinds = MakeSets(2);
  kinds[1]->ClearFlags(~0u);
  const hxgl::ClothStepArgs step{sets_[0], 0.5f};
  const hxgl::ClothSetArgs reset{sets_[1]};
  const void* records[8] = {&step, &reset};
  hxgl::ModelObjectItemHeader item{};
  item.attachmentExtraIndex = -1;
  item.commands[0] = hxgl::MOC_CLOTH_STEP;
  item.commands[1] = hxgl::MOC_CLOTH_SET_BEGIN_UPDATE;
  ASSERT_TRUE(channel->AppendItem(item, records));
  channel->Flip();
  channel->Flip();  // returns once the side and its cloth jobs are done
  EXPECT_EQ(kinds[0]->steps.load(), 1);
  EXPECT_EQ(kinds[0]->lastDt, 0.5f);
  EXPECT_EQ(kinds[1]->GetFlags(), hxgl::CLOTH_FLAG_RESET);
  channel->Release();
  cloth->Release();
}

}  // namespace
