// The stage render system's screen targets around a device reset: dropped,
// then made anew in the layout the record's flag chooses; nothing without
// a stage render system.

#include "game/stage/stage_render_targets.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/gfx/dx9_format_table.h"
#include "engine/gfx/dx9_texture.h"
#include "tests/engine/gfx/gfx_device_fixture.h"

namespace {

class StageRenderTargetsTest : public hxgl::test::GfxDeviceTest {
 protected:
  void TearDown() override {
    DestroyStageRenderTargets();
    GfxDeviceTest::TearDown();
  }

  // Width, height and format code of each slot's target (zeros: empty).
  static std::vector<uint32_t> Shapes() {
    std::vector<uint32_t> out;
    for (const hxgl::CDX9Texture* t : GetStageRenderTargets()->targets) {
      out.push_back(t != nullptr ? t->slot.width : 0);
      out.push_back(t != nullptr ? t->slot.height : 0);
      out.push_back(t != nullptr ? t->slot.FormatCode() : 0);
    }
    return out;
  }

  const StageRenderTargetDesc first_[kStageRenderTargetSlots] = {
      {512, 512, hxgl::kTexFormatA8R8G8B8}, {256, 128, hxgl::kTexFormatA8R8G8B8}, {}, {}};
  const StageRenderTargetDesc second_[kStageRenderTargetSlots] = {
      {1024, 1024, hxgl::kTexFormatA8R8G8B8}, {}, {}, {64, 0, hxgl::kTexFormatA8R8G8B8}};
};

TEST_F(StageRenderTargetsTest, WithoutAStageRenderSystemNothingHappens) {
  ASSERT_NE(MakeDevice(), nullptr);
  ASSERT_EQ(GetStageRenderTargets(), nullptr);
  capture_.ClearCalls();
  ReleaseStageRenderTargets();
  EXPECT_TRUE(RecreateStageRenderTargets());
  EXPECT_TRUE(capture_.Calls("CreateTexture").empty());
}

TEST_F(StageRenderTargetsTest, TheResetDropsThemAndTheFlagChoosesTheLayoutTheyComeBackIn) {
  ASSERT_NE(MakeDevice(), nullptr);
  ASSERT_TRUE(CreateStageRenderTargets(first_, second_, false));
  EXPECT_EQ(Shapes(), (std::vector<uint32_t>{512, 512, 1, 256, 128, 1, 0, 0, 0, 0, 0, 0}));

  ReleaseStageRenderTargets();
  for (const hxgl::CDX9Texture* t : GetStageRenderTargets()->targets) EXPECT_EQ(t, nullptr);
  // The flag may change while the targets are gone; re-creation follows it.
  GetStageRenderTargets()->secondLayout = 1;
  ASSERT_TRUE(RecreateStageRenderTargets());
  // A slot of zero height stays empty.
  EXPECT_EQ(Shapes(), (std::vector<uint32_t>{1024, 1024, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

  // Re-creation without a release first drops what is there: one target.
  capture_.ClearCalls();
  ASSERT_TRUE(RecreateStageRenderTargets());
  EXPECT_EQ(capture_.Calls("CreateTexture").size(), 1u);
}

TEST_F(StageRenderTargetsTest, AMissingLayoutIsRefusedAndLeavesTheRecordAsItWas) {
  ASSERT_NE(MakeDevice(), nullptr);
  EXPECT_FALSE(CreateStageRenderTargets(nullptr, second_, false));
  EXPECT_FALSE(CreateStageRenderTargets(first_, nullptr, true));
  EXPECT_EQ(GetStageRenderTargets(), nullptr);
  ASSERT_TRUE(CreateStageRenderTargets(first_, second_, false));
  EXPECT_FALSE(CreateStageRenderTargets(first_, nullptr, true));
  EXPECT_EQ(Shapes(), (std::vector<uint32_t>{512, 512, 1, 256, 128, 1, 0, 0, 0, 0, 0, 0}));
}

TEST_F(StageRenderTargetsTest, WithoutADeviceTheReCreationFailsAndKeepsTheSlotsEmpty) {
  ASSERT_FALSE(CreateStageRenderTargets(first_, second_, false));
  ASSERT_NE(GetStageRenderTargets(), nullptr);
  for (const hxgl::CDX9Texture* t : GetStageRenderTargets()->targets) EXPECT_EQ(t, nullptr);
  ASSERT_NE(MakeDevice(), nullptr);
  EXPECT_TRUE(RecreateStageRenderTargets());
  EXPECT_NE(GetStageRenderTargets()->targets[0], nullptr);
  DestroyStageRenderTargets();
  EXPECT_EQ(GetStageRenderTargets(), nullptr);
}

}  // namespace
