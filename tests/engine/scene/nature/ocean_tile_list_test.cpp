#include "engine/scene/nature/ocean_tile_list.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/collision/frustum.h"
#include "engine/scene/camera.h"
#include "engine/scene/nature/ocean_tile_mesh.h"

namespace {

struct TileListView {
  hxgl::CCamera camera;
  hxgl::Frustum frustum;
};

void TileListLook(TileListView* v, hxgl::S_VECTOR4 eye, hxgl::S_VECTOR4 target, float farPlane = 40000.0f) {
  v->camera.Setup(eye, target, {0.0f, 1.0f, 0.0f, 0.0f}, 0.0f, 1.0f, 10.0f, farPlane, 1.5f, 0.0f);
  hxgl::ExtractFrustumPlanes(&v->camera.params.viewProjection, &v->frustum);
  v->frustum.PrepareSignBits();
}

TEST(OceanTileList, ALookAtTheSkyMissesTheSea) {
  TileListView v;
  TileListLook(&v, {0.0f, 100.0f, 0.0f, 1.0f}, {0.0f, 5000.0f, 100.0f, 1.0f});
  float rect[4];
  EXPECT_FALSE(hxgl::OceanVisibleRect(v.frustum, 0.0f, rect));
  // A camera under the sea looking down does not see its surface either.
  TileListLook(&v, {0.0f, -100.0f, 0.0f, 1.0f}, {0.0f, -5000.0f, 100.0f, 1.0f});
  EXPECT_FALSE(hxgl::OceanVisibleRect(v.frustum, 0.0f, rect));
  TileListLook(&v, {0.0f, 100.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1000.0f, 1.0f});
  ASSERT_TRUE(hxgl::OceanVisibleRect(v.frustum, 0.0f, rect));
  EXPECT_LT(rect[0], 0.0f);
  EXPECT_GT(rect[2], 0.0f);
  EXPECT_GT(rect[3], 30000.0f);  // the far plane's edge on the water
  EXPECT_LT(rect[1], rect[3]);
}

TEST(OceanTileList, ListsVisibleTilesNearestFirstWithinTheCapacity) {
  TileListView v;
  TileListLook(&v, {500.0f, 2000.0f, 500.0f, 1.0f}, {-3000.0f, 0.0f, -3000.0f, 1.0f});
  float rect[4];
  ASSERT_TRUE(hxgl::OceanVisibleRect(v.frustum, 0.0f, rect));
  float thresholds[3];
  hxgl::BuildOceanLevelThresholds(thresholds, 1000.0f, 1000.0f, 30000.0f);
  hxgl::OceanTileListInput input{&v.camera.params, &v.frustum, rect, 1000.0f, 1000.0f, 0.0f,
                                 {{500.0f, 20.0f, 500.0f, 0.0f}, {-500.0f, -20.0f, -500.0f, 0.0f}},
                                 thresholds, 100000, nullptr, nullptr};
  std::vector<hxgl::OceanTileInstance> tiles(input.capacity);
  std::vector<uint32_t> ranges(input.capacity);
  const uint32_t all = hxgl::ListOceanTiles(input, tiles.data(), ranges.data());
  ASSERT_GT(all, 20u);
  // Looking towards -x and -z: the first tile is the one nearest the eye
  // in both, and every level follows the distance ahead.
  EXPECT_GT(tiles[0].x, tiles[all - 1].x);
  EXPECT_GT(tiles[0].z, tiles[all - 1].z);
  bool sawFar = false;
  for (uint32_t i = 0; i < all; ++i) {
    EXPECT_LT(ranges[i], hxgl::kOceanRangeCount);
    sawFar = sawFar || ranges[i] / 9 == 2;
    EXPECT_EQ(std::fmod(tiles[i].x - 500.0f, 1000.0f), 0.0f);
  }
  EXPECT_TRUE(sawFar);
  // At most C - 1 tiles: the first of the full list.
  const std::vector<hxgl::OceanTileInstance> full(tiles.begin(), tiles.begin() + all);
  input.capacity = 8;
  EXPECT_EQ(hxgl::ListOceanTiles(input, tiles.data(), ranges.data()), 7u);
  for (uint32_t i = 0; i < 7; ++i) {
    EXPECT_EQ(tiles[i].x, full[i].x);
    EXPECT_EQ(tiles[i].z, full[i].z);
  }
  // A filter sees each tile with its level and can drop it.
  struct Seen {
    uint32_t count = 0;
  } seen;
  input.capacity = 100000;
  input.filter = [](const hxgl::S_VECTOR4& centre, const hxgl::OceanGridBox& box, const hxgl::S_CAMERA&,
                    uint32_t level, void* data) {
    EXPECT_EQ(box.max.x, centre.x + 500.0f);
    EXPECT_LT(level, 3u);
    ++static_cast<Seen*>(data)->count;
    return centre.x < 0.0f;
  };
  input.filterData = &seen;
  const uint32_t kept = hxgl::ListOceanTiles(input, tiles.data(), ranges.data());
  EXPECT_EQ(seen.count, all);
  EXPECT_LT(kept, all);
  for (uint32_t i = 0; i < kept; ++i) EXPECT_GT(tiles[i].x, 0.0f);
}

TEST(OceanTileList, ClipDepthOfTheFarDistanceAndAStraightDownView) {
  // Level view: e = d, L = (d - n) f / (d (f - n)).
  const float level = hxgl::OceanClipDepth({1.0f, 0.0f, 0.0f, 0.0f}, 0.0f, 0.0f, 30000.0f, 10.0f, 40000.0f);
  EXPECT_FLOAT_EQ(level, (30000.0f - 10.0f) * 40000.0f / (30000.0f * (40000.0f - 10.0f)));
  // Straight down: the far plane, L = 1.
  EXPECT_FLOAT_EQ(hxgl::OceanClipDepth({0.0f, -1.0f, 0.0f, 0.0f}, 500.0f, 0.0f, 30000.0f, 10.0f, 40000.0f), 1.0f);
  const float s = std::sqrt(0.5f);
  const float tilted = hxgl::OceanClipDepth({s, -s, 0.0f, 0.0f}, 500.0f, 0.0f, 30000.0f, 10.0f, 40000.0f);
  EXPECT_TRUE(std::isfinite(tilted));
  EXPECT_GT(tilted, 0.0f);
  EXPECT_LT(tilted, 1.0f);
}

}  // namespace
