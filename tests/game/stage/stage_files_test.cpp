// The archive ids of a stage's files and the stage variant rule.

#include "game/stage/stage_files.h"

#include <gtest/gtest.h>

#include "game/data/state/battle_request.h"
#include "game/stage/stage_root.h"

namespace {

// Each range of stages counts up from its own base, so a file id is the base plus the distance
// from the range's first stage. Stage 169 lies 29 past 140: 71445 + 29 = 71474. Anything outside
// 0..179, negative numbers included, falls back to the files of stage 0.
TEST(StageFilesTest, StageNumbersMapToTheirBases) {
  struct Case {
    int32_t stage;
    int32_t layoutFile;
    int32_t objectFile;
  };
  const Case cases[] = {
      {0, 95, 515},       {139, 234, 654},     {140, 71445, 71625}, {150, 71455, 71635},
      {169, 71474, 71654}, {170, 73490, 73450}, {175, 73495, 73455}, {179, 73499, 73459},
      {180, 95, 515},      {-1, 95, 515},       {0x7FFFFFFF, 95, 515},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stage);
    EXPECT_EQ(StageFileId(kStageLayoutFiles, c.stage), c.layoutFile);
    EXPECT_EQ(StageFileId(kStageObjectFiles, c.stage), c.objectFile);
  }
  // The bases can also be passed directly: stage 141 is the second of the range from 140, so the
  // answer is 2000 + 1.
  EXPECT_EQ(StageFileId(1000, 141, 2000, 3000), 2001);
}

TEST(StageFilesTest, TheVariantFollowsTheSeasonExceptForTheTwoNestedStages) {
  BattleRequest* request = GetBattleRequest();
  // The request is shared state, so its season is put back at the end.
  const int16_t savedSeason = request->season;
  StageRoot root;
  root.setCount = 2;
  struct Case {
    int32_t firstSetStage;
    int32_t activeStage;  // set 1, made the default
    int16_t season;
    int32_t variant;
  };
  // Only two pairs override the season: 10 with 111 gives 3, and 21 with 114 gives 1. Crossing the
  // pairs, as in 10 with 114, leaves the season in charge.
  const Case cases[] = {
      {10, 111, 0, 3}, {21, 114, 2, 1}, {10, 114, 2, 2},  {21, 111, 0, 0},
      {11, 111, 1, 1}, {10, 110, 3, 3}, {5, 5, 255, 255},
  };
  for (const Case& c : cases) {
    root.stageNumber[0] = c.firstSetStage;
    root.stageNumber[1] = c.activeStage;
    root.defaultSet = 1;
    request->season = c.season;
    InstallStageRoot(&root);
    EXPECT_EQ(GetStageVariant(), c.variant) << c.firstSetStage << " " << c.activeStage;
  }
  // Without a root only the season counts.
  InstallStageRoot(nullptr);
  request->season = 2;
  EXPECT_EQ(GetStageVariant(), 2);
  request->season = savedSeason;
}

}  // namespace
