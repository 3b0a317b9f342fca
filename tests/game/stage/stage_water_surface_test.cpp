// The stage's water surface: built on the engine ocean with the stage's
// textures and values, rebuilt without leaking the previous one, sharing
// the render side's maps only while one view (or an unsplit second view)
// is shown, and bound to the stage's water area.

#include "game/stage/stage_water_surface.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <vector>

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/program_heap.h"
#include "engine/gfx/dx9_tex_context.h"
#include "engine/scene/nature/choppy_water_tile.h"
#include "engine/scene/nature/statistical_ocean.h"
#include "game/stage/stage_env_ctrl.h"
#include "game/stage/stage_environment.h"
#include "game/stage/stage_layout.h"
#include "game/stage/stage_root.h"
#include "game/stage/stage_settings.h"
#include "game/stage/stage_services.h"
#include "tests/engine/gfx/gfx_device_fixture.h"
#include "tests/support/scoped_services.h"
#include "tests/support/test_allocator.h"

namespace {

struct WaterWorld {
  uint32_t modeFlags = 0;
  bool mapsAvailable = true;
  int32_t areaCalls = 0;
  int32_t areaIndex = -2;
  float areaValues[4] = {};
  hxgl::CDX9TexContext* areaContext = nullptr;
  // The record being built and whether it already held the ocean being
  // set up when the area texture was given to it.
  const StageWaterTexturePair* record = nullptr;
  bool publishedEarly = false;
};
WaterWorld g_water;

class StageWaterSurfaceTest : public hxgl::test::GfxDeviceTest {
 protected:
  void SetUp() override {
    GfxDeviceTest::SetUp();
    g_water = WaterWorld{};
    services_->gameModeFlags = [] { return g_water.modeFlags; };
    services_->waterSharedMaps = [](hxgl::CDX9Texture** a, hxgl::CDX9Texture** b) {
      *a = nullptr;
      *b = nullptr;
      return g_water.mapsAvailable;
    };
    services_->setOceanAreaTexture = [](hxgl::COcean* ocean, hxgl::CDX9TexContext* context, int32_t index,
                                        const float values[4]) {
      ++g_water.areaCalls;
      if (g_water.record != nullptr && g_water.record->surface == ocean) g_water.publishedEarly = true;
      g_water.areaIndex = index;
      g_water.areaContext = context;
      for (int32_t i = 0; i < 4; ++i) g_water.areaValues[i] = values[i];
    };
  }
  void TearDown() override {
    ReleaseWaterSurface(&record_);
    for (hxgl::CDX9TexContext* context : textures_) {
      if (context != nullptr && context->DropRef() == 1) context->Destroy();
    }
    GfxDeviceTest::TearDown();
  }
  void MakeTextures() {
    for (hxgl::CDX9TexContext*& context : textures_) {
      context = hxgl::CDX9TexContext::Create(&allocator_, 1);
      ASSERT_NE(context, nullptr);
    }
    record_.textures[0] = textures_[0];
    record_.textures[1] = textures_[1];
  }

  ScopedServices<&GetStageServices, &InstallStageServices> services_;
  TestAllocator allocator_;
  hxgl::CDX9TexContext* textures_[2] = {};
  StageWaterTexturePair record_;
};

TEST_F(StageWaterSurfaceTest, BuildsTheOceanWithTheStagesTexturesAndValues) {
  ASSERT_NE(MakeDevice(), nullptr);
  MakeTextures();
  ASSERT_TRUE(BuildWaterSurface(&record_));
  hxgl::CStatisticalOcean* surface = record_.surface;
  ASSERT_NE(surface, nullptr);
  EXPECT_FLOAT_EQ(surface->GetSizeX(), 10000.0f);
  EXPECT_EQ(surface->NormalMaps(), textures_[0]);
  EXPECT_EQ(surface->StatisticsTextures(), textures_[1]);
  EXPECT_EQ(textures_[0]->GetRefCount(), 2);
  EXPECT_FLOAT_EQ(surface->gravityTarget, 980.0f);
  EXPECT_FLOAT_EQ(surface->GetWavePatch()->gravity, 980.0f);
  EXPECT_FLOAT_EQ(surface->GetWavePatch()->GetWaveHeight(), 10.0f);
  EXPECT_FLOAT_EQ(surface->normalMapDistance, 1000.0f);
  EXPECT_FLOAT_EQ(surface->normalMapFrameRate, 15.0f);
  EXPECT_FLOAT_EQ(surface->windTarget.z, 200.0f);
  EXPECT_FLOAT_EQ(surface->scrollWrapX, 3000.0f);
  EXPECT_FLOAT_EQ(surface->refractionIndex, 1.333f);
  EXPECT_FLOAT_EQ(surface->fresnelScale, 0.6f);
  EXPECT_FLOAT_EQ(surface->waterColourB[3], 100.0f);
  EXPECT_FLOAT_EQ(surface->waterColourA[2], 0.4f);
  EXPECT_FLOAT_EQ(surface->shallowColour[2], 0.7f);
  EXPECT_EQ(g_water.areaCalls, 0) << "no water resource";

  // A rebuild replaces the surface and drops the old one's references.
  ASSERT_TRUE(BuildWaterSurface(&record_));
  EXPECT_EQ(textures_[0]->GetRefCount(), 2);
  ReleaseWaterSurface(&record_);
  EXPECT_EQ(record_.surface, nullptr);
  EXPECT_EQ(textures_[0]->GetRefCount(), 1);
  EXPECT_EQ(textures_[1]->GetRefCount(), 1);
}

TEST_F(StageWaterSurfaceTest, SharesTheRenderMapsOnlyWithOneViewOrAWholeSecondView) {
  ASSERT_NE(MakeDevice(), nullptr);
  struct Case {
    uint32_t flags;
    bool available;
    uint8_t inUse;
  };
  const Case cases[] = {
      {0x0, true, 1}, {0x1, true, 0}, {0x800001, true, 1}, {0x0, false, 0},
  };
  for (const Case& c : cases) {
    g_water.modeFlags = c.flags;
    g_water.mapsAvailable = c.available;
    ASSERT_TRUE(BuildWaterSurface(&record_));
    EXPECT_EQ(record_.sharedMapsInUse, c.inUse) << c.flags;
  }
}

TEST_F(StageWaterSurfaceTest, TheWaterAreaTakesItsKindAsIndexAndItsExtentsWithTheirHalves) {
  ASSERT_NE(MakeDevice(), nullptr);
  MakeTextures();
  struct Case {
    int32_t kind;
    int32_t index;
  };
  const Case cases[] = {{1, 0}, {2, 1}, {3, 1}, {0, 1}};
  StageWaterRecord resource;
  resource.texture = textures_[1];
  resource.extentX = 4000.0f;
  resource.extentZ = 6000.0f;
  record_.waterRecord = &resource;
  for (const Case& c : cases) {
    resource.kind = c.kind;
    ASSERT_TRUE(BuildWaterSurface(&record_));
    EXPECT_EQ(g_water.areaIndex, c.index) << c.kind;
    EXPECT_EQ(g_water.areaContext, textures_[1]);
    EXPECT_FLOAT_EQ(g_water.areaValues[0], 4000.0f);
    EXPECT_FLOAT_EQ(g_water.areaValues[1], 6000.0f);
    EXPECT_FLOAT_EQ(g_water.areaValues[2], 2000.0f);
    EXPECT_FLOAT_EQ(g_water.areaValues[3], 3000.0f);
  }
}

// The drawing thread reads the record's surface: it must not see the new
// one while its textures and values are still being written.
TEST_F(StageWaterSurfaceTest, TheRecordGetsTheSurfaceOnlyOnceItIsSetUp) {
  ASSERT_NE(MakeDevice(), nullptr);
  MakeTextures();
  StageWaterRecord resource;
  resource.texture = textures_[1];
  resource.kind = 1;
  record_.waterRecord = &resource;
  g_water.record = &record_;
  ASSERT_TRUE(BuildWaterSurface(&record_));
  ASSERT_TRUE(BuildWaterSurface(&record_));
  EXPECT_EQ(g_water.areaCalls, 2);
  EXPECT_FALSE(g_water.publishedEarly);
  EXPECT_NE(record_.surface, nullptr);
}

// The stage's object reset makes the ocean of every set holding a stage
// while the active layout has water, and the settings' release takes it
// down with them.
TEST_F(StageWaterSurfaceTest, TheStagesObjectResetBuildsTheOceanAndTheSettingsReleaseTakesItDown) {
  ASSERT_NE(MakeDevice(), nullptr);
  MakeTextures();
  constexpr uint32_t kHeapBytes = 4u << 20;
  std::vector<uint8_t> arena(kHeapBytes);
  ASSERT_TRUE(GetProgramHeap().heap.Init(arena.data(), kHeapBytes));
  StageSettings settings;
  ASSERT_TRUE(PrepareStageSettings(&settings));
  // The settings own their pair (on their heap) and a reference to each
  // texture, as the shared settings load leaves them.
  void* memory = settings.allocator.AllocAlignedZeroed(sizeof(StageWaterTexturePair), 16, kGameWorkTag);
  ASSERT_NE(memory, nullptr);
  StageWaterTexturePair* pair = new (memory) StageWaterTexturePair();
  for (int32_t i = 0; i < 2; ++i) {
    textures_[i]->AddRef();
    pair->textures[i] = textures_[i];
  }
  settings.waterPair = pair;
  StageLayout layout;
  StageRoot root;
  root.setCount = 1;
  root.stageNumber[0] = 7;
  root.defaultSet = 0;
  root.sets[0].state[kStageSetBuiltByte] = 1;
  root.sets[0].layout = &layout;
  root.sets[0].settings = &settings;
  InstallStageRoot(&root);

  struct Case {
    uint16_t waterWord;
    int32_t stage;
    bool ocean;
    const char* name;
  };
  const Case cases[] = {
      {1, 7, true, "a stage with water"},
      {0, 7, false, "no water in the layout"},
      {1, -1, false, "a set holding no stage"},
  };
  for (const Case& c : cases) {
    ReleaseWaterSurface(pair);
    std::memcpy(layout.header + kLayoutWaterWord, &c.waterWord, sizeof(c.waterWord));
    root.stageNumber[0] = c.stage;
    StageRoot::ResetObjects();
    EXPECT_EQ(pair->surface != nullptr, c.ocean) << c.name;
  }
  root.stageNumber[0] = 7;
  StageRoot::ResetObjects();
  ASSERT_NE(pair->surface, nullptr);

  // The ocean, the textures' references and the pair go with the settings.
  ReleaseStageSettings(&settings);
  EXPECT_EQ(settings.waterPair, nullptr);
  for (hxgl::CDX9TexContext* texture : textures_) {
    EXPECT_EQ(texture->AddRef(), 2) << "only the test's own reference was left";
    texture->DropRef();
  }
  root.sets[0] = StageSet{};
  InstallStageRoot(nullptr);
  GetProgramHeap().heap.Init(nullptr, 0);
}

TEST_F(StageWaterSurfaceTest, WithoutADeviceTheRecordIsLeftWithoutSurface) {
  EXPECT_FALSE(BuildWaterSurface(&record_));
  EXPECT_EQ(record_.surface, nullptr);
  EXPECT_FALSE(BuildWaterSurface(nullptr));
  ReleaseWaterSurface(nullptr);
}

}  // namespace
