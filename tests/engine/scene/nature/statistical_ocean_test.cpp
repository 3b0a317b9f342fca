/*
 * An ocean is created on a test device and stepped with Update, and its wave patch, grid streams,
 * wind and scroll are compared with values worked out by hand. Update eases the parameters towards
 * their targets, advances the time and brings the finished grid into the current stream of a ring;
 * height queries read that same grid. Code that writes to the wave patch directly must call Settle
 * first. The last test covers the global view distance from which an ocean takes its far distance.
 */
#include "engine/scene/nature/statistical_ocean.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/gfx/dx9_index_stream.h"
#include "engine/gfx/dx9_vertex_stream.h"
#include "engine/scene/nature/nature_view_distance.h"
#include "engine/scene/nature/ocean_surface_query.h"
#include "tests/engine/gfx/gfx_device_fixture.h"
#include "tests/support/test_allocator.h"

namespace {

class StatisticalOceanTest : public hxgl::test::GfxDeviceTest {
 protected:
  void SetUp() override {
    GfxDeviceTest::SetUp();
    ASSERT_NE(MakeDevice(), nullptr);
  }
  void TearDown() override {
    if (ocean_ != nullptr) ocean_->Release();
    GfxDeviceTest::TearDown();
  }
  // The ocean is kept in the fixture for TearDown to release. Creation may fail, so callers check
  // the result for null.
  hxgl::CStatisticalOcean* Make() {
    ocean_ = hxgl::CStatisticalOcean::Create(&allocator_, device_, 10000.0f, 10000.0f, 100.0f, {3, 1});
    return ocean_;
  }
  TestAllocator allocator_;
  hxgl::CStatisticalOcean* ocean_ = nullptr;
};

TEST_F(StatisticalOceanTest, CreatesItsBuffersAndPatchForTheViewDistance) {
  // Device objects use their own allocator, so its block count is noted here and compared after
  // the release and after the failed creation.
  const int32_t deviceBlocks = device_->GetAllocator()->GetUsedBlockCount();
  ASSERT_NE(Make(), nullptr);
  EXPECT_EQ(ocean_->GetFarDistance(), hxgl::kDefaultNatureViewDistance);
  EXPECT_EQ(ocean_->GetInstanceCapacity(), 5u * 3u * 3u);
  EXPECT_EQ(ocean_->GetThresholds()[1], 15000.0f);
  EXPECT_EQ(ocean_->SelectLevel(25000.5f), 2u);
  ASSERT_NE(ocean_->GetWavePatch(), nullptr);
  // The grid has 361 vertices of 16 bytes, 5776 bytes in all.
  EXPECT_EQ(ocean_->GetGridStream(0)->length, 361u * 16u);
  void* bytes = nullptr;
  ocean_->GetFarQuadIndices()->Lock(&bytes);
  ASSERT_NE(bytes, nullptr);
  // Four 16-bit indices in strip order give two triangles that share the edge between vertices 2
  // and 1.
  const uint16_t quad[4] = {0, 2, 1, 3};
  EXPECT_EQ(std::memcmp(bytes, quad, 8), 0);
  ocean_->GetFarQuadIndices()->Unlock();
  // The texture coordinate stream is made on request, with 4 bytes for each of the 361 grid
  // vertices.
  EXPECT_TRUE(ocean_->CreateTexcoordStream());
  EXPECT_EQ(ocean_->GetTexcoordStream()->length, 361u * 4u);
  ocean_->Release();
  // Cleared because the ocean is already gone and TearDown would release it again.
  ocean_ = nullptr;
  EXPECT_EQ(allocator_.LiveBlocks(), 0);
  EXPECT_EQ(device_->GetAllocator()->GetUsedBlockCount(), deviceBlocks);
  allocator_.RefuseAllocation(2);  // the wave patch
  // The failure comes after the first allocation has succeeded, so creation has to give back what
  // it already holds in both allocators.
  EXPECT_EQ(Make(), nullptr);
  EXPECT_EQ(allocator_.LiveBlocks(), 0);
  EXPECT_EQ(device_->GetAllocator()->GetUsedBlockCount(), deviceBlocks);
  EXPECT_EQ(hxgl::CStatisticalOcean::Create(&allocator_, nullptr, 1.0f, 1.0f, 1.0f, {3, 1}), nullptr);
}

TEST_F(StatisticalOceanTest, EasesScalarsTowardsTheirTargets) {
  ASSERT_NE(Make(), nullptr);
  hxgl::CDX9ChoppyWaterTile* tile = ocean_->GetWavePatch();
  ocean_->waveHeightTarget = 10.0f;
  ocean_->waveHeightRate = 4.0f;
  ocean_->choppinessTarget = 5.0f;   // rate 0: stays
  ocean_->gravityTarget = 900.0f;
  ocean_->gravityRate = -50.0f;
  ocean_->rateDivisor = 2.0f;        // eased time is half the frame time
  // Each update eases for 2.0 / 2.0 = 1 second. The height climbs 4, 8 and then stops at 10
  // instead of reaching 12; gravity falls by 50 to 930 and then stops at 900 instead of 880. A
  // step never carries a value past its target.
  const float heights[] = {4.0f, 8.0f, 10.0f, 10.0f};
  const float gravities[] = {930.0f, 900.0f, 900.0f, 900.0f};
  for (int i = 0; i < 4; ++i) {
    ocean_->Update(2.0f);
    EXPECT_EQ(tile->GetWaveHeight(), heights[i]) << i;
    EXPECT_EQ(tile->gravity, gravities[i]) << i;
    EXPECT_EQ(tile->choppiness, 0.0f);
  }
  // Four updates of 2 seconds give 8: the divisor slows the easing but not the clock of the waves.
  EXPECT_EQ(ocean_->time, 8.0);
  EXPECT_FLOAT_EQ(tile->GetTime(), 8.0f);
}

TEST_F(StatisticalOceanTest, WindFromCalmStartsAtTargetTimesTAndTurnsOntoTheTarget) {
  ASSERT_NE(Make(), nullptr);
  hxgl::CDX9ChoppyWaterTile* tile = ocean_->GetWavePatch();
  // The target vector has length 500, the same as the speed target, so direction and speed can
  // settle on one wind.
  ocean_->windTarget = {300.0f, 0.0f, 400.0f, 0.0f};
  ocean_->windSpeedTarget = 500.0f;
  ocean_->windSpeedRate = 100.0f;
  ocean_->windTurnRate = 0.2f;
  // Makes Update derive the heading in degrees from the wind, about 36.87 for a wind of (300,
  // 400).
  ocean_->computeWindHeading = 1;
  ocean_->Update(0.25f);
  // A calm wind has no direction to turn from, so the first step is the target times the frame
  // time: 300 * 0.25 = 75 and 400 * 0.25 = 100, with length 125.
  EXPECT_FLOAT_EQ(tile->wind.x, 75.0f);
  EXPECT_FLOAT_EQ(tile->wind.z, 100.0f);
  float lastLength = 125.0f;
  int frames = 0;
  // The loop waits for exact equality, so the easing must land on the target and not merely
  // approach it. The limit of 100 frames ends the loop if it does not.
  while ((tile->wind.x != 300.0f || tile->wind.z != 400.0f) && frames < 100) {
    ocean_->Update(0.25f);
    const float length = std::sqrt(tile->wind.x * tile->wind.x + tile->wind.z * tile->wind.z);
    // The speed may not drop while the wind turns; the small margin allows for rounding.
    EXPECT_GE(length, lastLength - 1e-3f);
    lastLength = length;
    ++frames;
  }
  EXPECT_LT(frames, 100);
  // Heading from +z towards +x.
  EXPECT_NEAR(ocean_->windHeading, std::atan2(300.0f, 400.0f) * 57.29578f, 1e-3f);
  ocean_->windTarget = {0.0f, 0.0f, -700.0f, 0.0f};
  ocean_->windSpeedRate = 0.0f;
  ocean_->windTurnRate = 0.0f;
  ocean_->Update(0.25f);  // rates 0: the wind stays
  EXPECT_FLOAT_EQ(tile->wind.x, 300.0f);
  // Parameters are written only while no pass runs.
  tile->Settle();
  tile->wind = {0.0f, 0.0f, -700.0f, 0.0f};
  ocean_->Update(0.25f);
  // A wind straight along negative z reads as -180, not 180. Both rates are still 0, so the wind
  // written above survives the update.
  EXPECT_EQ(ocean_->windHeading, -180.0f);
}

TEST_F(StatisticalOceanTest, FrozenKeepsTheGridWhileTimeGoesOn) {
  ASSERT_NE(Make(), nullptr);
  ocean_->waveHeightTarget = 300.0f;
  ocean_->waveHeightRate = 1000.0f;
  ocean_->windTarget = {500.0f, 0.0f, 200.0f, 0.0f};
  ocean_->windSpeedTarget = 540.0f;
  for (int i = 0; i < 4; ++i) ocean_->Update(0.5f);
  // The grid stream of the frame holds the grid collected in it.
  void* bytes = nullptr;
  // The ring index names the stream filled by the latest update; another stream of the ring could
  // hold an older grid.
  hxgl::CDX9VertexStream* stream = ocean_->GetGridStream(ocean_->GetGridRingIndex());
  stream->Lock(&bytes);
  ASSERT_NE(bytes, nullptr);
  // The bytes are copied out because the locked pointer may not be used after Unlock.
  std::vector<uint8_t> drawn(static_cast<uint8_t*>(bytes), static_cast<uint8_t*>(bytes) + 361 * 16);
  stream->Unlock();
  const hxgl::OceanGridVertex* finished = ocean_->GetWavePatch()->GetFinishedGrid();
  EXPECT_EQ(std::memcmp(drawn.data(), finished, drawn.size()), 0);
  // A copy is needed, since later updates may change the finished grid in place.
  std::vector<uint8_t> before(reinterpret_cast<const uint8_t*>(finished),
                              reinterpret_cast<const uint8_t*>(finished) + 361 * 16);
  ocean_->frozen = 1;
  for (int i = 0; i < 3; ++i) ocean_->Update(0.5f);
  EXPECT_EQ(std::memcmp(before.data(), ocean_->GetWavePatch()->GetFinishedGrid(), before.size()), 0);
  // Seven updates of 0.5 have passed, three of them frozen, and each one still counts.
  EXPECT_EQ(ocean_->time, 3.5);
  ocean_->frozen = 0;
  ocean_->Update(0.5f);
  EXPECT_NE(std::memcmp(before.data(), ocean_->GetWavePatch()->GetFinishedGrid(), before.size()), 0);
  // The queries read the finished grid with the sea level added.
  ocean_->seaLevel = 25.0f;
  // Both queries take a pointer, so each gets its own equal point and cannot be influenced by the
  // other.
  hxgl::S_VECTOR4 a{1234.0f, 0.0f, -567.0f, 1.0f}, b = a;
  const hxgl::OceanSurfaceView view{ocean_->GetWavePatch()->GetFinishedGrid(), 10000.0f, 10000.0f, 25.0f,
                                    ocean_->GetFarDistance()};
  EXPECT_EQ(ocean_->GetHeight(&a), hxgl::OceanBilinearHeight(view, &b));
  EXPECT_EQ(ocean_->GetWaveAmplitude(), hxgl::OceanWaveAmplitude(ocean_->GetWavePatch()->GetFinishedBox()));
  EXPECT_GT(ocean_->GetWaveAmplitude(), 0.0f);
}

TEST_F(StatisticalOceanTest, ScrollFollowsTheWindAndWraps) {
  ASSERT_NE(Make(), nullptr);
  ASSERT_TRUE(ocean_->CreateTexcoordStream());
  ocean_->GetWavePatch()->Settle();
  ocean_->GetWavePatch()->wind = {0.0f, 0.0f, 50.0f, 0.0f};
  ocean_->windTarget = ocean_->GetWavePatch()->wind;
  ocean_->alignScrollWithWind = 1;
  // The scroll speed is the length of (3, 4), which is 5. Aligning it with a wind along z turns it
  // into (0, 5) without changing the speed.
  ocean_->scrollVelocity = {3.0f, 0.0f, 4.0f, 0.0f};
  ocean_->scrollWrapX = 10.0f;
  ocean_->scrollWrapZ = 4.0f;
  ocean_->Update(1.0f);
  EXPECT_FLOAT_EQ(ocean_->scrollVelocity.x, 0.0f);
  EXPECT_FLOAT_EQ(ocean_->scrollVelocity.z, 5.0f);
  EXPECT_FLOAT_EQ(ocean_->scrollOffsetV, -1.0f);  // fmod(-5, 4)
  // With a wrap length of 0 the offset stays at -1; a further step of 5 would have moved it to -6.
  ocean_->scrollWrapZ = 0.0f;
  ocean_->Update(1.0f);
  EXPECT_FLOAT_EQ(ocean_->scrollOffsetV, -1.0f);
}

TEST(NatureViewDistance, KeepsOnlyPositiveDistances) {
  EXPECT_EQ(hxgl::GetNatureViewDistance(), 30000.0f);
  hxgl::SetNatureViewDistance(-1.0f);
  // NaN compares false with everything, so the setter has to refuse it just as it refuses a
  // negative distance.
  hxgl::SetNatureViewDistance(std::nanf(""));
  EXPECT_EQ(hxgl::GetNatureViewDistance(), 30000.0f);
  hxgl::SetNatureViewDistance(60000.0f);
  EXPECT_EQ(hxgl::GetNatureViewDistance(), 60000.0f);
  // The distance is global and new oceans read it, so the default is put back for the other tests.
  hxgl::SetNatureViewDistance(hxgl::kDefaultNatureViewDistance);
}

}  // namespace
