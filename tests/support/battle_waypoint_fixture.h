#pragma once
// A small route map for the waypoint steering on top of the unit-step
// fixture: area 1 (cells x 10..14, z 10..12), area 2 (x 15..19) and area 3
// (x 20..22) in a chain, joined through crossing cells (14, 11) | (15, 11)
// and (19, 11) | (20, 11); area 7 alone at (40, 40). Route tables built,
// the simulation's route state installed. Unit 5 of group 7 (army 3)
// stands in area 1 at (11500, 11500).
// Include only from tests that link game_battle_behaviour.

#include <cstdint>
#include <vector>

#include "game/battle/sim/route_node_cells.h"
#include "game/battle/sim/route_table_build.h"
#include "tests/support/battle_route_map.h"
#include "tests/support/battle_unit_step_fixture.h"

class BattleWaypointTest : public BattleBehaviourTest {
 protected:
  static constexpr int32_t kSteeredUnit = 5;

  void SetUp() override {
    BattleBehaviourTest::SetUp();
    BattleRouteMap map(data_.get());
    for (int32_t z = 10; z <= 12; ++z) {
      for (int32_t x = 10; x <= 22; ++x) {
        const int32_t area = x <= 14 ? 1 : (x <= 19 ? 2 : 3);
        map.Cell(x, z, area, area);
      }
    }
    map.Cell(40, 40, 7, 7);
    map.Node(1, 12, 11).Node(2, 17, 11).Node(3, 21, 11).Node(7, 40, 40);
    map.Chain({1, 2, 3});
    // Link slots: 1 -> 2 slot 0; 2 -> 1 slot 0, 2 -> 3 slot 1; 3 -> 2 slot 0.
    Crossing(14, 11, 0);
    Crossing(15, 11, 0);
    Crossing(19, 11, 1);
    Crossing(20, 11, 0);
    CellList(1, {{14, 11}, {14, 10}});
    CellList(2, {{19, 11}, {15, 11}});
    CellList(3, {{20, 11}});
    RebuildRouteTables(data_.get(), &Routes());
    simServices_->routeTableState = []() -> RouteBuildState* { return &Routes(); };
    // The scene's area cell search, as the scene installs it.
    simServices_->findAreaCellNear = [](const BattleSimBlock& work, int32_t* outX, int32_t* outZ, int32_t area,
                                        int32_t fromArea, int32_t x, int32_t z, int32_t x2, int32_t z2, bool strict) {
      return FindRouteNodeCellNearPair(work, outX, outZ, area, fromArea, x, z, x2, z2, true, strict);
    };
    Group(3, 7, 0, 11500.0f, 11500.0f, 1);
    unit_ = &Unit(kSteeredUnit, 7, 1, 11500.0f, 11500.0f);
    unit_->node = 1;
    context_.current = unit_;
  }

  static RouteBuildState& Routes() {
    static RouteBuildState state{};
    return state;
  }
  // Cell (x, z) crosses link slot `slot` of its area.
  void Crossing(int32_t x, int32_t z, int32_t slot) {
    BattleGridCell& cell = data_->grid[z * kBattleGridSide + x];
    cell.baseBytes[0] = cell.baseBytes[1] = static_cast<uint8_t>(1u << slot);
  }
  void CellList(int32_t node, std::vector<std::pair<int32_t, int32_t>> cells) {
    std::vector<uint16_t>& list = lists_[node];
    list.clear();
    for (const auto& [x, z] : cells) list.push_back(static_cast<uint16_t>(z * kBattleGridSide + x));
    BattleRouteNodeRecord& record = data_->routeNodes[node];
    record.cells = list.data();
    record.cellCapacity = static_cast<int32_t>(list.size());
    record.cellCount = record.cellCapacity;
  }
  void PlaceUnit(float x, float z) {
    unit_->position = hxgl::S_VECTOR4{x, 0.0f, z, 1.0f};
  }
  // Marks grid cell (x, z) in the work area's blocked plane.
  void MarkCell(int32_t x, int32_t z) {
    const int32_t bit = z * kBattleGridSide + x;
    block_->cellSets[0][bit / 8] |= static_cast<uint8_t>(1u << (bit % 8));
  }
  // Sets the occupancy bit of coarse cell (column, row).
  void Occupy(int32_t column, int32_t row) {
    block_->workArea[row * (kSimOccupancySide / 8) + column / 8] |= static_cast<uint8_t>(1u << (column % 8));
  }

  std::vector<uint16_t> lists_[kBattleRouteNodes];
  BehaviourContext context_{};
  UnitRuntimeRecord* unit_ = nullptr;
};
