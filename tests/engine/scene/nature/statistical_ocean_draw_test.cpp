/*
 * A small ocean is drawn from chosen camera positions and judged by the captured device calls and
 * the drawn tile count. Each test starts from a sea that has been updated once; Look then fills
 * the camera and Draw sends the visible tiles, followed by the far quad that covers the water
 * beyond them. The cases range from no water in view to more tiles than the instance capacity
 * allows.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <vector>

#include "engine/gfx/dx9_render_state_set.h"
#include "engine/gfx/dx9_vertex_stream.h"
#include "engine/scene/camera.h"
#include "engine/scene/nature/ocean_shader.h"
#include "engine/scene/nature/statistical_ocean.h"
#include "tests/engine/gfx/gfx_device_fixture.h"
#include "tests/engine/scene/nature/nature_shader_test_support.h"

namespace hxgl {
namespace {

class OceanDrawTest : public test::GfxDeviceTest {
 protected:
  void SetUp() override {
    test::GfxDeviceTest::SetUp();
    ASSERT_NE(MakeDevice(), nullptr);
    const std::vector<uint8_t> image = test::NatureShaderLibrary();
    shader_ = static_cast<COceanShader*>(CreateOceanShader(image.data(), static_cast<uint32_t>(image.size()), device_, false));
    ASSERT_NE(shader_, nullptr);
    sea_ = CStatisticalOcean::Create(nullptr, device_, 10000.0f, 10000.0f, 100.0f, {3, 1});
    ASSERT_NE(sea_, nullptr);
    // One step is run before any drawing, so Draw has an updated grid to work with.
    ASSERT_TRUE(sea_->Update(0.1f));
  }
  void TearDown() override {
    if (sea_ != nullptr) sea_->Release();
    if (shader_ != nullptr) shader_->Release();
    test::GfxDeviceTest::TearDown();
  }
  // The result refers to the fixture's camera, so the next call overwrites what an earlier one
  // returned.
  const S_CAMERA& Look(const S_VECTOR4& eye, const S_VECTOR4& target, float fieldOfView = 1.0f) {
    camera_.Setup(eye, target, {0, 1, 0, 0}, 0.0f, fieldOfView, 1.0f, 200000.0f, 1.5f, 0.0f);
    return camera_.params;
  }

  COceanShader* shader_ = nullptr;
  CStatisticalOcean* sea_ = nullptr;
  CCamera camera_;
};

TEST_F(OceanDrawTest, ASkywardViewDrawsNothing) {
  capture_.ClearCalls();
  // The view rises 1000 over a distance of 1000, which is 45 degrees upwards. Seeing no water
  // counts as success, not as a failed draw.
  EXPECT_TRUE(sea_->Draw(shader_, Look({0, 500, 0, 1}, {0, 1500, 1000, 1})));
  EXPECT_TRUE(Calls("DrawIndexedPrimitive").empty());
  EXPECT_EQ(sea_->GetDrawnTileCount(), 0u);
}

TEST_F(OceanDrawTest, TilesInViewThenTheFarQuadUnderTheClipPlane) {
  // Alpha test is switched on beforehand so that a draw which turned it off and forgot to restore
  // it would be noticed.
  device_->SetAlphaTestCached(true);
  capture_.ClearCalls();
  // Looking down just 200 over 1000 keeps both near tiles and distant water in view.
  EXPECT_TRUE(sea_->Draw(shader_, Look({0, 500, 0, 1}, {0, 300, 1000, 1})));
  const uint32_t tiles = sea_->GetDrawnTileCount();
  ASSERT_GT(tiles, 0u);
  EXPECT_LT(tiles, sea_->GetInstanceCapacity());
  // One draw a tile (ranges of three indices or more) and the far quad.
  const std::vector<std::string> draws = Calls("DrawIndexedPrimitive");
  ASSERT_GE(draws.size(), 2u);
  EXPECT_LE(draws.size(), tiles + 1);
  // The captured line lists the arguments in call order. Four vertices and two primitives identify
  // the far quad, which has to come after the tiles.
  std::istringstream last(draws.back());
  std::string name;
  uint32_t type, base, minIndex, vertices, start, primitives;
  last >> name >> type >> base >> minIndex >> vertices >> start >> primitives;
  EXPECT_EQ(vertices, 4u);
  EXPECT_EQ(primitives, 2u);
  EXPECT_FALSE(Calls("SetClipPlane 0").empty());
  S_DX9_GD_RENDER_STATE_SET states;
  device_->GetRenderStateSet(&states);
  EXPECT_EQ(states.alphaTest, 1);  // put back as it was
  // Frequencies and the clip plane end as they began.
  const std::vector<std::string> all = Calls();
  std::vector<std::string> tail;
  for (const std::string& line : all) {
    // Emptying the list at each draw leaves the calls made after the last one, which are those
    // that restore the device.
    if (line.rfind("DrawIndexedPrimitive", 0) == 0) tail.clear();
    else tail.push_back(line);
  }
  auto has = [&](const std::string& call) {
    for (const std::string& line : tail) {
      if (line.rfind(call, 0) == 0) return true;
    }
    return false;
  };
  // A frequency of 1 on both streams ends instancing; later draws would otherwise inherit it.
  EXPECT_TRUE(has("SetStreamSourceFreq 0 1"));
  EXPECT_TRUE(has("SetStreamSourceFreq 1 1"));
  EXPECT_TRUE(has("SetRenderState 152 0"));  // clip planes off
}

TEST_F(OceanDrawTest, AStraightDownViewClipsAtTheFarPlane) {
  capture_.ClearCalls();
  // The tiny z offset keeps the view direction from being parallel to the up vector, which would
  // leave the camera without a sideways axis.
  EXPECT_TRUE(sea_->Draw(shader_, Look({0, 500, 0, 1}, {0, 0, 0.0001f, 1})));
  EXPECT_GT(sea_->GetDrawnTileCount(), 0u);
  // The first plane set belongs to the tiles, since they are drawn before the far quad.
  const std::vector<std::string> planes = Calls("SetClipPlane 0");
  ASSERT_FALSE(planes.empty());
  // (0, 0, -1, 1): the tiles' plane at depth 1.
  EXPECT_NE(planes[0].find(" 1"), std::string::npos);
}

TEST_F(OceanDrawTest, ATopDownViewStopsOneShortOfTheInstanceCapacity) {
  // From this height the wide view holds more tiles than can be drawn, so the count must stop at
  // the limit instead of running past the instance data. A capacity of 45 would give 44 tiles.
  EXPECT_TRUE(sea_->Draw(shader_, Look({0, 60000, 0, 1}, {0, 0, 1, 1}, 2.8f)));
  EXPECT_EQ(sea_->GetDrawnTileCount(), sea_->GetInstanceCapacity() - 1);
}

TEST_F(OceanDrawTest, TheTileFilterSkipsTiles) {
  // Returning true skips the tile. The lambda captures nothing and reaches its counter through the
  // data pointer.
  sea_->tileFilter = [](const S_VECTOR4&, const OceanGridBox&, const S_CAMERA&, uint32_t, void* data) {
    ++*static_cast<uint32_t*>(data);
    return true;
  };
  uint32_t asked = 0;
  // The counter is a local, so this pointer is good just for draws made inside this test.
  sea_->tileFilterData = &asked;
  capture_.ClearCalls();
  EXPECT_TRUE(sea_->Draw(shader_, Look({0, 500, 0, 1}, {0, 300, 1000, 1})));
  EXPECT_GT(asked, 0u);
  // Skipped tiles do not count as drawn, and the filter has no say over the far quad.
  EXPECT_EQ(sea_->GetDrawnTileCount(), 0u);
  EXPECT_EQ(Calls("DrawIndexedPrimitive").size(), 1u);  // the far quad alone
}

}  // namespace
}  // namespace hxgl
