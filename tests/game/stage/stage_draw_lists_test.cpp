// The object set's draw lists around one frame's submission: what the
// object submission sees open, the stack given back when they close, the
// far distance of a type-6 demo event, a refused model frame, a list
// without a block, and the release that returns every block.

#include <gtest/gtest.h>

#include <vector>

#include "game/stage/stage_draw_lists.h"
#include "game/stage/stage_object_set.h"
#include "game/stage/stage_services.h"
#include "tests/support/scoped_services.h"
#include "tests/support/test_allocator.h"

namespace {

using DrawListsServices = ScopedServices<&GetStageServices, &InstallStageServices>;

struct Seen {
  int32_t begins = 0;
  int32_t ends = 0;
  bool beginAnswer = true;
  std::vector<const StageObjectGroup*> objects;
  std::vector<float> far;
  std::vector<int32_t> views;
  bool allOpen = true;
  uint32_t wordsPerObject = 8;
};
Seen g_seen;

StageObjectSubmitOps RecordingOps() {
  StageObjectSubmitOps ops;
  ops.beginModelFrame = [](StageModelSet*) {
    ++g_seen.begins;
    return g_seen.beginAnswer;
  };
  ops.submitObject = [](StageObjectDrawLists* lists, StageObjectGroup* object, int32_t view, float far, uint8_t) {
    g_seen.objects.push_back(object);
    g_seen.far.push_back(far);
    g_seen.views.push_back(view);
    for (const CSceneCoordinatorTemplate& c : lists->coordinators) g_seen.allOpen = g_seen.allOpen && c.IsOpen();
    // The nodes an object would add.
    lists->scratch.Take(g_seen.wordsPerObject);
  };
  ops.endModelFrame = [](StageModelSet*) { ++g_seen.ends; };
  return ops;
}

class StageDrawListsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_seen = Seen{};
    groups_.resize(3);
    for (StageObjectGroup& g : groups_) InitStageObjectGroup(&g);
    set_.groups = groups_.data();
    set_.groupCount = 3;
    set_.allocator = &allocator_;
    ASSERT_TRUE(CreateStageObjectSetLists(&set_, 64, 32, 1024, RecordingOps()));
  }
  void TearDown() override {
    ReleaseStageObjectSetLists(&set_);
    EXPECT_EQ(allocator_.LiveBlocks(), 0);
    set_.groups = nullptr;
  }

  TestAllocator allocator_;
  std::vector<StageObjectGroup> groups_;
  StageObjectSet set_;
};

TEST_F(StageDrawListsTest, EveryObjectIsSubmittedIntoOpenListsWhichCloseAndGiveTheirWordsBack) {
  DrawListsServices services;
  ASSERT_TRUE(SubmitStageObjectSet(1, &set_, nullptr));
  EXPECT_EQ(g_seen.begins, 1);
  EXPECT_EQ(g_seen.ends, 1);
  ASSERT_EQ(g_seen.objects.size(), 3u);
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(g_seen.objects[i], &groups_[i]);
  EXPECT_EQ(g_seen.views, (std::vector<int32_t>{1, 1, 1}));
  EXPECT_EQ(g_seen.far, (std::vector<float>{0.0f, 0.0f, 0.0f}));
  EXPECT_TRUE(g_seen.allOpen);
  for (const CSceneCoordinatorTemplate& c : set_.drawLists->coordinators) EXPECT_FALSE(c.IsOpen());
  EXPECT_EQ(set_.drawLists->scratch.used, 0u);

  // The next frame starts from an empty stack again; a type-6 demo event
  // pushes the far distance out.
  services->isDemoEventType6 = [] { return true; };
  ASSERT_TRUE(SubmitStageObjectSet(0, &set_, nullptr));
  EXPECT_EQ(g_seen.far.back(), 10000.0f);
  EXPECT_EQ(set_.drawLists->scratch.used, 0u);
}

TEST_F(StageDrawListsTest, ARefusedModelFrameOpensNothing) {
  g_seen.beginAnswer = false;
  EXPECT_FALSE(SubmitStageObjectSet(0, &set_, nullptr));
  EXPECT_TRUE(g_seen.objects.empty());
  EXPECT_EQ(g_seen.ends, 0);
  for (const CSceneCoordinatorTemplate& c : set_.drawLists->coordinators) EXPECT_FALSE(c.IsOpen());
}

TEST_F(StageDrawListsTest, AListWithoutABlockClosesTheOpenedOnesAndEndsTheModelFrame) {
  StageObjectDrawLists* lists = set_.drawLists;
  lists->scratch.Take(16);  // words another user holds below the lists
  lists->coordinators[2].Release();
  EXPECT_FALSE(SubmitStageObjectSet(0, &set_, nullptr));
  EXPECT_TRUE(g_seen.objects.empty());
  EXPECT_EQ(g_seen.begins, 1);
  EXPECT_EQ(g_seen.ends, 1);
  for (const CSceneCoordinatorTemplate& c : lists->coordinators) EXPECT_FALSE(c.IsOpen());
  EXPECT_EQ(lists->scratch.used, 16u);
}

TEST_F(StageDrawListsTest, ReleasingTheListsFreesEveryBlockAndASetWithoutListsIsLeftAlone) {
  ReleaseStageObjectSetLists(&set_);
  EXPECT_EQ(set_.drawLists, nullptr);
  EXPECT_EQ(allocator_.LiveBlocks(), 0);
  EXPECT_FALSE(SubmitStageObjectSet(0, &set_, nullptr));
  ReleaseStageObjectSetLists(&set_);
  ReleaseStageObjectSetLists(nullptr);

  // A refused block leaves nothing behind.
  allocator_.RefuseAllocation(3);
  EXPECT_FALSE(CreateStageObjectSetLists(&set_, 64, 32, 1024, RecordingOps()));
  EXPECT_EQ(set_.drawLists, nullptr);
  EXPECT_EQ(allocator_.LiveBlocks(), 0);
}

}  // namespace
