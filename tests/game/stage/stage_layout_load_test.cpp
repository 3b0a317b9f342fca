// Loading a layout file image: every part lands where the queries read it,
// marked list tails are dropped, unreadable occluders do not stop the load,
// and a damaged file is refused with the layout left empty and its arena
// as it was.

#include "game/stage/stage_layout_load.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/core/memory/program_heap.h"
#include "engine/scene/occluder.h"
#include "game/stage/stage_layout.h"
#include "game/stage/stage_walls.h"
#include "tools/data_writers/linkdata_container_writer.h"
#include "tools/data_writers/occluder_file_writer.h"
#include "tools/data_writers/stage_layout_writer.h"

namespace {

using hxgl::S_VECTOR4;

// A 1000 by 1000 square standing at z = 1000, listed corner by corner around its edge. The loader
// tests need only one quad, so a count of one or zero in each view's occluder tells loaded from
// empty.
datawriters::OccluderQuad LoadTestQuad() {
  return {{{0, 0, 1000}, {1000, 0, 1000}, {1000, 1000, 1000}, {0, 1000, 1000}}};
}

// A 4 x 2 stage with a solid cell, both tables, four sound points (the
// second and last marked unused), two sound lines (the last marked), one
// occluder quad and a bit set in each map.
datawriters::StageLayoutFile SampleLayoutFile() {
  // Each value set here is distinct and sits at an index other than zero, so a part copied to the
  // wrong offset shows up in the checks that read it back.
  datawriters::StageLayoutFile file;
  file.cellsX = 4;
  file.cellsZ = 2;
  file.header[46] = 1;
  file.header[40] = 7;
  // One cell for each of the 4 x 2 positions, stored row by row: cell (x, z) is at z * 4 + x. So
  // cells[1] is cell (1, 0) and cells[6] is cell (2, 1).
  file.cells = datawriters::OpenStageCells(8);
  // The height is stored low byte first: 0x34 then 0x12 reads back as 0x1234, or 4660.
  file.cells[1][0] = 0x34;  // height 0x1234
  file.cells[1][1] = 0x12;
  file.cells[1][5] = 0x01;  // lower wall kind solid
  file.cells[6][6] = 9;     // material
  // Area records take 16 bytes each and area settings 4, so these two lines set byte 3 of record 5
  // and byte 1 of setting 7.
  file.areaRecords[5 * 16 + 3] = 0xAB;
  file.areaSettings[7 * 4 + 1] = 0xCD;
  // The mark is 0xFF in byte 2 of a point and in byte 4 of a line. One marked point lies between
  // used ones and one ends the list, so dropping every marked entry gives a different count from
  // dropping only the tail.
  file.soundPoints = {{1, 0, 4, 0}, {2, 1, 0xFF, 0}, {3, 1, 6, 0}, {0, 1, 0xFF, 9}};
  file.soundLines = {{0, 0, 3, 1, 2, 0, 0, 0}, {1, 1, 2, 1, 0xFF, 0, 0, 0}};
  file.occluders = datawriters::BuildOccluderFile({LoadTestQuad()});
  file.bitMaps[0].assign(datawriters::kStageBitMap0Bytes, 0);
  file.bitMaps[0][3] = 0x80;
  file.bitMaps[1].assign(datawriters::kStageBitMapFineBytes, 0);
  file.bitMaps[1][1000] = 0x01;
  file.bitMaps[2].assign(datawriters::kStageBitMapFineBytes, 0);
  file.bitMaps[2][datawriters::kStageBitMapFineBytes - 1] = 0x40;
  return file;
}

// The header is a plain byte array, so the 16-bit field is copied out rather than read through a
// cast pointer, which would break the alignment and aliasing rules.
uint16_t LayoutHeaderHalf(const StageLayout& layout, uint32_t offset) {
  uint16_t value = 0;
  std::memcpy(&value, layout.header + offset, sizeof(value));
  return value;
}

bool AllZero(const uint8_t* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (bytes[i] != 0) return false;
  }
  return true;
}

// Gives each test a layout that has been through init and reset, the state a load requires. Tests
// may load into it repeatedly, which is how replacement and clearing are checked.
class StageLayoutLoadTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kHeapBytes = 8u << 20;
  void SetUp() override {
    // Static because 8 MB is too much for a typical stack. The heap is initialised over the same
    // bytes for each test, so no pointer from one test may be kept for the next.
    alignas(16) static uint8_t arena[kHeapBytes];
    ASSERT_TRUE(GetProgramHeap().heap.Init(arena, kHeapBytes));
    InitStageLayout(&layout_);
    ASSERT_TRUE(ResetStageLayout(&layout_));
  }
  // GoogleTest runs this even after a fatal assertion in the test body, so a test that stops early
  // still releases its layout.
  void TearDown() override { ReleaseStageLayout(&layout_); }

  // An empty vector may hand over a null pointer with size 0, so the "empty" case exercises that
  // input too.
  bool Load(const std::vector<uint8_t>& image) {
    return LoadStageLayoutImage(&layout_, image.data(), static_cast<uint32_t>(image.size()));
  }

  // Nothing of a load is left: no tables, cleared header, maps and walls.
  void ExpectEmpty() {
    EXPECT_EQ(layout_.cells, nullptr);
    EXPECT_EQ(layout_.soundPoints, nullptr);
    EXPECT_EQ(layout_.soundLines, nullptr);
    EXPECT_TRUE(AllZero(layout_.header, sizeof(layout_.header)));
    // The table is two-dimensional but contiguous, so it can be scanned as one run of bytes from
    // its first element.
    EXPECT_TRUE(AllZero(&layout_.areaRecords[0][0], sizeof(layout_.areaRecords)));
    EXPECT_TRUE(AllZero(&layout_.areaSettings[0][0], sizeof(layout_.areaSettings)));
    // Unlike the cells and sound lists, the map block belongs to the reset layout: a refused load
    // zeroes it but keeps it allocated. The assertion guards the scan below and, when it fails,
    // leaves only this helper, not the calling test.
    ASSERT_NE(layout_.bitMaps, nullptr);
    EXPECT_TRUE(AllZero(layout_.bitMaps, kStageBitMapBytes));
    EXPECT_EQ(layout_.wallIndex->count, 0u);
    EXPECT_EQ(layout_.occluders->occluders[0]->QuadsInUse(), 0u);
    EXPECT_EQ(layout_.occluders->occluders[1]->QuadsInUse(), 0u);
  }

  StageLayout layout_;
};

TEST_F(StageLayoutLoadTest, AWrittenFileFillsEveryPartAndBuildsTheWalls) {
  ASSERT_TRUE(Load(datawriters::BuildStageLayoutFile(SampleLayoutFile())));
  EXPECT_EQ(GetStageLayoutCellsX(&layout_), 4u);
  EXPECT_EQ(GetStageLayoutCellsZ(&layout_), 2u);
  EXPECT_EQ(layout_.header[46], 1);
  EXPECT_EQ(layout_.header[40], 7);
  EXPECT_EQ(GetCellHeight(&layout_, 1, 0), static_cast<float>(0x1234));
  EXPECT_EQ(GetCellLowerWallKind(&layout_, 1, 0), 1);
  EXPECT_EQ(GetStageCell(&layout_, 2, 1).material, 9);
  // Cell (3, 1) was left as an open cell, and -1 is the answer for a cell without a wall shape.
  EXPECT_EQ(GetCellWallShape(&layout_, 3, 1), -1);
  EXPECT_EQ(GetStageAreaRecord(5, &layout_)[3], 0xAB);
  EXPECT_EQ(GetStageAreaSetting(7, &layout_)[1], 0xCD);
  // Only the marked tail goes: the marked middle point stays.
  EXPECT_EQ(LayoutHeaderHalf(layout_, kStageHeaderSoundPointCount), 3);
  // Two lines were written and the last is marked, so one remains.
  EXPECT_EQ(LayoutHeaderHalf(layout_, kStageHeaderSoundLineCount), 1);
  ASSERT_NE(layout_.soundPoints, nullptr);
  EXPECT_EQ(layout_.soundPoints[0].kind, 4);
  // The marked second point keeps its index, so the points after it are not shifted down.
  EXPECT_EQ(layout_.soundPoints[1].cellX, 2);
  ASSERT_NE(layout_.soundLines, nullptr);
  EXPECT_EQ(layout_.soundLines[0].secondX, 3);
  // The group is byte 4 of a line, the same byte that carries the 0xFF mark; the kind of a point
  // doubles as its mark in the same way.
  EXPECT_EQ(layout_.soundLines[0].group, 2);
  // The maps land at their places in the block.
  EXPECT_EQ(layout_.bitMaps[kStageBitMap0Offset + 3], 0x80);
  EXPECT_EQ(layout_.bitMaps[kStageBitMap1Offset + 1000], 0x01);
  // Map 2 ends flush with the block, so its last byte is also the last byte of the block.
  EXPECT_EQ(layout_.bitMaps[kStageBitMapBytes - 1], 0x40);
  // Each view's occluder has the quad.
  EXPECT_EQ(layout_.occluders->occluders[0]->QuadsInUse(), 1u);
  EXPECT_EQ(layout_.occluders->occluders[1]->QuadsInUse(), 1u);
  // The solid cell walls off a walk along row 0.
  const S_VECTOR4 start{250.0f, 0.0f, 250.0f, 1.0f};
  // The walk goes from x = 250 to x = 1250 at z = 250. Cells are 500 units wide, so it starts in
  // cell (0, 0) and meets the solid cell (1, 0) at its near edge, x = 500.
  const S_VECTOR4 end{1250.0f, 0.0f, 250.0f, 1.0f};
  S_VECTOR4 hit{};
  S_VECTOR4 normal{};
  int32_t edge = -1;
  EXPECT_GT(layout_.wallIndex->count, 0u);
  ASSERT_TRUE(TraceStageWalls(kStageTraceAllWalls, &layout_, &start, &end, &hit, &normal, &edge));
  EXPECT_FLOAT_EQ(hit.x, 500.0f);
}

TEST_F(StageLayoutLoadTest, MarkedEntriesAreDroppedOnlyFromTheEnd) {
  struct Case {
    std::vector<uint8_t> pointMarkers;  // byte 2 of each point
    std::vector<uint8_t> lineMarkers;   // byte 4 of each line
    uint16_t points;
    uint16_t lines;
  };
  // Trimming walks back from the end and stops at the first used entry. In the last row 0xFE is
  // not a mark, so both points stay, while lines FF FF 03 FF lose only the final one and leave 3.
  const Case cases[] = {
      {{0xFF, 0xFF}, {0xFF}, 0, 0},       // every entry unused
      {{1, 2, 3}, {5, 6}, 3, 2},          // none marked
      {{0xFF, 1}, {0xFF, 0}, 2, 2},       // a marked entry before a used one stays
      {{}, {}, 0, 0},                     // empty lists
      {{0, 0xFE}, {0xFF, 0xFF, 3, 0xFF}, 2, 3},
  };
  for (const Case& c : cases) {
    datawriters::StageLayoutFile file;
    for (uint8_t marker : c.pointMarkers) file.soundPoints.push_back({0, 0, marker, 0});
    for (uint8_t marker : c.lineMarkers) file.soundLines.push_back({0, 0, 0, 0, marker, 0, 0, 0});
    ASSERT_TRUE(Load(datawriters::BuildStageLayoutFile(file)));
    EXPECT_EQ(LayoutHeaderHalf(layout_, kStageHeaderSoundPointCount), c.points);
    EXPECT_EQ(LayoutHeaderHalf(layout_, kStageHeaderSoundLineCount), c.lines);
    // The pointer follows the stored list, not the trimmed count: two marked points give a count
    // of 0 but a non-null pointer. Only a list with no entries at all gives null.
    EXPECT_EQ(layout_.soundPoints == nullptr, c.pointMarkers.empty());
  }
}

TEST_F(StageLayoutLoadTest, UnreadableOccludersLeaveThemEmptyButTheLoadGoesOn) {
  for (const std::vector<uint8_t>& occluders :
       {std::vector<uint8_t>{}, std::vector<uint8_t>{'_', 'C', 'O'},
        datawriters::BuildOccluderFile({LoadTestQuad()}, "0200")}) {
    // Only the occluder part is swapped; the rest stays valid, so the wall kind checked below
    // shows that the cells were still loaded.
    datawriters::StageLayoutFile file = SampleLayoutFile();
    file.occluders = occluders;
    ASSERT_TRUE(Load(datawriters::BuildStageLayoutFile(file)));
    EXPECT_EQ(layout_.occluders->occluders[0]->QuadsInUse(), 0u);
    EXPECT_EQ(GetCellLowerWallKind(&layout_, 1, 0), 1);
  }
}

TEST_F(StageLayoutLoadTest, ASecondLoadReplacesTheFirstInsteadOfAddingToIt) {
  const std::vector<uint8_t> image = datawriters::BuildStageLayoutFile(SampleLayoutFile());
  ASSERT_TRUE(Load(image));
  // Both figures are taken after the first load. Equal figures after the second mean that the
  // walls were rebuilt rather than appended and that the first load's arena memory was reused.
  const uint32_t walls = layout_.wallIndex->count;
  const uint32_t arenaUsed = layout_.allocator.GetUsedSize();
  ASSERT_TRUE(Load(image));
  EXPECT_EQ(layout_.occluders->occluders[0]->QuadsInUse(), 1u);
  EXPECT_EQ(layout_.wallIndex->count, walls);
  EXPECT_EQ(layout_.allocator.GetUsedSize(), arenaUsed);
}

TEST_F(StageLayoutLoadTest, DamagedFilesAreRefusedWithTheLayoutEmpty) {
  const std::vector<uint8_t> good = datawriters::BuildStageLayoutFile(SampleLayoutFile());
  struct Case {
    const char* name;
    std::vector<uint8_t> image;
  };
  // Cuts the good image to its first bytes; the count must not exceed the image size.
  auto truncated = [&](size_t bytes) { return std::vector<uint8_t>(good.begin(), good.begin() + bytes); };
  // Patches the description before it is written, for header words that disagree with the data.
  // The parameter is a plain function pointer, so the lambdas passed in cannot capture anything.
  auto withFile = [](void (*patch)(datawriters::StageLayoutFile*)) {
    datawriters::StageLayoutFile file = SampleLayoutFile();
    patch(&file);
    return datawriters::BuildStageLayoutFile(file);
  };
  // Patches the finished bytes of the first sub-file and then wraps them with intact occluders and
  // maps, so the container itself stays well formed and only the inner size checks can refuse it.
  auto withMain = [](void (*patch)(std::vector<uint8_t>*)) {
    datawriters::StageLayoutFile file = SampleLayoutFile();
    std::vector<uint8_t> main = datawriters::BuildStageLayoutMain(file);
    patch(&main);
    return datawriters::LinkDataContainerWriter(0)
        .Add(main)
        .Add(file.occluders)
        .Add(datawriters::BuildStageLayoutBitMaps(file))
        .Build();
  };
  std::vector<uint8_t> twoSubFiles = datawriters::LinkDataContainerWriter(0).Add({1, 2, 3}).Add({4}).Build();
  std::vector<uint8_t> gridPastEnd = good;
  // Entry 2's size word: the grids reach one byte past the file.
  const uint32_t gridAt = datawriters::LinkDataContainerWriter(0).Add({0}).Add({0}).Add({0}).TableSize() - 8;
  // Each table entry is an offset word followed by a size word, 4 bytes each, and the grids are
  // the last of three entries, so their entry starts 8 bytes before the table's end.
  uint32_t gridOffset = 0;
  std::memcpy(&gridOffset, gridPastEnd.data() + gridAt, 4);
  // Offsets count from the start of the file. With a file of 1000 bytes and grids at 900, the
  // largest valid size would be 100 and this gives 101.
  const uint32_t tooLong = static_cast<uint32_t>(gridPastEnd.size()) - gridOffset + 1;
  std::memcpy(gridPastEnd.data() + gridAt + 4, &tooLong, 4);
  // The size cases rest on the main sub-file's order: a 128-byte header, 8 cells of 32 bytes, 2048
  // bytes of area records, then the settings. A width of 256 is within the limit but asks for 256
  // x 2 = 512 cells where 8 are stored, while 257 breaks the limit itself.
  const Case cases[] = {
      {"empty", {}},
      {"count word only", {3, 0, 0, 0}},
      {"truncated in the table", truncated(20)},
      {"truncated in the grids", truncated(good.size() - 1)},
      {"two sub-files", twoSubFiles},
      {"grid entry past the end", gridPastEnd},
      {"no cells across", withFile([](datawriters::StageLayoutFile* f) { f->cellsXWord = 0; })},
      {"257 cells across", withFile([](datawriters::StageLayoutFile* f) { f->cellsXWord = 257; })},
      {"cells beyond the sub-file",
       withFile([](datawriters::StageLayoutFile* f) { f->cellsXWord = 256; })},
      {"sound points beyond the sub-file",
       withFile([](datawriters::StageLayoutFile* f) { f->soundPointCountWord = 0xFFFF; })},
      {"sound lines beyond the sub-file",
       withFile([](datawriters::StageLayoutFile* f) { f->soundLineCountWord = 2; f->soundLines.clear(); })},
      {"header cut short", withMain([](std::vector<uint8_t>* m) { m->resize(100); })},
      {"area settings cut short", withMain([](std::vector<uint8_t>* m) { m->resize(128 + 8 * 32 + 2048 + 100); })},
      {"grid container of two maps",
       [] {
         datawriters::StageLayoutFile file = SampleLayoutFile();
         // The outer container is valid; the inner one holds two maps instead of three. They are
         // filled with ones so that a partly copied map would fail the all-zero check.
         return datawriters::LinkDataContainerWriter(0)
             .Add(datawriters::BuildStageLayoutMain(file))
             .Add(file.occluders)
             .Add(datawriters::LinkDataContainerWriter(0)
                      .Add(std::vector<uint8_t>(datawriters::kStageBitMap0Bytes, 1))
                      .Add(std::vector<uint8_t>(datawriters::kStageBitMapFineBytes, 1))
                      .Build())
             .Build();
       }()},
      {"grid maps too short",
       withFile([](datawriters::StageLayoutFile* f) { f->bitMaps[2].assign(1000, 0xEE); })},
  };
  // Measured after the reset and before any load, so a refusal must return the arena to this
  // level, not merely to that of the good load before it.
  const uint32_t arenaUsed = layout_.allocator.GetUsedSize();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A good load first, so a refusal has something to clear.
    ASSERT_TRUE(Load(good));
    EXPECT_FALSE(Load(c.image));
    ExpectEmpty();
    EXPECT_EQ(layout_.allocator.GetUsedSize(), arenaUsed);
  }
  // A null image with a non-zero size and a null layout are both refused rather than read.
  EXPECT_FALSE(LoadStageLayoutImage(&layout_, nullptr, 16));
  EXPECT_FALSE(LoadStageLayoutImage(nullptr, good.data(), static_cast<uint32_t>(good.size())));
}

// The largest grid fits the arena beside the walls and maps; with a full
// sound point list on top it does not, and the refusal comes after the
// cells were taken from the arena: they must go back with everything else.
TEST_F(StageLayoutLoadTest, AFullGridLoadsButOneTheArenaCannotHoldIsRefusedWithTheArenaBack) {
  datawriters::StageLayoutFile file;
  file.cellsX = kStageMaxCells;
  file.cellsZ = kStageMaxCells;
  // 256 x 256 cells of 32 bytes take 2 MB of the arena.
  file.cells = datawriters::OpenStageCells(kStageMaxCells * kStageMaxCells);
  file.cells.back()[5] = 0x02;  // cell (255, 255): lower wall kind 2
  file.sharedBitMaps = true;
  const uint32_t arenaUsed = layout_.allocator.GetUsedSize();
  ASSERT_TRUE(Load(datawriters::BuildStageLayoutFile(file)));
  EXPECT_EQ(GetStageLayoutCellsX(&layout_), 256u);
  EXPECT_EQ(GetCellLowerWallKind(&layout_, 255, 255), 2);

  // 0xFFFF is the largest count the 16-bit header field can hold, and adds 65535 x 4 = 262140
  // bytes. The kind is 3, not the mark, so trimming cannot shrink the list.
  file.soundPoints.assign(0xFFFF, {1, 1, 3, 0});
  EXPECT_FALSE(Load(datawriters::BuildStageLayoutFile(file)));
  ExpectEmpty();
  EXPECT_EQ(layout_.allocator.GetUsedSize(), arenaUsed);
  // The arena is whole again: the full grid loads once more.
  file.soundPoints.clear();
  // Equal used sizes alone would not prove that the space can be handed out again; a second full
  // load does.
  ASSERT_TRUE(Load(datawriters::BuildStageLayoutFile(file)));
  EXPECT_EQ(GetCellLowerWallKind(&layout_, 255, 255), 2);
}

TEST_F(StageLayoutLoadTest, GridEntriesMayShareOneBlock) {
  datawriters::StageLayoutFile file;
  file.sharedBitMaps = true;
  // With sharing on, this one block serves all three grid entries, so a byte set here must appear
  // in each map's own place in the layout.
  file.bitMaps[1].assign(datawriters::kStageBitMapFineBytes, 0);
  file.bitMaps[1][7] = 0x21;
  file.bitMaps[1][datawriters::kStageBitMapFineBytes - 1] = 0x12;
  ASSERT_TRUE(Load(datawriters::BuildStageLayoutFile(file)));
  EXPECT_EQ(layout_.bitMaps[kStageBitMap0Offset + 7], 0x21);
  EXPECT_EQ(layout_.bitMaps[kStageBitMap1Offset + 7], 0x21);
  // Map 2 follows map 1 directly, so the byte before its offset is the last byte of map 1.
  EXPECT_EQ(layout_.bitMaps[kStageBitMap2Offset - 1], 0x12);
  EXPECT_EQ(layout_.bitMaps[kStageBitMapBytes - 1], 0x12);
}

TEST_F(StageLayoutLoadTest, ALayoutThatWasNotResetIsRefused) {
  // The fixture's heap is ready here, so the missing reset is the only thing that sets this layout
  // apart from one that loads the same image.
  StageLayout fresh;
  InitStageLayout(&fresh);
  const std::vector<uint8_t> image = datawriters::BuildStageLayoutFile(SampleLayoutFile());
  EXPECT_FALSE(LoadStageLayoutImage(&fresh, image.data(), static_cast<uint32_t>(image.size())));
  EXPECT_EQ(fresh.cells, nullptr);
}

}  // namespace
