#include "game/app/scene_release.h"

#include <gtest/gtest.h>

#include "game/app/game_settings.h"
#include "game/app/game_system.h"
#include "game/app/scene_main.h"
#include "game/data/state/info_menu_shared.h"
#include "tests/game/app/frame_world.h"

namespace {

class QualityTableTest : public ::testing::Test {
 protected:
  void TearDown() override {
    GetGameSettings().postEffect.store(kDefaultPostEffect);
    world_.system->currentFrame.store(nullptr);
  }
  FrameWorld world_;
};

TEST_F(QualityTableTest, TheSettingPicksTheColumn) {
  const int32_t expected[2][3][3] = {
      {{3, 0, 2}, {4, 1, 2}, {3, 0, 2}},
      {{4, 0, 3}, {6, 1, 5}, {8, 2, 7}},
  };
  for (int32_t q = 0; q < 3; ++q) {
    GetGameSettings().postEffect.store(q);
    for (int32_t level = 0; level < 2; ++level) {
      for (int32_t item = 0; item < 3; ++item) {
        EXPECT_EQ(GetQualityTableValue(level, item), expected[level][item][q]) << level << item << q;
      }
    }
  }
}

TEST_F(QualityTableTest, AScreenWithFlag0x20ReadsTheMiddleColumn) {
  ScriptedFrame frame;
  world_.system->currentFrame.store(&frame);
  for (const int32_t q : {0, 2}) {
    GetGameSettings().postEffect.store(q);
    frame.flags = 0x20;
    EXPECT_EQ(GetQualityTableValue(1, 1), 1) << q;
    EXPECT_EQ(GetQualityTableValue(1, 2), 2) << q;
    frame.flags = 0x40;  // another flag changes nothing
    EXPECT_EQ(GetQualityTableValue(1, 2), q == 0 ? 8 : 7) << q;
  }
}

TEST(SceneRelease, WithNothingBuiltOnlyTheInfoMenuWordsAreReset) {
  InfoMenuShared& shared = GetInfoMenuShared();
  for (int32_t& w : shared.words) w = 77;
  CSceneMain::ReleaseCommon();
  EXPECT_EQ(shared.words[0], 0);
  EXPECT_EQ(shared.words[1], 0);
  EXPECT_EQ(shared.words[2], 0);
  EXPECT_EQ(shared.words[3], 0);
  EXPECT_EQ(shared.words[4], 3229);
}

}  // namespace
