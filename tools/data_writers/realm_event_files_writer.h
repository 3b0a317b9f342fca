#pragma once
// Writers of the realm-event data files (test fixtures, fuzz seeds): the
// table file, the camera anchor file, the choice file and an event pack.
//
//   datawriters::RealmEventPackWriter pack;            // every row 0
//   pack.steps[3] = {3, 1, -1, -1, 0, 1, 2, 3, 4, 5};  // step 3, its link
//   pack.sourceTables.push_back({{100, 200, 1, 5}});   // sub-file 5
//   pack.props = {{10, 20, 0, 7, 90, 2, 0}};          // the last sub-file
//   std::vector<uint8_t> file = pack.Build();
//
// Every file is a kind-0 container of XL tables (the camera file one XL
// table alone) whose columns have the widths the rows are read with:
// int16 for 16-bit values, uint8 for bytes, int32 for 32-bit values. A
// row's values are given in file order; a vector's length is the table's
// row count.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace datawriters {

// Sub-file 0: seven s16 per scene entry; sub-file 1: sixteen s16 per value
// row. `version` is written into both tables.
std::vector<uint8_t> RealmEventTableFile(const std::vector<std::array<int16_t, 7>>& scenes,
                                         const std::vector<std::array<int16_t, 16>>& values,
                                         uint16_t version = 19);

// Twelve s32 then four u16 per anchor.
std::vector<uint8_t> RealmEventCameraFile(const std::vector<std::array<int32_t, 16>>& anchors);

struct RealmEventChoiceRow {
  int16_t first;
  uint8_t kind;
  std::array<std::string, 4> texts;
};
// Sub-file 0: s16 and u8 per choice; sub-file 1: four text columns, or,
// with `numberColumn` 0..3, that column an int32 column instead.
std::vector<uint8_t> RealmEventChoiceFile(const std::vector<RealmEventChoiceRow>& rows, int32_t numberColumn = -1);

class RealmEventPackWriter {
 public:
  RealmEventPackWriter();

  std::vector<std::array<uint16_t, 16>> castSets;  // 64
  std::vector<std::array<int16_t, 7>> talks;       // 64: u16, u16, u8, u16 x 4
  std::vector<std::array<int32_t, 10>> moves;      // 256: s32, s32, u16 x 8
  std::vector<std::array<int16_t, 8>> cameras;     // 256
  std::vector<std::array<int16_t, 10>> steps;      // 256: u16 x 4, u16 x 6
  // Sub-files 5 on: cast source tables (s32 x, s32 z, u16 x 11).
  std::vector<std::vector<std::array<int32_t, 13>>> sourceTables;
  // The last sub-file: s32 x, s32 z, u16 x 5.
  std::vector<std::array<int32_t, 7>> props;

  std::vector<uint8_t> Build() const;
};

// One cast source table alone, as the pack holds it.
std::vector<uint8_t> EventCastSourceTable(const std::vector<std::array<int32_t, 13>>& rows);

}  // namespace datawriters
