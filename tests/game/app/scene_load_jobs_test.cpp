// The job that finishes the loaded stage sets: which sets it finishes (only
// those whose load succeeded and which hold a stage 0..179), and that it
// runs on background reader 0 while the main thread only polls.

#include "game/app/scene_load_jobs.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/frame_timer.h"
#include "game/data/archive/back_readers.h"
#include "game/stage/stage_model.h"
#include "game/stage/stage_model_set.h"
#include "game/stage/stage_root.h"
#include "game/stage/stage_services.h"
#include "tests/engine/core/memory/system_fixture.h"
#include "tests/support/scoped_services.h"

namespace {

// The models the finish reached, and the threads it ran on.
struct FinishLog {
  std::mutex lock;
  std::vector<const StageModel*> models;
  std::vector<std::thread::id> threads;
};
FinishLog g_log;

constexpr int32_t kModelsPerSet = 2;

class FinishStageSetsJobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_log.models.clear();
    g_log.threads.clear();
    stage_->finishStageModel = [](StageModel* model) {
      std::lock_guard<std::mutex> hold(g_log.lock);
      g_log.models.push_back(model);
      g_log.threads.push_back(std::this_thread::get_id());
    };
    root_.setCount = kStageSetCount;
    for (int32_t set = 0; set < kStageSetCount; ++set) {
      tables_[set].models = models_[set];
      tables_[set].capacity = kModelsPerSet;
      tables_[set].modelCount = kModelsPerSet;
      modelSets_[set].table = &tables_[set];
      root_.sets[set].modelSet = &modelSets_[set];
    }
    InstallStageRoot(&root_);
  }
  void TearDown() override {
    InstallStageRoot(nullptr);
    for (StageSet& set : root_.sets) set.modelSet = nullptr;
  }

  // Set `set` built, with its load's answer and stage number.
  void Place(int32_t set, bool loaded, int32_t stage) {
    root_.sets[set].state[kStageSetBuiltByte] = 1;
    root_.sets[set].SetLoaded(loaded);
    root_.sets[set].state[kStageSetLastLoadByte] = loaded ? 1 : 0;
    root_.stageNumber[set] = stage;
  }
  std::vector<const StageModel*> ModelsOf(std::initializer_list<int32_t> sets) {
    std::vector<const StageModel*> out;
    for (const int32_t set : sets) {
      for (int32_t i = 0; i < kModelsPerSet; ++i) out.push_back(&models_[set][i]);
    }
    return out;
  }

  SystemArena system_;
  ScopedServices<&GetStageServices, &InstallStageServices> stage_;
  StageRoot root_;
  StageModel models_[kStageSetCount][kModelsPerSet];
  StageModelTable tables_[kStageSetCount];
  StageModelSet modelSets_[kStageSetCount];
};

TEST_F(FinishStageSetsJobTest, OnlyLoadedSetsHoldingAStageAreFinished) {
  Place(0, true, 74);    // finished
  Place(1, false, 12);   // its load stopped half way
  Place(2, true, 180);   // past the last stage
  Place(3, true, 179);   // the last stage
  EXPECT_EQ(FinishLoadedStageSets(), 2);
  EXPECT_EQ(g_log.models, ModelsOf({0, 3}));

  // A set beyond the root's count, a set never built, no model set: none is
  // finished, and the answers say so.
  g_log.models.clear();
  root_.setCount = 3;
  root_.sets[1].state[kStageSetBuiltByte] = 0;
  root_.sets[1].SetLoaded(true);
  root_.sets[1].state[kStageSetLastLoadByte] = 1;
  root_.sets[0].modelSet = nullptr;
  EXPECT_EQ(FinishLoadedStageSets(), 0);
  EXPECT_TRUE(g_log.models.empty());
  EXPECT_FALSE(FinishStageSetResources(&root_, -1));
  EXPECT_FALSE(FinishStageSetResources(&root_, kStageSetCount));
  EXPECT_FALSE(FinishStageSetResources(nullptr, 0));

  InstallStageRoot(nullptr);
  EXPECT_EQ(FinishLoadedStageSets(), 0) << "no root, nothing to finish";
}

TEST_F(FinishStageSetsJobTest, TheJobRunsOnReaderZeroAndLeavesTheTableOnceDone) {
  Place(0, true, 10);
  Place(1, true, 11);
  ASSERT_TRUE(StartBackReaders());
  // Several rounds: a job queued again after it finished runs once more,
  // never twice, and is never seen done before its sets were finished.
  for (int32_t round = 1; round <= 20; ++round) {
    ASSERT_TRUE(RequestBackRead(0, &FinishStageSetsJob, nullptr, 32));
    uint32_t state = kBackReadQueued;
    for (int32_t i = 0; i < 2000000 && state != kBackReadDone; ++i) {
      PollBackReaders();
      state = GetBackReadResult(0, &FinishStageSetsJob);
      if (state != kBackReadDone) SleepYield();
    }
    ASSERT_EQ(state, kBackReadDone) << round;
    {
      std::lock_guard<std::mutex> hold(g_log.lock);
      ASSERT_EQ(g_log.models.size(), static_cast<size_t>(round * 2 * kModelsPerSet)) << round;
    }
    EXPECT_EQ(TakeFinishedBackRead(0, &FinishStageSetsJob), kBackReadDone);
    EXPECT_FALSE(HasBackReadRequest(0, &FinishStageSetsJob)) << "the job has left the table";
  }
  ShutdownBackReaders();
  for (const std::thread::id thread : g_log.threads) EXPECT_NE(thread, std::this_thread::get_id());
}

}  // namespace
