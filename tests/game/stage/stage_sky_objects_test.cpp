// The sky's engine objects on the recording device: the cloud layers with
// their sizes, layer scales and first placement, the star fields with
// their rotation and scale, the refusals that stop a build, the water
// texture pair, the cloud phase that only view 0 flips, and the release
// that leaves nothing behind.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/core/math/matrix44.h"
#include "engine/gfx/dx9_tex_context.h"
#include "engine/scene/nature/cloud_plane.h"
#include "engine/scene/nature/star_field.h"
#include "game/stage/stage_services.h"
#include "game/stage/stage_sky_objects.h"
#include "game/stage/stage_water_surface.h"
#include "tests/engine/gfx/gfx_device_fixture.h"
#include "tests/support/scoped_services.h"
#include "tests/support/test_allocator.h"
#include "tools/data_writers/lhsq_writer.h"
#include "tools/data_writers/linkdata_container_writer.h"
#include "tools/data_writers/star_file_writer.h"

namespace {

using SkyServices = ScopedServices<&GetStageServices, &InstallStageServices>;

TestAllocator* g_skyTextures = nullptr;
std::vector<std::vector<float>> g_placed;
std::vector<std::vector<float>> g_rotations;

class StageSkyObjectsTest : public hxgl::test::GfxDeviceTest {
 protected:
  void SetUp() override {
    GfxDeviceTest::SetUp();
    MakeDevice();
    g_skyTextures = &textures_;
    // The logs are global and outlast a test, so calls recorded by an earlier one would spoil the
    // counts.
    g_placed.clear();
    g_rotations.clear();
    services_->createFilteredTexContext = [](const void* bytes, uint32_t size) -> hxgl::CDX9TexContext* {
      // A texture blob here is the letters TEX and a byte with the number of slots. The size is
      // tested first, so a shorter blob is refused without being read.
      if (size < 4 || std::memcmp(bytes, "TEX", 3) != 0) return nullptr;
      return hxgl::CDX9TexContext::Create(g_skyTextures, static_cast<const uint8_t*>(bytes)[3]);
    };
    services_->placeCloudPlane = [](hxgl::CCloudPlane*, const float c[4]) {
      g_placed.push_back({c[0], c[1], c[2]});
    };
    // Only one element is written: 0.5 there is the mark by which the star test knows that a field
    // took this matrix.
    services_->computeSunRotation = [](hxgl::S_MATRIX44* out, float a, float b, float c) {
      g_rotations.push_back({a, b, c});
      out->m[0][0] = 0.5f;
    };
    shader_ = datawriters::BuildLhsq({});
  }
  void TearDown() override {
    // The release has to come before the count, and both before the base class takes its own
    // set-up down.
    ReleaseStageSkyObjects(&sky_);
    EXPECT_EQ(textures_.LiveBlocks(), 0);
    GfxDeviceTest::TearDown();
  }

  SkyServices services_;
  TestAllocator textures_;
  StageSkyObjects sky_;
  std::vector<uint8_t> shader_;
  const uint8_t twoTextures_[4] = {'T', 'E', 'X', 2};
};

TEST_F(StageSkyObjectsTest, FourCloudPlanesOfTheScaledSizeStartAroundTheirPoint) {
  struct Case {
    float renderScale;
    float radius;
  };
  // The radius does not simply follow the scale: 1.0 gives 80000 and 0.5 gives 40000, but 0.25
  // also gives 40000, not 20000. Each round builds over the sky of the round before with no
  // release between, so the count in TearDown covers the replaced textures too.
  for (const Case& c : {Case{1.0f, 80000.0f}, Case{0.5f, 40000.0f}, Case{0.25f, 40000.0f}}) {
    g_placed.clear();
    ASSERT_TRUE(BuildCloudLayers(twoTextures_, 4, &sky_, shader_.data(), static_cast<uint32_t>(shader_.size()),
                                 c.renderScale));
    ASSERT_NE(sky_.cloudShader, nullptr);
    ASSERT_NE(sky_.deviceTextures, nullptr);
    EXPECT_EQ(sky_.deviceTextures->GetSlotCount(), 2u);
    for (const hxgl::CCloudPlane* plane : sky_.cloudPlanes) {
      ASSERT_NE(plane, nullptr);
      const hxgl::CloudPlaneParams& p = plane->GetParams();
      EXPECT_EQ(p.columns, 16u);
      EXPECT_EQ(p.rows, 16u);
      EXPECT_EQ(p.radius, c.radius) << c.renderScale;
      EXPECT_EQ(p.scaleX, 4000.0f);
      // The grid's centre is the start point.
      EXPECT_EQ(p.offsetX + 16 * 4000.0f * 0.5f, 32000.0f);
      // Half of 16 cells of 4000 is 32000, the start coordinate itself, so the offsets come out as
      // 0.
      EXPECT_EQ(p.offsetY + 16 * 4000.0f * 0.5f, 32000.0f);
      EXPECT_EQ(plane->GetLayer(0)->scaleU, 2.0f);
      EXPECT_EQ(plane->GetLayer(1)->scaleV, 4.0f);
      EXPECT_EQ(plane->GetTextures(), sky_.deviceTextures);
    }
    // One placement for each plane; the log is emptied every round, otherwise the second round
    // would find 8.
    ASSERT_EQ(g_placed.size(), 4u);
    EXPECT_EQ(g_placed[3], (std::vector<float>{32000.0f, 15000.0f, 32000.0f}));
  }
}

TEST_F(StageSkyObjectsTest, AMissingCloudPartStopsTheBuild) {
  const uint8_t junk[4] = {1, 2, 3, 4};
  // The junk lacks the TEX letters, so the factory answers null and no shader is made.
  EXPECT_FALSE(BuildCloudLayers(junk, 4, &sky_, shader_.data(), static_cast<uint32_t>(shader_.size()), 1.0f));
  EXPECT_EQ(sky_.cloudShader, nullptr);
  std::vector<uint8_t> foreign = shader_;
  // One changed byte at the front is enough for the shader library to be refused, while the
  // textures are still good.
  foreign[0] ^= 0xFF;
  EXPECT_FALSE(BuildCloudLayers(twoTextures_, 4, &sky_, foreign.data(), static_cast<uint32_t>(foreign.size()), 1.0f));
  EXPECT_NE(sky_.cloudTextures, nullptr);  // kept for the release
  EXPECT_EQ(sky_.cloudPlanes[0], nullptr);
  EXPECT_FALSE(BuildCloudLayers(twoTextures_, 4, nullptr, shader_.data(), 4, 1.0f));
}

TEST_F(StageSkyObjectsTest, UpToTwoStarFieldsTakeTheStarsRotationAndTheStarShader) {
  const std::vector<uint8_t> file = datawriters::BuildStarFile({{0.0f, 100.0f, 0.0f, 2.0f, 0xFFFFFFFFu}});
  // Three valid star files, one more than the sky takes.
  const std::vector<uint8_t> three = datawriters::LinkDataContainerWriter(0).Add(file).Add(file).Add(file).Build();
  ASSERT_TRUE(BuildStarObjects(twoTextures_, 4, &sky_, three.data(), static_cast<uint32_t>(three.size()),
                               shader_.data(), static_cast<uint32_t>(shader_.size())));
  for (const hxgl::StarField* field : sky_.stars) {
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->textures, sky_.starTextures);
    EXPECT_EQ(field->sizeScale, 1.0f);
    EXPECT_EQ(field->rotation.m[0][0], 0.5f);
  }
  // Two rotations for three files: the third file makes no field.
  ASSERT_EQ(g_rotations.size(), 2u);
  EXPECT_EQ(g_rotations[0], (std::vector<float>{35.0f, 2.9333334f, 0.0f}));
  EXPECT_NE(sky_.starShader, nullptr);

  // A container naming no star file, or a broken one, stops the build.
  const std::vector<uint8_t> none = datawriters::LinkDataContainerWriter(0).Build();
  EXPECT_FALSE(BuildStarObjects(twoTextures_, 4, &sky_, none.data(), static_cast<uint32_t>(none.size()),
                                shader_.data(), static_cast<uint32_t>(shader_.size())));
  const std::vector<uint8_t> broken = datawriters::LinkDataContainerWriter(0).Add({1, 2, 3}).Build();
  EXPECT_FALSE(BuildStarObjects(twoTextures_, 4, &sky_, broken.data(), static_cast<uint32_t>(broken.size()),
                                shader_.data(), static_cast<uint32_t>(shader_.size())));
  // The fields of the first, good build are gone as well, so a refused build does not leave old
  // stars standing.
  EXPECT_EQ(sky_.stars[0], nullptr);
}

TEST_F(StageSkyObjectsTest, TheWaterPairNeedsKindTwoAndBothTextures) {
  StageWaterTexturePair record;
  StageTextureBlobs description;
  // Both blobs are valid here, so the kind alone causes the refusal.
  description.kind = 1;
  description.blobs[0] = description.blobs[1] = twoTextures_;
  description.sizes[0] = description.sizes[1] = 4;
  EXPECT_FALSE(LoadWaterTexturePair(description, &record));
  EXPECT_EQ(record.textures[0], nullptr);
  description.kind = kStageTextureBlobsPair;
  ASSERT_TRUE(LoadWaterTexturePair(description, &record));
  EXPECT_NE(record.textures[1], nullptr);
  description.sizes[1] = 0;  // the second missing: the first is made again, the second dropped
  EXPECT_FALSE(LoadWaterTexturePair(description, &record));
  EXPECT_NE(record.textures[0], nullptr);
  EXPECT_EQ(record.textures[1], nullptr);
  for (hxgl::CDX9TexContext*& t : record.textures) {
    // The record is not part of the sky, so TearDown would not release it. The second slot is null
    // by now, and a DropRef answering 1 is the cue to destroy the context.
    if (t != nullptr && t->DropRef() == 1) t->Destroy();
    t = nullptr;
  }
}

TEST_F(StageSkyObjectsTest, TheSkyDomeIsASkyPlaneFromItsLibrary) {
  EXPECT_TRUE(BuildSkyDome(shader_.data(), static_cast<uint32_t>(shader_.size()), &sky_));
  EXPECT_NE(sky_.skyShader, nullptr);
  std::vector<uint8_t> foreign = shader_;
  foreign[0] ^= 0xFF;
  EXPECT_FALSE(BuildSkyDome(foreign.data(), static_cast<uint32_t>(foreign.size()), &sky_));
  // The shader of the earlier good build is not kept when the new library is refused.
  EXPECT_EQ(sky_.skyShader, nullptr);
}

TEST(StageCloudPhaseTest, OnlyDrawingViewZeroFlipsThePhase) {
  StageSkyObjects sky;
  // The answer is the phase after any flip: view 1 reads 0, view 0 turns it to 1 and answers 1,
  // and view 1 then reads that same 1.
  EXPECT_EQ(AdvanceCloudPhase(&sky, 1), 0u);
  EXPECT_EQ(AdvanceCloudPhase(&sky, 0), 1u);
  EXPECT_EQ(AdvanceCloudPhase(&sky, 1), 1u);
  EXPECT_EQ(AdvanceCloudPhase(&sky, 0), 0u);
  EXPECT_EQ(AdvanceCloudPhase(nullptr, 0), 0u);
  // A damaged phase still names one of the two pairs of planes.
  sky.cloudPhase = 7;
  EXPECT_EQ(AdvanceCloudPhase(&sky, 1), 1u);
  sky.cloudPhase = 6;
  // 6 is even and counts as phase 0, so the flip gives 1, not 7.
  EXPECT_EQ(AdvanceCloudPhase(&sky, 0), 1u);
}

}  // namespace
