// Marking the battle map at a point: the area (route node) or the open
// cell it raises a relocation request for, the cells and times that raise
// none, and the ten request slots filling up.

#include "game/battle/mode/map_point_marks.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/game_mode_state.h"
#include "tests/support/scoped_battle_data.h"

namespace map_point_marks {

// Cell (x 3, z 5) lies under points with x in [3000, 4000) and z in
// [5000, 6000).
constexpr int32_t kX = 3;
constexpr int32_t kZ = 5;
const hxgl::S_VECTOR4 kPoint{3500.0f, 0.0f, 5200.0f, 1.0f};

class MarkMapPointTest : public ::testing::Test {
 protected:
  void SetUp() override { savedFlags_ = GetGameModeState()->flagsA.load(); }
  void TearDown() override { GetGameModeState()->flagsA.store(savedFlags_); }
  BattleGridCell& Cell() { return GetBattleDataBlock()->grid[kZ * kBattleGridSide + kX]; }
  static std::array<uint8_t, 4> Slot(int32_t i) {
    const uint8_t* slot = GetBattleDataBlock()->map.relocations[i];
    return {slot[0], slot[1], slot[2], slot[3]};
  }
  static bool NoRequest() {
    for (int32_t i = 0; i < kBattleRelocationSlots; ++i) {
      if (Slot(i)[0] != kRelocateNone) return false;
    }
    return true;
  }

  ScopedBattleData battle_;
  uint32_t savedFlags_ = 0;
};

TEST_F(MarkMapPointTest, AnAreaMarkNamesTheRouteNodeAndACellMarkTheOpenCell) {
  Cell().kind = 0;
  Cell().routeNodes[0] = 9;
  Cell().routeNodes[1] = 7;
  ASSERT_TRUE(MarkMapPoint(kPoint, true));
  EXPECT_EQ(Slot(0), (std::array<uint8_t, 4>{kRelocateRouteNode, 7, 128, 128}));
  // The cell request keeps z before x, as the relocation reads it.
  ASSERT_TRUE(MarkMapPoint(kPoint, false));
  EXPECT_EQ(Slot(1), (std::array<uint8_t, 4>{kRelocateCell, 128, kZ, kX}));
}

TEST_F(MarkMapPointTest, CellsThatGiveNoMark) {
  struct Case {
    const char* name;
    uint8_t kind;
    uint8_t nodes[2];
    bool area;
  } cases[] = {
      {"a passage both of whose bytes name one node", 5, {9, 9}, true},
      {"a cell part of no route node", 0, {9, 128}, true},
      {"route node 0", 0, {9, 0}, true},
      {"a split cell is no open ground", 1, {9, 7}, false},
      {"a cell outside the route network", 6, {128, 128}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Cell().kind = c.kind;
    Cell().routeNodes[0] = c.nodes[0];
    Cell().routeNodes[1] = c.nodes[1];
    EXPECT_FALSE(MarkMapPoint(kPoint, c.area));
    EXPECT_TRUE(NoRequest());
  }
  // A passage of two nodes marks the part the point lies in.
  Cell().kind = 5;
  Cell().routeNodes[0] = 9;
  Cell().routeNodes[1] = 7;
  EXPECT_TRUE(MarkMapPoint(kPoint, true));
  EXPECT_EQ(Slot(0)[0], kRelocateRouteNode);
}

TEST_F(MarkMapPointTest, NothingWhileHeldOffTheStageOrWithoutAFreeSlot) {
  Cell().kind = 0;
  Cell().routeNodes[1] = 7;
  for (const uint32_t hold : {0x8000u, 0x40000u}) {
    GetGameModeState()->flagsA.store(savedFlags_ | hold);
    EXPECT_FALSE(MarkMapPoint(kPoint, true)) << hold;
    EXPECT_FALSE(MarkMapPoint(kPoint, false)) << hold;
  }
  GetGameModeState()->flagsA.store(savedFlags_ & ~kRelocationHoldFlags);
  for (const hxgl::S_VECTOR4& off : {hxgl::S_VECTOR4{-1.0f, 0.0f, 5200.0f, 1.0f},
                                     hxgl::S_VECTOR4{3500.0f, 0.0f, 128000.0f, 1.0f},
                                     hxgl::S_VECTOR4{3500.0f, -5.0f, 5200.0f, 1.0f}}) {
    EXPECT_FALSE(MarkMapPoint(off, false)) << off.x << " " << off.y << " " << off.z;
  }
  EXPECT_TRUE(NoRequest());
  // A request already held keeps its slot; the ten fill, then no more.
  GetBattleDataBlock()->map.relocations[0][0] = kRelocateCell;
  for (int32_t i = 1; i < kBattleRelocationSlots; ++i) {
    ASSERT_TRUE(MarkMapPoint(kPoint, true)) << i;
    EXPECT_EQ(Slot(i)[0], kRelocateRouteNode) << i;
  }
  EXPECT_FALSE(MarkMapPoint(kPoint, false));
  EXPECT_EQ(Slot(0)[0], kRelocateCell);
}

}  // namespace map_point_marks
