// The wall-segment index built from small grids (cell edges, diagonals,
// shaped walls, the capacity) and the segment traces through it.

#include "game/stage/stage_walls.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "game/stage/stage_layout.h"
#include "game/stage/stage_root.h"
#include "tests/support/stage_layout_fixture.h"

namespace {

using hxgl::S_VECTOR4;

// One expected or found wall: the cell whose list holds it, its edge type and its attribute bits.
// Edge types 0 to 3 are the cell's lower, upper, left and right sides, with upper meaning larger
// z, and 4 to 7 are diagonals. The defaulted equality lets whole vectors be compared, so order
// counts as well as content.
struct BuiltWall {
  int32_t x, z, edge;
  uint32_t attribute;
  bool operator==(const BuiltWall&) const = default;
};

// The index's segments in index order, each with the cell whose list holds
// it; every list is walked from its head so a broken link shows.
std::vector<BuiltWall> WallsOf(const StageWallIndex& index) {
  // Every slot starts with a cell of -1, so a segment that is counted but linked into no list
  // stays visibly wrong in the comparison.
  std::vector<BuiltWall> walls(index.count, BuiltWall{-1, -1, -1, 0});
  for (int32_t z = 0; z < kStageMaxCells; ++z) {
    for (int32_t x = 0; x < kStageMaxCells; ++x) {
      // The end mark has to lie at or above the capacity, because this bound is what stops the
      // walk.
      for (uint32_t i = index.heads[z * kStageMaxCells + x]; i < kStageWallCapacity; i = index.segments[i].next) {
        const StageWallSegment& s = index.segments[i];
        // Each segment stores its own slot number, which must agree with the link that led to it.
        EXPECT_EQ(s.self, i);
        // A link to a slot past the count is not written, which keeps a broken index from running
        // off the end of the vector.
        if (i < walls.size()) walls[i] = BuiltWall{x, z, s.edgeType, s.attribute};
      }
    }
  }
  return walls;
}

// Each case describes a small grid and lists the exact segments in the order they must be added:
// cells row by row, a diagonal before straight edges, and straight edges as 3, 2, 1, 0. Attribute
// 6 is bits 4 and 2 together and marks lower-level walls.
TEST(StageWallIndex, CellsEmitEdgesDiagonalsAndShapedWallsInBuildOrder) {
  struct Case {
    const char* name;
    uint32_t cellsX, cellsZ;
    std::function<void(StageLayoutFixture&)> fill;
    // Listed in index order, so the same walls built in another order fail the case.
    std::vector<BuiltWall> expected;
  };
  const Case cases[] = {
      {"an open cell among solid ones has four lower walls",
       3, 3,
       [](StageLayoutFixture& s) {
         // The first argument is the lower kind and the second the upper one. Cells solid at both
         // levels emit nothing, so all four walls come from the cell opened next.
         s.FillKinds(1, 1);
         s.SetLowerKind(1, 1, 0);
       },
       {{1, 1, 3, 6}, {1, 1, 2, 6}, {1, 1, 1, 6}, {1, 1, 0, 6}}},
      {"outside the grid counts as solid",
       2, 1,
       [](StageLayoutFixture& s) { s.FillKinds(0, 1); },
       {{0, 0, 2, 6}, {0, 0, 1, 6}, {0, 0, 0, 6}, {1, 0, 3, 6}, {1, 0, 1, 6}, {1, 0, 0, 6}}},
      {"a half-open cell: its diagonal first, then the edges on its open sides",
       3, 3,
       [](StageLayoutFixture& s) {
         s.FillKinds(1, 1);
         // Kind 4 leaves the half towards larger x and z open. Only the right and upper sides,
         // types 3 and 1, border that half, so the left and lower sides get no wall although their
         // neighbours are solid.
         s.SetLowerKind(1, 1, 4);
       },
       {{1, 1, 4, 6}, {1, 1, 3, 6}, {1, 1, 1, 6}}},
      {"a diagonal neighbour closes the open cell's side it shares",
       2, 1,
       [](StageLayoutFixture& s) {
         s.FillKinds(0, 1);
         // The left cell loses its type 3 wall because this neighbour is open towards it, and this
         // cell in turn has no type 2 wall.
         s.SetLowerKind(1, 0, 3);  // open left and above: no wall between them
       },
       {{0, 0, 2, 6}, {0, 0, 1, 6}, {0, 0, 0, 6}, {1, 0, 5, 6}, {1, 0, 1, 6}}},
      {"upper-level walls carry attribute 2",
       1, 1,
       [](StageLayoutFixture& s) { s.FillKinds(1, 0); },
       {{0, 0, 3, 2}, {0, 0, 2, 2}, {0, 0, 1, 2}, {0, 0, 0, 2}}},
      {"shape 3 with split kind 2 is diagonal 5",
       1, 1,
       [](StageLayoutFixture& s) {
         s.FillKinds(1, 1);
         // With every kind solid, the shape is the only source of walls here. Its walls carry
         // attribute 8 instead of 6 or 2.
         s.SetShape(0, 0, 3, 2, 0);
       },
       {{0, 0, 5, 8}}},
      {"shape 3 with split kind 0 is the right and lower edges, two-sided",
       1, 1,
       [](StageLayoutFixture& s) {
         s.FillKinds(1, 1);
         // The fifth argument turns the attribute from 8 to 16, while split kind 0 gives two
         // straight edges in place of the diagonal.
         s.SetShape(0, 0, 3, 0, 1);
       },
       {{0, 0, 3, 16}, {0, 0, 0, 16}}},
      {"shape 7 with split kind 3 has no wall",
       1, 1,
       [](StageLayoutFixture& s) {
         s.FillKinds(1, 1);
         s.SetShape(0, 0, 7, 3, 0);
       },
       {}},
      {"the no-wall flag drops the shaped walls",
       1, 1,
       [](StageLayoutFixture& s) {
         s.FillKinds(1, 1);
         // The sixth argument is the no-wall flag, which the other cases leave at its default.
         s.SetShape(0, 0, 0, 0, 0, 1);
       },
       {}},
  };
  for (const Case& c : cases) {
    // A new fixture for each case keeps the kinds and shapes of one grid out of the next.
    StageLayoutFixture stage;
    ASSERT_TRUE(stage.Make(c.cellsX, c.cellsZ)) << c.name;
    c.fill(stage);
    stage.BuildWalls();
    EXPECT_EQ(WallsOf(*stage.layout.wallIndex), c.expected) << c.name;
  }
}

TEST(StageWallIndex, SegmentsLieOnTheirCellsEdgesAndARebuildStartsEmpty) {
  StageLayoutFixture stage;
  ASSERT_TRUE(stage.Make(3, 3));
  stage.FillKinds(1, 1);
  stage.SetLowerKind(1, 1, 4);
  stage.BuildWalls();
  stage.BuildWalls();  // a second build must not keep the first one's walls
  const StageWallIndex& index = *stage.layout.wallIndex;
  // The half-open cell gives three walls, so a second build that appended to the first would show
  // six.
  ASSERT_EQ(index.count, 3u);
  const StageWallSegment& diagonal = index.segments[0];
  // Cells are 500 units wide, so cell (1, 1) covers 500 to 1000 on both axes. Diagonal 4 runs from
  // its upper left corner to its lower right one.
  EXPECT_EQ(diagonal.startX, 500.0f);
  EXPECT_EQ(diagonal.startZ, 1000.0f);
  EXPECT_EQ(diagonal.endX, 1000.0f);
  EXPECT_EQ(diagonal.endZ, 500.0f);
  const StageWallSegment& right = index.segments[1];
  // The right edge of column 1 lies at (1 + 1) * 500 = 1000.
  EXPECT_EQ(right.startX, 1000.0f);
  EXPECT_EQ(right.startZ, 500.0f);
  EXPECT_EQ(right.endX, 1000.0f);
  EXPECT_EQ(right.endZ, 1000.0f);
  S_VECTOR4 normal{};
  GetStageWallNormal(&normal, &diagonal);
  // The normal has unit length and points into the open half: (1, 1) divided by the square root of
  // 2 gives 0.7071 for each part.
  EXPECT_FLOAT_EQ(normal.x, 0.7071068f);
  EXPECT_FLOAT_EQ(normal.z, 0.7071068f);
  EXPECT_EQ(normal.y, 0.0f);
  EXPECT_EQ(normal.w, 0.0f);
}

TEST(StageWallIndex, TheIndexKeepsTheFirst6144SegmentsInBuildOrder) {
  StageLayoutFixture stage;
  // A 64 x 64 checkerboard of open cells among solid ones: 2,048 open
  // cells of four walls each, twice what the index holds.
  ASSERT_TRUE(stage.Make(64, 64));
  stage.FillKinds(1, 1);
  for (int32_t z = 0; z < 64; ++z) {
    for (int32_t x = 0; x < 64; ++x) {
      if ((x + z) % 2 == 0) stage.SetLowerKind(x, z, 0);
    }
  }
  stage.BuildWalls();
  StageWallIndex& index = *stage.layout.wallIndex;
  ASSERT_EQ(index.count, kStageWallCapacity);
  // Each row adds 32 * 4 = 128 segments, so 6,144 of them fill rows 0 to 47 exactly. In the odd
  // row 47 the open cells have odd x, which makes 63 the last, and type 0 is the last edge of a
  // cell.
  const std::vector<BuiltWall> walls = WallsOf(index);
  // 32 open cells a row: the last kept one is the lower edge of (63, 47).
  EXPECT_EQ(walls.back(), (BuiltWall{63, 47, 0, 6}));
  // Cell (0, 48) is open and would be the next to add walls. Its head must stay empty, since a
  // link to a segment that was not stored would break the list.
  EXPECT_EQ(index.heads[48 * kStageMaxCells + 0], kStageWallNone);
  // A full index takes nothing more.
  AddStageWallSegment(60, 0, &index, 60, 6);
  EXPECT_EQ(index.count, kStageWallCapacity);
  // Refusing a segment must leave the cell's head alone as well as the count.
  EXPECT_EQ(index.heads[60 * kStageMaxCells + 60], kStageWallNone);
}

TEST(StageWallIndex, ANewIndexIsEmptyEverywhere) {
  StageLayoutFixture stage;
  ASSERT_TRUE(stage.Make(2, 2));
  const StageWallIndex& index = *stage.layout.wallIndex;
  EXPECT_EQ(index.count, 0u);
  for (uint32_t i : {0u, 1u, 65535u}) EXPECT_EQ(index.heads[i], kStageWallNone);
  // The first and the last slot of the 6,144 are sampled.
  for (uint32_t i : {0u, 6143u}) {
    EXPECT_EQ(index.segments[i].edgeType, STAGE_WALL_NO_EDGE);
    EXPECT_EQ(index.segments[i].next, kStageWallNone);
    EXPECT_EQ(index.segments[i].self, kStageWallNone);
  }
  EXPECT_EQ(index.work[0], 0u);
  EXPECT_EQ(index.work[kStageWallWorkWords - 1], 0u);
}

TEST(StageWalls, IsBehindWallTellsTheSolidSideOfEachEdgeType) {
  struct Case {
    int32_t edge;
    float dx, dz;
    bool behind;
  };
  // Behind means that the offset points against the wall's normal. For type 4, whose normal has
  // positive x and z, (-1, -1) is behind and (1, 1) is not. An offset of zero is not behind, and
  // the unknown types 9 and -1 answer false.
  const Case cases[] = {
      {0, 0, -1, true},  {0, 0, 1, false}, {1, 0, 1, true},   {1, 0, -1, false}, {2, -1, 0, true},
      {2, 1, 0, false},  {3, 1, 0, true},  {3, -1, 0, false}, {4, -1, -1, true}, {4, 1, 1, false},
      {5, 1, -1, true},  {5, -1, 1, false}, {6, -1, 1, true}, {6, 1, -1, false}, {7, 1, 1, true},
      {7, -1, -1, false}, {3, 0, 0, false}, {9, 1, 1, false}, {-1, -1, -1, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsBehindWall(c.edge, c.dx, c.dz), c.behind) << c.edge << " " << c.dx << " " << c.dz;
  }
}

// A 4 x 2 grid: cell (1, 0) solid below, cell (3, 0) solid above, a
// shaped right edge on (2, 1) and a half-open cell (0, 1) with diagonal 4.
class StageTraceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(stage_.Make(4, 2));
    // The walls belong to the open neighbours: cell (0, 0) gets a type 3 wall at x = 500 and cell
    // (2, 0) a type 2 wall at x = 1000.
    stage_.SetLowerKind(1, 0, 1);
    // Only the upper level is closed here, so cell (2, 0) gets a wall at x = 1500 with attribute
    // 2, which mask 4 does not select.
    stage_.SetUpperKind(3, 0, 1);
    stage_.SetLowerKind(0, 1, 4);
    // This wall also lies at x = 1500, but between z = 500 and 1000 and with attribute 8, so
    // traces at z = 750 meet it alone.
    stage_.SetShape(2, 1, 2, 0, 0);
    // The walls are derived from the kinds and shapes, so the build has to follow all of the
    // settings above.
    stage_.BuildWalls();
  }
  StageLayoutFixture stage_;
};

TEST_F(StageTraceTest, TheNearestWallOfTheMaskGivesPointNormalAndEdge) {
  struct Case {
    const char* name;
    S_VECTOR4 start, end;
    uint32_t mask;
    bool hit;
    S_VECTOR4 point, normal;
    int32_t edge;
  };
  // The expected points follow from where the trace crosses the wall. Going from x = 100 to 900,
  // the wall at 500 is half way, so a rise from 0 to 80 gives a height of 40. Length is measured
  // on the ground only, which is why a purely vertical segment meets nothing. A trace with an end
  // outside the square is refused even when a wall lies on its path.
  const Case cases[] = {
      {"crossing the solid cell's left side", {100, 0, 250, 1}, {900, 80, 250, 1}, 4, true,
       {500, 40, 250, 1}, {-1, 0, 0, 0}, 3},
      {"from the other side the nearer wall answers", {1400, 0, 250, 1}, {100, 0, 250, 1}, 4, true,
       {1000, 0, 250, 1}, {1, 0, 0, 0}, 2},
      {"ending exactly on the wall", {100, 0, 250, 1}, {500, 0, 250, 1}, 4, true, {500, 0, 250, 1},
       {-1, 0, 0, 0}, 3},
      {"a diagonal wall", {400, 0, 900, 1}, {100, 0, 600, 1}, 4, true, {250, 0, 750, 1},
       {0.7071068f, 0, 0.7071068f, 0}, 4},
      {"an upper-level wall is not met with mask 4", {1400, 0, 250, 1}, {1900, 0, 250, 1}, 4, false, {}, {}, 0},
      {"but is with mask 2", {1400, 0, 250, 1}, {1900, 0, 250, 1}, 2, true, {1500, 0, 250, 1},
       {-1, 0, 0, 0}, 3},
      {"a shaped wall is not met with mask 4", {1400, 0, 750, 1}, {1600, 0, 750, 1}, 4, false, {}, {}, 0},
      {"nor with mask 2", {1400, 0, 750, 1}, {1600, 0, 750, 1}, 2, false, {}, {}, 0},
      {"but is with mask 8", {1400, 0, 750, 1}, {1600, 0, 750, 1}, 8, true, {1500, 0, 750, 1},
       {-1, 0, 0, 0}, 3},
      {"a segment of no length", {100, 0, 250, 1}, {100, 50, 250, 1}, 4, false, {}, {}, 0},
      {"a segment leaving the square below 0", {-600, 0, 250, 1}, {900, 0, 250, 1}, 4, false, {}, {}, 0},
      {"a segment leaving the square above 128000", {900, 0, 250, 1}, {128500, 0, 250, 1}, 4, false, {}, {}, 0},
  };
  for (const Case& c : cases) {
    S_VECTOR4 hit{};
    // The 9s and the -7 are values no hit in the table produces, so a miss that writes to these
    // outputs is noticed.
    S_VECTOR4 normal{9, 9, 9, 9};
    int32_t edge = -7;
    const bool answer = TraceStageGridSegment(&normal, &edge, stage_.layout.wallIndex, &c.start, &c.end, &hit,
                                              c.mask, kStageTraceTolerance);
    ASSERT_EQ(answer, c.hit) << c.name;
    if (!c.hit) {
      // The hit point is the end point, the other outs untouched.
      EXPECT_EQ(hit.x, c.end.x) << c.name;
      EXPECT_EQ(hit.z, c.end.z) << c.name;
      EXPECT_EQ(edge, -7) << c.name;
      EXPECT_EQ(normal.x, 9.0f) << c.name;
      continue;
    }
    // The point is interpolated in floats, hence the small margin on each coordinate.
    EXPECT_NEAR(hit.x, c.point.x, 1e-2f) << c.name;
    EXPECT_NEAR(hit.y, c.point.y, 1e-2f) << c.name;
    EXPECT_NEAR(hit.z, c.point.z, 1e-2f) << c.name;
    EXPECT_EQ(hit.w, c.start.w) << c.name;
    EXPECT_FLOAT_EQ(normal.x, c.normal.x) << c.name;
    EXPECT_FLOAT_EQ(normal.z, c.normal.z) << c.name;
    EXPECT_EQ(edge, c.edge) << c.name;
  }
}

TEST_F(StageTraceTest, TheActiveLayoutFormsUseMasks4And2AndNoStageMeetsNoWall) {
  const S_VECTOR4 start{1400, 0, 250, 1};
  const S_VECTOR4 end{1900, 0, 250, 1};
  S_VECTOR4 hit{};
  S_VECTOR4 normal{};
  // The trace crosses only the upper-level wall at x = 1500, so the lower form misses it and the
  // other form finds it.
  EXPECT_FALSE(TraceStageLowerWalls(&start, &end, &hit, &normal));
  EXPECT_TRUE(TraceStageAllWalls(&start, &end, &hit, &normal));
  EXPECT_NEAR(hit.x, 1500.0f, 1e-2f);

  InstallStageRoot(nullptr);
  ASSERT_EQ(GetPreviewStageLayout(), nullptr);
  EXPECT_FALSE(TraceStageAllWalls(&start, &end, &hit, &normal));
  // Without a layout the hit point is still written, as the end point, so a caller can use it
  // either way.
  EXPECT_EQ(hit.x, end.x);
}

TEST_F(StageTraceTest, AGrazingTraceThroughACornerStopsAtTheCorner) {
  // The corner (500, 500) ends the right edge of (0, 0) and the lower
  // edge of (1, 1): touching the end of a wall counts within the tolerance.
  const S_VECTOR4 start{400, 0, 400, 1};
  const S_VECTOR4 end{600, 0, 600, 1};
  S_VECTOR4 hit{};
  S_VECTOR4 normal{};
  int32_t edge = -1;
  // The trace runs along x = z and meets the corner half way. The edge type is not checked,
  // because several walls end at that point and more than one could be the answer.
  ASSERT_TRUE(TraceStageWalls(4, &stage_.layout, &start, &end, &hit, &normal, &edge));
  EXPECT_NEAR(hit.x, 500.0f, 1e-2f);
  EXPECT_NEAR(hit.z, 500.0f, 1e-2f);
}

TEST(StageWalls, IntersectFlatSegmentsRefusesParallelAndOutOfRangeCrossings) {
  const float e = kStageTraceTolerance;
  const S_VECTOR4 s0{0, 0, 0, 1}, s1{10, 0, 0, 1};
  S_VECTOR4 a{}, b{};
  const S_VECTOR4 t0{5, 0, -5, 1}, t1{5, 0, 5, 1};
  // The second segment crosses z = 0 half way along, at (5, 0, 0). The crossing is returned once
  // for each segment, in a and in b.
  ASSERT_TRUE(IntersectFlatSegments(&s0, &s1, &t0, &t1, &a, &b, e));
  EXPECT_FLOAT_EQ(a.x, 5.0f);
  EXPECT_FLOAT_EQ(b.z, 0.0f);
  EXPECT_EQ(a.w, 1.0f);
  const S_VECTOR4 parallel0{0, 0, 1, 1}, parallel1{10, 0, 1, 1};
  EXPECT_FALSE(IntersectFlatSegments(&s0, &s1, &parallel0, &parallel1, &a, &b, e));
  const S_VECTOR4 beyond0{11, 0, -5, 1}, beyond1{11, 0, 5, 1};
  // The lines cross at x = 11, one unit past the end of the first segment, which is far more than
  // the tolerance allows.
  EXPECT_FALSE(IntersectFlatSegments(&s0, &s1, &beyond0, &beyond1, &a, &b, e));
  const S_VECTOR4 short0{5, 0, 1, 1}, short1{5, 0, 5, 1};
  // Here the crossing at (5, 0, 0) is within the first segment but one unit before the second one
  // starts, so both ranges have to be tested.
  EXPECT_FALSE(IntersectFlatSegments(&s0, &s1, &short0, &short1, &a, &b, e));
}

}  // namespace
