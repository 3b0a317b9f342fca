// The stage's small support operations: resource file numbering, area
// masks and the special-area tests, cell helpers, the blocking-bit probe,
// the officer word, an entry's matrix, the kind pairs and the light
// manager shortcuts.

#include "game/stage/stage_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "game/data/tables/xls_binary.h"
#include "game/render/light/light_manager.h"
#include "game/stage/stage_object_set.h"
#include "game/stage/stage_settings.h"
#include "tests/support/scoped_program_heap.h"
#include "tests/support/stage_layout_fixture.h"
#include "tools/data_writers/xl_table_writer.h"

namespace {

using hxgl::S_VECTOR4;

TEST(StageSupportTest, ResourceFileIdsByStageRange) {
  // No content registry runs in the test: content stages fall back to the
  // base file (stage 0's).
  struct Case {
    int32_t stage;
    int32_t want;
  };
  const Case cases[] = {{0, 515},  {139, 654}, {140, 515}, {145, 515},
                        {170, 515}, {179, 515}, {180, 515}, {-1, 515}};
  for (const Case& c : cases) EXPECT_EQ(GetStageResourceFileId(515, c.stage, 71625), c.want) << c.stage;
}

// --- weight table ---

using datawriters::XLCell;
using datawriters::XLTableWriter;

const std::vector<uint8_t> kWeightKinds = {XL_KIND_INT32, XL_KIND_FLOAT, XL_KIND_FLOAT, XL_KIND_FLOAT, XL_KIND_FLOAT,
                                           XL_KIND_FLOAT, XL_KIND_INT32, XL_KIND_INT32, XL_KIND_INT32, XL_KIND_INT32};

std::vector<XLCell> WeightRow(int32_t id, float weight, int32_t kind = 0) {
  return {id, 1.5f, 2.5f, weight, 4.5f, 5.5f, kind, 70 + id, 80 + id, 90 + id};
}

// The reading stops at the first id -1, at the table's last row or at the
// tenth row, whichever comes first; the weights of the rows read sum up.
TEST(StageSupportWeightTest, RowsAreReadUntilTheEndMarkTheTableOrTheTenth) {
  struct Case {
    const char* name;
    std::vector<int32_t> ids;
    int32_t rows;
  };
  const Case cases[] = {
      {"an end mark after two rows", {4, 5, -1, 6}, 2},
      {"an end mark first", {-1, 4}, 0},
      {"the table's rows", {1, 2, 3}, 3},
      {"twelve rows, ten kept", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 10},
      {"an empty table", {}, 0},
      {"-2 is an ordinary id", {-2, 3}, 2},
  };
  for (const Case& c : cases) {
    XLTableWriter writer(kWeightKinds);
    for (int32_t id : c.ids) writer.AddRow(WeightRow(id, static_cast<float>(id) + 0.25f));
    const std::vector<uint8_t> image = writer.Build();
    CXLSBinary table;
    ASSERT_TRUE(table.Attach(image.data(), static_cast<uint32_t>(image.size()))) << c.name;
    StageWeightRecord record;
    EXPECT_EQ(ReadStageWeightTable(&table, &record), c.rows) << c.name;
    EXPECT_EQ(record.rowCount, c.rows) << c.name;
    float sum = 0.0f;
    for (int32_t r = 0; r < c.rows; ++r) sum += static_cast<float>(c.ids[static_cast<size_t>(r)]) + 0.25f;
    EXPECT_FLOAT_EQ(record.weightSum, sum) << c.name;
  }
}

// Every column lands in its field; the kind keeps its low byte; a shorter
// table read into a used record leaves none of the old rows.
TEST(StageSupportWeightTest, EachColumnLandsInItsFieldAndOldRowsGo) {
  XLTableWriter writer(kWeightKinds);
  writer.AddRow(WeightRow(3, 7.0f, 0x1FE)).AddRow(WeightRow(9, -1.0f, 12));
  const std::vector<uint8_t> image = writer.Build();
  CXLSBinary table;
  ASSERT_TRUE(table.Attach(image.data(), static_cast<uint32_t>(image.size())));
  StageWeightRecord record;
  record.rows[5].id = 55;
  record.rowCount = 8;
  ASSERT_EQ(ReadStageWeightTable(&table, &record), 2);
  const StageWeightRow& first = record.rows[0];
  EXPECT_EQ(first.id, 3);
  EXPECT_FLOAT_EQ(first.values[0], 1.5f);
  EXPECT_FLOAT_EQ(first.values[1], 2.5f);
  EXPECT_FLOAT_EQ(first.values[2], 7.0f);
  EXPECT_FLOAT_EQ(first.values[3], 4.5f);
  EXPECT_FLOAT_EQ(first.values[4], 5.5f);
  EXPECT_EQ(first.kind, 0xFE);
  EXPECT_EQ(first.words[0], 73);
  EXPECT_EQ(first.words[1], 83);
  EXPECT_EQ(first.words[2], 93);
  EXPECT_EQ(record.rows[1].kind, 12);
  EXPECT_FLOAT_EQ(record.weightSum, 6.0f);
  EXPECT_EQ(record.rows[5].id, 0) << "a row past the ones read is empty";
}

// A table whose columns are of other kinds reads zeros (never the raw bits
// of another kind); a table without rows, a null table and a null record
// are refused with the record emptied (or untouched when null).
TEST(StageSupportWeightTest, OddTablesGiveZerosAndNullsAreRefused) {
  XLTableWriter writer(std::vector<uint8_t>(10, XL_KIND_INT16));
  writer.AddRow({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  const std::vector<uint8_t> image = writer.Build();
  CXLSBinary table;
  ASSERT_TRUE(table.Attach(image.data(), static_cast<uint32_t>(image.size())));
  StageWeightRecord record;
  ASSERT_EQ(ReadStageWeightTable(&table, &record), 1) << "an id read as 0 does not end the table";
  EXPECT_EQ(record.rows[0].id, 0);
  EXPECT_FLOAT_EQ(record.rows[0].values[2], 0.0f);
  EXPECT_EQ(record.rows[0].words[2], 0);

  record.rowCount = 4;
  record.weightSum = 3.0f;
  EXPECT_EQ(ReadStageWeightTable(nullptr, &record), 0);
  EXPECT_EQ(record.rowCount, 0);
  EXPECT_FLOAT_EQ(record.weightSum, 0.0f);
  CXLSBinary detached;
  EXPECT_EQ(ReadStageWeightTable(&detached, &record), 0);
  EXPECT_EQ(ReadStageWeightTable(&table, nullptr), 0);
}

// --- water flow ---

// Components at or below 0.1 (negative ones and NaN too) are raised to
// it; the height never counts; at once the drawing side's copy follows.
TEST(StageSupportWaterFlowTest, TheFlowIsRaisedFlattenedAndHandedOverAtOnce) {
  const float nan = std::nanf("");
  struct Case {
    const char* name;
    S_VECTOR4 vector;
    bool atOnce;
    float x, z, length;
  };
  const Case cases[] = {
      {"a plain flow", {3.0f, 7.0f, 4.0f, 1.0f}, true, 3.0f, 4.0f, 5.0f},
      {"kept for later", {3.0f, 7.0f, 4.0f, 1.0f}, false, 3.0f, 4.0f, 5.0f},
      {"negative and zero raised", {-6.0f, 0.0f, 0.0f, 0.0f}, true, 0.1f, 0.1f, std::sqrt(0.02f)},
      {"exactly the least", {0.1f, 0.1f, 8.0f, 0.0f}, true, 0.1f, 8.0f, std::sqrt(0.01f + 64.0f)},
      {"no number", {nan, nan, 2.0f, nan}, true, 0.1f, 2.0f, std::sqrt(0.01f + 4.0f)},
  };
  for (const Case& c : cases) {
    StageWater water;
    water.renderFlow[0] = 42.0f;
    SetWaterFlow(&water, &c.vector, c.atOnce);
    EXPECT_FLOAT_EQ(water.flow[0], c.x) << c.name;
    EXPECT_EQ(water.flow[1], 0.0f) << c.name;
    EXPECT_FLOAT_EQ(water.flow[2], c.z) << c.name;
    EXPECT_EQ(water.flow[3], 0.0f) << c.name;
    EXPECT_FLOAT_EQ(water.flowLength, c.length) << c.name;
    EXPECT_EQ(water.renderFlowChanged, c.atOnce ? 1 : 0) << c.name;
    EXPECT_FLOAT_EQ(water.renderFlow[0], c.atOnce ? c.x : 42.0f) << c.name;
    if (c.atOnce) {
      EXPECT_FLOAT_EQ(water.renderFlow[2], c.z) << c.name;
    }
  }
}

// Asked again for the flow it has (whatever the height), the water is
// left alone: the copy the drawing side took over is not marked changed
// again. A new flow is.
TEST(StageSupportWaterFlowTest, TheSameFlowAgainChangesNothing) {
  StageWater water;
  const S_VECTOR4 first{2.0f, 0.5f, 3.0f, 0.0f};
  SetWaterFlow(&water, &first, true);
  water.renderFlowChanged = 0;  // the drawing side took it over
  const S_VECTOR4 sameFlowOtherHeight{2.0f, 900.0f, 3.0f, 7.0f};
  SetWaterFlow(&water, &sameFlowOtherHeight, true);
  EXPECT_EQ(water.renderFlowChanged, 0);
  const S_VECTOR4 raisedToTheSame{2.0f, 0.0f, 3.0f, 0.0f};
  SetWaterFlow(&water, &raisedToTheSame, true);
  EXPECT_EQ(water.renderFlowChanged, 0);
  const S_VECTOR4 next{2.0f, 0.0f, 3.5f, 0.0f};
  SetWaterFlow(&water, &next, true);
  EXPECT_EQ(water.renderFlowChanged, 1);
  EXPECT_FLOAT_EQ(water.renderFlow[2], 3.5f);
  SetWaterFlow(nullptr, &next, true);
  SetWaterFlow(&water, nullptr, true);
  EXPECT_FLOAT_EQ(water.flow[2], 3.5f);
}

// A flow kept for later and then asked for at once reaches the drawing
// side: the water already flows that way, but its copy does not yet.
TEST(StageSupportWaterFlowTest, AFlowKeptForLaterStillReachesTheDrawingSideAtOnce) {
  StageWater water;
  const S_VECTOR4 flow{2.0f, 0.0f, 3.0f, 0.0f};
  SetWaterFlow(&water, &flow, false);
  ASSERT_EQ(water.renderFlowChanged, 0);
  SetWaterFlow(&water, &flow, true);
  EXPECT_EQ(water.renderFlowChanged, 1);
  EXPECT_FLOAT_EQ(water.renderFlow[0], 2.0f);
  EXPECT_FLOAT_EQ(water.renderFlow[2], 3.0f);
}

void SetBit(uint8_t* map, uint32_t side, int32_t z, int32_t x) {
  const uint32_t bit = static_cast<uint32_t>(z) * side + static_cast<uint32_t>(x);
  map[bit / 8] |= static_cast<uint8_t>(1u << (bit % 8));
}

class StageSupportLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(stage_.Make(4, 4));
    // Area 3 in cells (0, 0) and (1, 0), area 70 in cell (3, 3), no area
    // elsewhere.
    for (int32_t z = 0; z < 4; ++z) {
      for (int32_t x = 0; x < 4; ++x) {
        stage_.Cell(x, z).areaFirst = -1;
        stage_.Cell(x, z).areaSecond = -1;
      }
    }
    stage_.Cell(0, 0).areaFirst = 3;
    stage_.Cell(1, 0).areaFirst = 3;
    stage_.Cell(3, 3).areaFirst = 70;
    // Area 3's record sees areas 3 and 40; area 70's sees 70.
    const uint32_t three[4] = {1u << 3, 1u << 8, 0, 0};
    const uint32_t seventy[4] = {0, 0, 1u << 6, 0};
    std::memcpy(stage_.layout.areaRecords[3], three, 16);
    std::memcpy(stage_.layout.areaRecords[70], seventy, 16);
    stage_.layout.areaSettings[3][1] = 9;
    stage_.layout.areaSettings[3][2] = 4;
  }
  StageLayoutFixture stage_;
};

TEST_F(StageSupportLayoutTest, AreaMasksAndSettings) {
  uint32_t mask[4];
  GetAreaMask(mask, -1, &stage_.layout);
  for (uint32_t w : mask) EXPECT_EQ(w, 0xFFFFFFFFu);
  GetAreaMask(mask, 3, &stage_.layout);
  EXPECT_EQ(mask[0], 1u << 3);
  EXPECT_EQ(mask[1], 1u << 8);
  GetAreaMask(mask, 3 + 128, &stage_.layout);
  EXPECT_EQ(mask[0], 1u << 3) << "ids wrap at 128";
  GetAreaMask(mask, 3, nullptr);
  for (uint32_t w : mask) EXPECT_EQ(w, 0u);

  EXPECT_EQ(GetAreaSettingByte1(3), 9);
  EXPECT_EQ(GetAreaSettingByte2(3), 4);
  EXPECT_EQ(GetAreaSettingByte1(-1), 0);
  EXPECT_EQ(GetAreaSettingByte2(-1), -1);
  EXPECT_EQ(GetAreaSettingByte1(500), 0);
  EXPECT_EQ(GetAreaSettingByte2(500), -1);
}

TEST_F(StageSupportLayoutTest, SpecialAreaTestsOfPointsAndTheirSurroundings) {
  StageViewEnvironment view;
  view.specialAreaId = 3;
  const S_VECTOR4 inside{250, 0, 250, 1};      // cell (0, 0), area 3
  const S_VECTOR4 far{1750, 0, 1750, 1};       // cell (3, 3), area 70
  const S_VECTOR4 nextTo{750, 0, 1250, 1};     // its box reaches cells 0..2 x 1..3: no area
  EXPECT_FALSE(IsPointOutsideViewArea(&inside, &view));
  EXPECT_TRUE(IsPointOutsideViewArea(&far, &view));
  EXPECT_FALSE(FindStageObjectsAround(&inside, &view));
  EXPECT_TRUE(FindStageObjectsAround(&far, &view));
  // The box of +- 500 around (750, 750) reaches cell (1, 0) of area 3.
  const S_VECTOR4 near{750, 0, 750, 1};
  EXPECT_TRUE(IsPointOutsideViewArea(&near, &view));
  EXPECT_FALSE(FindStageObjectsAround(&near, &view));
  EXPECT_TRUE(FindStageObjectsAround(&nextTo, &view));
  // A view in no special area shares every bit: nothing is outside.
  view.specialAreaId = -1;
  EXPECT_FALSE(IsPointOutsideViewArea(&far, &view));
  EXPECT_FALSE(FindStageObjectsAround(&far, &view));
  // Also where the cells name no area at all.
  EXPECT_FALSE(IsPointOutsideViewArea(&nextTo, &view));
  EXPECT_FALSE(FindStageObjectsAround(&nextTo, &view));
  EXPECT_FALSE(FindStageObjectsAround(&far, nullptr));
}

TEST_F(StageSupportLayoutTest, BlockingBitsAroundAPointInEitherFineMap) {
  uint8_t* maps = stage_.layout.bitMaps;
  ASSERT_NE(maps, nullptr);
  // Square (x 10, z 20) in the second fine map, (x 0, z 0) in the first.
  SetBit(maps + kStageBitMap2Offset, kStageBitMapFineSide, 20, 10);
  SetBit(maps + kStageBitMap1Offset, kStageBitMapFineSide, 0, 0);
  struct Case {
    float x, z;
    bool want;
  };
  const Case cases[] = {
      {1000, 2000, true},   // i 10, j 20: squares 9..10 x 19..20
      {1100, 2100, true},   // i 11, j 21: squares 10..11 x 20..21
      {1200, 2000, false},  // i 12: squares 11..12
      {1000, 2200, false},  // j 22: squares 21..22
      {1049, 1951, true},   // rounds to i 10, j 20
      {0, 0, true},         // the first map, squares clamped to 0
      {-500, -500, true},   // far below the map: clamped to square 0
      {300, 300, false},
      {3e9f, -3e9f, false},  // far off the map: clamped before it becomes an index
      {NAN, 0, false},       // no number is near nothing, not even square 0
      {0, NAN, false},
      {INFINITY, -INFINITY, false},
  };
  for (const Case& c : cases) {
    const S_VECTOR4 p{c.x, 0, c.z, 1};
    EXPECT_EQ(HasBlockingBitNear(&p), c.want) << c.x << ", " << c.z;
  }
}

TEST_F(StageSupportLayoutTest, LayoutBitsBySquareInEachMapAndClampedToIt) {
  uint8_t* maps = stage_.layout.bitMaps;
  ASSERT_NE(maps, nullptr);
  SetBit(maps + kStageBitMap2Offset, kStageBitMapFineSide, 20, 10);  // A: x 10, z 20
  SetBit(maps + kStageBitMap1Offset, kStageBitMapFineSide, 5, 7);    // B: x 7, z 5
  SetBit(maps + kStageBitMap0Offset, kStageBitMap0Side, 3, 511);     // 512: x 511, z 3
  // The last bit of map A sits at the very end of the bit-map block: an
  // index past the map must read it, not the byte behind the block.
  SetBit(maps + kStageBitMap2Offset, kStageBitMapFineSide, 1279, 1279);
  EXPECT_TRUE(TestLayoutBitA(10, 20));
  EXPECT_FALSE(TestLayoutBitA(20, 10)) << "x comes first";
  EXPECT_FALSE(TestLayoutBitB(10, 20)) << "each map is its own";
  EXPECT_TRUE(TestLayoutBitB(7, 5));
  EXPECT_FALSE(TestLayoutBitA(7, 5));
  EXPECT_TRUE(TestLayoutBit512(511, 3));
  EXPECT_FALSE(TestLayoutBit512(3, 511));
  EXPECT_TRUE(TestLayoutBit512(1023, 2)) << "x 1023 on row 2 is bit 2047 = x 511 on row 3";
  EXPECT_TRUE(TestLayoutBitA(1279, 1279));
  EXPECT_TRUE(TestLayoutBitA(1280, 1279)) << "one past the map reads its last bit";
  EXPECT_TRUE(TestLayoutBitA(INT32_MAX, INT32_MAX));
  EXPECT_FALSE(TestLayoutBitB(-5, -5)) << "below the map reads its first bit";
}

TEST(StageSupportTest, LayoutBitsWithoutALayoutAreClear) {
  EXPECT_FALSE(TestLayoutBitA(0, 0));
  EXPECT_FALSE(TestLayoutBitB(0, 0));
  EXPECT_FALSE(TestLayoutBit512(0, 0));
}

TEST(StageSupportTest, CellSideValueBySplitType) {
  // Cell (2, 3): x from 1000, z from 1500. c = 11, d = 22.
  struct Case {
    int32_t type;
    float x, z;
    int32_t want;
  };
  const Case cases[] = {
      {5, 1100, 1600, 22},  // whole cell
      {5, 1900, 1900, 22},
      // Types 3 and 4: (x - 1000) + (z - 2000) < 0 is the near-left half.
      {3, 1100, 1600, 11},  // 100 - 400 < 0
      {4, 1100, 1600, 22},
      {3, 1900, 1900, 22},  // 900 - 100 >= 0
      {4, 1900, 1900, 11},
      {3, 1250, 1750, 22},  // on the diagonal: 0 is not below 0
      // Other types: (x - 1000) - (z - 1500) > 0 is the right half.
      {2, 1400, 1600, 11},  // 400 - 100 > 0
      {1, 1400, 1600, 22},
      {2, 1100, 1900, 22},  // 100 - 400 <= 0
      {0, 1100, 1900, 11},
      {7, 1200, 1700, 11},  // on the diagonal: 0 is not above 0
      {2, 1200, 1700, 22},
  };
  for (const Case& c : cases) {
    const S_VECTOR4 p{c.x, 0, c.z, 1};
    EXPECT_EQ(GetCellSideValue(c.type, 3, &p, 2, 11, 22), c.want) << c.type << " " << c.x << ", " << c.z;
  }
  const S_VECTOR4 none{NAN, 0, 1600, 1};
  EXPECT_EQ(GetCellSideValue(3, 3, &none, 2, 11, 22), 22);
  EXPECT_EQ(GetCellSideValue(2, 3, nullptr, 2, 11, 22), 22);
}

TEST(StageSupportTest, CellCentreAndBox) {
  const S_VECTOR4 centre = GetCellCentre(2, 5);
  EXPECT_FLOAT_EQ(centre.x, 1250.0f);
  EXPECT_FLOAT_EQ(centre.y, 0.0f);
  EXPECT_FLOAT_EQ(centre.z, 2750.0f);
  EXPECT_FLOAT_EQ(centre.w, 1.0f);
  // x1, z1, x0, z0 with the corners given either way round.
  const uint8_t cells[4] = {2, 1, 4, 3};
  S_VECTOR4 lo{};
  S_VECTOR4 hi{};
  GetCellBox(cells, &lo, &hi);
  EXPECT_FLOAT_EQ(lo.x, 1000.0f);
  EXPECT_FLOAT_EQ(lo.y, 0.0f);
  EXPECT_FLOAT_EQ(lo.z, 500.0f);
  EXPECT_FLOAT_EQ(hi.x, 2000.0f);
  EXPECT_FLOAT_EQ(hi.y, 30000.0f);
  EXPECT_FLOAT_EQ(hi.z, 1500.0f);
  // A missing rectangle or output writes nothing and does not fault.
  S_VECTOR4 untouched{-1.0f, -1.0f, -1.0f, -1.0f};
  GetCellBox(nullptr, &untouched, &hi);
  GetCellBox(cells, &untouched, nullptr);
  GetCellBox(cells, nullptr, &untouched);
  EXPECT_FLOAT_EQ(untouched.x, -1.0f);
}

TEST(StageSupportTest, OfficerWordAndEntryMatrix) {
  StageRoot root;
  SetStageOfficerWord(&root, 2, 1500);
  SetStageOfficerWord(&root, 4, 9);
  SetStageOfficerWord(nullptr, 0, 9);
  EXPECT_EQ(root.ownerOfficer[2], 1500);
  EXPECT_EQ(root.ownerOfficer[3], -1);

  // Entry 1 of the active (preview) object set.
  ASSERT_EQ(GetStageRoot(), nullptr);
  StageObjectEntry entries[2];
  entries[1].worldMatrix.m[3][0] = 123.0f;
  StageObjectSet set;
  set.entries = entries;
  set.entryCount = 2;
  InstallPreviewStageObjectSet(&set);
  hxgl::S_MATRIX44 out{};
  EXPECT_TRUE(CopyEntryMatrix(1, &out));
  EXPECT_FLOAT_EQ(out.m[3][0], 123.0f);
  EXPECT_FLOAT_EQ(out.m[0][0], 1.0f);
  EXPECT_FALSE(CopyEntryMatrix(2, &out));
  EXPECT_FALSE(CopyEntryMatrix(-1, &out));
  InstallPreviewStageObjectSet(nullptr);
}

TEST(StageSupportTest, KindPairsByNumberAndNoneOutsideTheTable) {
  struct Case {
    int32_t n, a, b;
  };
  // The ends, both runs of 9 and the three last pairs.
  const Case cases[] = {{0, 0, 0},    {1, 1, 0},    {7, 107, 0},  {21, 64, 0},  {22, 116, 9}, {25, 119, 9},
                        {26, 120, 0}, {37, 131, 0}, {38, 132, 9}, {41, 135, 9}, {42, 136, 6}, {43, 139, 8},
                        {44, 139, 11}};
  for (const Case& c : cases) {
    int32_t a = -7, b = -7;
    ASSERT_TRUE(LookupStageKindPair(c.n, &a, &b)) << c.n;
    EXPECT_EQ(a, c.a) << c.n;
    EXPECT_EQ(b, c.b) << c.n;
  }
  for (int32_t n : {45, 46, 1000, -1, -45}) {
    int32_t a = -7, b = -7;
    EXPECT_FALSE(LookupStageKindPair(n, &a, &b)) << n;
    EXPECT_EQ(a, -7) << n;
    EXPECT_EQ(b, -7) << n;
  }
  // Either output may be left out.
  int32_t a = -7;
  EXPECT_TRUE(LookupStageKindPair(44, &a, nullptr));
  EXPECT_EQ(a, 139);
  EXPECT_TRUE(LookupStageKindPair(44, nullptr, nullptr));
}

class StageSupportLightTest : public ::testing::Test {
 protected:
  // The light manager lives on the program heap.
  void SetUp() override { ASSERT_TRUE(heap_.ok()); }
  void TearDown() override { DestroyLightManager(); }
  ScopedProgramHeap heap_{8u << 20};
  static constexpr float kAt[4] = {10.0f, 20.0f, 30.0f, 1.0f};
};

TEST_F(StageSupportLightTest, WithoutALightManagerNoLightIsTaken) {
  ASSERT_EQ(GetLightManager(), nullptr);
  EXPECT_EQ(AddStageDynamicLight(3, 4, kAt), kStageNoLight);
  uint32_t slot = 5;
  RemoveStageDynamicLight(&slot);
  EXPECT_EQ(slot, kStageNoLight) << "the slot forgets its light even without a manager";
  RemoveStageDynamicLight(nullptr);
}

// Presets 0..16 take a light at the position; any other preset, or no
// position, takes none and leaves the pool alone.
TEST_F(StageSupportLightTest, ALightIsTakenOnlyForPresetsZeroToSixteen) {
  LightManager* lights = CreateLightManager();
  ASSERT_NE(lights, nullptr);
  lights->InitDefaults();
  struct Case {
    int32_t attenuation, colour;
    bool lit;
  };
  const Case cases[] = {{0, 0, true},   {16, 16, true},  {3, 16, true},  {17, 0, false}, {0, 17, false},
                        {-1, 0, false}, {0, -1, false},  {1000, 2, false}};
  for (const Case& c : cases) {
    uint32_t slot = AddStageDynamicLight(c.attenuation, c.colour, kAt);
    if (!c.lit) {
      EXPECT_EQ(slot, kStageNoLight) << c.attenuation << " " << c.colour;
      EXPECT_EQ(lights->PointLiveCount(), 0u);
      continue;
    }
    ASSERT_LT(slot, kStageNoLight) << c.attenuation << " " << c.colour;
    EXPECT_EQ(lights->PointLiveCount(), 1u);
    EXPECT_FLOAT_EQ(lights->state.pools.point[slot].position[2], 30.0f);
    EXPECT_EQ(lights->state.pools.point[slot].lightClass, 0);
    RemoveStageDynamicLight(&slot);
    EXPECT_EQ(slot, kStageNoLight);
    EXPECT_EQ(lights->PointLiveCount(), 0u) << "freed at once, with no fade";
  }
  EXPECT_EQ(AddStageDynamicLight(1, 1, nullptr), kStageNoLight);
  EXPECT_EQ(lights->PointLiveCount(), 0u);
}

// A full pool answers the none value; removing a slot twice frees once.
TEST_F(StageSupportLightTest, AFullPoolGivesNoneAndASlotIsFreedOnce) {
  LightManager* lights = CreateLightManager();
  ASSERT_NE(lights, nullptr);
  lights->InitDefaults();
  uint32_t slots[kFramePointLights];
  for (uint32_t& slot : slots) {
    slot = AddStageDynamicLight(2, 2, kAt);
    ASSERT_LT(slot, kStageNoLight);
  }
  EXPECT_EQ(AddStageDynamicLight(2, 2, kAt), kStageNoLight);
  uint32_t copy = slots[10];
  RemoveStageDynamicLight(&slots[10]);
  RemoveStageDynamicLight(&copy);
  EXPECT_EQ(lights->PointLiveCount(), kFramePointLights - 1);
  for (uint32_t& slot : slots) RemoveStageDynamicLight(&slot);
  EXPECT_EQ(lights->PointLiveCount(), 0u);
}

}  // namespace
