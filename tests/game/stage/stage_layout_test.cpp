// The stage layout: its arena's life cycle on the program heap, point
// lookups and split values, area sets, bit maps and the small header
// queries on the active layout.

#include "game/stage/stage_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "engine/core/memory/program_heap.h"
#include "engine/scene/occluder.h"
#include "game/stage/stage_root.h"
#include "game/stage/stage_walls.h"
#include "tests/support/stage_layout_fixture.h"
#include "tests/support/release_checks.h"
#include "tests/support/test_allocator.h"
#include "tools/data_writers/linkdata_container_writer.h"

namespace {

using hxgl::S_VECTOR4;

// Runs the stage layout against a program heap set up again on one 8 MiB buffer before each
// StageLayoutTest case. Some cases reset a bare StageLayout and compare the heap's free bytes
// around the calls; others let StageLayoutFixture make a loaded layout, write cells, header or
// bit-map bytes straight into it and then query it. Part of the queries take the layout as an
// argument, while others, such as TestStageBitMap0 and GetStageExtent, find it through the
// installed stage root and answer a default once no root is installed. The occluder pair is tested
// apart, on counting allocators.
class StageLayoutTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kHeapBytes = 8u << 20;
  void SetUp() override {
    // Static because 8 MiB would not fit on a usual stack. The cases share the buffer, and Init
    // starts the heap over on it, so no block may be kept from one case to the next.
    alignas(16) static uint8_t arena[kHeapBytes];
    ASSERT_TRUE(GetProgramHeap().heap.Init(arena, kHeapBytes));
  }
};

TEST_F(StageLayoutTest, ResetTakesOneArenaAndReleaseGivesItAllBack) {
  CBlockHeap& heap = GetProgramHeap().heap;
  const uint32_t freeBefore = heap.GetFreeBytes();
  {
    StageLayout layout;
    InitStageLayout(&layout);
    ASSERT_TRUE(ResetStageLayout(&layout));
    ASSERT_NE(layout.arena, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(layout.arena) % 16, 0u);
    // The + 1 turns "less than" into "at most": with 1000 bytes free before and an arena of 600,
    // the bound is 401 and 400 passes. Taking more than the arena also passes, which leaves room
    // for the heap's own bookkeeping.
    EXPECT_LT(heap.GetFreeBytes(), freeBefore - kStageLayoutArenaBytes + 1);
    ASSERT_NE(layout.wallIndex, nullptr);
    ASSERT_NE(layout.bitMaps, nullptr);
    ASSERT_NE(layout.occluders, nullptr);
    EXPECT_NE(layout.occluders->occluders[0], nullptr);
    EXPECT_NE(layout.occluders->occluders[1], nullptr);
    EXPECT_EQ(layout.bitMaps[kStageBitMapBytes - 1], 0);
    // A second reset replaces the first arena rather than keeping both.
    const uint32_t freeAfterOne = heap.GetFreeBytes();
    ASSERT_TRUE(ResetStageLayout(&layout));
    // Were the first arena still held, the free bytes would have dropped by a second arena here.
    EXPECT_EQ(heap.GetFreeBytes(), freeAfterOne);
    // The cells are allocated first so that the null check after ClearStageLayout means something.
    // Clearing drops the cell table but keeps the arena and the maps in it; only the release gives
    // the arena back.
    ASSERT_NE(AllocateStageLayoutCells(&layout, 4, 4), nullptr);
    ClearStageLayout(&layout);
    EXPECT_EQ(layout.cells, nullptr);
    EXPECT_NE(layout.bitMaps, nullptr);
    ReleaseStageLayout(&layout);
    EXPECT_EQ(layout.arena, nullptr);
    EXPECT_EQ(layout.wallIndex, nullptr);
    EXPECT_EQ(heap.GetFreeBytes(), freeBefore);
    ReleaseStageLayout(&layout);  // a second release does nothing
    ReleaseStageLayout(nullptr);
    // Leaves an arena held on purpose, so that the destructor at the end of the scope has
    // something to release. It also shows that a released layout can be reset again without
    // another InitStageLayout.
    ASSERT_TRUE(ResetStageLayout(&layout));
  }
  // The destructor releases what is left.
  EXPECT_EQ(heap.GetFreeBytes(), freeBefore);
  EXPECT_TRUE(heap.Verify());
}

TEST(StageLayoutOccludersTest, MakingThePairsOccludersAgainReleasesTheOldOnesAndKeepsTheSource) {
  TestAllocator first;
  TestAllocator second;
  StageOccluderPair pair;
  ASSERT_TRUE(CreateLayoutOccluders(&pair, &first));
  EXPECT_EQ(pair.allocator, &first);
  EXPECT_EQ(first.LiveBlocks(), 2) << "one occluder per view";
  ASSERT_NE(pair.occluders[0], nullptr);
  ASSERT_NE(pair.occluders[1], nullptr);
  EXPECT_NE(pair.occluders[0], pair.occluders[1]);
  EXPECT_EQ(pair.occluders[0]->QuadsInUse(), 0u);

  // The pair remembers the allocator its occluders came from. The old two must go back to that
  // one, not to the allocator passed in now, and only then may the remembered one change.
  ASSERT_TRUE(CreateLayoutOccluders(&pair, &second));
  EXPECT_EQ(first.LiveBlocks(), 0) << "the old occluders go back to their allocator";
  EXPECT_EQ(second.LiveBlocks(), 2);
  EXPECT_EQ(pair.allocator, &second);

  // A source with room for one: the other view is left without one.
  TestAllocator tight;
  tight.RefuseAllocation(2);
  // The second request is refused, so view 0 has an occluder and view 1 has none. The pair's
  // former occluders are gone even though the call fails: a failure does not restore them.
  EXPECT_FALSE(CreateLayoutOccluders(&pair, &tight));
  EXPECT_EQ(second.LiveBlocks(), 0);
  EXPECT_NE(pair.occluders[0], nullptr);
  EXPECT_EQ(pair.occluders[1], nullptr);
  const S_VECTOR4 centre{0.0f, 0.0f, 0.0f, 1.0f};
  // A view without an occluder answers false, meaning not hidden, so whatever is tested against it
  // is still drawn.
  EXPECT_FALSE(TestLayoutOccluder(&pair, 1, &centre, 1.0f));

  ReleaseLayoutOccluders(&pair);
  EXPECT_EQ(tight.LiveBlocks(), 0);
  EXPECT_EQ(pair.occluders[0], nullptr);
  EXPECT_EQ(pair.allocator, &tight);
  EXPECT_FALSE(CreateLayoutOccluders(nullptr, &first));
  ReleaseLayoutOccluders(nullptr);
}

TEST_F(StageLayoutTest, ResetFailsCleanlyWhenTheProgramHeapHasNoRoom) {
  alignas(16) static uint8_t small[1u << 20];
  // Puts the heap on a 1 MiB buffer in place of the one from SetUp, too little for the arena. The
  // next case's SetUp brings the large buffer back.
  ASSERT_TRUE(GetProgramHeap().heap.Init(small, sizeof(small)));
  StageLayout layout;
  EXPECT_FALSE(ResetStageLayout(&layout));
  EXPECT_EQ(layout.arena, nullptr);
  EXPECT_EQ(layout.wallIndex, nullptr);
  EXPECT_EQ(AllocateStageLayoutCells(&layout, 2, 2), nullptr);
  // A layout whose reset failed can still be queried: with no cell table the lookup answers the
  // default cell, whose wall shape is -1.
  EXPECT_EQ(GetStageCell(&layout, 0, 0).wallShape, -1);
}

TEST_F(StageLayoutTest, CellTablesRefuseGridsOutsideOneTo256) {
  StageLayout layout;
  ASSERT_TRUE(ResetStageLayout(&layout));
  EXPECT_EQ(AllocateStageLayoutCells(&layout, 0, 4), nullptr);
  EXPECT_EQ(AllocateStageLayoutCells(&layout, 257, 4), nullptr);
  EXPECT_EQ(GetStageLayoutCellsX(&layout), 0u);
  // 256 is the largest size accepted on either axis, which matches the point lookup's clamp to
  // cells 0 to 255.
  ASSERT_NE(AllocateStageLayoutCells(&layout, 256, 256), nullptr);
  EXPECT_EQ(GetStageLayoutCellsX(&layout), 256u);
  EXPECT_EQ(GetStageLayoutCellsZ(&layout), 256u);
}

TEST_F(StageLayoutTest, PointsMapToClampedCellsAndOutsideTheGridToTheDefaultCell) {
  StageLayoutFixture stage;
  ASSERT_TRUE(stage.Make(200, 2));
  stage.Cell(0, 0).material = 5;
  stage.Cell(199, 1).material = 6;
  stage.Cell(0, 1).height = -300;
  struct Case {
    float x, z;
    int32_t material;
  };
  // A cell is 500 units wide and the fraction is dropped: 99999 / 500 gives cell 199 and 100000 /
  // 500 gives 200. The clamp to 0..255 comes before the comparison with the grid, so -1 reads a
  // real cell while 200000, cell 400 clamped to 255, still misses the 200 columns.
  const Case cases[] = {
      {-1.0f, 0.0f, 5},       // negative coordinates read cell 0
      {499.9f, 499.9f, 5},    // still cell (0, 0)
      {99999.0f, 999.0f, 6},  // cell (199, 1)
      {100000.0f, 999.0f, 0}, // cell 200 lies outside a 200-cell grid
      {200000.0f, 0.0f, 0},   // clamped to 255, still outside
      {0.0f, 1000.0f, 0},     // row 2 of a 2-row grid
  };
  for (const Case& c : cases) {
    const S_VECTOR4 p{c.x, 0.0f, c.z, 1.0f};
    EXPECT_EQ(GetCellMaterialAt(&stage.layout, &p), c.material) << c.x << " " << c.z;
  }
  EXPECT_EQ(StageCellIndexOf(200000.0f), 255);
  EXPECT_EQ(StageCellIndexOf(-1.0f), 0);
  EXPECT_EQ(GetCellHeight(&stage.layout, 0, 1), -300.0f);
  EXPECT_EQ(GetCellWallShape(&stage.layout, 0, 0), -1);
  EXPECT_EQ(GetCellWallShape(&stage.layout, 200, 0), -1);
  // Lookups by cell index do not clamp as lookups by point do: index -1 gives the default cell's
  // height, not the height of cell 0.
  EXPECT_EQ(GetCellHeight(&stage.layout, -1, 0), 0.0f);
  // Different values on one cell show that setting the upper kind leaves the lower one as it was.
  stage.SetLowerKind(3, 1, 5);
  stage.SetUpperKind(3, 1, 2);
  EXPECT_EQ(GetCellLowerWallKind(&stage.layout, 3, 1), 5);
  EXPECT_EQ(GetCellUpperWallKind(&stage.layout, 3, 1), 2);
}

TEST_F(StageLayoutTest, SplitKindsPickAHalfOfTheCell) {
  // Cell (1, 1): x and z from 500 to 1000; u and v measured from its lower
  // corner. First value 7, second 9.
  struct Case {
    uint8_t kind;
    float x, z;
    int32_t expected;
    const char* note;
  };
  // With the corner at 500, the point (900, 600) has u = 400 and v = 100. For the anti-diagonal,
  // 749 gives 249 + 249 = 498, below 500, and 750 gives exactly 500, which already counts as the
  // far half. A point on the main diagonal takes the second value under kind 2.
  const Case cases[] = {
      {0, 990, 510, 7, "kind 0: the first value"},
      {5, 510, 990, 9, "kind 5: the second value"},
      {2, 900, 600, 7, "kind 2: below the main diagonal (u > v)"},
      {2, 600, 900, 9, "kind 2: above it"},
      {2, 700, 700, 9, "kind 2: on it"},
      {3, 600, 600, 7, "kind 3: just below the anti-diagonal (u + v < 500)"},
      {3, 749, 749, 7, "kind 3: a hair below it"},
      {3, 750, 750, 9, "kind 3: on it"},
      {4, 600, 600, 9, "kind 4: the mirror of 3"},
      {4, 900, 900, 7, "kind 4: above the anti-diagonal"},
      {1, 900, 600, 9, "any other kind: kind 2's halves swapped"},
      {1, 600, 900, 7, "any other kind, above the diagonal"},
  };
  StageLayoutFixture stage;
  ASSERT_TRUE(stage.Make(2, 2));
  // The three split values get the same kind and halves, so a single expected number checks that
  // all three lookups follow the same rule.
  for (const Case& c : cases) {
    StageCell& cell = stage.Cell(1, 1);
    cell.classSplit = c.kind;
    cell.classFirst = 7;
    cell.classSecond = 9;
    cell.areaSplit = c.kind;
    cell.areaFirst = 7;
    cell.areaSecond = 9;
    cell.thirdSplit = c.kind;
    cell.thirdFirst = 7;
    cell.thirdSecond = 9;
    const S_VECTOR4 p{c.x, 0.0f, c.z, 1.0f};
    EXPECT_EQ(GetCellClassAt(&stage.layout, &p), c.expected) << c.note;
    EXPECT_EQ(GetCellAreaAt(&stage.layout, &p), c.expected) << c.note;
    EXPECT_EQ(GetCellThirdValueAt(&stage.layout, &p), c.expected) << c.note;
  }
  // The class value's second half is unsigned, the area's signed.
  stage.Cell(0, 0).classSplit = 5;
  // 200 would come back as -56 if it were read as a signed byte, and the area's -1 as 255 if it
  // were read unsigned.
  stage.Cell(0, 0).classSecond = 200;
  stage.Cell(0, 0).areaSplit = 5;
  stage.Cell(0, 0).areaSecond = -1;
  const S_VECTOR4 origin{10, 0, 10, 1};
  EXPECT_EQ(GetCellClassAt(&stage.layout, &origin), 200);
  EXPECT_EQ(GetCellAreaAt(&stage.layout, &origin), -1);
}

TEST_F(StageLayoutTest, CollectCellAreasSetsTheBitsOfEveryCellInTheClampedRectangle) {
  StageLayoutFixture stage;
  ASSERT_TRUE(stage.Make(3, 3));
  for (int32_t z = 0; z < 3; ++z) {
    for (int32_t x = 0; x < 3; ++x) {
      // -1 has no bit in the set, so these cells add nothing and the bits found below come only
      // from the values written next.
      stage.Cell(x, z).areaFirst = -1;
      stage.Cell(x, z).areaSecond = -1;
    }
  }
  stage.Cell(0, 0).areaFirst = 0;
  stage.Cell(2, 2).areaFirst = 127;
  stage.Cell(2, 2).areaSecond = 40;
  stage.Cell(1, 2).areaSecond = -5;  // a damaged id has no bit
  // Leftover bits, to show that the call empties the set before it collects.
  uint32_t set[4] = {9, 9, 9, 9};
  const S_VECTOR4 below{-800, 0, -800, 1};
  const S_VECTOR4 above{90000, 0, 90000, 1};
  CollectCellAreas(&below, &stage.layout, set, &above);
  // Area n is bit n % 32 of word n / 32: 0 is bit 0 of word 0, 40 is bit 8 of word 1 and 127 is
  // bit 31 of word 3. Cell (2, 2) gives both 127 and 40, since both halves are collected whatever
  // the split kind.
  EXPECT_EQ(set[0], 1u);
  EXPECT_EQ(set[1], 1u << 8);
  EXPECT_EQ(set[2], 0u);
  EXPECT_EQ(set[3], 1u << 31);
  // An upper corner below the lower one visits nothing.
  CollectCellAreasInActiveLayout(&above, set, &below);
  // The set is emptied even when no cell is visited, so the areas of the previous call do not
  // linger.
  EXPECT_EQ(set[0] | set[1] | set[2] | set[3], 0u);
  // Only (2, 2).
  const S_VECTOR4 corner{1200, 0, 1200, 1};
  CollectCellAreasInActiveLayout(&corner, set, &above);
  EXPECT_EQ(set[0], 0u);
  EXPECT_EQ(set[3], 1u << 31);
}

TEST_F(StageLayoutTest, BitMapsAnswerPerSquareAndClampToTheirLastBit) {
  StageLayoutFixture stage;
  ASSERT_TRUE(stage.Make(2, 2));
  uint8_t* maps = stage.layout.bitMaps;
  // Bits are counted from the lowest of each byte: bit 1541, which is 3 * 512 + 5, is bit 5 of
  // byte 192.
  auto setBit = [](uint8_t* map, uint32_t bit) { map[bit / 8] |= static_cast<uint8_t>(1u << (bit % 8)); };
  setBit(maps + kStageBitMap0Offset, 3 * 512 + 5);
  setBit(maps + kStageBitMap1Offset, 7 * 1280 + 2);
  setBit(maps + kStageBitMap2Offset, 1280 * 1280 - 1);
  EXPECT_TRUE(TestStageBitMap0(3, 5));
  // The first argument picks the row and the second the bit within it, so swapping them asks about
  // bit 5 * 512 + 3, which is clear.
  EXPECT_FALSE(TestStageBitMap0(5, 3));
  EXPECT_TRUE(TestStageBitMap1(7, 2));
  EXPECT_FALSE(TestStageBitMap2(7, 2));
  EXPECT_FALSE(TestStageBitMap1(2000, 2000));
  EXPECT_TRUE(TestStageBitMap2(2000, 2000));  // beyond the map: its last bit
  EXPECT_TRUE(TestStageBitMap2(1279, 1279));
  // The map still holds the bit, but without a root there is no active layout to read and the
  // answer is false.
  InstallStageRoot(nullptr);
  EXPECT_FALSE(TestStageBitMap0(3, 5));
}

// Every byte of the three maps is cleared, the first and last of each
// included, while the cells stay loaded; a layout without maps is left.
TEST_F(StageLayoutTest, ClearingTheBitMapsEmptiesAllThreeAndKeepsTheCells) {
  StageLayoutFixture stage;
  ASSERT_TRUE(stage.Make(2, 2));
  uint8_t* maps = stage.layout.bitMaps;
  // The marks sit on both sides of each boundary between maps, so a clear that starts late or
  // stops early at one of them leaves a mark behind.
  const uint32_t marks[] = {kStageBitMap0Offset, kStageBitMap1Offset - 1, kStageBitMap1Offset,
                            kStageBitMap2Offset - 1, kStageBitMap2Offset, kStageBitMapBytes - 1};
  for (uint32_t at : marks) maps[at] = 0xA5;
  ClearLayoutBitMaps(&stage.layout);
  for (uint32_t at : marks) EXPECT_EQ(maps[at], 0u) << at;
  EXPECT_EQ(std::count(maps, maps + kStageBitMapBytes, 0), static_cast<std::ptrdiff_t>(kStageBitMapBytes));
  EXPECT_NE(stage.layout.cells, nullptr);
  EXPECT_EQ(GetStageLayoutCellsX(&stage.layout), 2u);
  StageLayout bare;
  ClearLayoutBitMaps(&bare);
  ClearLayoutBitMaps(nullptr);
}

// The bit-map image as the layout file holds it: a container of the three
// maps, whose offsets the copy reads at bytes 4, 12 and 20.
// The bit-map block goes back to the allocator it came from, zeroed, once;
// the holder is cleared so a second release finds nothing to free.
TEST_F(StageLayoutTest, ABitMapRecordIsZeroedAndFreedOnce) {
  ZeroCheckingAllocator allocator;
  uint8_t* block = AllocateLayoutBitMaps(&allocator);
  ASSERT_NE(block, nullptr);
  // Dirties both ends and a byte of the second map, so that the wipe before the free has something
  // to remove.
  block[0] = 0xFF;
  block[kStageBitMap1Offset + 7] = 0x10;
  block[kStageBitMapBytes - 1] = 0x80;
  ExpectZeroedAndFreedOnce(&allocator, block, &ReleaseBitMapRecord);
}

TEST_F(StageLayoutTest, BitMapsAreCopiedFromTheImageOrLeftAsTheyWere) {
  std::vector<uint8_t> maps[3] = {std::vector<uint8_t>(kStageBitMap0Bytes, 0),
                                  std::vector<uint8_t>(kStageBitMapFineBytes, 0),
                                  std::vector<uint8_t>(kStageBitMapFineBytes, 0)};
  // One bit per map, each at a different place: square (3, 5) in the first, the very last square
  // in the second and square (0, 0) in the third. Maps copied in the wrong order would fail the
  // checks below.
  maps[0][(3 * 512 + 5) / 8] = 1u << ((3 * 512 + 5) % 8);
  maps[1].back() = 0x80;
  maps[2][0] = 0x01;
  datawriters::LinkDataContainerWriter writer(0);
  for (const std::vector<uint8_t>& map : maps) writer.Add(map);
  const std::vector<uint8_t> image = writer.Build();

  StageLayoutFixture stage;
  ASSERT_TRUE(stage.Make(2, 2));
  ASSERT_TRUE(CopyLayoutBitMaps(stage.layout.bitMaps, image.data(), static_cast<uint32_t>(image.size())));
  EXPECT_TRUE(TestStageBitMap0(3, 5));
  EXPECT_TRUE(TestStageBitMap1(1279, 1279));
  EXPECT_FALSE(TestStageBitMap1(0, 0));
  EXPECT_TRUE(TestStageBitMap2(0, 0));

  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  // Moves the first map's offset to 100 bytes before the end, fewer than the map needs.
  std::vector<uint8_t> pastEnd = writer.SetOffset(0, static_cast<uint32_t>(image.size()) - 100).Build();
  // Added to a map's size in 32 bits, this offset wraps round to a small number, so a bounds check
  // on the plain sum would let it through.
  std::vector<uint8_t> hugeOffset = writer.SetOffset(0, 0xFFFFFFF0u).Build();
  // The third offset occupies bytes 20 to 23, so an image of 23 bytes ends inside the table
  // itself.
  const Case cases[] = {
      {"one byte short", std::vector<uint8_t>(image.begin(), image.end() - 1)},
      {"shorter than the table", std::vector<uint8_t>(image.begin(), image.begin() + 23)},
      {"a map past the end", pastEnd},
      {"an offset near 4 GiB", hugeOffset},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(CopyLayoutBitMaps(stage.layout.bitMaps, c.bytes.data(), static_cast<uint32_t>(c.bytes.size())))
        << c.name;
    // Bits from the good copy are still set after each refusal: a bad image does not clear the
    // maps.
    EXPECT_TRUE(TestStageBitMap0(3, 5)) << c.name << ": the maps stay";
    EXPECT_TRUE(TestStageBitMap2(0, 0)) << c.name;
  }
  EXPECT_FALSE(CopyLayoutBitMaps(nullptr, image.data(), static_cast<uint32_t>(image.size())));
}

TEST_F(StageLayoutTest, HeaderQueriesReadTheActiveLayoutOrAnswerWithoutOne) {
  float x = 0.0f;
  float z = 0.0f;
  {
    StageLayoutFixture stage;
    ASSERT_TRUE(stage.Make(40, 30));
    stage.layout.header[kStageHeaderFlag] = 1;
    const uint16_t points = 12;
    std::memcpy(stage.layout.header + kStageHeaderSoundPointCount, &points, sizeof(points));
    stage.layout.areaSettings[127][1] = 4;
    GetStageExtent(&x, &z);
    // The extent is the grid times the cell width: 40 * 500 by 30 * 500.
    EXPECT_EQ(x, 20000.0f);
    EXPECT_EQ(z, 15000.0f);
    EXPECT_TRUE(IsStageLayoutFlagSet());
    EXPECT_EQ(GetStageSoundPointCount(), 12);
    ASSERT_NE(GetStageAreaSetting(127, &stage.layout), nullptr);
    EXPECT_EQ(GetStageAreaSetting(127, &stage.layout)[1], 4);
    // There are 128 areas, the same range as the area sets, so 127 is the last index and 128
    // answers null.
    EXPECT_EQ(GetStageAreaSetting(128, &stage.layout), nullptr);
    EXPECT_EQ(GetStageAreaRecord(-1, &stage.layout), nullptr);
    EXPECT_EQ(GetStageAreaRecord(0, &stage.layout), stage.layout.areaRecords[0]);
  }
  GetStageExtent(&x, &z);
  // Without a stage the extent is that of the largest grid, 256 * 500.
  EXPECT_EQ(x, 128000.0f);
  EXPECT_EQ(z, 128000.0f);
  {
    // A set whose load was refused keeps a layout without cells: no stage.
    StageLayoutFixture stage;
    ASSERT_TRUE(stage.Make(40, 30));
    ClearStageLayout(&stage.layout);
    ASSERT_EQ(stage.layout.cells, nullptr);
    GetStageExtent(&x, &z);
    EXPECT_EQ(x, 128000.0f);
    EXPECT_EQ(z, 128000.0f);
  }
  EXPECT_FALSE(IsStageLayoutFlagSet());
  EXPECT_EQ(GetStageSoundPointCount(), 0);
  EXPECT_EQ(GetStageAreaRecord(0, nullptr), nullptr);
}

TEST_F(StageLayoutTest, ClassSetsAndSnappingFollowTheClassAtThePoint) {
  StageLayoutFixture stage;
  ASSERT_TRUE(stage.Make(4, 1));
  const int8_t classes[4] = {7, 13, 2, 15};
  for (int32_t x = 0; x < 4; ++x) stage.Cell(x, 0).classFirst = classes[x];
  // Dividing x by 500 puts the points in cells 0, 1 and 2, whose classes are 7, 13 and 2.
  const S_VECTOR4 in7{250, 0, 250, 1}, in13{750, 0, 250, 1}, in2{1250, 0, 250, 1};
  EXPECT_TRUE(IsCellClassSetA(&stage.layout, &in7));
  EXPECT_FALSE(IsCellClassSetA(&stage.layout, &in13));
  EXPECT_TRUE(IsCellClassSetB(&stage.layout, &in13));
  EXPECT_TRUE(IsCellClassSetBInActiveLayout(&in13));
  // Which classes count depends on the mode: 13 is accepted in mode 0 but not in mode 4.
  EXPECT_FALSE(IsCellClassSetForMode(&in13, 4));
  EXPECT_TRUE(IsCellClassSetForMode(&in13, 0));

  const S_VECTOR4 target{1260, 50, 252, 1};
  const S_VECTOR4 reference{0, 700, 0, 1};
  S_VECTOR4 point = in13;
  // The point's own class decides, not the target's, which lies in cell 2 with class 2. An
  // accepted point takes the target whole, height 50 included.
  SnapToCellClass(&point, &target, &reference, 0);  // in set B: to the target
  EXPECT_EQ(point.x, target.x);
  EXPECT_EQ(point.y, target.y);
  point = in2;
  SnapToCellClass(&point, &target, &reference, 0);  // out of class, 10 apart: stays
  EXPECT_EQ(point.x, in2.x);
  // Now x and z are only 2 and 1 from the target, against 10 and 2 in the case before. The point
  // moves there but takes height 700 from the reference.
  point = S_VECTOR4{1258, 0, 251, 1};
  SnapToCellClass(&point, &target, &reference, 0);  // out of class, close: the target at the reference's height
  EXPECT_EQ(point.x, target.x);
  EXPECT_EQ(point.y, reference.y);
}

TEST_F(StageLayoutTest, OcclusionWithoutBuiltVolumesOrOccludersHidesNothing) {
  StageLayoutFixture stage;
  ASSERT_TRUE(stage.Make(2, 2));
  const S_VECTOR4 centre{100, 0, 100, 1};
  EXPECT_FALSE(StageOcclusionTest(&centre, 0, 10.0f));
  // The pair has occluders for views 0 and 1 only; a view number beyond them also answers not
  // hidden.
  EXPECT_FALSE(StageOcclusionTest(&centre, 2, 10.0f));
  EXPECT_FALSE(TestLayoutOccluder(nullptr, 0, &centre, 10.0f));
  // The same point in the first three floats and the same radius in the last, as the packed form
  // of the query takes them.
  const float query[5] = {100, 0, 100, 0, 10};
  EXPECT_FALSE(StageOccluderTest(query, 1));
}

}  // namespace
