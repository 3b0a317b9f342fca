#pragma once
// CharaPoseInputWriter: the input the posing fuzz harness reads: an edit
// officer record, a soldier record and a horse record as they are saved,
// a flag byte for every part cell, then the body-shape data as
// little-endian floats (the twelve body shapes of 112 rows of nine, the
// four proportion blocks of 111 rows of six, then the shape records: 50
// size rows and 128 slider rows of nine). Floats past the end of the input
// read as zero.
//
//   datawriters::CharaPoseInputWriter in;
//   in.NeutralBody().OfficerByte(15, 3).OfficerByte(70, 10);
//   std::vector<uint8_t> bytes = in.Build();
//
// An index outside its part throws std::out_of_range: a bug of the caller,
// not of outside data.

#include <array>
#include <cstdint>
#include <vector>

namespace datawriters {

class CharaPoseInputWriter {
 public:
  static constexpr uint32_t kOfficerBytes = 216;
  static constexpr uint32_t kSoldierBytes = 20;
  static constexpr uint32_t kHorseBytes = 76;
  static constexpr uint32_t kCellFlagAt = kOfficerBytes + kSoldierBytes + kHorseBytes;
  static constexpr uint32_t kFloatsAt = kCellFlagAt + 1;
  static constexpr uint32_t kShapeTables = 12;
  static constexpr uint32_t kShapeRows = 112;
  static constexpr uint32_t kSizeTables = 4;
  static constexpr uint32_t kSizeRows = 111;
  static constexpr uint32_t kRecordRows = 50 + 128;
  static constexpr uint32_t kFloatCount =
      kShapeTables * kShapeRows * 9 + kSizeTables * kSizeRows * 6 + kRecordRows * 9;

  CharaPoseInputWriter& OfficerByte(uint32_t offset, uint8_t value);
  CharaPoseInputWriter& SoldierByte(uint32_t offset, uint8_t value);
  CharaPoseInputWriter& HorseByte(uint32_t offset, uint8_t value);
  // Byte 14 of every part cell (bit 4: the part keeps the head neutral).
  CharaPoseInputWriter& CellFlags(uint8_t value);
  CharaPoseInputWriter& ShapeRow(uint32_t shape, uint32_t bone, const std::array<float, 9>& row);
  CharaPoseInputWriter& SizeRow(uint32_t block, uint32_t bone, const std::array<float, 6>& row);
  CharaPoseInputWriter& Record(uint32_t record, const std::array<float, 9>& row);
  // Every shape row and record scale 1, offset and angles 0; every
  // proportion end 1.
  CharaPoseInputWriter& NeutralBody();

  // The records, the flag byte and the floats up to the last non-zero one.
  std::vector<uint8_t> Build() const;

 private:
  std::array<uint8_t, kFloatsAt> head_{};
  std::vector<float> floats_ = std::vector<float>(kFloatCount, 0.0f);
};

}  // namespace datawriters
