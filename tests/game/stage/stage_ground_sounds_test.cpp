// The ground's sound of a cell, overridden by the view's ambient kind, and
// the sounds of the cell's four features with the stage variant.

#include "game/stage/stage_ground_sounds.h"

#include <gtest/gtest.h>

#include "game/stage/stage_settings.h"
#include "tests/support/stage_layout_fixture.h"

namespace {

class StageGroundSoundsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(stage_.Make(3, 2));
    stage_.root.sets[0].settings = &settings_;
  }
  StageLayoutFixture stage_;
  StageSettings settings_;
};

TEST_F(StageGroundSoundsTest, TheGroundSoundComesFromTheMaterialUnlessTheAmbientKindGivesOne) {
  struct Case {
    uint8_t material;
    int32_t ambient;
    int32_t se;
  };
  const Case cases[] = {
      {0, -1, 846}, {6, -1, 851},  {7, -1, -1},  {15, -1, -1}, {200, -1, -1},  // the ground alone
      {4, 2, 835},  {0, 1, 835},   {5, 1, 835},  // rain wets the open ground
      {1, 1, 833},  {1, 2, 834},   {2, 20, 834}, {7, 15, 843},  // the ambient's own sound
      {4, 17, 844}, {4, 0, 844},   {3, 21, 829}, {3, -5, 829},  // no ambient sound: the ground's
  };
  for (const Case& c : cases) {
    stage_.Cell(2, 1).soundMaterial = c.material;
    settings_.viewAmbientKind[0] = c.ambient;
    EXPECT_EQ(GetStageSeForCell(&stage_.layout, 2, 1), c.se) << int{c.material} << " " << c.ambient;
    EXPECT_EQ(GetStageSeAtCell(2, 1), c.se) << int{c.material} << " " << c.ambient;
  }
  settings_.viewAmbientKind[1] = 2;  // only player 0's view counts
  settings_.viewAmbientKind[0] = -1;
  stage_.Cell(2, 1).soundMaterial = 4;
  EXPECT_EQ(GetStageSeAtCell(2, 1), 844);
  stage_.root.sets[0].settings = nullptr;
  EXPECT_EQ(GetStageSeAtCell(2, 1), 844) << "no settings: no ambient";
}

TEST_F(StageGroundSoundsTest, CellsOutsideTheLayoutHaveNoSound) {
  for (const auto& [x, z] : {std::pair{3, 0}, std::pair{0, 2}, std::pair{-1, 0}, std::pair{0, -1}}) {
    EXPECT_EQ(GetStageSeForCell(&stage_.layout, x, z), -1) << x << " " << z;
    EXPECT_EQ(GetStageLayerSe(&stage_.layout, x, z, 0, -1), -1) << x << " " << z;
  }
  EXPECT_EQ(GetStageSeForCell(nullptr, 0, 0), -1);
  EXPECT_EQ(GetStageLayerSe(nullptr, 0, 0, 0, -1), -1);
  EXPECT_EQ(GetStageSeForCell(&stage_.layout, 0, 0), 846) << "an open cell has material 0";
}

TEST_F(StageGroundSoundsTest, AFeatureSoundComesFromItsLayerByteAndTheVariantPicksThreeOfThem) {
  StageCell& cell = stage_.Cell(1, 1);
  cell.layerSound[0] = 0;
  cell.layerSound[1] = 10;  // 847
  cell.layerSound[2] = 14;  // 832
  cell.layerSound[3] = 15;  // none
  struct Case {
    int32_t layer, variant, se;
  };
  const Case cases[] = {
      {0, -1, 833}, {1, -1, 847}, {2, -1, 832}, {3, -1, -1}, {4, -1, -1}, {-1, -1, -1},
      {1, 0, 867},  {2, 0, 867},  {1, 2, 848},  {2, 3, 832}, {0, 0, 833}, {1, 4, 847},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetStageLayerSe(&stage_.layout, 1, 1, c.layer, c.variant), c.se) << c.layer << " " << c.variant;
    EXPECT_EQ(GetStageLayerSeAtCell(1, 1, c.layer, c.variant), c.se) << c.layer << " " << c.variant;
  }
  cell.layerSound[0] = 16;
  EXPECT_EQ(GetStageLayerSe(&stage_.layout, 1, 1, 0, -1), -1);
}

}  // namespace
