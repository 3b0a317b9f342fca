/*
 * Checks the cloud plane by itself: the layers it is created with, the vertex and index data it
 * builds, the parameters it refuses, and its fading and scrolling over time. Create needs no
 * device, but Initialize does, so the tests that look at geometry make one first. Planes made
 * through the fixture come from a counting allocator and are released before the device goes.
 */
#include "engine/scene/nature/cloud_plane.h"

#include <gtest/gtest.h>

#include <set>

#include "engine/gfx/dx9_index_stream.h"
#include "engine/gfx/dx9_tex_context.h"
#include "engine/gfx/dx9_vertex_stream.h"
#include "tests/engine/gfx/gfx_device_fixture.h"
#include "tests/support/test_allocator.h"

namespace {

class CloudPlaneTest : public hxgl::test::GfxDeviceTest {
 protected:
  void TearDown() override {
    for (hxgl::CCloudPlane* plane : planes_) plane->Release();
    GfxDeviceTest::TearDown();
  }
  hxgl::CCloudPlane* Make(uint32_t layers) {
    hxgl::CCloudPlane* plane = hxgl::CCloudPlane::Create(&allocator_, layers);
    // A refused plane is not stored, so TearDown can release every entry without a check.
    if (plane != nullptr) planes_.push_back(plane);
    return plane;
  }
  TestAllocator allocator_;
  std::vector<hxgl::CCloudPlane*> planes_;
};

TEST_F(CloudPlaneTest, TakesOneOrTwoLayers) {
  EXPECT_EQ(Make(0), nullptr);
  EXPECT_EQ(Make(3), nullptr);
  hxgl::CCloudPlane* plane = Make(2);
  ASSERT_NE(plane, nullptr);
  EXPECT_EQ(allocator_.Tags()[0].kind, 27u);
  for (uint32_t i = 0; i < 2; ++i) {
    const hxgl::CloudLayer& layer = *plane->GetLayer(i);
    EXPECT_EQ(layer.scaleU, 1.0f);
    EXPECT_EQ(layer.scaleV, 1.0f);
    EXPECT_EQ(layer.textureIndex, i);
    EXPECT_EQ(layer.bindingCode, 128u + i);
  }
  EXPECT_EQ(plane->GetLayer(2), nullptr);
  EXPECT_EQ(plane->opacity, 1.0f);
  EXPECT_EQ(plane->opacityRate, 0.2f);
}

TEST_F(CloudPlaneTest, BuildsTheGridAndOneStripOverIt) {
  ASSERT_NE(MakeDevice(), nullptr);
  hxgl::CCloudPlane* plane = Make(1);
  ASSERT_NE(plane, nullptr);
  hxgl::CDX9TexContext* textures = hxgl::CDX9TexContext::Create(&allocator_, 2);
  const hxgl::CloudPlaneParams params{4, 3, 0.5f, 50000.0f, 0.1f, 0.2f, 2.0f, 3.0f};
  ASSERT_TRUE(plane->Initialize(params, device_, textures));
  EXPECT_FLOAT_EQ(plane->curvature1, 6000.0f);
  EXPECT_FLOAT_EQ(plane->curvature2, -0.1f / 50000.0f);
  EXPECT_EQ(plane->GetTextures(), textures);
  void* bytes = nullptr;
  plane->GetStream()->Lock(&bytes);
  ASSERT_NE(bytes, nullptr);
  const float* uv = static_cast<const float*>(bytes);
  // Each of the 5 x 4 vertices is just two floats, 8 bytes.
  EXPECT_EQ(plane->GetStream()->length, 20u * 8u);
  // Rows are 5 vertices long, so row 1, column 2 is vertex 5 + 2 = 7 and its pair starts at float
  // 14. The coordinates are 2 / 4 and 1 / 3.
  EXPECT_EQ(uv[2 * 7], 0.5f);            // vertex (row 1, column 2)
  EXPECT_FLOAT_EQ(uv[2 * 7 + 1], 1.0f / 3.0f);
  plane->GetStream()->Unlock();

  const uint32_t count = hxgl::CCloudPlane::IndexCount(4, 3);
  // Each of the 3 rows takes 2 x 5 indices plus 2 to join it to the next row. The last row needs
  // no join, which leaves 36 - 2 = 34.
  EXPECT_EQ(count, 2u * 3u * 6u - 2u);
  plane->GetIndices()->Lock(&bytes);
  ASSERT_NE(bytes, nullptr);
  const uint16_t* idx = static_cast<const uint16_t*>(bytes);
  // Every cell drawn as two triangles of one winding; the rest degenerate.
  std::set<std::set<uint16_t>> triangles;
  int32_t winding = 0;
  for (uint32_t i = 0; i + 2 < count; ++i) {
    uint16_t a = idx[i], b = idx[i + 1];
    const uint16_t c = idx[i + 2];
    // Repeated indices give the triangles without area that lead from one row to the next.
    if (a == b || b == c || a == c) continue;
    // In a strip every second triangle runs the other way round, so two corners are swapped before
    // the windings are compared.
    if (i % 2 != 0) std::swap(a, b);
    auto col = [](uint16_t v) { return static_cast<int32_t>(v % 5); };
    auto row = [](uint16_t v) { return static_cast<int32_t>(v / 5); };
    // This is twice the signed area in grid cells; its sign tells the winding.
    const int32_t area = (col(b) - col(a)) * (row(c) - row(a)) - (row(b) - row(a)) * (col(c) - col(a));
    ASSERT_NE(area, 0);
    if (winding == 0) winding = area > 0 ? 1 : -1;
    EXPECT_EQ(area > 0 ? 1 : -1, winding) << i;
    // A set of corners ignores their order, so a triangle drawn twice is found even if it starts
    // at another corner.
    EXPECT_TRUE(triangles.insert({a, b, c}).second);
  }
  EXPECT_EQ(triangles.size(), 2u * 4u * 3u);
  plane->GetIndices()->Unlock();
  plane->Release();
  planes_.clear();
  EXPECT_EQ(allocator_.LiveBlocks(), 1);  // the context, still referenced here
  // DropRef gives 1 when the reference just dropped was the last, and the caller then has to
  // destroy the context.
  if (textures->DropRef() == 1) textures->Destroy();
}

TEST_F(CloudPlaneTest, RefusesEmptyOversizedAndFlatGrids) {
  ASSERT_NE(MakeDevice(), nullptr);
  hxgl::CCloudPlane* plane = Make(1);
  ASSERT_NE(plane, nullptr);
  // The block count is taken before the attempts, so a stream left behind by a refused grid would
  // show.
  const int32_t deviceBlocks = device_->GetAllocator()->GetUsedBlockCount();
  const hxgl::CloudPlaneParams refused[] = {
      {0, 3, 0, 1000.0f, 0, 0, 1, 1},   {4, 0, 0, 1000.0f, 0, 0, 1, 1},
      {4, 3, 0, 0.0f, 0, 0, 1, 1},      {4, 3, 0, -5.0f, 0, 0, 1, 1},
      {300, 300, 0, 1000.0f, 0, 0, 1, 1},
  };
  for (const hxgl::CloudPlaneParams& p : refused) {
    EXPECT_FALSE(plane->Initialize(p, device_, nullptr)) << p.columns << " " << p.radius;
    EXPECT_EQ(plane->GetStream(), nullptr);
    EXPECT_EQ(device_->GetAllocator()->GetUsedBlockCount(), deviceBlocks);
  }
  EXPECT_FALSE(plane->Initialize({4, 3, 0, 1000.0f, 0, 0, 1, 1}, nullptr, nullptr));
  // 255 x 255 cells have 256 x 256 = 65536 vertices, exactly what 16-bit indices can reach. The
  // refused 300 x 300 grid would need 90601.
  EXPECT_TRUE(plane->Initialize({255, 255, 0, 1000.0f, 0, 0, 1, 1}, device_, nullptr));
}

TEST_F(CloudPlaneTest, FadesAtItsRateAndScrollsOnlyWhileVisible) {
  hxgl::CCloudPlane* plane = Make(2);
  ASSERT_NE(plane, nullptr);
  plane->opacity = 0.0f;
  plane->targetOpacity = 0.0f;
  plane->GetLayer(0)->speedU = 0.3f;
  // Opacity and target are both 0, so the plane stays invisible and its offset must not move
  // despite the speed.
  plane->Update(1.0f);
  EXPECT_EQ(plane->GetLayer(0)->offsetU, 0.0f);
  // From 0 to 1 at 0.2 a second: 5 seconds.
  plane->targetOpacity = 1.0f;
  plane->GetLayer(0)->speedU = 0.0f;
  // Each update adds 1.25 x 0.2 = 0.25, so three reach about 0.75 and the fourth reaches 1. The
  // fifth must not go beyond it.
  for (int i = 0; i < 3; ++i) plane->Update(1.25f);
  EXPECT_LT(plane->opacity, 1.0f);
  plane->Update(1.25f);
  EXPECT_EQ(plane->opacity, 1.0f);
  plane->Update(1.25f);
  EXPECT_EQ(plane->opacity, 1.0f);
  plane->targetOpacity = 0.5f;
  // Ten seconds would allow a change of 2, so the fade has to stop at its target instead of
  // running past it.
  plane->Update(10.0f);
  EXPECT_EQ(plane->opacity, 0.5f);
  // Offsets run through -1 and +1 and go on from the other side.
  hxgl::CloudLayer& a = *plane->GetLayer(0);
  hxgl::CloudLayer& b = *plane->GetLayer(1);
  // Offsets move against the sign of the speed: -0.95 - 0.1 = -1.05, which comes back by 1 to
  // -0.05. In the same way 0.95 + 0.1 = 1.05 becomes 0.05.
  a.offsetU = -0.95f;
  a.speedU = 0.1f;
  b.offsetV = 0.95f;
  b.speedV = -0.1f;
  plane->Update(1.0f);
  EXPECT_NEAR(a.offsetU, -0.05f, 1e-5f);
  EXPECT_NEAR(b.offsetV, 0.05f, 1e-5f);
  // One such step goes some 37 units past the range, so bringing the offset back by a single unit
  // would not be enough.
  a.speedU = 37.0f;
  plane->Update(1.0f);
  EXPECT_GE(a.offsetU, -1.0f);
  EXPECT_LE(a.offsetU, 1.0f);
}

}  // namespace
