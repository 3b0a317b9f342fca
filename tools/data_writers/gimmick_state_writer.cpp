/*
 * Turns a list of records into a block of fixed length. One table of record widths and counts
 * places each category; the offset and width functions read it, and the builder uses both to drop
 * records that do not fit and write the rest over the fill bytes.
 */
#include "tools/data_writers/gimmick_state_writer.h"

#include <cstring>

#include "tools/data_writers/le_bytes.h"

namespace datawriters {

namespace {

// The regions total 37008 bytes, which with the 16-byte header makes kGimmickStateBytes; an edit
// to the table must keep that sum.
struct Region {
  uint32_t recordBytes;
  uint32_t records;
};

// Record width and count of each category, in block order.
constexpr Region kRegions[31] = {
    {16, 80}, {16, 80}, {16, 64}, {16, 72}, {16, 64}, {16, 96}, {16, 576}, {16, 32}, {16, 64}, {16, 4},   {16, 8},
    {16, 8},  {16, 8},  {16, 16}, {16, 16}, {32, 64}, {48, 16}, {16, 32},  {16, 16}, {16, 32}, {16, 64},  {16, 64},
    {16, 16}, {16, 64}, {16, 32}, {16, 16}, {16, 16}, {16, 248}, {16, 168}, {16, 1}, {24, 120},
};

}  // namespace

// Skips the header and the whole regions before the category: category 1, index 2 lies at 16 + 16
// * 80 + 2 * 16 = 1328.
uint32_t GimmickStateRecordOffset(int32_t category, int32_t index) {
  if (category < 0 || category >= 31) return 0;
  uint32_t at = 16;
  for (int32_t c = 0; c < category; ++c) at += kRegions[c].recordBytes * kRegions[c].records;
  return at + kRegions[category].recordBytes * static_cast<uint32_t>(index);
}

uint32_t GimmickStateRecordBytes(int32_t category) {
  return category >= 0 && category < 31 ? kRegions[category].recordBytes : 0;
}

std::vector<uint8_t> BuildGimmickStateBlock(const GimmickStateBlock& block) {
  std::vector<uint8_t> out(kGimmickStateBytes, block.fill);
  std::memcpy(out.data(), block.magic.data(), 4);
  PutLe(&out, 4, static_cast<uint32_t>(block.version), 4);
  PutLe(&out, 8, block.size, 4);
  PutLe(&out, 12, static_cast<uint32_t>(block.count), 4);
  for (const GimmickStateRecord& record : block.records) {
    const uint32_t width = GimmickStateRecordBytes(record.category);
    // Width 0 marks an unknown category, so this test must precede the kRegions lookup below.
    // Fewer words than the width leave the remaining bytes at `fill`.
    if (width == 0 || record.index < 0 || record.words.size() * 4 > width) continue;
    if (static_cast<uint32_t>(record.index) >= kRegions[record.category].records) continue;
    const uint32_t at = GimmickStateRecordOffset(record.category, record.index);
    for (size_t i = 0; i < record.words.size(); ++i) {
      PutLe(&out, at + 4 * i, static_cast<uint32_t>(record.words[i]), 4);
    }
  }
  return out;
}

}  // namespace datawriters
