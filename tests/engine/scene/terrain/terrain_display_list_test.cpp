// Terrain display lists: the level of detail chosen by lodScale, the
// visiting order by quadrant, capacity, the world-matrix flag and the eye,
// morph classes and their plane, a view straight down, node boxes for the
// occluder and the removal of occluded patches.

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <vector>

#include "engine/scene/camera.h"
#include "engine/scene/occluder.h"
#include "engine/scene/terrain/terrain_display_list.h"
#include "tests/engine/scene/terrain/terrain_test_support.h"
#include "tools/data_writers/occluder_file_writer.h"

namespace hxgl::test {
namespace {

const S_MATRIX44 kListIdentity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

class TerrainListTest : public TerrainTest {
 protected:
  void TearDown() override {
    if (list != nullptr) list->Release();
    if (terrain != nullptr) terrain->Release();
    TerrainTest::TearDown();
  }
  void LoadQuadtree(uint8_t depth, bool innerGeometry, float size = 64.0f) {
    terrain = Load(datawriters::QuadtreeTerrain(depth, size, innerGeometry));
    ASSERT_NE(terrain, nullptr);
    list = CTerrainDisplayList::Create(&allocator, terrain->counts.leafNodes + terrain->counts.nodes);
    ASSERT_NE(list, nullptr);
  }
  void Look(float ex, float ey, float ez, float tx, float ty, float tz) {
    camera.Setup({ex, ey, ez, 1}, {tx, ty, tz, 1}, {0, 1, 0, 0}, 0, 1.2f, 0.5f, 2000, 1.5f, 1);
  }
  bool Build(float lodScale, const S_MATRIX44& world = kListIdentity) {
    return CTerrain::BuildDisplayList(&world, list, terrain, &camera.params, lodScale);
  }
  // The child slot (x sign in bit 0, z sign in bit 1) of an entry's node.
  static int Slot(const S_TERRAIN_LIST_ENTRY& e) {
    return (e.node->centre[0] > 0 ? 1 : 0) | (e.node->centre[2] > 0 ? 2 : 0);
  }

  CBlendMapTerrain* terrain = nullptr;
  CTerrainDisplayList* list = nullptr;
  CCamera camera;
};

TEST_F(TerrainListTest, CreateTakesOneTemporaryBlock) {
  LoadQuadtree(0, true);
  EXPECT_EQ(list->GetRefCount(), 1);
  EXPECT_EQ(list->capacity, 2u);
  EXPECT_EQ(std::bit_cast<uint32_t>(list->morphStart), 0x3F2AAAABu);
  EXPECT_EQ(allocator.Tags().back().kind, 21u);
  list->SetMorphStartFraction(10.0f);
  EXPECT_EQ(list->morphStart, 1.0f);
  list->SetMorphStartFraction(-1.0f);
  EXPECT_EQ(list->morphStart, 0.0f);
}

TEST_F(TerrainListTest, LodScaleChoosesTheLevel) {
  LoadQuadtree(2, true);
  Look(0, 60, 90, 0, 0, 0);
  // FLT_MAX: the root is near enough at any distance, added whole.
  ASSERT_TRUE(Build(FLT_MAX));
  ASSERT_EQ(list->count, 1u);
  EXPECT_EQ(list->entries[0].node, terrain->Root());
  EXPECT_EQ(list->rootRange, -FLT_MAX);
  // Not above 0: every visible leaf.
  for (const float scale : {0.0f, -3.0f}) {
    ASSERT_TRUE(Build(scale));
    EXPECT_EQ(list->count, 16u) << scale;
    EXPECT_EQ(list->rootRange, FLT_MAX);
    for (uint32_t i = 0; i < list->count; ++i) {
      EXPECT_EQ(list->entries[i].patch->level, 2) << i;
      EXPECT_LE(list->entries[i].nearDistance, list->entries[i].farDistance);
    }
  }
  // In between: the root range is 2^(D-1) x leaf size / (2 tan(fovy/2) x scale).
  ASSERT_TRUE(Build(0.5f));
  EXPECT_FLOAT_EQ(list->rootRange, 2.0f * 16.0f / (std::tan(0.6f) * 2.0f * 0.5f));
  EXPECT_EQ(CTerrain::GetLodDistance(terrain, 0.0f, 1.2f), FLT_MAX);
  EXPECT_FLOAT_EQ(CTerrain::GetLodDistance(terrain, 2.0f, 1.2f), 16.0f / (std::tan(0.6f) * 4.0f));
}

TEST_F(TerrainListTest, ChildrenAreVisitedNearestFirst) {
  LoadQuadtree(1, false);
  struct Case {
    float ex, ez;  // the eye, looking at the centre
    uint32_t quadrant;
    int order[4];
  } cases[] = {{-90, -90, 0, {0, 1, 2, 3}}, {90, -90, 1, {1, 3, 0, 2}},
               {-90, 90, 2, {2, 0, 3, 1}}, {90, 90, 3, {3, 2, 1, 0}}};
  for (const Case& c : cases) {
    Look(c.ex, 80, c.ez, 0, 0, 0);
    ASSERT_TRUE(Build(0.0f));
    EXPECT_EQ(list->quadrant, c.quadrant) << c.ex << "," << c.ez;
    ASSERT_EQ(list->count, 4u);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(Slot(list->entries[k]), c.order[k]) << c.quadrant << " " << k;
  }
}

TEST_F(TerrainListTest, ACapacityKeepsTheFirstVisited) {
  LoadQuadtree(2, false);
  Look(0, 60, 90, 0, 0, 0);
  ASSERT_TRUE(Build(0.0f));
  ASSERT_EQ(list->count, 16u);
  const std::vector<S_TERRAIN_LIST_ENTRY> all(list->entries, list->entries + 16);
  CTerrainDisplayList* small = CTerrainDisplayList::Create(&allocator, 4);
  ASSERT_TRUE(CTerrain::BuildDisplayList(&kListIdentity, small, terrain, &camera.params, 0.0f));
  ASSERT_EQ(small->count, 4u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(small->entries[i].node, all[i].node) << i;
  small->Release();
}

TEST_F(TerrainListTest, TheListKeepsItsWorldAndItsEye) {
  LoadQuadtree(1, false);
  Look(0, 50, 80, 0, 0, 0);
  ASSERT_TRUE(Build(0.0f));
  EXPECT_EQ(list->flags & kTerrainListWorldNotIdentity, 0u);
  EXPECT_EQ(list->camera.eye.z, 80.0f);
  // The front plane runs along the view, through the eye: -z here.
  EXPECT_NEAR(list->front.x, 0.0f, 1e-6f);
  EXPECT_NEAR(list->front.z, -1.0f, 1e-6f);
  EXPECT_NEAR(list->front.w, 80.0f, 1e-4f);
  // Moved by 30 along z: the eye is taken into terrain space.
  S_MATRIX44 moved = kListIdentity;
  moved.m[3][2] = 30.0f;
  ASSERT_TRUE(Build(0.0f, moved));
  EXPECT_EQ(list->flags & kTerrainListWorldNotIdentity, kTerrainListWorldNotIdentity);
  EXPECT_EQ(list->world.m[3][2], 30.0f);
  EXPECT_NEAR(list->front.w, 50.0f, 1e-4f);
}

TEST_F(TerrainListTest, AViewStraightDownSelectsEveryVisibleLeaf) {
  LoadQuadtree(2, true);
  camera.Setup({0, 200, 0, 1}, {0, 0, 0, 1}, {0, 0, -1, 0}, 0, 1.2f, 0.5f, 2000, 1.5f, 1);
  ASSERT_TRUE(Build(1.0f));
  EXPECT_EQ(list->front.x, 0.0f);
  EXPECT_EQ(list->front.z, 0.0f);
  EXPECT_EQ(list->front.w, 0.0f);
  EXPECT_EQ(list->count, 16u);
  for (uint32_t i = 0; i < list->count; ++i) {
    EXPECT_EQ(list->entries[i].nearDistance, 0.0f);
    EXPECT_FALSE(std::isnan(list->entries[i].farDistance));
  }
}

TEST_F(TerrainListTest, NullListsAndEmptyTerrainsChangeNothing) {
  LoadQuadtree(1, true);
  Look(0, 50, 80, 0, 0, 0);
  EXPECT_FALSE(CTerrain::BuildDisplayList(&kListIdentity, nullptr, terrain, &camera.params, 0.0f));
  terrain->counts.vertexBytes = terrain->counts.indexBytes = 0;
  list->count = 3;
  list->quadrant = 2;
  EXPECT_TRUE(Build(0.0f));
  EXPECT_EQ(list->count, 3u);
  EXPECT_EQ(list->quadrant, 2u);
}

TEST_F(TerrainListTest, MorphClassesAndTheirPlane) {
  LoadQuadtree(0, true);
  list->front = {1, 0, 0, 0};
  list->rootRange = 8.0f;
  list->morphStart = 0.5f;
  list->count = 1;
  // Level 0: size 16, half 8, morph start 12; class 1 below 12 at the far
  // side, 3 from 16 at the near side.
  struct Case {
    float nearDistance, farDistance;
    int32_t expected;
  } cases[] = {{16.0f, 20.0f, 3}, {15.99f, 20.0f, 2}, {0.0f, 12.0f, 2}, {0.0f, 11.99f, 1}};
  for (const Case& c : cases) {
    list->entries[0] = {terrain->Root(), terrain->patches, c.nearDistance, c.farDistance};
    S_VECTOR4 plane;
    EXPECT_EQ(CTerrainDisplayList::ClassifyPatch(0, list, &plane, 0), c.expected) << c.nearDistance << " " << c.farDistance;
    EXPECT_FLOAT_EQ(plane.x * 12.0f + plane.w, 0.0f);
    EXPECT_FLOAT_EQ(plane.x * 16.0f + plane.w, 1.0f);
  }
  // Level 1 halves the size.
  S_VECTOR4 plane;
  CTerrainDisplayList::ClassifyPatch(1, list, &plane, 0);
  EXPECT_FLOAT_EQ(plane.x * 6.0f + plane.w, 0.0f);
  EXPECT_FLOAT_EQ(plane.x * 8.0f + plane.w, 1.0f);
}

TEST_F(TerrainListTest, NodeBoxesForTheOccluder) {
  LoadQuadtree(0, true);
  S_TERRAIN_NODE flat = *terrain->Root();
  flat.centre[0] = 2.0f;
  flat.halfExtents[1] = 0.0f;
  S_TERRAIN_BOX_TRANSFORM plain;
  MakeTerrainBoxTransform(&plain, nullptr, false, nullptr);
  S_ORIENTED_BOX box;
  MakeTerrainNodeBox(&plain, &flat, &box);
  EXPECT_EQ(box.half_extents.y, 1.1920929e-05f);
  EXPECT_EQ(box.centre.x, 2.0f);
  // Scaled by 2 along x and moved: lengths scale the extents, the centre
  // goes through the whole matrix.
  S_MATRIX44 scaled = kListIdentity;
  scaled.m[0][0] = 2.0f;
  scaled.m[3][0] = 5.0f;
  S_TERRAIN_BOX_TRANSFORM transform;
  MakeTerrainBoxTransform(&transform, nullptr, true, &scaled);
  EXPECT_EQ(transform.lengths.x, 2.0f);
  EXPECT_EQ(transform.axes[0].x, 1.0f);
  MakeTerrainNodeBox(&transform, &flat, &box);
  EXPECT_EQ(box.centre.x, 9.0f);
  EXPECT_EQ(box.half_extents.x, 2.0f * flat.halfExtents[0]);
}

TEST_F(TerrainListTest, OccludedPatchesAreRemovedInOrder) {
  LoadQuadtree(1, false, 16.0f);
  Look(0, 4, 40, 0, 0, 0);
  ASSERT_TRUE(Build(0.0f));
  ASSERT_EQ(list->count, 4u);
  // A wall in front of the +x half, tall enough to hide its patches.
  COccluder* occluder = COccluder::Create(&allocator);
  const std::vector<uint8_t> wall =
      datawriters::BuildOccluderFile({{{{-0.5f, -5, 20}, {30, -5, 20}, {30, 30, 20}, {-0.5f, 30, 20}}}});
  CByteArrayInputStream stream;
  stream.Open(wall.data(), static_cast<uint32_t>(wall.size()));
  ASSERT_GE(COccluder::Load(&stream, occluder), 0);
  COccluder::Update(occluder, &camera.params);
  std::vector<int> before;
  for (uint32_t i = 0; i < list->count; ++i) before.push_back(Slot(list->entries[i]));
  S_TERRAIN_BOX_TRANSFORM transform;
  MakeTerrainBoxTransform(&transform, occluder, false, nullptr);
  CTerrainDisplayList::RemoveOccluded(&transform, list);
  std::vector<int> after;
  for (uint32_t i = 0; i < list->count; ++i) after.push_back(Slot(list->entries[i]));
  std::vector<int> expected;
  for (const int s : before) {
    if ((s & 1) == 0) expected.push_back(s);
  }
  EXPECT_EQ(after, expected);
  occluder->Release();
}

}  // namespace
}  // namespace hxgl::test
