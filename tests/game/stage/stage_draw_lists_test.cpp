// The object set's draw lists around one view's frame: the view's four
// lists open in order with the model set's frame and close giving back the
// stack words they took, a refused model frame, a list without a block,
// the frame's counters, and the release that returns every block (also
// after a refused allocation at any step of the making).

#include <gtest/gtest.h>

#include <vector>

#include "game/render/frame/render_queue.h"
#include "game/stage/stage_draw_lists.h"
#include "game/stage/stage_object_submit.h"
#include "game/stage/stage_object_set.h"
#include "game/stage/stage_services.h"
#include "tests/game/render/frame/render_queue_fixture.h"
#include "tests/support/scoped_services.h"
#include "tests/support/test_allocator.h"

namespace {

using DrawListsServices = ScopedServices<&GetStageServices, &InstallStageServices>;

struct Seen {
  std::vector<int32_t> beginViews;
  std::vector<uint32_t> beginBlocks;
  int32_t ends = 0;
  bool beginAnswer = true;
};
Seen g_seen;

class StageDrawListsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_seen = Seen{};
    services_->beginModelSetFrame = [](int32_t view, uint32_t block) {
      g_seen.beginViews.push_back(view);
      g_seen.beginBlocks.push_back(block);
      return g_seen.beginAnswer;
    };
    services_->endModelSetFrame = [] { ++g_seen.ends; };
    set_.allocator = &allocator_;
    InitStageObjectSetDistances(&set_);
    for (int32_t& size : set_.listSizes) size = 4;
    set_.groupCapacity = 3;
    set_.entryCount = 3;
    ASSERT_TRUE(CreateStageObjectDrawLists(&set_));
    lists_ = set_.drawLists;
    // Words another user holds below the lists.
    ASSERT_NE(lists_->scratch->Take(16), nullptr);
  }
  void TearDown() override {
    ReleaseStageObjectSetLists(&set_);
    EXPECT_EQ(allocator_.LiveBlocks(), 0);
  }

  // Whether each of the view's four lists is open: near, far, instanced,
  // cloth.
  std::vector<bool> Open(int32_t view) const {
    std::vector<bool> open;
    for (const CStageObjectCoordinator& list : lists_->lists[view]) open.push_back(list.IsOpen());
    open.push_back(lists_->cloth[view].IsOpen());
    return open;
  }

  DrawListsServices services_;
  TestAllocator allocator_;
  StageObjectSet set_;
  StageObjectDrawLists* lists_ = nullptr;
};

const std::vector<bool> kAllOpen{true, true, true, true};
const std::vector<bool> kNoneOpen{false, false, false, false};

TEST_F(StageDrawListsTest, AViewsListsOpenWithTheModelFrameAndCloseGivingTheirWordsBack) {
  ASSERT_TRUE(OpenStageObjectDrawLists(&set_, 1));
  EXPECT_EQ(Open(1), kAllOpen);
  EXPECT_EQ(Open(0), kNoneOpen);
  EXPECT_EQ(g_seen.beginViews, (std::vector<int32_t>{1}));
  EXPECT_EQ(g_seen.ends, 0);
  EXPECT_GT(lists_->scratch->used, 16u);
  ASSERT_NE(lists_->scratch->Take(8), nullptr);  // the nodes the submission would add

  CloseStageObjectDrawLists(&set_, 1);
  EXPECT_EQ(Open(1), kNoneOpen);
  EXPECT_EQ(lists_->scratch->used, 16u);
  EXPECT_EQ(g_seen.ends, 1);
}

TEST_F(StageDrawListsTest, ViewZeroStartsTheFramesCountsAgainAndEveryViewItsOwn) {
  render_frame_test::ProgramHeapWorld world;
  ASSERT_NE(CreateRenderQueue(), nullptr);
  RenderQueue* queue = GetRenderQueue();
  lists_->frameItems = 5;
  lists_->viewItems[0] = lists_->viewItems[1] = 3;
  lists_->submittedCount[1] = 2;
  ASSERT_TRUE(OpenStageObjectDrawLists(&set_, 1));
  CloseStageObjectDrawLists(&set_, 1);
  EXPECT_EQ(lists_->frameItems, 5u);
  EXPECT_EQ(lists_->viewItems[1], 0u);
  EXPECT_EQ(lists_->submittedCount[1], 0u);
  EXPECT_EQ(lists_->viewItems[0], 3u);
  ASSERT_TRUE(OpenStageObjectDrawLists(&set_, 0));
  CloseStageObjectDrawLists(&set_, 0);
  EXPECT_EQ(lists_->frameItems, 0u);
  EXPECT_EQ(lists_->viewItems[0], 0u);
  EXPECT_EQ(g_seen.beginBlocks, (std::vector<uint32_t>{queue->GetWriteIndex(), queue->GetWriteIndex()}));
  DestroyRenderQueue();
}

TEST_F(StageDrawListsTest, ARefusedModelFrameOpensNothing) {
  g_seen.beginAnswer = false;
  EXPECT_FALSE(OpenStageObjectDrawLists(&set_, 0));
  EXPECT_FALSE(SubmitStageObjectSet(0, &set_));
  EXPECT_EQ(Open(0), kNoneOpen);
  EXPECT_EQ(g_seen.ends, 0);
  EXPECT_EQ(lists_->scratch->used, 16u);
}

TEST_F(StageDrawListsTest, AListWithoutABlockClosesTheOpenedOnesAndEndsTheModelFrame) {
  lists_->lists[0][kStageListInstanced].Release();
  EXPECT_FALSE(SubmitStageObjectSet(0, &set_));
  EXPECT_EQ(g_seen.beginViews.size(), 1u);
  EXPECT_EQ(g_seen.ends, 1);
  EXPECT_EQ(Open(0), kNoneOpen);
  EXPECT_EQ(lists_->scratch->used, 16u);
}

TEST_F(StageDrawListsTest, TheWholeSetsPassRunsInsideTheViewsFrame) {
  // No objects: the frame is still opened and closed for the view.
  ASSERT_TRUE(SubmitStageObjectSet(1, &set_));
  EXPECT_EQ(g_seen.beginViews, (std::vector<int32_t>{1}));
  EXPECT_EQ(g_seen.ends, 1);
  EXPECT_EQ(Open(1), kNoneOpen);
  EXPECT_EQ(lists_->scratch->used, 16u);
  // A view outside the two, or a set without lists, opens nothing.
  for (int32_t view : {-1, 2}) {
    EXPECT_FALSE(OpenStageObjectDrawLists(&set_, view)) << view;
    EXPECT_FALSE(SubmitStageObjectSet(view, &set_)) << view;
    CloseStageObjectDrawLists(&set_, view);
  }
  EXPECT_EQ(g_seen.beginViews.size(), 1u);
  EXPECT_EQ(g_seen.ends, 1);
}

TEST_F(StageDrawListsTest, ReleasingTheListsFreesEveryBlockAndASetWithoutListsIsLeftAlone) {
  ReleaseStageObjectSetLists(&set_);
  EXPECT_EQ(set_.drawLists, nullptr);
  EXPECT_EQ(allocator_.LiveBlocks(), 0);
  EXPECT_FALSE(SubmitStageObjectSet(0, &set_));
  EXPECT_FALSE(OpenStageObjectDrawLists(&set_, 0));
  CloseStageObjectDrawLists(&set_, 0);
  ReleaseStageObjectSetLists(&set_);
  ReleaseStageObjectSetLists(nullptr);
  EXPECT_TRUE(g_seen.beginViews.empty());

  // A refused block at any step of the making leaves nothing behind.
  int32_t refused = 1;
  for (; refused < 64; ++refused) {
    allocator_.RefuseAllocation(refused);
    const bool made = CreateStageObjectDrawLists(&set_);
    allocator_.RefuseAllocation(0);
    if (made) break;
    EXPECT_EQ(set_.drawLists, nullptr) << refused;
    EXPECT_EQ(allocator_.LiveBlocks(), 0) << refused;
  }
  EXPECT_GT(refused, 10) << "every list, chain and the stack take a block";
  EXPECT_LT(refused, 64);
}

// The sorted lists of a view reach the block being written in the queue's
// stage slots (three object lists, then the cloth list); the other view's
// slots are left alone, and a set without lists empties the view's slots
// of that block rather than leaving an earlier frame's entries there.
TEST_F(StageDrawListsTest, AViewsSortedListsAreHandedToTheBlockBeingWritten) {
  render_frame_test::ProgramHeapWorld world;
  RenderQueue* queue = CreateRenderQueue();
  ASSERT_NE(queue, nullptr);
  queue->AllocBuffers();
  ASSERT_TRUE(queue->BeginFrameBuffer());
  const uint32_t block = queue->GetWriteIndex();
  static const PrimMesh kMeshes[2] = {{0, 0, 0, 0, nullptr}, {1, 0, 0, 0, nullptr}};
  ASSERT_TRUE(OpenStageObjectDrawLists(&set_, 1));
  // Two meshes in the far list, one in the cloth list.
  auto add = [](CStageCoordinatorBase* list, uint32_t meshes) {
    PrimSetNode* node = list->TakeNode();
    ASSERT_NE(node, nullptr);
    node->meshes = kMeshes;
    node->meshCount = meshes;
    node->opaqueCount = meshes;
    ASSERT_TRUE(list->AddNode(node, 0));
  };
  add(&lists_->lists[1][kStageListFar], 2);
  add(&lists_->cloth[1], 1);
  CloseStageObjectDrawLists(&set_, 1);

  SubmitStageDisplayLists(&set_, 1);
  struct Case {
    uint32_t slot;
    uint32_t opaque;
  };
  const Case cases[] = {{5, 0}, {6, 2}, {7, 0}, {8, 1}};
  for (const Case& c : cases) {
    const SDisplayList* list = queue->GetDisplayList(1, c.slot);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->opaqueCount[block], c.opaque) << c.slot;
    EXPECT_EQ(list->translucentCount[block], 0u) << c.slot;
    // The copies live in the block's frame memory, not in the lists.
    if (c.opaque != 0) {
      EXPECT_TRUE(queue->GetFrameMemory(block).Contains(list->opaqueEntries[block])) << c.slot;
    }
    EXPECT_FALSE(queue->GetDisplayList(0, c.slot)->HasEntries(block)) << c.slot;
  }

  // No lists: the view's slots of the block are emptied.
  SubmitStageDisplayLists(nullptr, 1);
  for (const Case& c : cases) EXPECT_FALSE(queue->GetDisplayList(1, c.slot)->HasEntries(block)) << c.slot;
  // A view outside the two is refused without touching anything.
  SubmitStageDisplayLists(&set_, 2);
  SubmitStageDisplayLists(&set_, -1);
  queue->FreeBuffers();
  DestroyRenderQueue();
  SubmitStageDisplayLists(&set_, 1);  // no queue: nothing
}

TEST(StageDrawListsReleaseTest, ASetsReleaseTakesItsListsWithIt) {
  render_frame_test::ProgramHeapWorld world;
  StageObjectSet set;
  ASSERT_TRUE(PrepareStageObjectSet(&set));
  for (int32_t& size : set.listSizes) size = 4;
  const int32_t before = set.allocator->GetUsedBlockCount();
  ASSERT_TRUE(CreateStageObjectDrawLists(&set));
  EXPECT_GT(set.allocator->GetUsedBlockCount(), before);
  ReleaseStageObjectSet(&set);
  EXPECT_EQ(set.drawLists, nullptr);
}

}  // namespace
