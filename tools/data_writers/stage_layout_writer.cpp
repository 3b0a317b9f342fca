/*
 * Builds a stage layout from the inside out: the main block and the bit-map container are made on
 * their own, then wrapped with the occluder bytes in an outer container. Overrides change only the
 * count words, while the data written follows the real sizes. Missing cells and empty maps get
 * defaults.
 */
#include "tools/data_writers/stage_layout_writer.h"

#include "tools/data_writers/le_bytes.h"
#include "tools/data_writers/linkdata_container_writer.h"

namespace datawriters {

namespace {

constexpr uint8_t kNoWallShape = 0xFF;
constexpr uint32_t kWallShapeByte = 14;

// Only an empty map is filled; a shorter one keeps its own size.
std::vector<uint8_t> MapOrZeros(const std::vector<uint8_t>& map, uint32_t bytes) {
  return map.empty() ? std::vector<uint8_t>(bytes, 0) : map;
}

}  // namespace

std::vector<StageCellBytes> OpenStageCells(uint32_t count) {
  StageCellBytes open{};
  open[kWallShapeByte] = kNoWallShape;
  return std::vector<StageCellBytes>(count, open);
}

std::vector<uint8_t> BuildStageLayoutMain(const StageLayoutFile& layout) {
  // The given header goes in first, so the words put below replace its bytes.
  std::vector<uint8_t> out(layout.header.begin(), layout.header.end());
  PutLe(&out, 8, layout.cellsXWord.value_or(layout.cellsX), 4);
  PutLe(&out, 12, layout.cellsZ, 4);
  PutLe(&out, 116, layout.soundPointCountWord.value_or(static_cast<uint16_t>(layout.soundPoints.size())), 2);
  PutLe(&out, 118, layout.soundLineCountWord.value_or(static_cast<uint16_t>(layout.soundLines.size())), 2);
  const uint32_t cellCount = layout.cellsX * layout.cellsZ;
  std::vector<StageCellBytes> cells = layout.cells;
  // A 4 x 2 grid with 3 cells given gets 5 open ones here. Cells beyond the grid are left out by
  // the loop below.
  if (cells.size() < cellCount) {
    const std::vector<StageCellBytes> open = OpenStageCells(cellCount - static_cast<uint32_t>(cells.size()));
    cells.insert(cells.end(), open.begin(), open.end());
  }
  for (uint32_t i = 0; i < cellCount; ++i) out.insert(out.end(), cells[i].begin(), cells[i].end());
  out.insert(out.end(), layout.areaRecords.begin(), layout.areaRecords.end());
  out.insert(out.end(), layout.areaSettings.begin(), layout.areaSettings.end());
  for (const auto& point : layout.soundPoints) out.insert(out.end(), point.begin(), point.end());
  for (const auto& line : layout.soundLines) out.insert(out.end(), line.begin(), line.end());
  return out;
}

std::vector<uint8_t> BuildStageLayoutBitMaps(const StageLayoutFile& layout) {
  LinkDataContainerWriter grids(0);
  if (layout.sharedBitMaps) {
    // The two empty entries only reserve slots, which the next line points at the first block.
    grids.Add(MapOrZeros(layout.bitMaps[1], kStageBitMapFineBytes)).Add({}).Add({});
    for (uint32_t map = 1; map < 3; ++map) grids.SetOffset(map, grids.Offset(0)).SetSize(map, kStageBitMapFineBytes);
    // Only the size in entry 0 shrinks; the block keeps its 204,800 bytes, which maps 1 and 2
    // still name.
    grids.SetSize(0, kStageBitMap0Bytes);
    return grids.Build();
  }
  grids.Add(MapOrZeros(layout.bitMaps[0], kStageBitMap0Bytes));
  grids.Add(MapOrZeros(layout.bitMaps[1], kStageBitMapFineBytes));
  grids.Add(MapOrZeros(layout.bitMaps[2], kStageBitMapFineBytes));
  return grids.Build();
}

std::vector<uint8_t> BuildStageLayoutFile(const StageLayoutFile& layout) {
  LinkDataContainerWriter file(0);
  file.SetAlignment(16);
  file.Add(BuildStageLayoutMain(layout));
  file.Add(layout.occluders);
  file.Add(BuildStageLayoutBitMaps(layout));
  return file.Build();
}

}  // namespace datawriters
