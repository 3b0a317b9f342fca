// The cell searches over a route node's cells: the free-cell test, the
// crossing test between two nodes, the split cell around a cell and the
// nearest usable cell of a node's list.

#include "game/battle/sim/route_node_cells.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/memory/program_heap.h"

#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/battle_sim_services.h"
#include "tests/support/battle_route_map.h"
#include "tests/support/scoped_battle_data.h"
#include "tests/support/scoped_services.h"

namespace {

// Nodes 3 and 4 share a link (slot 0 of each); node 5 has no link to 3.
class RouteNodeCellsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    work_ = std::make_unique<BattleSimBlock>();
    BattleRouteMap(data_.get()).Link(3, 4);
  }
  // Cell (x, z) with part node `part`, main node `main`, shape `shape` and
  // the two link masks.
  BattleGridCell& Cell(int32_t x, int32_t z, int32_t part, int32_t main, int32_t shape = 0, uint8_t partMask = 0,
                       uint8_t mainMask = 0) {
    BattleRouteMap(data_.get()).Cell(x, z, part, main, shape);
    BattleGridCell& cell = data_->grid[z * kBattleGridSide + x];
    cell.baseBytes[0] = partMask;
    cell.baseBytes[1] = mainMask;
    return cell;
  }
  void Mark(int32_t x, int32_t z, int32_t plane) {
    const int32_t bit = z * kBattleGridSide + x;
    work_->cellSets[plane][bit / 8] |= static_cast<uint8_t>(1u << (bit % 8));
  }

  ScopedBattleData data_;
  std::unique_ptr<BattleSimBlock> work_;
};

TEST_F(RouteNodeCellsTest, AFreeCellIsOneOfTheNodesAndUnmarked) {
  struct Case {
    const char* name;
    int32_t part;
    int32_t main;
    int32_t shape;
    int32_t plane;  // -1 unmarked
    bool strict;
    bool free;
  };
  const Case cases[] = {
      {"the node's own cell", kBattleNoRouteNode, 3, 0, -1, true, true},
      {"blocked", kBattleNoRouteNode, 3, 0, 0, true, false},
      {"in the second plane", kBattleNoRouteNode, 3, 0, 1, false, false},
      {"another node's cell", kBattleNoRouteNode, 4, 0, -1, false, false},
      {"the part of a cell", 3, 4, 1, -1, false, true},
      {"strict: a shared cell of the node holds even when marked", 3, 4, 5, 0, true, true},
      {"strict: a cut cell whose main node it is fails", 4, 3, 2, -1, true, false},
      {"not strict: the same cell holds", 4, 3, 2, -1, false, true},
  };
  for (const Case& c : cases) {
    work_ = std::make_unique<BattleSimBlock>();
    Cell(20, 21, c.part, c.main, c.shape);
    if (c.plane >= 0) Mark(20, 21, c.plane);
    EXPECT_EQ(IsCellFreeForNode(20, 21, *work_, 3, c.strict), c.free) << c.name;
  }
}

TEST_F(RouteNodeCellsTest, ACrossingCellOpensOntoTheLinkOrIsAcceptedBesideAPlainTarget) {
  // Cell (10, 10) of node 4 beside target cell (11, 10) of node 3.
  Cell(11, 10, kBattleNoRouteNode, 3);
  struct Case {
    const char* name;
    uint8_t mask;    // the node-4 cell's link mask
    uint8_t target;  // the node-3 target cell's link mask
    bool marked;
    bool accept;
    int32_t f;
    bool crossing;
    bool fallback;
  };
  const Case cases[] = {
      {"a crossing of the link, free", 0x1, 0x0, false, false, 3, true, false},
      {"a crossing of the link, blocked", 0x1, 0x0, true, false, 3, false, false},
      {"no crossing, a plain target, accepted", 0x0, 0x0, false, true, 3, true, false},
      {"no crossing, a plain target, not accepted", 0x0, 0x0, false, false, 3, false, true},
      {"no crossing, the target a crossing back", 0x0, 0x1, false, true, 3, false, true},
      {"no link toward the node", 0x1, 0x0, false, true, 5, false, false},
  };
  for (const Case& c : cases) {
    work_ = std::make_unique<BattleSimBlock>();
    Cell(10, 10, kBattleNoRouteNode, 4, 0, 0, c.mask);
    data_->grid[10 * kBattleGridSide + 11].baseBytes[1] = c.target;
    if (c.marked) Mark(10, 10, 0);
    int32_t x = -1;
    int32_t z = -1;
    EXPECT_EQ(TestNeighbourCell(10, 10, *work_, 4, 11, 10, c.f, c.accept, true, &x, &z), c.crossing) << c.name;
    EXPECT_EQ(x == 10 && z == 10, c.fallback) << c.name;
  }
}

TEST_F(RouteNodeCellsTest, ACutCellMustFaceTheTargetWithTheNodesHalf) {
  struct Case {
    int32_t shape;
    bool part;  // node 4 holds the cell's part
    int32_t x2;
    int32_t z2;
    bool crossing;
  };
  const Case cases[] = {
      {1, true, 11, 10, true}, {1, true, 9, 10, false},  {1, false, 9, 10, true},   {1, false, 10, 11, false},
      {2, true, 11, 9, true},  {2, false, 10, 11, true}, {3, true, 10, 9, true},    {3, true, 11, 10, false},
      {4, true, 9, 11, true},  {4, false, 11, 9, true},  {4, false, 10, 11, false},
  };
  for (const Case& c : cases) {
    if (c.part) {
      Cell(10, 10, 4, 7, c.shape, 0x1, 0);
    } else {
      Cell(10, 10, 7, 4, c.shape, 0, 0x1);
    }
    EXPECT_EQ(TestNeighbourCell(10, 10, *work_, 4, c.x2, c.z2, 3, false, false, nullptr, nullptr), c.crossing)
        << "shape " << c.shape << (c.part ? " part " : " main ") << c.x2 << "," << c.z2;
  }
}

TEST_F(RouteNodeCellsTest, TheSplitCellAroundACellIsItselfOrAnEdgeNeighbourOfTheOtherNode) {
  Cell(30, 30, kBattleNoRouteNode, 3);
  int32_t x = -1;
  int32_t z = -1;
  // No neighbour of node 4: the cell itself, false.
  EXPECT_FALSE(FindSplitCellAround(*work_, 30, 30, &x, &z, 3, 4, false, false));
  EXPECT_EQ(x, 30);
  EXPECT_EQ(z, 30);
  // A cut cell naming node 4: itself.
  Cell(30, 30, 4, 3, 2);
  EXPECT_TRUE(FindSplitCellAround(*work_, 30, 30, &x, &z, 3, 4, false, false));
  EXPECT_EQ(x, 30);
  Cell(30, 30, kBattleNoRouteNode, 3);
  // Node-4 crossings to the right and below (z + 1): the right one is
  // asked first.
  Cell(31, 30, kBattleNoRouteNode, 4, 0, 0, 0x1);
  Cell(30, 31, kBattleNoRouteNode, 4, 0, 0, 0x1);
  EXPECT_TRUE(FindSplitCellAround(*work_, 30, 30, &x, &z, 3, 4, false, false));
  EXPECT_EQ(x, 31);
  EXPECT_EQ(z, 30);
  // Neither a crossing, nothing accepted: the first fallback, (31, 30).
  Cell(31, 30, kBattleNoRouteNode, 4);
  Cell(30, 31, kBattleNoRouteNode, 4);
  EXPECT_TRUE(FindSplitCellAround(*work_, 30, 30, &x, &z, 3, 4, false, false));
  EXPECT_EQ(x, 31);
  EXPECT_EQ(z, 30);
  // At the grid's edge no neighbour outside it is asked.
  Cell(0, 0, kBattleNoRouteNode, 3);
  EXPECT_FALSE(FindSplitCellAround(*work_, 0, 0, &x, &z, 3, 4, false, false));
}

TEST_F(RouteNodeCellsTest, TheNearestUsableCellOfANodeOpensOntoItsLink) {
  // Node 3's cells along z = 50: x 40, 44, 47 open onto slot 0 with a node-4
  // crossing beside them (z = 51); x 48 does not open onto it.
  uint16_t cells[] = {50 * 128 + 40, 50 * 128 + 44, 50 * 128 + 47, 50 * 128 + 48, 0x3FFF};
  BattleRouteNodeRecord& three = data_->routeNodes[3];
  three.cells = cells;
  three.cellCount = 5;
  three.cellCapacity = 5;
  for (int32_t x : {40, 44, 47}) {
    Cell(x, 50, kBattleNoRouteNode, 3, 0, 0, 0x1);
    Cell(x, 51, kBattleNoRouteNode, 4, 0, 0, 0x1);
  }
  Cell(48, 50, kBattleNoRouteNode, 3, 0, 0, 0x2);
  Cell(48, 51, kBattleNoRouteNode, 4, 0, 0, 0x1);
  struct Case {
    const char* name;
    int32_t refX;
    int32_t refZ;
    bool found;
    int32_t x;
  };
  const Case cases[] = {
      {"the reference cell itself", 44, 50, true, 44},
      {"the nearest", 49, 50, true, 47},
      {"ties keep the earlier cell", 42, 50, true, 40},
      {"far away", 0, 0, true, 40},
  };
  for (const Case& c : cases) {
    int32_t x = -1;
    int32_t z = -1;
    EXPECT_EQ(FindRouteNodeCellNear(*work_, &x, &z, 3, 4, c.refX, c.refZ, false, false), c.found) << c.name;
    EXPECT_EQ(x, c.x) << c.name;
    EXPECT_EQ(z, 50) << c.name;
  }
  // Blocked cells are passed over.
  Mark(47, 50, 0);
  int32_t x = -1;
  int32_t z = -1;
  EXPECT_TRUE(FindRouteNodeCellNear(*work_, &x, &z, 3, 4, 49, 50, false, false));
  EXPECT_EQ(x, 44);
  // No link toward node 5: the reference cell, false.
  EXPECT_FALSE(FindRouteNodeCellNear(*work_, &x, &z, 3, 5, 49, 50, false, false));
  EXPECT_EQ(x, 49);
  EXPECT_EQ(z, 50);
  // A count beyond the capacity is not read past the list.
  three.cellCount = 1000;
  EXPECT_TRUE(FindRouteNodeCellNear(*work_, &x, &z, 3, 4, 49, 50, false, false));
  EXPECT_EQ(x, 44);

  // With two reference cells the sum of both distances counts: (43, 50)
  // alone is nearest 44, with (20, 50) as well 40 (23 against 25). The
  // first reference cell itself is taken at once; no link: it, false.
  three.cellCount = 5;
  EXPECT_TRUE(FindRouteNodeCellNearPair(*work_, &x, &z, 3, 4, 43, 50, 20, 50, false, false));
  EXPECT_EQ(x, 40);
  EXPECT_TRUE(FindRouteNodeCellNearPair(*work_, &x, &z, 3, 4, 44, 50, 0, 0, false, false));
  EXPECT_EQ(x, 44);
  EXPECT_FALSE(FindRouteNodeCellNearPair(*work_, &x, &z, 3, 5, 43, 50, 20, 50, false, false));
  EXPECT_EQ(x, 43);
  EXPECT_EQ(z, 50);
}

TEST_F(RouteNodeCellsTest, TheLastCellOfTheGridIsReadFromItsListValue) {
  uint16_t cells[] = {0x3FFF};
  BattleRouteNodeRecord& three = data_->routeNodes[3];
  three.cells = cells;
  three.cellCount = three.cellCapacity = 1;
  Cell(127, 127, kBattleNoRouteNode, 3, 0, 0, 0x1);
  Cell(127, 126, kBattleNoRouteNode, 4, 0, 0, 0x1);
  int32_t x = -1;
  int32_t z = -1;
  EXPECT_TRUE(FindRouteNodeCellNear(*work_, &x, &z, 3, 4, 0, 0, false, false));
  EXPECT_EQ(x, 127);
  EXPECT_EQ(z, 127);
}

}  // namespace

TEST_F(RouteNodeCellsTest, TheGoalCellOfANodeIsAFreeCellNearItsPointProbedFromTheStart) {
  BattleRouteMap(data_.get()).Node(3, 20, 21);
  Cell(20, 21, kBattleNoRouteNode, 3);
  Cell(20, 22, kBattleNoRouteNode, 3);  // spiral offset 1: (0, +1)
  Cell(19, 21, kBattleNoRouteNode, 3);  // spiral offset 2: (-1, 0)
  hxgl::S_VECTOR4 point{};
  ASSERT_TRUE(GetAreaCellCentre(*work_, 3, 0, &point));
  EXPECT_FLOAT_EQ(point.x, 20500.0f);
  EXPECT_FLOAT_EQ(point.z, 21500.0f);
  // Start 1 probes offsets 1, 2, 4, ...: the cell above first.
  ASSERT_TRUE(GetAreaCellCentre(*work_, 3, 1, &point));
  EXPECT_FLOAT_EQ(point.z, 22500.0f);
  // A marked cell is passed over.
  Mark(20, 22, 0);
  ASSERT_TRUE(GetAreaCellCentre(*work_, 3, 1, &point));
  EXPECT_FLOAT_EQ(point.x, 19500.0f);
  // None free: the node's own cell, and false.
  Mark(20, 21, 1);
  Mark(19, 21, 0);
  EXPECT_FALSE(GetAreaCellCentre(*work_, 3, 0, &point));
  EXPECT_FLOAT_EQ(point.x, 20500.0f);
  EXPECT_FLOAT_EQ(point.w, 1.0f);
  // A node out of range is none.
  EXPECT_FALSE(GetAreaCellCentre(*work_, 128, 0, &point));
  EXPECT_FLOAT_EQ(point.x, 0.0f);
  EXPECT_FALSE(GetAreaCellCentre(*work_, -1, 0, &point));
}

TEST_F(RouteNodeCellsTest, TheCellOfAnAreaNearItsPointLeavesSomeOffsetsUnprobed) {
  // Node 3 stands in cell (40, 40), which is not its own: only the cell at
  // one spiral offset is. From start 0 the probes run 0, 1, 3, 6, 10, 15,
  // 21, 28, 36, 8, 18, ... and never reach offsets 2 or 11.
  BattleRouteMap(data_.get()).Node(3, 40, 40);
  struct Case {
    int32_t offset;
    int32_t start;
    bool found;
  };
  const Case cases[] = {
      {1, 0, true}, {8, 0, true}, {36, 0, true}, {2, 0, false}, {11, 0, false}, {2, 2, true}, {11, 10, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "offset " << c.offset << " start " << c.start);
    const int32_t cx = 40 + kGridCellSpiral[c.offset][0];
    const int32_t cz = 40 + kGridCellSpiral[c.offset][1];
    Cell(cx, cz, kBattleNoRouteNode, 3);
    int32_t x = -1;
    int32_t z = -1;
    EXPECT_EQ(FindCellOfAreaNear(*work_, &x, &z, 3, c.start), c.found);
    EXPECT_EQ(x, c.found ? cx : 40);
    EXPECT_EQ(z, c.found ? cz : 40);
    Cell(cx, cz, kBattleNoRouteNode, 4);
  }
  // A probe off the grid is passed over: a node in the corner cell takes
  // the first offset inside it.
  BattleRouteMap(data_.get()).Node(3, 0, 0);
  Cell(0, 1, kBattleNoRouteNode, 3);
  int32_t x = -1;
  int32_t z = -1;
  EXPECT_TRUE(FindCellOfAreaNear(*work_, &x, &z, 3, 2));  // offset 2 is (-1, 0), then 3 (0, -1), 5 ...
  EXPECT_EQ(x, 0);
  EXPECT_EQ(z, 1);
  EXPECT_FALSE(FindCellOfAreaNear(*work_, &x, &z, 128, 0));
  EXPECT_EQ(x, 0);
  EXPECT_EQ(z, 0);
}

namespace {

TEST_F(RouteNodeCellsTest, TheSpiralCellOfAnAreaTakesItsOwnFirstThenAJoinedOneUnlessStrict) {
  int32_t x = -1;
  int32_t z = -1;
  int32_t area = -1;
  // (30, 30) is node 4's; (30, 31) is node 3's but marked; (29, 30) node 3's.
  Cell(30, 30, kBattleNoRouteNode, 4);
  Cell(30, 31, kBattleNoRouteNode, 3);
  Mark(30, 31, 1);
  Cell(29, 30, kBattleNoRouteNode, 3);
  EXPECT_TRUE(FindAreaCellSpiral(*work_, &x, &z, &area, 30, 30, 3, true));
  EXPECT_EQ(x, 29);
  EXPECT_EQ(z, 30);
  EXPECT_EQ(area, 3);
  // Not strict, the joined node 4 at the centre comes first; node 5 has no
  // link to 3 and never serves.
  EXPECT_TRUE(FindAreaCellSpiral(*work_, &x, &z, &area, 30, 30, 3, false));
  EXPECT_EQ(x, 30);
  EXPECT_EQ(area, 4);
  Cell(30, 30, kBattleNoRouteNode, 5);
  EXPECT_TRUE(FindAreaCellSpiral(*work_, &x, &z, &area, 30, 30, 3, false));
  EXPECT_EQ(x, 29);
  EXPECT_EQ(area, 3);

  // A cell in a closed area is passed over unless the area itself is closed;
  // a closed area holding the start cell answers it at once.
  BattleRouteMap(data_.get()).Node(3, 29, 30, 5);
  Cell(30, 30, kBattleNoRouteNode, 4);
  BattleRouteMap(data_.get()).Node(4, 30, 30, 5);
  EXPECT_TRUE(FindAreaCellSpiral(*work_, &x, &z, &area, 29, 30, 3, false));
  EXPECT_EQ(x, 29);
  BattleRouteMap(data_.get()).Node(3, 29, 30, 0);
  Cell(29, 30, kBattleNoRouteNode, 6);
  EXPECT_FALSE(FindAreaCellSpiral(*work_, &x, &z, &area, 30, 30, 3, false));
  EXPECT_EQ(x, 30);
  EXPECT_EQ(area, 3);

  // Strict on an unusable area finds nothing; an area of 128 is none.
  data_->routeNodes[3].barrier = 3;
  Cell(29, 30, kBattleNoRouteNode, 3);
  EXPECT_FALSE(FindAreaCellSpiral(*work_, &x, &z, &area, 30, 30, 3, true));
  EXPECT_TRUE(FindAreaCellSpiral(*work_, &x, &z, &area, 30, 30, 3, false));
  EXPECT_FALSE(FindAreaCellSpiral(*work_, &x, &z, &area, 30, 30, 128, false));
}

TEST_F(RouteNodeCellsTest, ASpiralCellOfAnAreaLinkedOnlyOneWayIsNotJoined) {
  int32_t x = -1;
  int32_t z = -1;
  int32_t area = -1;
  // Node 6 lists a link to 3, node 3 none back (and the other way round
  // for node 7): neither is joined to 3.
  BattleRouteMap(data_.get()).Link(6, 3, true).Link(3, 7, true);
  Cell(30, 30, kBattleNoRouteNode, 6);
  Cell(31, 30, kBattleNoRouteNode, 7);
  Cell(29, 30, kBattleNoRouteNode, 4);
  EXPECT_TRUE(FindAreaCellSpiral(*work_, &x, &z, &area, 30, 30, 3, false));
  EXPECT_EQ(x, 29);
  EXPECT_EQ(area, 4);
}

TEST_F(RouteNodeCellsTest, AnyNodeInStateFiveIsAClosedArea) {
  for (const int32_t node : {0, 3, 127}) {
    BattleRouteMap(data_.get()).Node(node, 10, 10, 5);
    EXPECT_TRUE(IsAreaClosed(node)) << node;
    BattleRouteMap(data_.get()).Node(node, 10, 10, 4);
    EXPECT_FALSE(IsAreaClosed(node)) << node;
  }
  EXPECT_FALSE(IsAreaClosed(-1));
  EXPECT_FALSE(IsAreaClosed(128));
}

// The way out of a route node: node 3 (cells around (10, 10)) opens onto
// node 4 (reference cell (12, 10)) through its first link slot.
class RouteExitPositionTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kExitArenaBytes = 16 * 1024 * 1024;

  struct Search {
    int32_t area;
    int32_t fromArea;
    int32_t x, z, x2, z2;
    bool strict;
  };

  void SetUp() override {
    ASSERT_TRUE(GetProgramHeap().heap.Init(ExitArena(), kExitArenaBytes));
    ASSERT_NE(AllocSimBlock(), nullptr);
    BattleRouteMap(data_.get()).Node(3, 10, 10).Node(4, 12, 10).Link(3, 4).Cell(10, 10, kBattleNoRouteNode, 3);
    // The crowd counter starts at 24 (no area): not walked out of.
    data_->routeNodes[3].area = 0;
    searches_.clear();
    services_->findAreaCellNear = [](const BattleSimBlock&, int32_t* outX, int32_t* outZ, int32_t area,
                                     int32_t fromArea, int32_t x, int32_t z, int32_t x2, int32_t z2, bool strict) {
      searches_.push_back({area, fromArea, x, z, x2, z2, strict});
      const bool found = strict ? strictFinds_ : looseFinds_;
      *outX = found ? 11 : x;
      *outZ = found ? 10 : z;
      return found;
    };
    strictFinds_ = false;
    looseFinds_ = true;
  }
  void TearDown() override { FreeSimBlock(); }

  static uint8_t* ExitArena() {
    alignas(16) static uint8_t arena[kExitArenaBytes];
    return arena;
  }

  ScopedBattleData data_;
  ScopedServices<&GetBattleSimServices, &InstallBattleSimServices> services_;
  static inline std::vector<Search> searches_;
  static inline bool strictFinds_ = false;
  static inline bool looseFinds_ = true;
};

TEST_F(RouteExitPositionTest, HeadsForTheCentreOfTheNeighboursCellStrictSearchFirst) {
  const hxgl::S_VECTOR4 at{10200.0f, 50.0f, 10300.0f, 1.0f};
  hxgl::S_VECTOR4 out{};
  GetRouteExitPosition(at, &out);
  EXPECT_FLOAT_EQ(out.x, 11500.0f);
  EXPECT_FLOAT_EQ(out.y, 0.0f);
  EXPECT_FLOAT_EQ(out.z, 10500.0f);
  EXPECT_FLOAT_EQ(out.w, 1.0f);
  // Node 4 next to node 3, with node 3's cell and then node 4's as the
  // references: the strict search, then the loose one.
  ASSERT_EQ(searches_.size(), 2u);
  for (const Search& search : searches_) {
    EXPECT_EQ(search.area, 4);
    EXPECT_EQ(search.fromArea, 3);
    EXPECT_EQ(search.x, 10);
    EXPECT_EQ(search.z, 10);
    EXPECT_EQ(search.x2, 12);
    EXPECT_EQ(search.z2, 10);
  }
  EXPECT_TRUE(searches_[0].strict);
  EXPECT_FALSE(searches_[1].strict);

  // A strict find ends the search.
  searches_.clear();
  strictFinds_ = true;
  GetRouteExitPosition(at, &out);
  EXPECT_EQ(searches_.size(), 1u);
  EXPECT_FLOAT_EQ(out.x, 11500.0f);
}

TEST_F(RouteExitPositionTest, StaysWhereItIsWithoutAWayOut) {
  struct Case {
    const char* name;
    hxgl::S_VECTOR4 at;
    int32_t node;      // the node of cell (10, 10)
    uint8_t crowd;     // node 3's crowd counter
    bool finds;        // whether the searches find a cell
    size_t searches;
  };
  const Case cases[] = {
      {"below the ground", {10200.0f, -1.0f, 10300.0f, 1.0f}, 3, 0, true, 0},
      {"past the world's edge", {128000.0f, 0.0f, 10300.0f, 1.0f}, 3, 0, true, 0},
      {"on no node", {10200.0f, 0.0f, 10300.0f, 1.0f}, 0, 0, true, 0},
      {"on a node of 128", {10200.0f, 0.0f, 10300.0f, 1.0f}, kBattleNoRouteNode, 0, true, 0},
      {"a crowded node", {10200.0f, 0.0f, 10300.0f, 1.0f}, 3, kRouteExitCrowdLimit, true, 0},
      {"no cell found", {10200.0f, 0.0f, 10300.0f, 1.0f}, 3, kRouteExitCrowdLimit - 1, false, 2},
  };
  for (const Case& c : cases) {
    BattleRouteMap(data_.get()).Cell(10, 10, kBattleNoRouteNode, c.node);
    data_->routeNodes[3].area = c.crowd;
    strictFinds_ = looseFinds_ = c.finds;
    searches_.clear();
    hxgl::S_VECTOR4 out{};
    GetRouteExitPosition(c.at, &out);
    EXPECT_EQ(out.x, c.at.x) << c.name;
    EXPECT_EQ(out.y, c.at.y) << c.name;
    EXPECT_EQ(out.z, c.at.z) << c.name;
    EXPECT_EQ(searches_.size(), c.searches) << c.name;
  }
}

TEST_F(RouteExitPositionTest, AFirstSlotOutsideTheNodesReadsNodeZero) {
  data_->routeNodes[3].links[0][kRouteLinkNodeByte] = 200;
  BattleRouteMap(data_.get()).Node(0, 20, 30);
  hxgl::S_VECTOR4 out{};
  GetRouteExitPosition({10200.0f, 0.0f, 10300.0f, 1.0f}, &out);
  ASSERT_FALSE(searches_.empty());
  EXPECT_EQ(searches_[0].area, 0);
  EXPECT_EQ(searches_[0].x2, 20);
  EXPECT_EQ(searches_[0].z2, 30);
}

}  // namespace
