/*
 * Collects record bytes in head_ and body-shape values in floats_, then joins them in Build. The
 * setters check their indexes, overwrite in place and return the writer, so calls chain and the
 * last write to a position wins. NeutralBody overwrites every float, so custom rows have to be set
 * after it.
 */
#include "tools/data_writers/chara_pose_input_writer.h"

#include <stdexcept>

#include "tools/data_writers/le_bytes.h"

namespace datawriters {

namespace {

// These are float indexes, not byte offsets: the size rows start at 12096 and the records at
// 14760.
constexpr uint32_t kSizeFirst = CharaPoseInputWriter::kShapeTables * CharaPoseInputWriter::kShapeRows * 9;
constexpr uint32_t kRecordFirst = kSizeFirst + CharaPoseInputWriter::kSizeTables * CharaPoseInputWriter::kSizeRows * 6;

void Check(bool ok) {
  if (!ok) throw std::out_of_range("chara pose input index");
}

}  // namespace

CharaPoseInputWriter& CharaPoseInputWriter::OfficerByte(uint32_t offset, uint8_t value) {
  Check(offset < kOfficerBytes);
  head_[offset] = value;
  return *this;
}

CharaPoseInputWriter& CharaPoseInputWriter::SoldierByte(uint32_t offset, uint8_t value) {
  Check(offset < kSoldierBytes);
  // The three records lie back to back: soldier bytes start at 216, horse bytes at 236, and the
  // flag byte follows at 312.
  head_[kOfficerBytes + offset] = value;
  return *this;
}

CharaPoseInputWriter& CharaPoseInputWriter::HorseByte(uint32_t offset, uint8_t value) {
  Check(offset < kHorseBytes);
  head_[kOfficerBytes + kSoldierBytes + offset] = value;
  return *this;
}

CharaPoseInputWriter& CharaPoseInputWriter::CellFlags(uint8_t value) {
  head_[kCellFlagAt] = value;
  return *this;
}

CharaPoseInputWriter& CharaPoseInputWriter::ShapeRow(uint32_t shape, uint32_t bone, const std::array<float, 9>& row) {
  // Both indexes need checking, since a bone of 112 would otherwise land in row 0 of the next
  // shape.
  Check(shape < kShapeTables && bone < kShapeRows);
  const uint32_t at = (shape * kShapeRows + bone) * 9;
  for (uint32_t i = 0; i < 9; ++i) floats_[at + i] = row[i];
  return *this;
}

CharaPoseInputWriter& CharaPoseInputWriter::SizeRow(uint32_t block, uint32_t bone, const std::array<float, 6>& row) {
  Check(block < kSizeTables && bone < kSizeRows);
  const uint32_t at = kSizeFirst + (block * kSizeRows + bone) * 6;
  for (uint32_t i = 0; i < 6; ++i) floats_[at + i] = row[i];
  return *this;
}

CharaPoseInputWriter& CharaPoseInputWriter::Record(uint32_t record, const std::array<float, 9>& row) {
  Check(record < kRecordRows);
  const uint32_t at = kRecordFirst + record * 9;
  for (uint32_t i = 0; i < 9; ++i) floats_[at + i] = row[i];
  return *this;
}

CharaPoseInputWriter& CharaPoseInputWriter::NeutralBody() {
  const std::array<float, 9> unit = {1, 1, 1, 0, 0, 0, 0, 0, 0};
  for (uint32_t t = 0; t < kShapeTables; ++t) {
    for (uint32_t b = 0; b < kShapeRows; ++b) ShapeRow(t, b, unit);
  }
  for (uint32_t k = 0; k < kSizeTables; ++k) {
    for (uint32_t b = 0; b < kSizeRows; ++b) SizeRow(k, b, {1, 1, 1, 1, 1, 1});
  }
  for (uint32_t r = 0; r < kRecordRows; ++r) Record(r, unit);
  return *this;
}

std::vector<uint8_t> CharaPoseInputWriter::Build() const {
  std::vector<uint8_t> out(head_.begin(), head_.end());
  // Trailing zeros can go because missing floats read as zero. An untouched writer gives just 313
  // bytes; after NeutralBody only the last record's six zeros are dropped.
  size_t used = floats_.size();
  while (used > 0 && floats_[used - 1] == 0.0f) --used;
  for (size_t i = 0; i < used; ++i) AppendFloatLe(&out, floats_[i]);
  return out;
}

}  // namespace datawriters
