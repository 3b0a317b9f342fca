#include "game/stage/stage_object_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/collision/frustum.h"
#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/allocator_objects.h"
#include "game/render/frame/render_frame_services.h"
#include "game/stage/stage_draw_lists.h"
#include "game/stage/stage_model_object.h"
#include "game/stage/stage_object_submit.h"
#include "game/stage/stage_root.h"
#include "game/stage/stage_services.h"
#include "tests/support/scoped_services.h"
#include "tests/support/stage_layout_fixture.h"
#include "tests/support/test_allocator.h"

namespace {

using hxgl::S_VECTOR4;

// The group numbers on a list, head first.
std::vector<int32_t> ListOf(const StageAreaIndex& index, int32_t list) {
  std::vector<int32_t> groups;
  for (uint16_t at = index.heads[list]; at < kStageAreaNodeCount && groups.size() <= kStageAreaNodeCount;
       at = index.nodes[at].next) {
    groups.push_back(index.nodes[at].group);
  }
  return groups;
}

// A 4 x 4-cell layout whose cells (1, 1) and (2, 1) carry areas 3 and 5,
// and an index over eight groups.
class StageAreaIndexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(stage_.Make(4, 4));
    stage_.Cell(1, 1).areaFirst = 3;
    stage_.Cell(2, 1).areaFirst = 3;
    stage_.Cell(2, 1).areaSecond = 5;
    for (StageObjectGroup& group : groups_) InitStageObjectGroup(&group);
    InitStageAreaIndex(index_.get(), groups_, 8, &stage_.layout);
  }
  // Group n over the cells (1, 1) and (2, 1) with the flags.
  StageObjectGroup* Group(int32_t n, uint8_t flags) {
    groups_[n].flags = flags;
    groups_[n].boxMin = {600, 0, 600, 1};
    groups_[n].boxMax = {1400, 100, 700, 1};
    return &groups_[n];
  }
  bool OnAnyAreaList(int32_t group) const {
    for (int32_t area = 0; area < kStageAreaIdCount; ++area) {
      for (int32_t g : ListOf(*index_, area)) {
        if (g == group) return true;
      }
    }
    return false;
  }

  StageLayoutFixture stage_;
  StageObjectGroup groups_[8];
  std::unique_ptr<StageAreaIndex> index_ = std::make_unique<StageAreaIndex>();
};

TEST_F(StageAreaIndexTest, AnEmptiedIndexHasNoListsAndEmptyAreaBoxesExceptThoseOfItsCells) {
  for (int32_t list = 0; list < kStageAreaListCount; ++list) EXPECT_EQ(index_->heads[list], kStageAreaNone) << list;
  EXPECT_EQ(index_->nextFresh, 0);
  EXPECT_EQ(index_->nodes[6143].self, 6143);
  EXPECT_EQ(index_->areaCulling, 1);
  const StageAreaBox& three = index_->areaBoxes[3];
  EXPECT_EQ(three.minX, 1);
  EXPECT_EQ(three.maxX, 2);
  EXPECT_EQ(three.minZ, 1);
  EXPECT_EQ(three.maxZ, 1);
  EXPECT_EQ(index_->areaBoxes[5].minX, 2) << "the second area id of a cell counts";
  EXPECT_EQ(index_->areaBoxes[4].minX, 255);
  EXPECT_EQ(index_->areaBoxes[4].maxX, 0);
  // Every cell carries area 0 by default; -1 marks none.
  EXPECT_EQ(index_->areaBoxes[0].maxX, 3);
  stage_.layout.stageNumber = 150;
  InitStageAreaIndex(index_.get(), groups_, 8, &stage_.layout);
  EXPECT_EQ(index_->areaCulling, 0) << "stages 140..179 test no area boxes";
}

TEST_F(StageAreaIndexTest, AGroupIsFiledOnTheHeightListAndExactlyOneOtherKindOfList) {
  for (int32_t z = 0; z < 4; ++z) {
    for (int32_t x = 0; x < 4; ++x) {
      if ((x != 1 && x != 2) || z != 1) stage_.Cell(x, z).areaFirst = -1;
    }
  }
  ASSERT_TRUE(FileStageObjectGroup(Group(0, kStageGroupHeightObject | kStageGroupList1), index_.get()));
  ASSERT_TRUE(FileStageObjectGroup(Group(1, 0), index_.get()));
  ASSERT_TRUE(FileStageObjectGroup(Group(2, kStageGroupGateOwned), index_.get()));
  ASSERT_TRUE(FileStageObjectGroup(Group(3, kStageGroupHeightObject | kStageGroupList2), index_.get()));
  EXPECT_EQ(ListOf(*index_, kStageAreaListHeight), (std::vector<int32_t>{3, 0}));
  EXPECT_EQ(ListOf(*index_, kStageAreaListFlag1), (std::vector<int32_t>{0}));
  EXPECT_EQ(ListOf(*index_, kStageAreaListFlag2), (std::vector<int32_t>{3}));
  EXPECT_EQ(ListOf(*index_, kStageAreaListGate), (std::vector<int32_t>{2}));
  EXPECT_EQ(ListOf(*index_, 3), (std::vector<int32_t>{1}));
  EXPECT_EQ(ListOf(*index_, 5), (std::vector<int32_t>{1}));
  EXPECT_FALSE(OnAnyAreaList(0));
  EXPECT_FALSE(OnAnyAreaList(2));
  EXPECT_EQ(index_->nextFresh, 8);
}

TEST_F(StageAreaIndexTest, UnfilingGivesTheNodesBackForTheNextFiling) {
  ASSERT_TRUE(FileStageObjectGroup(Group(0, kStageGroupHeightObject | kStageGroupList1), index_.get()));
  ASSERT_TRUE(FileStageObjectGroup(Group(1, kStageGroupHeightObject), index_.get()));
  const uint16_t used = index_->nextFresh;
  ASSERT_TRUE(UnfileStageObjectGroup(index_.get(), &groups_[0]));
  EXPECT_EQ(ListOf(*index_, kStageAreaListHeight), (std::vector<int32_t>{1}));
  EXPECT_TRUE(ListOf(*index_, kStageAreaListFlag1).empty());
  EXPECT_FALSE(UnfileStageObjectGroup(index_.get(), &groups_[0])) << "nothing left to take off";
  ASSERT_TRUE(FileStageObjectGroup(Group(2, kStageGroupHeightObject | kStageGroupList2), index_.get()));
  EXPECT_EQ(index_->nextFresh, used) << "the freed nodes came back";
  EXPECT_EQ(ListOf(*index_, kStageAreaListHeight), (std::vector<int32_t>{2, 1}));
}

TEST_F(StageAreaIndexTest, The6145thNodeCannotBeHadAndFilingThenFails) {
  for (int32_t i = 0; i < kStageAreaNodeCount; ++i) ASSERT_NE(AllocHeightNode(index_.get()), nullptr) << i;
  EXPECT_EQ(AllocHeightNode(index_.get()), nullptr);
  EXPECT_FALSE(FileStageObjectGroup(Group(0, kStageGroupHeightObject), index_.get()));
}

TEST_F(StageAreaIndexTest, GroupsOutsideTheIndexAreRefusedAndLookupsOutOfRangeGiveNull) {
  StageObjectGroup stray;
  InitStageObjectGroup(&stray);
  stray.flags = kStageGroupHeightObject;
  EXPECT_FALSE(FileStageObjectGroup(&stray, index_.get()));
  EXPECT_FALSE(FileStageObjectGroup(nullptr, index_.get()));
  EXPECT_EQ(index_->nextFresh, 0);
  EXPECT_EQ(GetAreaIndexGroup(7, index_.get()), &groups_[7]);
  for (int32_t n : {-1, 8, 65535}) EXPECT_EQ(GetAreaIndexGroup(n, index_.get()), nullptr) << n;
  EXPECT_EQ(GetAreaIndexGroup(0, nullptr), nullptr);
  EXPECT_FALSE(RemoveHeightNode(index_.get(), 0, kStageAreaListCount));
}

// Marking lists 5 and 7 for one pass links groups 1 and 3 from list 5,
// then only group 2 from list 7 (group 1 was met already), each at the
// chain's head; groups beyond the index or the chain are passed over.
TEST_F(StageAreaIndexTest, APassLinksEachGroupOfItsListsOnceIntoItsChain) {
  const auto push = [&](uint16_t group, int32_t list) {
    StageAreaNode* node = AllocHeightNode(index_.get());
    ASSERT_NE(node, nullptr);
    node->group = group;
    PushHeightNode(index_.get(), node, list);
  };
  push(3, 5);
  push(1, 5);
  push(1, 7);
  push(2, 7);
  push(8, 7);                // not a group of the index (it has 8)
  push(6, 7);                // beyond the chain's capacity of 6
  push(kStageAreaNone, 7);  // a node without a group
  std::vector<int32_t> next(8, -9);
  StageVisibleChain chain;
  chain.next = next.data();
  chain.capacity = 6;
  uint8_t marks[2] = {};
  const auto walk = [&] {
    std::vector<int32_t> out;
    for (int32_t n = chain.head; n >= 0 && out.size() < 16; n = chain.next[n]) out.push_back(n);
    return out;
  };
  EXPECT_EQ(MarkHeightChain(index_.get(), 5, marks, &chain), 2);
  EXPECT_EQ(walk(), (std::vector<int32_t>{3, 1}));
  EXPECT_EQ(MarkHeightChain(index_.get(), 7, marks, &chain), 1);
  EXPECT_EQ(walk(), (std::vector<int32_t>{2, 3, 1}));
  EXPECT_EQ(marks[0], 0x0E);
  EXPECT_EQ(marks[1], 0);
  EXPECT_EQ(MarkHeightChain(index_.get(), 5, marks, &chain), 0) << "the pass met them already";
  EXPECT_EQ(next[6], -9);
  EXPECT_EQ(next[7], -9);
  // Lists the pass cannot walk, and missing records.
  for (int32_t list : {kStageAreaListFree, kStageAreaListCount, -1, 1000}) {
    EXPECT_EQ(MarkHeightChain(index_.get(), list, marks, &chain), 0) << list;
  }
  EXPECT_EQ(MarkHeightChain(nullptr, 5, marks, &chain), 0);
  EXPECT_EQ(MarkHeightChain(index_.get(), 5, nullptr, &chain), 0);
  EXPECT_EQ(MarkHeightChain(index_.get(), 5, marks, nullptr), 0);
  EXPECT_EQ(walk(), (std::vector<int32_t>{2, 3, 1}));

  // A list whose first node links back to itself ends once every node
  // was seen.
  index_->nodes[index_->heads[5]].next = index_->heads[5];
  uint8_t fresh[2] = {};
  chain.head = -1;
  EXPECT_EQ(MarkHeightChain(index_.get(), 5, fresh, &chain), 1);
  EXPECT_EQ(walk(), (std::vector<int32_t>{1}));
}

TEST_F(StageAreaIndexTest, TheHeightWalkReadsOnlyTheHeightListAndSurvivesABrokenChain) {
  groups_[0].firstEntry = nullptr;
  StageObjectEntry part;
  InitStageObjectEntry(&part);
  part.worldMin = {600, 0, 600, 1};
  part.worldMax = {1400, 900, 700, 1};
  Group(0, 0)->firstEntry = &part;
  groups_[0].entryCount = 1;
  ASSERT_TRUE(FileStageObjectGroup(&groups_[0], index_.get()));
  const S_VECTOR4 p{1000, 0, 650, 1};
  float height = 0.0f;
  EXPECT_FALSE(GetGridObjectHeight(&p, index_.get(), &height)) << "not a height object";
  ASSERT_TRUE(UnfileStageObjectGroup(index_.get(), &groups_[0]));
  groups_[0].flags = kStageGroupHeightObject;
  ASSERT_TRUE(FileStageObjectGroup(&groups_[0], index_.get()));
  EXPECT_TRUE(GetGridObjectHeight(&p, index_.get(), &height));
  EXPECT_EQ(height, 900.0f);
  // A chain that loops back on itself still ends.
  const uint16_t head = index_->heads[kStageAreaListHeight];
  index_->nodes[head].next = head;
  EXPECT_TRUE(GetGridObjectHeight(&p, index_.get(), &height));
  EXPECT_FALSE(GetGridObjectHeight(&p, nullptr, &height));
}

// A group used and then reinitialised is back at rest in every field its
// users read: placement and box at the origin, unit scale, identity
// matrix, no parts, definitions or gimmick, no battle number, class 5.
TEST(StageObjectInitialState, AUsedGroupIsBackAtRestAfterItsInitialiser) {
  StageObjectGroup group;
  StageObjectEntry part;
  const StageObjectDefinition definition;
  group.position = S_VECTOR4{1.0f, 2.0f, 3.0f, 1.0f};
  group.scale = S_VECTOR4{2.0f, 2.0f, 2.0f, 0.0f};
  group.worldMatrix.m[3][0] = 50.0f;
  group.boxMax = S_VECTOR4{9.0f, 9.0f, 9.0f, 1.0f};
  group.firstEntry = &part;
  group.definition = &definition;
  group.gimmick = reinterpret_cast<CGimmickBasic*>(&part);
  group.id = 4;
  group.entryCount = 1;
  group.battleWord = 7;
  group.flags = kStageGroupHeightObject | kStageGroupGateOwned;
  group.largestEntryClass = 9;
  group.diagonal = group.horizontalDiagonal = 3.0f;
  InitStageObjectGroup(&group);
  const auto isVector = [](const S_VECTOR4& v, float x, float y, float z, float w) {
    return v.x == x && v.y == y && v.z == z && v.w == w;
  };
  EXPECT_TRUE(isVector(group.position, 0, 0, 0, 1));
  EXPECT_TRUE(isVector(group.rotation, 0, 0, 0, 1));
  EXPECT_TRUE(isVector(group.scale, 1, 1, 1, 1));
  for (const S_VECTOR4* v : {&group.centre, &group.boxMin, &group.boxMax}) EXPECT_TRUE(isVector(*v, 0, 0, 0, 1));
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_EQ(group.worldMatrix.m[r][c], r == c ? 1.0f : 0.0f) << r << c;
  }
  EXPECT_EQ(group.firstEntry, nullptr);
  EXPECT_EQ(group.definition, nullptr);
  EXPECT_EQ(group.placement, nullptr);
  EXPECT_EQ(group.gimmick, nullptr);
  EXPECT_EQ(group.id, -1);
  EXPECT_EQ(group.entryCount, 0);
  EXPECT_EQ(group.battleWord, -1);
  EXPECT_EQ(group.flags, 0);
  EXPECT_EQ(group.largestEntryClass, 5);
  EXPECT_EQ(group.diagonal, 0.0f);
  EXPECT_EQ(group.horizontalDiagonal, 0.0f);
}

// A part tilted about x (a lowered ramp, a rocking hull) has corners off
// the box's diagonal that reach farthest up and down.
TEST(StageObjectBounds, ATiltedPartIsBoundedByEveryCorner) {
  StageObjectEntry part;
  part.localMin = S_VECTOR4{-10.0f, -10.0f, -10.0f, 1.0f};
  part.localMax = S_VECTOR4{10.0f, 10.0f, 10.0f, 1.0f};
  part.rotation = S_VECTOR4{0.38268343f, 0.0f, 0.0f, 0.92387953f};  // 45 degrees about x
  RebuildPartMatrix(&part);
  UpdatePartBounds(&part);
  const float reach = 10.0f * std::sqrt(2.0f);
  EXPECT_NEAR(part.worldMin.y, -reach, 1e-3f);
  EXPECT_NEAR(part.worldMax.y, reach, 1e-3f);
  EXPECT_NEAR(part.worldMin.z, -reach, 1e-3f);
  EXPECT_NEAR(part.worldMax.z, reach, 1e-3f);
  EXPECT_NEAR(part.worldMax.x, 10.0f, 1e-3f);
}

TEST(StageObjectBounds, PartsFollowTheirPlacementAndTheObjectSpansItsParts) {
  StagePartDefinition farClass;
  farClass.lodClass = 3;
  StageObjectEntry parts[2];
  // A box 20 wide in x and 4 deep in z, turned a quarter about Y and moved
  // to (100, 0, 0): 4 wide and 20 deep.
  parts[0].localMin = S_VECTOR4{-10.0f, 0.0f, -2.0f, 1.0f};
  parts[0].localMax = S_VECTOR4{10.0f, 6.0f, 2.0f, 1.0f};
  parts[0].rotation = S_VECTOR4{0.0f, 0.70710678f, 0.0f, 0.70710678f};
  parts[0].position = S_VECTOR4{100.0f, 0.0f, 0.0f, 1.0f};
  parts[0].definition = &farClass;
  RebuildPartMatrix(&parts[0]);
  UpdatePartBounds(&parts[0]);
  EXPECT_NEAR(parts[0].worldMin.x, 98.0f, 1e-3f);
  EXPECT_NEAR(parts[0].worldMax.x, 102.0f, 1e-3f);
  EXPECT_NEAR(parts[0].worldMin.z, -10.0f, 1e-3f);
  EXPECT_NEAR(parts[0].worldMax.z, 10.0f, 1e-3f);
  EXPECT_NEAR(parts[0].centre.y, 3.0f, 1e-4f);
  // The radius is the local box's diagonal, whatever the turn; the extent
  // the narrower world width (4 in x, not the 20 of its z).
  EXPECT_NEAR(parts[0].radius, std::sqrt(20.0f * 20.0f + 6.0f * 6.0f + 4.0f * 4.0f), 1e-3f);
  EXPECT_NEAR(parts[0].extent, 4.0f, 1e-3f);

  parts[1].localMin = S_VECTOR4{-1.0f, -1.0f, -1.0f, 1.0f};
  parts[1].localMax = S_VECTOR4{1.0f, 1.0f, 1.0f, 1.0f};
  parts[1].position = S_VECTOR4{-50.0f, 0.0f, 0.0f, 1.0f};
  RebuildPartMatrix(&parts[1]);
  UpdatePartBounds(&parts[1]);
  StageObjectGroup group;
  group.largestEntryClass = 0;
  group.firstEntry = parts;
  group.entryCount = 2;
  UpdateObjectBounds(&group);
  EXPECT_NEAR(group.boxMin.x, -51.0f, 1e-3f);
  EXPECT_NEAR(group.boxMax.x, 102.0f, 1e-3f);
  EXPECT_NEAR(group.centre.x, 25.5f, 1e-3f);
  EXPECT_EQ(group.largestEntryClass, 5) << "a part without definition counts as class 5";
  // The box spans 153 x 7 x 20: (-51, -1, -10) to (102, 6, 10).
  EXPECT_NEAR(group.diagonal, std::sqrt(153.0f * 153.0f + 7.0f * 7.0f + 20.0f * 20.0f), 1e-2f);
  EXPECT_NEAR(group.horizontalDiagonal, std::sqrt(153.0f * 153.0f + 20.0f * 20.0f), 1e-2f);

  StageObjectGroup empty;
  empty.centre = S_VECTOR4{7.0f, 0.0f, 0.0f, 1.0f};
  UpdateObjectBounds(&empty);
  UpdateObjectBounds(nullptr);
  UpdatePartBounds(nullptr);
  EXPECT_EQ(empty.centre.x, 7.0f) << "an object without parts keeps its bounds";
}

TEST_F(StageAreaIndexTest, ARefiledGroupMovesToTheListsOfItsNewPlace) {
  StageObjectSet objects;
  objects.areaIndex = index_.get();
  stage_.root.sets[0].objectSet = &objects;
  for (int32_t z = 0; z < 4; ++z) {
    for (int32_t x = 0; x < 4; ++x) {
      if ((x != 1 && x != 2) || z != 1) stage_.Cell(x, z).areaFirst = 7;
    }
  }
  ASSERT_TRUE(FileStageObjectGroup(Group(4, 0), index_.get()));
  ASSERT_EQ(ListOf(*index_, 3), (std::vector<int32_t>{4}));
  // Moved onto cell (3, 3), which carries area 7 alone.
  groups_[4].boxMin = {1600, 0, 1600, 1};
  groups_[4].boxMax = {1700, 100, 1700, 1};
  // The old area's list gives up its node although the group's present
  // box no longer covers that area.
  EXPECT_TRUE(RefileStageObjectGroup(&groups_[4]));
  EXPECT_TRUE(ListOf(*index_, 3).empty()) << "no stale node where the group stood";
  EXPECT_EQ(ListOf(*index_, 7), (std::vector<int32_t>{4}));
  // Filed where it stands, a refile takes it off and puts it back once.
  EXPECT_TRUE(RefileStageObjectGroup(&groups_[4]));
  EXPECT_EQ(ListOf(*index_, 7), (std::vector<int32_t>{4}));
  // A flag change alone moves it from the area lists to its special list
  // and onto the height list.
  groups_[4].flags = kStageGroupList1 | kStageGroupHeightObject;
  EXPECT_TRUE(RefileStageObjectGroup(&groups_[4]));
  EXPECT_EQ(ListOf(*index_, kStageAreaListFlag1), (std::vector<int32_t>{4}));
  EXPECT_EQ(ListOf(*index_, kStageAreaListHeight), (std::vector<int32_t>{4}));
  EXPECT_TRUE(ListOf(*index_, 7).empty());
  // Back to no flags: off both special lists, onto its area again.
  groups_[4].flags = 0;
  EXPECT_TRUE(RefileStageObjectGroup(&groups_[4]));
  EXPECT_TRUE(ListOf(*index_, kStageAreaListFlag1).empty());
  EXPECT_TRUE(ListOf(*index_, kStageAreaListHeight).empty());
  EXPECT_EQ(ListOf(*index_, 7), (std::vector<int32_t>{4}));
  StageObjectGroup stray;
  EXPECT_FALSE(RefileStageObjectGroup(&stray)) << "not one of the index's groups";
  EXPECT_FALSE(RefileStageObjectGroup(nullptr));
  stage_.root.sets[0].objectSet = nullptr;
  EXPECT_FALSE(RefileStageObjectGroup(&groups_[4])) << "no active object set";
}

// A view volume that keeps x within [minX, maxX] (every y and z).
hxgl::Frustum SlabAlongX(float minX, float maxX) {
  hxgl::Frustum view{};
  constexpr float kFar = 1.0e6f;
  view.planes[0] = S_VECTOR4{-1.0f, 0.0f, 0.0f, minX};
  view.planes[1] = S_VECTOR4{1.0f, 0.0f, 0.0f, -maxX};
  view.planes[2] = S_VECTOR4{0.0f, -1.0f, 0.0f, -kFar};
  view.planes[3] = S_VECTOR4{0.0f, 1.0f, 0.0f, -kFar};
  view.planes[4] = S_VECTOR4{0.0f, 0.0f, -1.0f, -kFar};
  view.planes[5] = S_VECTOR4{0.0f, 0.0f, 1.0f, -kFar};
  view.PrepareSignBits();
  return view;
}

// A view's pass: the groups of the mask's areas in view, then those of the
// three special lists, each linked once into the view's chain.
class ViewAreaGroupsTest : public StageAreaIndexTest {
 protected:
  void SetUp() override {
    StageAreaIndexTest::SetUp();
    // Only cells (1, 1) (area 3) and (2, 1) (areas 3 and 5) carry areas.
    for (int32_t z = 0; z < 4; ++z) {
      for (int32_t x = 0; x < 4; ++x) {
        if ((x != 1 && x != 2) || z != 1) stage_.Cell(x, z).areaFirst = -1;
        if (x != 2 || z != 1) stage_.Cell(x, z).areaSecond = -1;
      }
    }
    InitStageAreaIndex(index_.get(), groups_, 8, &stage_.layout);
    Place(0, 0, 600, 900);    // area 3
    Place(1, 0, 1100, 1400);  // areas 3 and 5
    Place(2, kStageGroupList1, 600, 900);
    Place(3, kStageGroupList2, 600, 900);
    Place(4, kStageGroupGateOwned, 600, 900);
    chain_.next = next_.data();
    chain_.capacity = 8;
  }
  void Place(int32_t n, uint8_t flags, float minX, float maxX) {
    groups_[n].flags = flags;
    groups_[n].boxMin = {minX, 0, 600, 1};
    groups_[n].boxMax = {maxX, 100, 700, 1};
    ASSERT_TRUE(FileStageObjectGroup(&groups_[n], index_.get()));
  }
  // The chain's groups, sorted (a group twice would show twice).
  std::vector<int32_t> Chain() const {
    std::vector<int32_t> out;
    for (int32_t n = chain_.head; n >= 0 && out.size() < 16; n = chain_.next[n]) out.push_back(n);
    std::sort(out.begin(), out.end());
    return out;
  }

  std::vector<int32_t> next_ = std::vector<int32_t>(8, -1);
  StageVisibleChain chain_;
};

TEST_F(ViewAreaGroupsTest, TheMasksAreasInViewAndTheSpecialListsAreCollectedOnce) {
  constexpr uint32_t kAll = ~0u;
  const hxgl::Frustum near = SlabAlongX(1100.0f, 2000.0f);
  const hxgl::Frustum away = SlabAlongX(1600.0f, 2000.0f);
  struct Case {
    const char* name;
    uint32_t mask0;
    const hxgl::Frustum* frustum;
    int32_t areaCulling;
    std::vector<int32_t> groups;
  };
  const Case cases[] = {
      {"every area, no frustum", kAll, nullptr, 1, {0, 1, 2, 3, 4}},
      {"area 5 alone", 1u << 5, nullptr, 1, {1, 2, 3, 4}},
      {"no area", 0, nullptr, 1, {2, 3, 4}},
      {"both areas in view", kAll, &near, 1, {0, 1, 2, 3, 4}},
      {"both areas out of view", kAll, &away, 1, {2, 3, 4}},
      {"out of view but area culling off", kAll, &away, 0, {0, 1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    index_->areaCulling = c.areaCulling;
    const uint32_t mask[4] = {c.mask0, 0, 0, 0};
    chain_.head = 6;  // a chain left from the last frame
    ASSERT_TRUE(CollectViewAreaGroups(index_.get(), 1, c.frustum, mask, &chain_));
    EXPECT_EQ(Chain(), c.groups);
    EXPECT_EQ(index_->workBlocks[1][0], [&] {
      uint32_t bits = 0;
      for (int32_t g : c.groups) bits |= 1u << g;
      return bits;
    }()) << "the view's own block holds the pass's marks";
    EXPECT_EQ(index_->workBlocks[0][0], 0) << "the other view's block is not touched";
  }
}

TEST_F(ViewAreaGroupsTest, WorkBlocksAreClearedPerViewAndBadCallsDoNothing) {
  index_->workBlocks[0][0] = 0xFF;
  index_->workBlocks[1][kStageAreaWorkBlockBytes - 1] = 0xFF;
  ClearAreaIndexWorkBlock(1, index_.get());
  EXPECT_EQ(index_->workBlocks[1][kStageAreaWorkBlockBytes - 1], 0);
  EXPECT_EQ(index_->workBlocks[0][0], 0xFF);
  for (int32_t n : {-1, 2}) ClearAreaIndexWorkBlock(n, index_.get());
  ClearAreaIndexWorkBlock(0, nullptr);
  EXPECT_EQ(index_->workBlocks[0][0], 0xFF);
  // A pass starts from a clear block: marks left in it hide no group.
  const uint32_t all[4] = {~0u, ~0u, ~0u, ~0u};
  ASSERT_TRUE(CollectViewAreaGroups(index_.get(), 0, nullptr, all, &chain_));
  EXPECT_EQ(Chain(), (std::vector<int32_t>{0, 1, 2, 3, 4}));

  chain_.head = 6;
  for (int32_t view : {-1, 2}) EXPECT_FALSE(CollectViewAreaGroups(index_.get(), view, nullptr, all, &chain_));
  EXPECT_FALSE(CollectViewAreaGroups(nullptr, 0, nullptr, all, &chain_));
  EXPECT_FALSE(CollectViewAreaGroups(index_.get(), 0, nullptr, nullptr, &chain_));
  EXPECT_FALSE(CollectViewAreaGroups(index_.get(), 0, nullptr, all, nullptr));
  EXPECT_EQ(chain_.head, 6) << "a refused pass leaves the chain";
  // Without a camera or a view environment the pass looks at every area.
  ASSERT_TRUE(CollectViewAreaGroups(index_.get(), 0, static_cast<const hxgl::S_CAMERA*>(nullptr), &chain_));
  EXPECT_EQ(Chain(), (std::vector<int32_t>{0, 1, 2, 3, 4}));
}

TEST_F(StageAreaIndexTest, AnAreaIsCulledWhenItsCellsLieOutsideTheView) {
  // Area 5 is cell x 2 alone: x 1000..1500.
  const hxgl::Frustum right = SlabAlongX(1100.0f, 2000.0f);
  EXPECT_FALSE(IsStageAreaCulled(index_.get(), &right, 5)) << "the cell's far half is in view";
  EXPECT_FALSE(IsStageAreaCulled(index_.get(), &right, 3));
  const hxgl::Frustum farRight = SlabAlongX(1600.0f, 2000.0f);
  EXPECT_TRUE(IsStageAreaCulled(index_.get(), &farRight, 5));
  EXPECT_TRUE(IsStageAreaCulled(index_.get(), &farRight, 3));
  // Areas outside 0..127, an area no cell carries, no index or view: never
  // culled.
  for (int32_t area : {128, -1, 4}) EXPECT_FALSE(IsStageAreaCulled(index_.get(), &farRight, area)) << area;
  EXPECT_FALSE(IsStageAreaCulled(nullptr, &farRight, 5));
  EXPECT_FALSE(IsStageAreaCulled(index_.get(), nullptr, 5));
  // Stages 140..179 turn area culling off.
  stage_.layout.stageNumber = 150;
  InitStageAreaIndex(index_.get(), groups_, 8, &stage_.layout);
  EXPECT_FALSE(IsStageAreaCulled(index_.get(), &farRight, 5));
}

// Every slot of every part is forgotten; only on a screen with the detach
// flag is each running effect (and no empty slot) first detached from its
// part, so none keeps reading a part that may go with its set.
struct EffectDetachFake {
  uint32_t screenFlags = 0;
  std::vector<int32_t> detached;
};
EffectDetachFake g_detach;

TEST(StageObjectEffects, ForgottenEffectsAreDetachedOnlyOnScreensThatAskForIt) {
  ScopedServices<&GetRenderFrameServices, &InstallRenderFrameServices> frame;
  ScopedServices<&GetStageServices, &InstallStageServices> stage;
  frame->currentScreenFlag = [](uint32_t bits) { return (g_detach.screenFlags & bits) != 0; };
  stage->detachStageEffect = [](int32_t handle) { g_detach.detached.push_back(handle); };
  struct Case {
    const char* name;
    uint32_t screenFlags;
    std::vector<int32_t> detached;
  };
  const Case cases[] = {
      {"the detach flag", kStageScreenDetachEffects, {7, 0, 254}},
      {"the detach flag among others", kStageScreenDetachEffects | 0x40, {7, 0, 254}},
      {"other flags only", 0x40 | 0x1, {}},
      {"no flag", 0, {}},
  };
  for (const Case& c : cases) {
    g_detach = EffectDetachFake{};
    g_detach.screenFlags = c.screenFlags;
    StageObjectEntry parts[2];
    parts[0].effectSlots[0] = 7;
    parts[0].effectSlots[3] = 0;
    parts[1].effectSlots[kStagePartEffectSlots - 1] = 254;
    StageObjectGroup group;
    group.firstEntry = parts;
    group.entryCount = 2;
    ReleaseObjectEffects(&group);
    EXPECT_EQ(g_detach.detached, c.detached) << c.name;
    for (const StageObjectEntry& part : parts) {
      for (uint8_t slot : part.effectSlots) EXPECT_EQ(slot, kStagePartNoEffect) << c.name;
    }
  }
  g_detach = EffectDetachFake{};
  g_detach.screenFlags = kStageScreenDetachEffects;
  StageObjectGroup empty;
  ReleaseObjectEffects(&empty);
  ReleaseObjectEffects(nullptr);
  EXPECT_TRUE(g_detach.detached.empty());
}

TEST(StageObjectEffects, AGroupListForgetsTheEffectsOfEveryGroupOnIt) {
  ScopedServices<&GetRenderFrameServices, &InstallRenderFrameServices> frame;
  ScopedServices<&GetStageServices, &InstallStageServices> stage;
  g_detach = EffectDetachFake{};
  g_detach.screenFlags = kStageScreenDetachEffects;
  frame->currentScreenFlag = [](uint32_t bits) { return (g_detach.screenFlags & bits) != 0; };
  stage->detachStageEffect = [](int32_t handle) { g_detach.detached.push_back(handle); };
  StageObjectEntry parts[3];
  parts[0].effectSlots[1] = 3;
  parts[1].effectSlots[0] = 4;
  parts[2].effectSlots[7] = 5;
  StageObjectGroup groups[3];
  groups[0].firstEntry = &parts[0];
  groups[0].entryCount = 1;
  groups[1].firstEntry = &parts[1];
  groups[1].entryCount = 2;  // parts 1 and 2
  // groups[2] has no parts.
  ClearGroupEffectIds(groups, 2);
  EXPECT_EQ(g_detach.detached, (std::vector<int32_t>{3, 4, 5})) << "every part of every group on the list";
  for (const StageObjectEntry& part : parts) {
    for (uint8_t slot : part.effectSlots) EXPECT_EQ(slot, kStagePartNoEffect);
  }
  parts[0].effectSlots[0] = 9;
  ClearGroupEffectIds(groups, 0);
  ClearGroupEffectIds(groups, -3);
  ClearGroupEffectIds(nullptr, 3);
  EXPECT_EQ(parts[0].effectSlots[0], 9) << "an empty list touches nothing";
  EXPECT_EQ(g_detach.detached.size(), 3u);
}

TEST(StageObjectEntryArray, ReleasingAnArrayReleasesEveryEntryAndClearsThePointer) {
  TestAllocator allocator;
  StageObjectEntry* entries = AllocateStageObjectEntries(3, &allocator);
  ASSERT_NE(entries, nullptr);
  // The collision words belong to the set and outlive the array: each
  // entry's release marks its first id given back (an id beyond the
  // world's table, so no world is needed to see it).
  StagePartDefinition farClass;
  farClass.lodClass = 9;
  int32_t ids[3] = {5000, 5001, 5002};
  for (int32_t i = 0; i < 3; ++i) {
    entries[i].definition = &farClass;
    entries[i].collisionIds = &ids[i];
    entries[i].collisionSlots = 1;
  }
  ReleaseStageObjectEntryArray(&entries, 3, &allocator);
  for (int32_t id : ids) EXPECT_EQ(id, -1) << "every entry was released, not only the first";
  EXPECT_EQ(entries, nullptr);
  EXPECT_EQ(allocator.LiveBlocks(), 0);
  ReleaseStageObjectEntryArray(&entries, 3, &allocator);
  ReleaseStageObjectEntryArray(nullptr, 3, &allocator);
}

// The index comes back to its allocator once and the holder is cleared; a
// second release, or a holder that holds none, frees nothing more.
TEST(StageAreaIndexRecord, ReleasingFreesTheIndexOnceAndClearsTheHolder) {
  TestAllocator allocator;
  StageAreaIndex* index = NewOnAllocator<StageAreaIndex>(&allocator, kGameWorkTag);
  ASSERT_NE(index, nullptr);
  StageObjectGroup groups[2];
  InitStageAreaIndex(index, groups, 2, nullptr);
  StageAreaIndex* holder = index;
  ReleaseAreaIndexRecord(&allocator, &holder);
  EXPECT_EQ(holder, nullptr);
  EXPECT_EQ(allocator.LiveBlocks(), 0);
  ReleaseAreaIndexRecord(&allocator, &holder);
  ReleaseAreaIndexRecord(&allocator, nullptr);
  EXPECT_EQ(allocator.BadFrees(), 0);

  // A caller's own index (no allocator) is emptied and let go, not freed.
  auto own = std::make_unique<StageAreaIndex>();
  InitStageAreaIndex(own.get(), groups, 2, nullptr);
  StageAreaIndex* ownHolder = own.get();
  ReleaseAreaIndexRecord(nullptr, &ownHolder);
  EXPECT_EQ(ownHolder, nullptr);
  EXPECT_EQ(own->groups, nullptr);
  EXPECT_EQ(own->groupCount, 0);
  EXPECT_EQ(GetAreaIndexGroup(0, own.get()), nullptr);
}

}  // namespace

namespace {

// A set with its instance pools and two entries drawn from them.
struct DrawnObjectSet {
  explicit DrawnObjectSet(TestAllocator* allocator) {
    set.allocator = allocator;
    for (StageObjectEntry& entry : entries) InitStageObjectEntry(&entry);
    set.entries = entries;
    set.entryCount = 2;
    made = CreateStageObjectSetPools(&set);
    if (!made) return;
    entries[0].displayIndex = 7;
    entries[0].clothObject = 3;
    entries[0].draw = &draw;
    draw.model = &set.modelObjects->models[1];
    draw.alternate = &set.modelObjects->models[2];
    draw.cloth = &set.modelObjects->cloths[3];
    entries[1].displayIndex = 8;
  }
  void ExpectReleased() const {
    EXPECT_EQ(set.modelObjects, nullptr);
    EXPECT_EQ(set.drawLists, nullptr);
    for (const StageObjectEntry& entry : entries) {
      EXPECT_EQ(entry.displayIndex, -1);
      EXPECT_EQ(entry.clothObject, -1);
    }
    EXPECT_EQ(draw.model, nullptr) << "no pointer into the freed pools is left";
    EXPECT_EQ(draw.alternate, nullptr);
    EXPECT_EQ(draw.cloth, nullptr);
    EXPECT_EQ(set.entries, entries) << "the objects stay";
    EXPECT_EQ(set.entryCount, 2);
  }

  StageObjectSet set;
  StageObjectEntry entries[2];
  StagePartDraw draw;
  bool made = false;
};

TEST(StageObjectDrawReleaseTest, TheInstancesAndIndexesGoAndTheObjectsStay) {
  TestAllocator allocator;
  DrawnObjectSet drawn(&allocator);
  ASSERT_TRUE(drawn.made);
  ReleaseStageObjectDisplayLists(&drawn.set);
  drawn.ExpectReleased();
  EXPECT_EQ(allocator.LiveBlocks(), 0);
  ReleaseStageObjectDisplayLists(&drawn.set);  // twice: nothing left to give back
  ReleaseStageObjectDisplayLists(nullptr);

  DrawnObjectSet again(&allocator);
  ASSERT_TRUE(again.made);
  StageSet stageSet;
  stageSet.objectSet = &again.set;
  ReleaseStageSetObjects(&stageSet);  // without settings
  again.ExpectReleased();
  EXPECT_EQ(allocator.LiveBlocks(), 0);
  ReleaseStageSetObjects(nullptr);
}

TEST(StageObjectDrawReleaseTest, TheRootReleasesOnlyTheSetsThatHoldAStage) {
  TestAllocator allocator;
  struct Case {
    int32_t stageNumber;
    bool released;
  };
  const Case cases[] = {{0, true}, {179, true}, {-1, false}, {180, false}};
  auto root = std::make_unique<StageRoot>();
  std::vector<std::unique_ptr<DrawnObjectSet>> drawn;
  root->setCount = 4;
  for (int32_t b = 0; b < 4; ++b) {
    drawn.push_back(std::make_unique<DrawnObjectSet>(&allocator));
    ASSERT_TRUE(drawn.back()->made);
    root->sets[b].objectSet = &drawn.back()->set;
    root->stageNumber[b] = cases[b].stageNumber;
  }
  root->ReleaseObjects();
  for (int32_t b = 0; b < 4; ++b) {
    SCOPED_TRACE(cases[b].stageNumber);
    if (cases[b].released) {
      drawn[b]->ExpectReleased();
    } else {
      EXPECT_NE(drawn[b]->set.modelObjects, nullptr);
      EXPECT_EQ(drawn[b]->entries[0].displayIndex, 7);
    }
  }
  // Sets past the count are not the root's.
  ReleaseStageObjectDisplayLists(&drawn[2]->set);
  root->stageNumber[2] = 5;
  DrawnObjectSet beyond(&allocator);
  ASSERT_TRUE(beyond.made);
  root->sets[3].objectSet = &beyond.set;
  root->stageNumber[3] = 5;
  root->setCount = 3;
  root->ReleaseObjects();
  EXPECT_NE(beyond.set.modelObjects, nullptr);
  ReleaseStageObjectDisplayLists(&beyond.set);
  ReleaseStageObjectDisplayLists(&drawn[3]->set);
  EXPECT_EQ(allocator.LiveBlocks(), 0);
  for (StageSet& set : root->sets) set = StageSet{};
}

}  // namespace
