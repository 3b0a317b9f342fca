// Free standing points of an area: the point itself where a unit may stand,
// else the centre of a free coarse cell of a nearby grid cell of the area,
// and the refusals of unusable and unknown areas; the nearest battle target
// point of a unit.

#include "game/battle/behaviour/grid_point_queries.h"

#include <gtest/gtest.h>

#include <cmath>

#include "game/battle/ai/battle_ai_services.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/battle_sim_services.h"
#include "game/battle/sim/route_node_cells.h"
#include "tests/support/battle_mount_fixture.h"
#include "tests/support/battle_waypoint_fixture.h"

namespace {

class FreePointTest : public BattleMountTest {
 protected:
  void Occupy(int32_t x, int32_t z) { block_->workArea[z * 64 + x / 8] |= static_cast<uint8_t>(1u << (x % 8)); }
};

TEST_F(FreePointTest, FreePointFromTable) {
  // The point lies in grid cell (20, 20), coarse cell (80, 80).
  const hxgl::S_VECTOR4 point{20100.0f, 0.0f, 20100.0f, 1.0f};
  struct Case {
    const char* name;
    int32_t area;
    bool occupied;
    uint8_t barrier;
    bool found;
    float x;
    int32_t areaAfter;
  };
  const Case cases[] = {
      {"free where it stands", kArea, false, 0, true, 20100.0f, kArea},
      // Its coarse cell taken: the middle coarse cell (82, 82) of its grid
      // cell.
      {"taken: a free coarse cell nearby", kArea, true, 0, true, 82 * 250.0f + 125.0f, kArea},
      {"an unusable area", kArea, true, 3, false, 20100.0f, kArea},
      {"an area no cell near names", 9, false, 0, false, 20100.0f, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::fill(std::begin(block_->workArea), std::end(block_->workArea), uint8_t{0});
    if (c.occupied) Occupy(80, 80);
    data_->routeNodes[c.area].barrier = c.barrier;
    hxgl::S_VECTOR4 out{};
    int32_t area = -1;
    EXPECT_EQ(FindFreePointFrom(&out, &area, c.area, false, point), c.found);
    EXPECT_FLOAT_EQ(out.x, c.x);
    EXPECT_FLOAT_EQ(out.z, c.x);
    EXPECT_EQ(area, c.areaAfter);
    data_->routeNodes[c.area].barrier = 0;
  }
}

TEST_F(FreePointTest, SpiralSkipsMarkedCellsAndTakesLinkedAreasUnlessStrict) {
  // Grid cell (20, 20) is marked in the blocked plane and the next spiral
  // cell (20, 21) belongs to area 7, linked both ways to area 3.
  block_->cellSets[0][(20 * 128 + 20) / 8] |= static_cast<uint8_t>(1u << ((20 * 128 + 20) % 8));
  data_->grid[21 * 128 + 20].routeNodes[0] = data_->grid[21 * 128 + 20].routeNodes[1] = 7;
  for (auto [a, b] : {std::pair{3, 7}, std::pair{7, 3}}) {
    uint8_t* link = data_->routeNodes[a].links[0];
    link[0] = static_cast<uint8_t>(b);
    link[2] = link[3] = 2;
  }
  int32_t x = 0, z = 0, area = 0;
  ASSERT_TRUE(FindAreaCellSpiral(*block_, &x, &z, &area, 20, 20, kArea, false));
  EXPECT_EQ(x, 20);
  EXPECT_EQ(z, 21);
  EXPECT_EQ(area, 7);
  ASSERT_TRUE(FindAreaCellSpiral(*block_, &x, &z, &area, 20, 20, kArea, true));
  EXPECT_EQ(area, kArea);  // strict: only area 3's own cells
  EXPECT_EQ(x, 19);        // (-1, 0) comes after (0, 1)
}

// The point (1500, 0, 1700) lies at (u, v) = (500, 700) of cell (1, 1):
// each cut shape puts it on its own side of the diagonal.
TEST_F(FreePointTest, CutShapesPutAPointInThePartByTheirDiagonal) {
  BattleGridCell& cell = data_->grid[1 * 128 + 1];
  cell.routeNodes[0] = 6;
  cell.routeNodes[1] = 5;
  struct Case {
    uint8_t shape;
    bool inPart;
  };
  // 1: u + v >= 1000; 2: u - v >= 0; 3: u + v < 1000; 4: u - v < 0.
  const Case cases[] = {{0, false}, {1, true}, {2, false}, {3, false}, {4, true}, {5, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "shape " << int{c.shape});
    cell.kind = c.shape;
    const CellAreas areas = GetCellAreasAt({1500.0f, 0.0f, 1700.0f, 1.0f});
    EXPECT_EQ(areas.main, 5);
    EXPECT_EQ(areas.part, c.inPart ? 6 : 128);
  }
}

TEST_F(FreePointTest, ASharedCellIsNeverBlockedByTheStage) {
  simServices_->isStageCellBlocked = [](int32_t, int32_t) { return true; };
  // Coarse cell (81, 82) lies in grid cell (20, 20).
  EXPECT_TRUE(IsCoarseCellBlocked(81, 82));
  data_->grid[20 * 128 + 20].kind = 5;
  EXPECT_FALSE(IsCoarseCellBlocked(81, 82));
  EXPECT_TRUE(IsCoarseCellBlocked(84, 82)) << "grid cell (21, 20) is whole";
}

TEST(ElevationAngleTest, HeightOverTheGroundDistance) {
  EXPECT_FLOAT_EQ(GetElevationAngle({0.0f, 100.0f, 0.0f, 1.0f}, {100.0f, 0.0f, 0.0f, 1.0f}), 0.7853982f);
  EXPECT_FLOAT_EQ(GetElevationAngle({0.0f, -300.0f, 400.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}), std::atan2(-300.0f, 400.0f));
  EXPECT_FLOAT_EQ(GetElevationAngle({5.0f, 50.0f, 5.0f, 1.0f}, {5.0f, 0.0f, 5.0f, 1.0f}), 1.5707964f);
  EXPECT_EQ(GetElevationAngle({5.0f, 7.0f, 5.0f, 1.0f}, {5.0f, 7.0f, 5.0f, 1.0f}), 0.0f);
}

// The unit stands in area 1 at (11500, 11500) heading for area 3; area 2
// lies between. Side 0 lists the target points 9 (area 1, 2,000 away), 4
// (area 1, 1,000 away), 8 (area 2, not in use) and 6 (area 2, 4,000 away);
// side 1 lists only 4.
class TargetPointTest : public BattleWaypointTest {
 protected:
  void SetUp() override {
    BattleWaypointTest::SetUp();
    for (int32_t i = 0; i < 40; ++i) Objects()[i] = SimBattleObject{{0.0f, 0.0f, 0.0f, 1.0f}, -1, 0};
    Objects()[9] = SimBattleObject{{13500.0f, 0.0f, 11500.0f, 1.0f}, 1, 0};
    Objects()[4] = SimBattleObject{{12500.0f, 0.0f, 11500.0f, 1.0f}, 1, 0};
    Objects()[8] = SimBattleObject{{15500.0f, 0.0f, 12500.0f, 1.0f}, -1, 0};
    Objects()[6] = SimBattleObject{{15500.0f, 0.0f, 11500.0f, 1.0f}, 1, 0};
    simServices_->battleObject = [](int32_t object, SimBattleObject* out) {
      if (object < 0 || object >= 40) return false;
      *out = Objects()[object];
      return true;
    };
    ai_->sideBattleObject = [](int32_t side, int32_t position) {
      static constexpr int32_t kLists[2][4] = {{9, 4, 8, 6}, {4, 40, 40, 40}};
      return side >= 0 && side < 2 && position >= 0 && position < 4 ? kLists[side][position] : int32_t{40};
    };
    unit_->destinationArea = 3;
  }
  static SimBattleObject* Objects() {
    static SimBattleObject objects[40];
    return objects;
  }

  ScopedServices<&GetBattleAiServices, &InstallBattleAiServices> ai_;
};

TEST_F(TargetPointTest, TheNearestByRouteWithinTheRolesRadius) {
  struct Case {
    const char* name;
    uint8_t role;
    bool near;
    int32_t point;
  };
  const Case cases[] = {
      {"role 0: 2,000, the earlier of two in area 1", 0, false, 9},
      {"role 0 near: 500 holds none", 0, true, 40},
      {"role 11 near", 11, true, 40},
      {"role 1: 4,000 reaches area 2, nearer by route", 1, false, 6},
      {"role 1 near: not doubled", 1, true, 40},
      {"role 4", 4, false, 6},
      {"role 15 near: 2,000", 15, true, 9},
      {"role 19: 8,000 passes over the point not in use", 19, false, 6},
      {"role 2 looks at nothing", 2, false, 40},
      {"role 23 looks at nothing", 23, false, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    unit_->role = c.role;
    EXPECT_EQ(FindNearestTargetPoint(&context_, c.near), c.point);
  }
  // A unit of side 1 reads side 1's list.
  unit_->role = 15;
  data_->units[kSteeredUnit].side = 1;
  EXPECT_EQ(FindNearestTargetPoint(&context_, false), 4);
  EXPECT_EQ(FindNearestTargetPoint(nullptr, false), 40);
}

}  // namespace
