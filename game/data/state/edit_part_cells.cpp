/*
 * Finds and copies 16-byte cells in a flat part-cell table, and reads part numbers, colours and
 * costume bytes from edit records. GetEditPartCellCount bounds the index, GetEditPartCellOffset
 * turns it into a byte offset, and BuildAtlasOffsets copies the cell found there. The caller
 * passes the table in, and it must hold all kEditPartCellTableBytes bytes.
 */
#include "game/data/state/edit_part_cells.h"

#include "game/data/state/edit_design_records.h"
#include "game/data/state/edit_officer_record.h"

namespace {

constexpr int32_t kCellCounts[kEditPartCellTypeCount] = {10, 92, 54, 54, 125, 200, 200, 200, 200,
                                                         200, 70, 70, 50, 50, 20, 32, 20, 10};
// Byte offsets of the body-row-0 sub-table of each type; the body-row-1
// sub-table follows it directly.
constexpr int32_t kRowZeroOffsets[kEditPartCellTypeCount] = {
    0,     320,   3264,  4992,  6720,  10720, 17120, 23520, 29920,
    36320, 42720, 44960, 47200, 48800, 50400, 51040, 52064, 52704};

// Checks that each offset equals the size of the sub-tables before it: type 0 takes 2 * 10 * 16 =
// 320 bytes, so type 1 starts at 320. Changing a count shifts every later offset.
constexpr bool LayoutFits() {
  int32_t end = 0;
  for (int32_t t = 0; t < kEditPartCellTypeCount; ++t) {
    if (kRowZeroOffsets[t] != end) return false;
    end += 2 * kCellCounts[t] * kEditPartCellBytes;
  }
  return end == static_cast<int32_t>(kEditPartCellTableBytes);
}
static_assert(LayoutFits(), "the sub-tables tile the part-cell table");

// Byte 7 and byte 8 of the soldier record are bytes[5] and bytes[6].
constexpr int32_t kSoldierPartByte = 7 - 2;
constexpr int32_t kSoldierCostumeByte = 8 - 2;

}  // namespace

int32_t EditPartCell::Word(int32_t k) const {
  if (k < 0 || k >= kEditPartCellBytes / 2) return 0;
  // The int16_t cast keeps the sign: bytes FF FF give -1, not 65535.
  return static_cast<int16_t>(static_cast<uint16_t>(bytes[2 * k] | (bytes[2 * k + 1] << 8)));
}

int32_t GetEditPartCellCount(int32_t partType) {
  return partType >= 0 && partType < kEditPartCellTypeCount ? kCellCounts[partType] : 0;
}

int32_t GetEditPartCellOffset(int32_t partType, int32_t bodyRow, int32_t number) {
  const int32_t count = GetEditPartCellCount(partType);
  // A bad part type has count 0, so any number fails here before kRowZeroOffsets is indexed. Type
  // 1, row 1, number 3 gives 320 + (92 + 3) * 16 = 1840.
  if ((bodyRow != 0 && bodyRow != 1) || number < 0 || number >= count) return -1;
  return kRowZeroOffsets[partType] + (bodyRow * count + number) * kEditPartCellBytes;
}

const EditPartCell* BuildAtlasOffsets(EditPartCell* out, int32_t number, const uint8_t* table,
                                      int32_t bodyRow, int32_t partType) {
  const int32_t offset = GetEditPartCellOffset(partType, bodyRow, number);
  if (out == nullptr || table == nullptr || offset < 0) return nullptr;
  for (int32_t i = 0; i < kEditPartCellBytes; ++i) out->bytes[i] = table[offset + i];
  return out;
}

int32_t GetEditOfficerBodyRow(const EditOfficerRecord* record) {
  return record != nullptr && (record->data.flags & 0x2) != 0 ? 1 : 0;
}

int32_t GetEditUsableColour(int32_t colour, int32_t bodyRow) {
  if (colour < 0 || colour > 199) return 0;
  if (bodyRow == 0 && (colour == 66 || colour == 67)) return 0;
  return colour;
}

int32_t GetBodyPartModelId(const EditOfficerRecord* record, int32_t partType) {
  if (record == nullptr) return -1;
  if (partType < 0 || partType > 13) return 0;
  const int32_t v = record->data.appearanceWords[partType];
  if (partType >= 5 && partType <= 9) return GetEditUsableColour(v, GetEditOfficerBodyRow(record));
  return v;
}

int32_t GetEditPartIfAvailable(const EditSoldierRecord* soldier) {
  // Read as signed, so a stored 255 gives -1, the same as a null soldier; the costume byte stays
  // unsigned and gives 255.
  return soldier != nullptr ? static_cast<int8_t>(soldier->bytes[kSoldierPartByte]) : -1;
}

int32_t GetEditSoldierCostume(const EditSoldierRecord* soldier) {
  return soldier != nullptr ? soldier->bytes[kSoldierCostumeByte] : -1;
}
