/*
 * Checks the stage's height answers, from the bare terrain up to whether a unit may be placed, on
 * a small stage built in memory. Terrain map, height objects, cell heights and collision surfaces
 * are separate sources, and a test fills those it needs. The three fixtures build on each other:
 * the first installs the stage's records, the second adds a collision world, the third adds object
 * entries and a slab to deploy on. The queries find the stage through the installed root, so tests
 * steer them by changing the records behind it.
 */
#include "game/stage/stage_heights.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "engine/collision/height_field.h"
#include "engine/core/files/byte_array_input_stream.h"
#include "engine/core/memory/program_heap.h"
#include "engine/scene/terrain/terrain.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/stage/stage_object_set.h"
#include "game/stage/stage_root.h"
#include "game/stage/stage_settings.h"
#include "game/stage/stage_terrain.h"
#include "tests/game/actor/collision/stage_collision_world.h"
#include "tests/support/scoped_battle_data.h"
#include "tests/support/stage_layout_fixture.h"
#include "tests/support/test_allocator.h"
#include "tools/data_writers/height_map_writer.h"

namespace {

using hxgl::S_VECTOR4;

// Ordered comparisons with NaN are false, so a range check that looks for values outside would let
// NaN through. The tests below use it to hold the checks to accepting only what lies inside.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// A terrain object that only carries a height map: the height answers read
// nothing else of it.
class HeightOnlyTerrain final : public hxgl::CTerrain {
 public:
  uint32_t GetKind() const override { return 0; }
  uint32_t CollectTechniqueIds(uint32_t*, uint32_t) const override { return 0; }
  bool HasGeometryQuery() const override { return false; }
  bool UsesDistanceMorphing() const override { return false; }
  uint32_t ReservedQuery() const override { return 0; }
  void Draw(hxgl::CDX9GraphicsDevice*, const hxgl::CTerrainDisplayList*, void*, void*) override {}
  void DrawSecondary(hxgl::CDX9GraphicsDevice*, const hxgl::CTerrainDisplayList*) override {}
  void DrawOverlay(hxgl::CDX9GraphicsDevice*, const hxgl::CTerrainDisplayList*) override {}
};

// An 8 x 8-cell stage (4,000 units a side) as set 0 of an installed root,
// with its terrain, settings and object set records in the set's slots.
class StageHeightsTest : public ::testing::Test {
 protected:
  // The layout's arena and the collision world's.
  static constexpr uint32_t kHeapBytes = 16u << 20;
  // At 500 units a cell this makes the 4,000-unit side that the edge cases below are built around.
  static constexpr int32_t kCells = 8;

  void SetUp() override {
    // The arena is static because 16 MiB is too much for a stack. Initialising the heap on it
    // again gives each test a fresh heap, and it has to happen before the layout is made.
    alignas(16) static uint8_t arena[kHeapBytes];
    ASSERT_TRUE(GetProgramHeap().heap.Init(arena, kHeapBytes));
    stage_ = std::make_unique<StageLayoutFixture>();
    ASSERT_TRUE(stage_->Make(kCells, kCells));
    // The set only points at the fixture's own members, so a test can change a record and the next
    // query sees it.
    StageSet& set = stage_->root.sets[0];
    set.terrain = &terrain_;
    set.settings = &settings_;
    set.objectSet = &objects_;
    objects_.groups = groups_;
    objects_.entries = entries_;
    objects_.areaIndex = index_.get();
    // The index starts with no groups; AddHeightGroup files them one by one.
    InitStageAreaIndex(index_.get(), groups_, 0, &stage_->layout);
  }

  // The terrain's height map: 8 x 8 cells of 500 over the stage, vertex
  // (i, j) at height(i, j).
  void UseHeightMap(const std::function<float(int, int)>& height) {
    bytes_ = datawriters::BuildHeightMap(kCells, kCells, 500.0f, height, [](int, int) { return false; });
    hxgl::CByteArrayInputStream stream;
    ASSERT_TRUE(stream.Open(bytes_.data(), static_cast<uint32_t>(bytes_.size())));
    hxgl::CHeightFieldResource* field = hxgl::LoadHeightField(&stream, &allocator_);
    ASSERT_NE(field, nullptr);
    // Calling this again in one test replaces the terrain object, and with it the height map it
    // held. The record's pointer must follow at once, as it does at the end.
    object_ = std::make_unique<HeightOnlyTerrain>();
    object_->heightMap = field;  // the object's destructor drops it
    terrain_.terrain = object_.get();
  }

  // A height-object group over [lo, hi] whose parts are the given boxes.
  StageObjectGroup* AddHeightGroup(const S_VECTOR4& lo, const S_VECTOR4& hi,
                                   std::initializer_list<std::pair<S_VECTOR4, S_VECTOR4>> parts) {
    // Groups and entries are taken in order from the fixed arrays, so a test has room for 8 groups
    // and 16 parts between resets of the counts.
    StageObjectGroup& group = groups_[objects_.groupCount++];
    InitStageObjectGroup(&group);
    group.boxMin = lo;
    group.boxMax = hi;
    group.flags = kStageGroupHeightObject;
    // A group knows its parts as a run of consecutive entries, so all of them are added here
    // before another group can start.
    group.firstEntry = &entries_[objects_.entryCount];
    for (const auto& [partLo, partHi] : parts) {
      StageObjectEntry& entry = entries_[objects_.entryCount++];
      InitStageObjectEntry(&entry);
      entry.worldMin = partLo;
      entry.worldMax = partHi;
      ++group.entryCount;
    }
    index_->groupCount = objects_.groupCount;
    EXPECT_TRUE(FileStageObjectGroup(&group, index_.get()));
    return &group;
  }

  // Marks the 100-unit square of presence map 1 under (x, z): collision
  // surfaces may stand there.
  void MarkPresence(float x, float z) {
    // Bits run row by row along x, 100 units a square. The point (1250, 1250) falls into row 12,
    // column 12, so its bit is 12 * kStageBitMapFineSide + 12, found in byte bit / 8 at position
    // bit % 8.
    const auto bit = static_cast<uint32_t>(z / 100.0f) * kStageBitMapFineSide + static_cast<uint32_t>(x / 100.0f);
    stage_->layout.bitMaps[kStageBitMap1Offset + bit / 8] |= static_cast<uint8_t>(1u << (bit % 8));
  }

  void FillCellHeights(const std::function<int16_t(int, int)>& height) {
    for (int z = 0; z < kCells; ++z) {
      for (int x = 0; x < kCells; ++x) stage_->Cell(x, z).height = height(x, z);
    }
  }

  // Members are destroyed in reverse order, so the allocator, declared first, is still there when
  // the terrain object drops the height map taken from it.
  TestAllocator allocator_;
  std::vector<uint8_t> bytes_;
  std::unique_ptr<HeightOnlyTerrain> object_;
  StageTerrain terrain_;
  StageSettings settings_;
  StageObjectSet objects_;
  StageObjectGroup groups_[8];
  StageObjectEntry entries_[16];
  std::unique_ptr<StageAreaIndex> index_ = std::make_unique<StageAreaIndex>();
  std::unique_ptr<StageLayoutFixture> stage_;
};

// --- the area and the clamp ---

TEST_F(StageHeightsTest, TheStageAreaIncludesItsFarEdgeAndIsTheWholeSquareWithoutALayout) {
  struct Case {
    float x, z;
    bool inside;
  };
  const Case cases[] = {{0, 0, true},         {4000, 4000, true}, {4000.5f, 100, false}, {100, 4000.5f, false},
                        {-1, 100, false},     {100, -1, false},   {kNaN, 100, false},    {100, kNaN, false}};
  for (const Case& c : cases) {
    const S_VECTOR4 p{c.x, 0, c.z, 1};
    EXPECT_EQ(IsInsideStageArea(&p), c.inside) << c.x << " " << c.z;
  }
  // With no root there is no layout to measure, and the limit becomes the full 128000, again with
  // the edge itself inside.
  InstallStageRoot(nullptr);
  const S_VECTOR4 far{128000, 0, 128000, 1};
  const S_VECTOR4 beyond{128000.5f, 0, 100, 1};
  EXPECT_TRUE(IsInsideStageArea(&far));
  EXPECT_FALSE(IsInsideStageArea(&beyond));
  EXPECT_FALSE(IsInsideStageArea(nullptr)) << "no point lies inside";
}

TEST_F(StageHeightsTest, TheBoundaryTestMovesACircleReachingPastAnEdgeBackInside) {
  // The fixture's area is 4000 x 4000.
  struct Case {
    const char* name;
    S_VECTOR4 probe;
    float radius;
    bool moved;
    float x, z;
  };
  // The centre is held between radius and side minus radius: 4100 goes to 4000 - 50 = 3950. With
  // radius 2500 those limits cross, at 2500 and 1500, and the circle goes to the middle, 2000.
  const Case cases[] = {
      {"well inside", {2000, 70, 2000, 1}, 50, false, 2000, 2000},
      {"touching the edge from inside", {50, 70, 3950, 1}, 50, false, 50, 3950},
      {"reaching past x = 0", {20, 70, 2000, 1}, 50, true, 50, 2000},
      {"beyond the far corner", {4100, 70, 4010, 1}, 50, true, 3950, 3950},
      {"a circle wider than the area", {100, 70, 2000, 1}, 2500, true, 2000, 2000},
  };
  for (const Case& c : cases) {
    // The -1 fill shows that a probe which need not move leaves the out alone.
    S_VECTOR4 out{-1, -1, -1, -1};
    EXPECT_EQ(StageBoundaryTest(&c.probe, c.radius, &out), c.moved) << c.name;
    if (!c.moved) {
      EXPECT_FLOAT_EQ(out.x, -1.0f) << c.name << ": untouched";
      continue;
    }
    EXPECT_FLOAT_EQ(out.x, c.x) << c.name;
    EXPECT_FLOAT_EQ(out.z, c.z) << c.name;
    EXPECT_FLOAT_EQ(out.y, 70.0f) << c.name << ": height kept";
    EXPECT_FLOAT_EQ(out.w, 1.0f) << c.name;
  }
  const S_VECTOR4 nanProbe{kNaN, 0, 100, 1};
  S_VECTOR4 out{};
  EXPECT_FALSE(StageBoundaryTest(&nanProbe, 50, &out));
  EXPECT_FALSE(StageBoundaryTest(nullptr, 50, &out));
}

TEST(StageHeightClamp, KeepsHeightsInTheStagesRangeAndTurnsNaNIntoZero) {
  EXPECT_EQ(ClampStageHeight(35000.0f), 30000.0f);
  EXPECT_EQ(ClampStageHeight(-10.0f), 0.0f);
  EXPECT_EQ(ClampStageHeight(1234.5f), 1234.5f);
  EXPECT_EQ(ClampStageHeight(kNaN), 0.0f);
  EXPECT_EQ(ClampStageHeight(-std::numeric_limits<float>::infinity()), 0.0f);
}

// --- the terrain ---

TEST_F(StageHeightsTest, TheTerrainHeightIsTheHeightMapsInsideTheAreaAndZeroOutside) {
  UseHeightMap([](int i, int j) { return 100.0f * static_cast<float>(i) + 10.0f * static_cast<float>(j); });
  const S_VECTOR4 inside{1250, 999, 1750, 1};
  // Heights are interpolated between the vertices. At 500 units a cell, x 1250 is i = 2.5 and
  // gives 250, and z 1750 is j = 3.5 and gives 35.
  EXPECT_NEAR(GetTerrainHeightAt(&inside), 250.0f + 35.0f, 0.01f);
  EXPECT_NEAR(GetTerrainMapHeightXZ(1250, 1750), 285.0f, 0.01f);
  S_VECTOR4 normal{};
  EXPECT_NEAR(GetTerrainHeightAndNormalAt(&inside, &normal), 285.0f, 0.01f);
  // The slope rises 0.2 along x and 0.02 along z.
  EXPECT_LT(normal.x, 0.0f);
  // A normal leans away from the rising side, so ground that climbs along +x and +z has negative x
  // and z parts.
  EXPECT_LT(normal.z, 0.0f);
  EXPECT_GT(normal.y, 0.9f);
  for (const S_VECTOR4& outside : {S_VECTOR4{-1, 0, 100, 1}, S_VECTOR4{100, 0, 4001, 1}, S_VECTOR4{kNaN, 0, 1, 1}}) {
    EXPECT_EQ(GetTerrainHeightAt(&outside), 0.0f) << outside.x << " " << outside.z;
    // The normal is cleared first, so the 1 found in y must have been written by the call for the
    // outside point.
    normal = S_VECTOR4{};
    EXPECT_EQ(GetTerrainHeightAndNormalAt(&outside, &normal), 0.0f);
    EXPECT_EQ(normal.y, 1.0f);
  }
}

TEST_F(StageHeightsTest, TerrainHeightsAreClampedToTheStagesRange) {
  struct Case {
    float mapHeight, expected;
  };
  for (const Case c : {Case{35000.0f, 30000.0f}, Case{-10.0f, 0.0f}}) {
    UseHeightMap([&c](int, int) { return c.mapHeight; });
    const S_VECTOR4 p{1000, 0, 1000, 1};
    EXPECT_EQ(GetTerrainHeightAt(&p), c.expected) << c.mapHeight;
    EXPECT_EQ(GetTerrainHeightAndNormalAt(&p, nullptr), c.expected) << c.mapHeight;
    // The unclamped map height stays for whoever asks the record itself.
    EXPECT_NEAR(GetTerrainMapHeight(&p, &terrain_), c.mapHeight, 0.01f);
  }
}

TEST_F(StageHeightsTest, AMissingTerrainObjectOrHeightMapGivesZeroAndTheUpNormal) {
  const S_VECTOR4 p{1000, 500, 1000, 1};
  S_VECTOR4 normal{};
  EXPECT_EQ(GetTerrainHeightAt(&p), 0.0f) << "no terrain object";
  EXPECT_EQ(GetTerrainRecordHeight(&terrain_, 1000, 1000, &normal), 0.0f);
  EXPECT_EQ(normal.y, 1.0f);
  HeightOnlyTerrain noMap;
  // The map-less terrain is a local, so it is taken off the record again at the end of the test,
  // before the fixture could meet a dead pointer.
  terrain_.terrain = &noMap;
  EXPECT_EQ(GetTerrainHeightAt(&p), 0.0f) << "no height map";
  EXPECT_EQ(GetTerrainMapHeight(&p, nullptr), 0.0f) << "no record";
  terrain_.terrain = nullptr;
}

TEST_F(StageHeightsTest, WithoutARootThePreviewTerrainAnswersAndWithoutOneNothing) {
  UseHeightMap([](int, int) { return 700.0f; });
  const S_VECTOR4 p{1000, 0, 1000, 1};
  InstallStageRoot(nullptr);
  EXPECT_EQ(GetTerrainHeightAt(&p), 0.0f);
  // The preview terrain is used only while no root is installed. It is global, so it is cleared
  // below before the fixture's record goes away.
  InstallPreviewStageTerrain(&terrain_);
  EXPECT_NEAR(GetTerrainHeightAt(&p), 700.0f, 0.01f);
  InstallPreviewStageTerrain(nullptr);
}

// --- the height objects ---

TEST_F(StageHeightsTest, TheGridHeightIsOffUnlessTheSettingsSwitchTheHeightObjectsOn) {
  AddHeightGroup({0, 0, 0, 1}, {1000, 1200, 1000, 1}, {{{0, 0, 0, 1}, {1000, 1200, 1000, 1}}});
  const S_VECTOR4 p{500, 0, 500, 1};
  float height = -5.0f;
  // The group covers the point and would give 1200, so only the missing settings flag can cause
  // this answer.
  EXPECT_FALSE(GetStageGridHeightAt(&p, &height));
  EXPECT_EQ(height, -5.0f) << "the out is left alone";
  settings_.flagWord = kStageSettingsHeightObjects;
  EXPECT_TRUE(GetStageGridHeightAt(&p, &height));
  EXPECT_EQ(height, 1200.0f);
  EXPECT_TRUE(GetStageGridHeightAt(&p, nullptr));
  stage_->root.sets[0].settings = nullptr;
  EXPECT_FALSE(GetStageGridHeightAt(&p, &height)) << "no settings, no height objects";
}

TEST_F(StageHeightsTest, TheGridHeightIsTheHighestPartTopOverThePoint) {
  settings_.flagWord = kStageSettingsHeightObjects;
  // Two overlapping parts of one roof, a platform beside it, and a tower
  // whose top is over the clamp.
  AddHeightGroup({0, 0, 0, 1}, {1000, 1200, 1000, 1},
                 {{{0, 0, 0, 1}, {800, 800, 800, 1}}, {{400, 0, 400, 1}, {1000, 1200, 1000, 1}}});
  AddHeightGroup({2000, 0, 2000, 1}, {2500, 300, 2500, 1}, {{{2000, 0, 2000, 1}, {2500, 300, 2500, 1}}});
  // The part's top of 40000 passes the stage's range and is answered as 30000.
  AddHeightGroup({3000, 0, 3000, 1}, {3100, 40000, 3100, 1}, {{{3000, 0, 3000, 1}, {3100, 40000, 3100, 1}}});
  struct Case {
    float x, z;
    bool found;
    float height;
  };
  // At (900, 200) the first part has ended at x 800 and the second starts only at z 400, so the
  // group's box alone gives nothing. In that case the out is set to 0, whereas with the height
  // objects switched off it is left alone.
  const Case cases[] = {
      {600, 600, true, 1200},   // both parts: the higher top
      {200, 200, true, 800},    // the first part alone
      {900, 200, false, 0},     // inside the roof's box, under none of its parts
      {2500, 2000, true, 300},  // the box bounds count
      {2600, 2000, false, 0},   // beside every group
      {3050, 3050, true, 30000},
  };
  for (const Case& c : cases) {
    const S_VECTOR4 p{c.x, 0, c.z, 1};
    float height = -1.0f;
    EXPECT_EQ(GetStageGridHeightAt(&p, &height), c.found) << c.x << " " << c.z;
    EXPECT_EQ(height, c.height) << c.x << " " << c.z;
  }
}

TEST_F(StageHeightsTest, TheWalkSkipsAGroupWhoseTopIsNotAboveTheBestHeight) {
  settings_.flagWord = kStageSettingsHeightObjects;
  // Filed first, walked last: its box says 1000 but a part claims 5000.
  AddHeightGroup({0, 0, 0, 1}, {1000, 1000, 1000, 1}, {{{0, 0, 0, 1}, {1000, 5000, 1000, 1}}});
  AddHeightGroup({0, 0, 0, 1}, {1000, 1500, 1000, 1}, {{{0, 0, 0, 1}, {1000, 1500, 1000, 1}}});
  // The group filed last is walked first and sets the best height to 1500. A box top of 1000
  // cannot beat that, so the part reaching 5000 is never seen. The shortcut therefore relies on a
  // group's box enclosing all its parts.
  const S_VECTOR4 p{500, 0, 500, 1};
  float height = 0.0f;
  EXPECT_TRUE(GetStageGridHeightAt(&p, &height));
  EXPECT_EQ(height, 1500.0f) << "the lower box is never opened";
  // A part below 0 is not found; the out gets 0.
  objects_.groupCount = 0;
  // The index is emptied together with the set's counts; the next group then takes slot 0 again.
  InitStageAreaIndex(index_.get(), groups_, 0, &stage_->layout);
  objects_.entryCount = 0;
  AddHeightGroup({0, -500, 0, 1}, {1000, -100, 1000, 1}, {{{0, -500, 0, 1}, {1000, -100, 1000, 1}}});
  height = 7.0f;
  EXPECT_FALSE(GetStageGridHeightAt(&p, &height));
  EXPECT_EQ(height, 0.0f);
}

// --- the cell plane ---

TEST_F(StageHeightsTest, TheCellPlaneRunsThroughTheCellCentres) {
  // A tilted plane: every centre lies on it, so every point does.
  FillCellHeights([](int x, int z) { return static_cast<int16_t>(100 * x + 10 * z); });
  struct Case {
    float x, z, height;
  };
  // Cell centres lie at 250 + 500 * n, so (1250, 1750) is cell (2, 3) with 200 + 30 = 230. The
  // third point is a quarter step past that centre in x and a quarter step short of it in z: 230 +
  // 25 - 2.5 = 252.5.
  const Case cases[] = {
      {1250, 1750, 230},  // the centre of cell (2, 3)
      {1500, 1750, 280},  // half way to the next centre along x
      {1375, 1625, 252.5f},
      {2750, 1250, 520},
  };
  for (const Case& c : cases) {
    const S_VECTOR4 p{c.x, 0, c.z, 1};
    EXPECT_NEAR(GetCellPlaneHeightAt(&p, &stage_->layout), c.height, 0.01f) << c.x << " " << c.z;
  }
}

TEST_F(StageHeightsTest, EachHalfOfACellSquareHasItsOwnPlane) {
  // One raised centre, (1, 1) at (750, 750): the square between it and the
  // centres right of and above it is cut along its falling diagonal, and
  // only the half touching (1, 1) rises towards it.
  FillCellHeights([](int x, int z) { return static_cast<int16_t>(x == 1 && z == 1 ? 1000 : 0); });
  struct Case {
    float x, z, height;
  };
  // Blending all four corners at once would give 250 at (1000, 1000) and 80 at (1150, 1050). The
  // zeros there show that each half uses only its own three corners.
  const Case cases[] = {
      {850, 850, 600},    // 0.2 of the way along x and z: 1 - 0.2 - 0.2
      {1150, 1050, 0},    // past the diagonal: the other half
      {750, 1150, 200},   // on the square's left edge
      {1000, 1000, 0},    // on the diagonal itself
  };
  for (const Case& c : cases) {
    const S_VECTOR4 p{c.x, 0, c.z, 1};
    EXPECT_NEAR(GetCellPlaneHeightAt(&p, &stage_->layout), c.height, 0.01f) << c.x << " " << c.z;
  }
}

TEST_F(StageHeightsTest, TheCellPlaneFallsToZeroBeyondTheGridAnd30000OutsideTheStageRange) {
  FillCellHeights([](int, int) { return int16_t{1000}; });
  const S_VECTOR4 centre{3750, 0, 250, 1};
  EXPECT_NEAR(GetCellPlaneHeightAt(&centre, &stage_->layout), 1000.0f, 0.01f);
  // Half way from the last centre to the grid's edge: the corner beyond it
  // counts as 0.
  const S_VECTOR4 edge{4000, 0, 250, 1};
  // The last centre is at 3750, so x 4000 is half a step past it, between 1000 and a missing
  // cell's 0.
  EXPECT_NEAR(GetCellPlaneHeightAt(&edge, &stage_->layout), 500.0f, 0.01f);
  for (const S_VECTOR4& outside : {S_VECTOR4{128000.5f, 0, 100, 1}, S_VECTOR4{100, 0, -0.5f, 1},
                                   S_VECTOR4{kNaN, 0, 100, 1}}) {
    // There are two different fallbacks: a point outside 0..128000 gets the highest ceiling,
    // 30000, while a point within that range but past the layout's cells gets 0.
    EXPECT_EQ(GetCellPlaneHeightAt(&outside, &stage_->layout), 30000.0f) << outside.x << " " << outside.z;
  }
  const S_VECTOR4 last{128000, 0, 128000, 1};
  EXPECT_EQ(GetCellPlaneHeightAt(&last, &stage_->layout), 0.0f) << "the far edge is in range";
  EXPECT_EQ(GetCellPlaneHeightAt(&centre, nullptr), 0.0f) << "no layout: every corner 0";
}

// --- the collision world ---

class StageCollisionHeightsTest : public StageHeightsTest {
 protected:
  void SetUp() override {
    // The base comes first because it sets up the heap that the collision world also draws on.
    StageHeightsTest::SetUp();
    world_ = std::make_unique<StageCollisionWorld>();
    ASSERT_TRUE(world_->Ready());
  }
  // The world is released here, while the stage records and the battle data are still alive.
  void TearDown() override { world_.reset(); }

  // A walkable slab from y 400 to 500 over x and z 1000..1500.
  int32_t AddSlab(int32_t heightKind = 1) {
    StageObjectParameters params;
    params.heightKind = heightKind;
    const int32_t id = world_->AddBox({1000, 400, 1000, 1}, {1500, 500, 1500, 1}, params);
    StageCollisionWorld::Step();
    return id;
  }
  void CoverGridCell(int32_t row, int32_t column, uint8_t kind) { GetGridCell(row, column)->kind = kind; }

  ScopedBattleData battle_;
  std::unique_ptr<StageCollisionWorld> world_;
};

TEST_F(StageCollisionHeightsTest, TheCollisionHeightIsTheSurfaceHitByARayFrom50AboveThePoint) {
  ASSERT_GE(AddSlab(), 0);
  MarkPresence(1250, 1250);
  struct Case {
    float y;
    float height;
    int32_t group;
  };
  // The ray starts 50 above the point and ends at height 0. A point inside the slab at 460 starts
  // at 510 and still lands on the top at 500, while one at 20 starts at 70, below the slab's
  // underside at 400. A miss gives 0, group -1 and the up normal.
  const Case cases[] = {
      {600, 500, 0},   // from 650 down: the slab's top
      {460, 500, 0},   // from 510: still above the top
      {20, 0, -1},     // from 70: the slab is above the ray
      {-80, 0, -1},    // the ray would start below 0: it has no length
  };
  for (const Case& c : cases) {
    const S_VECTOR4 p{1250, c.y, 1250, 1};
    S_VECTOR4 normal{};
    int32_t group = 99;
    EXPECT_NEAR(GetCollisionHeightAt(&p, &normal, &group), c.height, 0.01f) << c.y;
    EXPECT_EQ(group, c.group) << c.y;
    EXPECT_NEAR(normal.y, 1.0f, 1e-5f) << c.y;
  }
  const S_VECTOR4 p{1250, 600, 1250, 1};
  EXPECT_NEAR(GetCollisionHeightAt(&p, nullptr, nullptr), 500.0f, 0.01f) << "null outs are skipped";
}

TEST_F(StageCollisionHeightsTest, NoRayIsCastWhereThePresenceMapsMarkNothingNearby) {
  ASSERT_GE(AddSlab(), 0);
  // The point rounds to square (12, 12).
  const S_VECTOR4 p{1220, 600, 1220, 1};
  int32_t group = 99;
  // The slab is right under the point, yet the answer is 0. The presence map decides whether a ray
  // is cast at all, so a surface without marks is invisible to this query.
  EXPECT_EQ(GetCollisionHeightAt(&p, nullptr, &group), 0.0f);
  EXPECT_EQ(group, -1);
  // A marked square next to the point's own still counts; two away does not.
  MarkPresence(1450, 1250);
  EXPECT_EQ(GetCollisionHeightAt(&p, nullptr, nullptr), 0.0f);
  // Column 13, row 11 touches the point's square at a corner, so diagonal neighbours count as
  // well.
  MarkPresence(1350, 1150);
  EXPECT_NEAR(GetCollisionHeightAt(&p, nullptr, nullptr), 500.0f, 0.01f);
}

TEST_F(StageCollisionHeightsTest, OnlySurfacesTheHeightVisitorAcceptsAndPointsInsideTheAreaCount) {
  ASSERT_GE(AddSlab(2), 0);  // never a height
  // The square is marked, so a ray is cast here; the 0 comes from the hit being refused.
  MarkPresence(1250, 1250);
  const S_VECTOR4 p{1250, 600, 1250, 1};
  EXPECT_EQ(GetCollisionHeightAt(&p, nullptr, nullptr), 0.0f);
  const S_VECTOR4 outside{-1, 600, 1250, 1};
  S_VECTOR4 normal{};
  int32_t group = 99;
  // Outside the area the outs are still written, with the same values as for a miss.
  EXPECT_EQ(GetCollisionHeightAt(&outside, &normal, &group), 0.0f);
  EXPECT_EQ(group, -1);
  EXPECT_EQ(normal.y, 1.0f);
}

TEST_F(StageCollisionHeightsTest, TheCeilingIsTheCellPlaneLoweredToACoveringSurface) {
  ASSERT_GE(AddSlab(), 0);
  FillCellHeights([](int, int) { return int16_t{5000}; });
  const S_VECTOR4 p{1250, 100, 1250, 1};
  EXPECT_NEAR(GetTopCollisionHeightAt(&p), 5000.0f, 0.01f) << "an open cell: the layout's ceiling";
  // Until the grid cell counts as covered, the slab hanging at 400 is not looked for and the cell
  // plane's 5000 stands.
  CoverGridCell(1, 1, 5);
  EXPECT_TRUE(IsInCoveredGridCell(&p));
  // The ray goes up from the point at 100, so it meets the slab at its underside, 400, and not at
  // its top, 500.
  EXPECT_NEAR(GetTopCollisionHeightAt(&p), 400.0f, 0.01f) << "the slab's underside";
  const S_VECTOR4 above{1250, 600, 1250, 1};
  EXPECT_NEAR(GetTopCollisionHeightAt(&above), 5000.0f, 0.01f) << "a floor below is no ceiling";
  // The lower of the two limits wins: the plane's 300 lies below the slab's 400.
  FillCellHeights([](int, int) { return int16_t{300}; });
  EXPECT_NEAR(GetTopCollisionHeightAt(&p), 300.0f, 0.01f) << "a surface above the layout's ceiling is not used";
}

TEST_F(StageCollisionHeightsTest, NoCeilingOutsideTheAreaOnStages110To139OrWithoutALayout) {
  // With every cell at 5000, an answer of 30000 cannot have come from the cell plane.
  FillCellHeights([](int, int) { return int16_t{5000}; });
  const S_VECTOR4 outside{4500, 0, 100, 1};
  EXPECT_EQ(GetTopCollisionHeightAt(&outside), 30000.0f);
  const S_VECTOR4 p{1250, 100, 1250, 1};
  // The point is a valid one inside the area, so the stage number alone removes the ceiling. It is
  // set back before the next step for the same reason.
  stage_->root.stageNumber[0] = 120;
  EXPECT_EQ(GetTopCollisionHeightAt(&p), 30000.0f);
  stage_->root.stageNumber[0] = 0;
  stage_->root.sets[0].layout = nullptr;
  EXPECT_EQ(GetTopCollisionHeightAt(&p), 30000.0f);
  InstallStageRoot(nullptr);
  EXPECT_EQ(GetTopCollisionHeightAt(&p), 30000.0f);
}

TEST_F(StageCollisionHeightsTest, TheGroundIsTheHigherOfTerrainAndCollisionAndTheTerrainWinsOnlyWhenHigher) {
  ASSERT_GE(AddSlab(), 0);
  MarkPresence(1250, 1250);
  struct Case {
    float terrain;
    float height;
    int32_t group;
  };
  // At 500 both sources are equal and the slab keeps its group 0: the terrain has to be strictly
  // higher to take over. At 800 it is, and the group becomes -1 because no object was hit.
  const Case cases[] = {{200, 500, 0}, {800, 800, -1}, {500, 500, 0}};
  for (const Case& c : cases) {
    UseHeightMap([&c](int, int) { return c.terrain; });
    const S_VECTOR4 p{1250, 600, 1250, 1};
    S_VECTOR4 normal{};
    int32_t group = 99;
    EXPECT_NEAR(GetGroundHeightAt(&p, &normal, &group), c.height, 0.01f) << c.terrain;
    EXPECT_EQ(group, c.group) << c.terrain;
    EXPECT_NEAR(normal.y, 1.0f, 1e-5f) << c.terrain;
  }
  // Away from the slab the terrain alone answers, tilted normal and all.
  UseHeightMap([](int i, int) { return 100.0f * static_cast<float>(i); });
  // No presence mark lies near this point, so the collision side gives 0. The terrain at x 3000 is
  // vertex i = 6, hence 600.
  const S_VECTOR4 q{3000, 0, 3000, 1};
  S_VECTOR4 normal{};
  int32_t group = 99;
  EXPECT_NEAR(GetGroundHeightAt(&q, &normal, &group), 600.0f, 0.01f);
  EXPECT_EQ(group, -1);
  EXPECT_LT(normal.x, 0.0f);
  const S_VECTOR4 outside{kNaN, 0, 3000, 1};
  EXPECT_EQ(GetGroundHeightAt(&outside, &normal, &group), 0.0f);
  EXPECT_EQ(normal.y, 1.0f);
  EXPECT_EQ(GetGroundHeightAt(&outside, nullptr, nullptr), 0.0f);
}

// --- deployment ---

class StageDeployTest : public StageCollisionHeightsTest {
 protected:
  void SetUp() override {
    StageCollisionHeightsTest::SetUp();
    // Two entries exist from here on. The slab added below becomes stage object 0, so its deploy
    // mark is the one on entry 0.
    objects_.entryCount = 2;
    InitStageObjectEntry(&entries_[0]);
    InitStageObjectEntry(&entries_[1]);
  }
  // A slab from y 400 to 500 over x and z 1000..1500 as stage object n of
  // the collision kind, its part deployable or not.
  void AddDeploySlab(int32_t kind, bool deployable) {
    entries_[0].deployMark = deployable ? 1 : 0;
    ASSERT_GE(world_->AddBox({1000, 400, 1000, 1}, {1500, 500, 1500, 1}, StageObjectParameters{}, kind), 0);
    StageCollisionWorld::Step();
  }
};

TEST_F(StageDeployTest, TheDeployHeightIsTheFirstStageSurfaceFromAboveAndCanRequireADeployablePart) {
  AddDeploySlab(2, false);
  // The asked height is 0, far below the slab, and the slab is still found: this ray comes from
  // above whatever the point's own height.
  const S_VECTOR4 p{1250, 0, 1250, 1};
  int32_t group = 99;
  EXPECT_NEAR(DeployHeightQuery(&p, &group, false), 500.0f, 0.01f);
  EXPECT_EQ(group, 0);
  group = 99;
  EXPECT_EQ(DeployHeightQuery(&p, &group, true), 0.0f) << "the part is not deployable";
  EXPECT_EQ(group, -1);
  // The mark is read when the query runs, so changing it takes effect without adding the slab
  // again.
  entries_[0].deployMark = 1;
  EXPECT_NEAR(DeployHeightQuery(&p, &group, true), 500.0f, 0.01f);
  EXPECT_EQ(group, 0);
  const S_VECTOR4 beside{2000, 0, 2000, 1};
  EXPECT_EQ(DeployHeightQuery(&beside, &group, false), 0.0f);
  EXPECT_EQ(group, -1);
}

TEST_F(StageDeployTest, TheDeployRayDoesNotSeeKind11WhichStillStopsAUnitStanding) {
  AddDeploySlab(11, false);
  const S_VECTOR4 p{1250, 0, 1250, 1};
  EXPECT_EQ(DeployHeightQuery(&p, nullptr, false), 0.0f);
  bool onTerrain = true;
  float height = -1.0f;
  // A ray blind to this kind is not enough to allow deployment: the slab is still noticed, and
  // since its part carries no mark the place is refused.
  EXPECT_FALSE(CanDeployAt(&p, &onTerrain, &height)) << "an object above the terrain that is not deployable";
  EXPECT_EQ(height, 0.0f);
}

TEST_F(StageDeployTest, TheTargetHitIsTheFirstWhoseIdsHoldTheGroup) {
  AddDeploySlab(2, false);
  const S_VECTOR4 p{1250, 0, 1250, 1};
  StageDeployTargetList list;
  float height = -1.0f;
  EXPECT_EQ(GetDeployHeightAt(&height, &list, &p), -1) << "an empty list";
  EXPECT_EQ(height, 0.0f);
  EXPECT_EQ(GetDeployHeightAt(&height, nullptr, &p), -1);
  list.count = 3;
  // A target is a first id and a count, with the end left out: {5, 3} holds 5 to 7 and misses
  // group 0, while {0, 1} holds just 0. The third would match too, but the second comes first and
  // its position, 1, is the answer.
  list.targets[0] = {5, 3};
  list.targets[1] = {0, 1};
  list.targets[2] = {0, 10};
  EXPECT_EQ(GetDeployHeightAt(&height, &list, &p), 1);
  EXPECT_NEAR(height, 500.0f, 0.01f);
  list.targets[1] = {1, 1};
  // Ids -3 to -1 stop just short of 0, so this range checks the open end.
  list.targets[2] = {-3, 3};
  EXPECT_EQ(GetDeployHeightAt(&height, &list, &p), -1) << "no target holds group 0";
  // The height is that of the surface hit and is given even when no target claims its group.
  EXPECT_NEAR(height, 500.0f, 0.01f);
  const S_VECTOR4 beside{2000, 0, 2000, 1};
  EXPECT_EQ(GetDeployHeightAt(&height, &list, &beside), -1);
  EXPECT_EQ(height, 0.0f);
}

TEST_F(StageDeployTest, AUnitStandsOnTheTerrainOrOnADeployableObjectAboveItButNotOnClosedCells) {
  UseHeightMap([](int, int) { return 200.0f; });
  AddDeploySlab(2, true);
  struct Case {
    float x, z;
    bool can, onTerrain;
    float height;
  };
  const Case cases[] = {
      {1250, 1250, true, false, 500},  // the deployable slab
      {2000, 2000, true, true, 200},   // the bare terrain
      {-1, 2000, false, false, 0},     // outside the area
  };
  for (const Case& c : cases) {
    const S_VECTOR4 p{c.x, 0, c.z, 1};
    // Starting from the opposite value shows that the call wrote the flag in every case, the
    // refused one included.
    bool onTerrain = !c.onTerrain;
    float height = -1.0f;
    EXPECT_EQ(CanDeployAt(&p, &onTerrain, &height), c.can) << c.x;
    EXPECT_EQ(onTerrain, c.onTerrain) << c.x;
    EXPECT_NEAR(height, c.height, 0.01f) << c.x;
  }
  // The class of the cell under the point closes it, although the bare terrain there would do.
  // Cell (4, 4) spans 2000 to 2500 on both axes, so 2250 is its centre. Class 12 lies between
  // closed ones and stays open, so this is a set of values and not a range.
  for (int8_t closed : {3, 7, 11, 13, 14, 15}) {
    stage_->Cell(4, 4).classFirst = closed;
    const S_VECTOR4 p{2250, 0, 2250, 1};
    EXPECT_FALSE(CanDeployAt(&p, nullptr, nullptr)) << int{closed};
  }
  stage_->Cell(4, 4).classFirst = 12;
  const S_VECTOR4 open{2250, 0, 2250, 1};
  EXPECT_TRUE(CanDeployAt(&open, nullptr, nullptr));
  // A terrain over the slab's top: the ray ends above the slab.
  UseHeightMap([](int, int) { return 600.0f; });
  // The slab's top at 500 is now under ground at 600, so the point counts as plain terrain.
  const S_VECTOR4 buried{1250, 0, 1250, 1};
  bool onTerrain = false;
  float height = 0.0f;
  EXPECT_TRUE(CanDeployAt(&buried, &onTerrain, &height));
  EXPECT_TRUE(onTerrain);
  EXPECT_NEAR(height, 600.0f, 0.01f);
}

TEST_F(StageDeployTest, APlacementNeedsAnOpenSquareAStandingPlaceAndRoomBelowTheCeiling) {
  FillCellHeights([](int, int) { return int16_t{5000}; });
  const S_VECTOR4 low{2250, 3000, 2250, 1};
  EXPECT_TRUE(IsOpenForPlacement(&low));
  // The cells put the ceiling at 5000. From 3000 there are 2000 units of room, which is enough;
  // from 4500 only 500 are left, which is not.
  const S_VECTOR4 high{2250, 4500, 2250, 1};
  EXPECT_FALSE(IsOpenForPlacement(&high)) << "500 below the ceiling";
  // Squares of this map are 250 units wide, so 2250 falls into row 9, column 9.
  const uint32_t square = (2250 / 250) * kStageBitMap0Side + 2250 / 250;
  stage_->layout.bitMaps[kStageBitMap0Offset + square / 8] |= static_cast<uint8_t>(1u << (square % 8));
  EXPECT_FALSE(IsOpenForPlacement(&low)) << "a closed square";
  stage_->Cell(4, 4).classFirst = 3;
  // This point is in square 8, outside the one closed above, but still in cell (4, 4). The refusal
  // must therefore come from the cell's class.
  const S_VECTOR4 closedCell{2100, 3000, 2100, 1};
  EXPECT_FALSE(IsOpenForPlacement(&closedCell)) << "no unit may stand there";
  const S_VECTOR4 outside{kNaN, 0, 100, 1};
  EXPECT_FALSE(IsOpenForPlacement(&outside));
}

// A part with a material of its own gives it; any other answer is the
// cell's under the point.
TEST_F(StageDeployTest, GroundMaterialIsTheObjectsOwnElseTheCellsUnderThePoint) {
  stage_->Cell(4, 4).material = 7;
  const S_VECTOR4 p{2250, 0, 2250, 1};
  StagePartDefinition part;
  part.material = 3;
  // Only entry 1 receives a part; entry 0 stays without one for the case that needs it.
  entries_[1].definition = &part;
  struct Case {
    int32_t object;
    uint8_t partMaterial;
    int32_t material;
  } cases[] = {
      {-1, 3, 7},  // no object named
      {1, 3, 3},   // the part's own
      {1, 0, 0},   // a part of material 0 still answers for itself
      {1, 15, 15},
      {1, 16, 7},  // beyond the table: the cell's
      {0, 3, 7},   // an entry without a part
      {2, 3, 7},   // no such entry
  };
  for (const Case& c : cases) {
    part.material = c.partMaterial;
    EXPECT_EQ(GetGroundMaterial(c.object, &p), c.material) << c.object << " " << int{c.partMaterial};
  }
  // With neither an object nor a point to look under, the material is 0.
  EXPECT_EQ(GetGroundMaterial(-1, nullptr), 0);
  // The part is a local, so the entry lets go of it before the test ends.
  entries_[1].definition = nullptr;
}

TEST_F(StageDeployTest, ObjectEntriesAreTheSetsOrItsExtraTable) {
  StageObjectEntry extras[2];
  EXPECT_EQ(GetStageObjectEntry(1), &entries_[1]);
  // 500 is no entry yet, because the extra table has not been attached.
  for (int32_t n : {-1, 2, 500}) EXPECT_EQ(GetStageObjectEntry(n), nullptr) << n;
  // Numbers from this base on index the extra table, so 501 is extras[1]. A number past that
  // table's range, such as 5300, gives null again.
  objects_.extraEntryBase = 500;
  objects_.extraEntries = extras;
  EXPECT_EQ(GetStageObjectEntry(500), &extras[0]);
  EXPECT_EQ(GetStageObjectEntry(501), &extras[1]);
  EXPECT_EQ(GetStageObjectEntry(5300), nullptr);
  EXPECT_EQ(GetStageObjectEntry(-1), nullptr);
  objects_.entries = nullptr;
  EXPECT_EQ(GetStageObjectEntry(0), nullptr) << "a set without entries";
  // The extra table is a local array and is taken off the set before it goes out of scope.
  objects_.extraEntries = nullptr;
}

}  // namespace
