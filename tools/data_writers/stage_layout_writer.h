#pragma once
// Writer of stage layout files (test fixtures, fuzz seeds, the demo
// archive): a container of three sub-files, each entry an offset and a
// size.
//
//   datawriters::StageLayoutFile layout;
//   layout.cellsX = 4; layout.cellsZ = 2;
//   layout.cells = datawriters::OpenStageCells(8);
//   layout.cells[1][5] = 0x01;                 // cell (1, 0): lower wall solid
//   layout.soundPoints.push_back({3, 1, 7, 0});
//   std::vector<uint8_t> file = datawriters::BuildStageLayoutFile(layout);
//
// Sub-file 0: the 128-byte header (the given bytes, with the cell counts as
// 32-bit words at bytes 8 and 12 and the two list counts as 16-bit words at
// bytes 116 and 118 written over them), the cells (32 bytes each, x within
// a row of z), 2,048 bytes of area records, 512 bytes of area settings, the
// sound points (4 bytes) and the sound lines (8 bytes). Sub-file 1: the
// occluder bytes as given (a "_COQ" file, or anything). Sub-file 2: a
// container of the three bit maps (32,768, 204,800 and 204,800 bytes).
//
// Broken files: the count words can be overridden, and the result is a
// plain vector to shorten or patch.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace datawriters {

using StageCellBytes = std::array<uint8_t, 32>;

inline constexpr uint32_t kStageBitMap0Bytes = 32768;
inline constexpr uint32_t kStageBitMapFineBytes = 204800;

struct StageLayoutFile {
  uint32_t cellsX = 1;
  uint32_t cellsZ = 1;
  std::array<uint8_t, 128> header{};
  // cellsX x cellsZ entries; missing ones are written as open cells.
  std::vector<StageCellBytes> cells;
  std::array<uint8_t, 2048> areaRecords{};
  std::array<uint8_t, 512> areaSettings{};
  std::vector<std::array<uint8_t, 4>> soundPoints;
  std::vector<std::array<uint8_t, 8>> soundLines;
  std::vector<uint8_t> occluders;
  // Empty maps are written as zero bytes of the map's size.
  std::vector<uint8_t> bitMaps[3];
  // One 204,800-byte block (bitMaps[1], or zeros) named by all three
  // entries of the grid container, map 0 being its first 32,768 bytes: a
  // valid file of half the size, for seeds and the demo archive.
  bool sharedBitMaps = false;
  // Count words written instead of the real ones.
  std::optional<uint32_t> cellsXWord;
  std::optional<uint16_t> soundPointCountWord;
  std::optional<uint16_t> soundLineCountWord;
};

// `count` open cells: every byte 0 but the wall shape (byte 14), -1.
std::vector<StageCellBytes> OpenStageCells(uint32_t count);

std::vector<uint8_t> BuildStageLayoutMain(const StageLayoutFile& layout);
std::vector<uint8_t> BuildStageLayoutBitMaps(const StageLayoutFile& layout);
std::vector<uint8_t> BuildStageLayoutFile(const StageLayoutFile& layout);

}  // namespace datawriters
