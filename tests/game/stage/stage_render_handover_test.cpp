// The wind lookups by a view's strength and direction index, and the
// rebuild of a stage texture set at the configured texture quality.

#include "game/stage/stage_render_handover.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/engine_core_services.h"
#include "engine/gfx/dx9_tex_context.h"
#include "engine/gfx/dx9_tex_slot.h"
#include "game/stage/stage_wind.h"
#include "tests/engine/gfx/gfx_device_fixture.h"
#include "tests/support/scoped_services.h"
#include "tools/data_writers/gt1g_writer.h"

namespace {

TEST(StageWindLookups, TheTablesFollowTheViewsIndicesModuloTheirSizes) {
  StageWind wind;
  struct Case {
    int32_t preset, direction;
    float x, z;
    int32_t word, a, b;
    float c;
  };
  // Direction 8 is direction 0 again with the word 100; 9 wraps to 0 and
  // preset 5 (none) to 0.
  const Case cases[] = {
      {0, 0, 0, 1, 0, 0, 0, 0},        {1, 2, 1, 0, 0, 100, 0, 20},
      {4, 8, 0, 1, 100, 1000, 90, 5},  {3, 5, -0.70710677f, -0.70710677f, 0, 1000, 0, 20},
      {5, 9, 0, 1, 0, 0, 0, 0},        {7, 17, 0, 1, 100, 300, 0, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.preset * 100 + c.direction);
    wind.preset[1] = c.preset;
    wind.direction[1] = c.direction;
    const hxgl::S_VECTOR4 d = GetWindDirection(&wind, 1);
    EXPECT_EQ(d.x, c.x);
    EXPECT_EQ(d.y, 0.0f);
    EXPECT_EQ(d.z, c.z);
    EXPECT_EQ(GetWindDirectionWord(&wind, 1), c.word);
    EXPECT_EQ(GetWindStrengthA(&wind, 1), c.a);
    EXPECT_EQ(GetWindStrengthB(&wind, 1), c.b);
    EXPECT_EQ(GetWindStrengthC(&wind, 1), c.c);
  }
  EXPECT_EQ(GetWindStrengthA(nullptr, 0), 0);
  EXPECT_EQ(GetWindDirectionWord(&wind, 2), 0) << "another view reads index 0";
}

class StageTextureQualityTest : public hxgl::test::GfxDeviceTest {
 protected:
  void SetUp() override {
    GfxDeviceTest::SetUp();
    ASSERT_NE(MakeDevice(), nullptr);
    SetSetting(0);
  }
  void TearDown() override {
    hxgl::HoldTexContext(&set_, nullptr);
    GfxDeviceTest::TearDown();
  }
  void SetSetting(int32_t setting) {
    static int32_t value;
    value = setting;
    core_->textureSetting = [] { return value; };
  }
  static std::vector<uint8_t> Block(std::vector<uint32_t> log2Edges) {
    datawriters::Gt1gWriter writer("0600");
    for (uint32_t e : log2Edges) {
      datawriters::Gt1gTexture t;
      t.log2Width = t.log2Height = e;
      t.levels = e + 1;
      writer.Add(t);
    }
    return writer.Build();
  }
  ScopedServices<&GetEngineCoreServices, &InstallEngineCoreServices> core_;
  hxgl::CDX9TexContext* set_ = nullptr;
};

// Setting 2 drops two levels from the 16 x 16 texture; the 4 x 4 one is
// never rebuilt, so it keeps its size and its slot.
TEST_F(StageTextureQualityTest, TexturesAboveFourTexelsAreRebuiltAtTheSettingsLevel) {
  const std::vector<uint8_t> block = Block({4, 2});
  set_ = hxgl::LoadTexContextFromMemory(block.data(), static_cast<uint32_t>(block.size()));
  ASSERT_NE(set_, nullptr);
  ASSERT_EQ(set_->GetSlot(0)->width, 16);
  const hxgl::S_DX9_GD_TEX_SLOT small = *set_->GetSlot(1);
  SetSetting(2);
  ASSERT_TRUE(ApplyStageTextureQuality(set_, block.data(), static_cast<uint32_t>(block.size())));
  EXPECT_EQ(set_->GetSlot(0)->width, 4);
  EXPECT_EQ(set_->GetSlot(1)->width, 4);
  EXPECT_EQ(set_->GetSlot(1)->texture, small.texture) << "not rebuilt";
  SetSetting(1);
  ASSERT_TRUE(ApplyStageTextureQuality(set_, block.data(), static_cast<uint32_t>(block.size())));
  EXPECT_EQ(set_->GetSlot(0)->width, 8);
}

TEST_F(StageTextureQualityTest, ABlockOfAnotherCountIsRefused) {
  const std::vector<uint8_t> block = Block({4, 3});
  set_ = hxgl::LoadTexContextFromMemory(block.data(), static_cast<uint32_t>(block.size()));
  ASSERT_NE(set_, nullptr);
  const std::vector<uint8_t> three = Block({4, 3, 3});
  EXPECT_FALSE(ApplyStageTextureQuality(set_, three.data(), static_cast<uint32_t>(three.size())));
  EXPECT_FALSE(ApplyStageTextureQuality(set_, block.data(), static_cast<uint32_t>(block.size()) - 8)) << "cut";
  EXPECT_FALSE(ApplyStageTextureQuality(nullptr, block.data(), static_cast<uint32_t>(block.size())));
}

}  // namespace
