// The ground's sound of a cell, overridden by the view's ambient kind, and
// the sounds of the cell's four features with the stage variant.

#include "game/stage/stage_ground_sounds.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>

#include "game/stage/stage_services.h"
#include "game/stage/stage_settings.h"
#include "tests/support/scoped_services.h"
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

// Standing in a blowing gust, every cell sounds the wind, even one the
// layout does not have and whatever the ambient kind; the feature sounds
// are not the gust's.
TEST_F(StageGroundSoundsTest, ABlowingGustGivesTheWindForEveryCell) {
  ScopedServices<&GetStageServices, &InstallStageServices> services;
  services->playerInBlowingGust = [] { return true; };
  stage_.Cell(2, 1).soundMaterial = 4;
  stage_.Cell(2, 1).layerSound[0] = 0;
  settings_.viewAmbientKind[0] = 2;
  EXPECT_EQ(GetStageSeForCell(&stage_.layout, 2, 1), 831);
  EXPECT_EQ(GetStageSeForCell(&stage_.layout, 9, 9), 831);
  EXPECT_EQ(GetStageSeAtCell(2, 1), 831);
  EXPECT_EQ(GetStageLayerSe(&stage_.layout, 2, 1, 0, -1), 833);
  services->playerInBlowingGust = [] { return false; };
  EXPECT_EQ(GetStageSeForCell(&stage_.layout, 2, 1), 835);
  EXPECT_EQ(GetStageSeForCell(&stage_.layout, 9, 9), -1);
}

// Either officer in a grid cell of state 1 turns every feature into 842
// on a battlefield; a residence (stage 120) keeps the layer's sound, and a
// cell outside the layout or a fifth layer stays silent.
TEST_F(StageGroundSoundsTest, AnOfficerInAStateOneCellMakesEveryFeatureSoundWater) {
  ScopedServices<&GetStageServices, &InstallStageServices> services;
  static int32_t stateOf[2];
  services->playerGridCellState = [](int32_t player) { return player == 0 || player == 1 ? stateOf[player] : 0; };
  stage_.Cell(1, 1).layerSound[2] = 10;  // 847
  const struct {
    int32_t player0, player1, stage, se;
  } cases[] = {{0, 0, 0, 847}, {1, 0, 0, 842}, {0, 1, 0, 842}, {2, 3, 0, 847}, {1, 1, 120, 847}, {1, 0, 140, 842}};
  for (const auto& c : cases) {
    stateOf[0] = c.player0;
    stateOf[1] = c.player1;
    stage_.root.stageNumber[0] = c.stage;
    EXPECT_EQ(GetStageLayerSe(&stage_.layout, 1, 1, 2, -1), c.se) << c.player0 << " " << c.player1 << " " << c.stage;
  }
  stateOf[0] = 1;
  stage_.root.stageNumber[0] = 0;
  EXPECT_EQ(GetStageLayerSe(&stage_.layout, 1, 1, 4, -1), -1);
  EXPECT_EQ(GetStageLayerSe(&stage_.layout, 7, 1, 0, -1), -1);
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

// The sound points and lines of a 4 x 3 layout; their tables are the
// test's own and are taken off the layout before it is released.
class StageSoundPointsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(stage_.Make(4, 3));
    stage_.layout.soundPoints = points_;
    stage_.layout.soundLines = lines_;
  }
  void TearDown() override {
    stage_.layout.soundPoints = nullptr;
    stage_.layout.soundLines = nullptr;
  }
  void SetCounts(uint16_t points, uint16_t lines) {
    std::memcpy(stage_.layout.header + kStageHeaderSoundPointCount, &points, sizeof(points));
    std::memcpy(stage_.layout.header + kStageHeaderSoundLineCount, &lines, sizeof(lines));
  }
  StageLayoutFixture stage_;
  StageSoundPoint points_[4] = {};
  StageSoundLine lines_[4] = {};
};

TEST_F(StageSoundPointsTest, APointSoundsByItsKindAtItsCellCentreAndTheTimeSwapsTheNightSounds) {
  struct Case {
    uint8_t kind;
    int32_t timeId;
    int32_t se;
  };
  const Case cases[] = {
      {0, -1, 853}, {9, -1, 857}, {10, -1, -1}, {15, -1, -1},  // the kind's own sound
      {3, 3, 863},  {6, 1, 860},  {3, 1, 860},  {6, 3, 863},   // night and morning swap
      {3, 4, 860},  {6, 7, 863},  {3, -1, 860}, {6, 0, 863},   // other times change nothing
  };
  SetCounts(2, 0);
  points_[1] = StageSoundPoint{3, 2, 0, 0};
  for (const Case& c : cases) {
    points_[1].kind = c.kind;
    hxgl::S_VECTOR4 point{-1.0f, -1.0f, -1.0f, 0.0f};
    EXPECT_EQ(GetStageSoundPoint(&point, &stage_.layout, 1, c.timeId), c.se) << int{c.kind} << " " << c.timeId;
    EXPECT_EQ(point.x, 1750.0f);
    EXPECT_EQ(point.y, 0.0f) << "no terrain: the ground at 0";
    EXPECT_EQ(point.z, 1250.0f);
    EXPECT_EQ(point.w, 1.0f);
  }
  points_[1].kind = 3;
  hxgl::S_VECTOR4 point{};
  EXPECT_EQ(GetStageSoundPointInActiveLayout(&point, 1), 860) << "the active layout, no time controller";
}

TEST_F(StageSoundPointsTest, AMissingPointAnswersNoSoundAndLeavesTheOutAlone) {
  SetCounts(2, 0);
  points_[0] = StageSoundPoint{1, 1, 16, 0};
  points_[2] = StageSoundPoint{1, 1, 0, 0};
  hxgl::S_VECTOR4 point{7.0f, 7.0f, 7.0f, 7.0f};
  EXPECT_EQ(GetStageSoundPoint(&point, &stage_.layout, 0, -1), -1) << "kind 16";
  points_[0].kind = 255;
  EXPECT_EQ(GetStageSoundPoint(&point, &stage_.layout, 0, -1), -1) << "an unused entry";
  EXPECT_EQ(GetStageSoundPoint(&point, &stage_.layout, 2, -1), -1) << "beyond the count";
  EXPECT_EQ(GetStageSoundPoint(&point, &stage_.layout, -1, -1), -1);
  EXPECT_EQ(GetStageSoundPoint(&point, nullptr, 1, -1), -1);
  EXPECT_EQ(point.x, 7.0f);
  stage_.layout.soundPoints = nullptr;
  EXPECT_EQ(GetStageSoundPoint(&point, &stage_.layout, 1, -1), -1) << "no table";
}

TEST_F(StageSoundPointsTest, TheNearestLineOfTheGroupGivesItsPointAndDistance) {
  SetCounts(0, 4);
  // Group 1 runs along x from cell (0, 0) to (3, 0), centres z = 250; group
  // 1 also has a line whose ends share a cell, right under the point; group
  // 0 lies farther off.
  lines_[0] = StageSoundLine{0, 0, 3, 0, 1, {}};
  lines_[1] = StageSoundLine{2, 2, 2, 2, 1, {}};
  lines_[2] = StageSoundLine{0, 2, 0, 2, 0, {}};
  lines_[3] = StageSoundLine{0, 2, 1, 2, 2, {}};
  const hxgl::S_VECTOR4 asked{1000.0f, 40.0f, 1250.0f, 1.0f};
  float distance = 0.0f;
  hxgl::S_VECTOR4 point{};
  EXPECT_EQ(FindNearestStageSoundLine(&stage_.layout, &distance, &asked, 1, &point), 855);
  EXPECT_FLOAT_EQ(distance, 1000.0f) << "the one-cell line is skipped";
  EXPECT_FLOAT_EQ(point.x, 1000.0f);
  EXPECT_FLOAT_EQ(point.z, 250.0f);
  EXPECT_EQ(point.y, 0.0f) << "near enough: the terrain's height";
  // Beyond the segment's end the end is the nearest point.
  const hxgl::S_VECTOR4 beyond{9000.0f, 40.0f, 250.0f, 1.0f};
  EXPECT_EQ(FindNearestStageSoundLineInActiveLayout(&distance, &beyond, 1, &point), 855);
  EXPECT_FLOAT_EQ(distance, 9000.0f - 1750.0f);
  EXPECT_FLOAT_EQ(point.x, 1750.0f);
  EXPECT_EQ(point.y, 40.0f) << "far off: the asked height stays";
  EXPECT_EQ(FindNearestStageSoundLine(&stage_.layout, &distance, &asked, 2, &point), 856);
  EXPECT_FLOAT_EQ(distance, 250.0f) << "group 2's line from x 250 to 750 at z 1250";
  EXPECT_FLOAT_EQ(point.x, 750.0f);
  // A point off both ends' axes: the nearest point lies inside the segment.
  lines_[3] = StageSoundLine{0, 0, 2, 2, 2, {}};
  const hxgl::S_VECTOR4 aside{1250.0f, 0.0f, 250.0f, 1.0f};
  EXPECT_EQ(FindNearestStageSoundLine(&stage_.layout, &distance, &aside, 2, &point), 856);
  EXPECT_FLOAT_EQ(point.x, 750.0f);
  EXPECT_FLOAT_EQ(point.z, 750.0f);
  EXPECT_FLOAT_EQ(distance, std::sqrt(2.0f) * 500.0f);
}

TEST_F(StageSoundPointsTest, WithoutALineTheOutsStayAtTheLargestFloat) {
  SetCounts(0, 1);
  lines_[0] = StageSoundLine{0, 0, 3, 0, 0, {}};
  float distance = 0.0f;
  hxgl::S_VECTOR4 point{};
  const hxgl::S_VECTOR4 outside[] = {{1000.0f, 0.0f, 128000.0f, 1.0f}, {-1.0f, 0.0f, 250.0f, 1.0f}};
  for (const hxgl::S_VECTOR4& asked : outside) {
    EXPECT_EQ(FindNearestStageSoundLine(&stage_.layout, &distance, &asked, 0, &point), 854) << asked.x;
    EXPECT_EQ(distance, FLT_MAX);
    EXPECT_EQ(point.x, FLT_MAX);
    EXPECT_EQ(point.w, 1.0f);
  }
  const hxgl::S_VECTOR4 asked{250.0f, 0.0f, 250.0f, 1.0f};
  EXPECT_EQ(FindNearestStageSoundLine(&stage_.layout, &distance, &asked, 3, &point), 859) << "a group without lines";
  EXPECT_EQ(distance, FLT_MAX);
  EXPECT_EQ(FindNearestStageSoundLine(nullptr, &distance, &asked, 0, &point), 854);
  EXPECT_EQ(distance, FLT_MAX);
  distance = 5.0f;
  EXPECT_EQ(FindNearestStageSoundLine(&stage_.layout, &distance, &asked, 4, &point), -1);
  EXPECT_EQ(FindNearestStageSoundLine(&stage_.layout, &distance, &asked, 16, &point), -1);
  EXPECT_EQ(distance, 5.0f) << "no group: nothing written";
}
