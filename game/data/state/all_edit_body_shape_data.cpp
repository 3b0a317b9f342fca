/*
 * Copies XL table images into the editor's fixed float arrays. Each loader attaches its image to a
 * reader of its own and has OpenTable compare the row count with the destination's capacity before
 * the first cell is written. CopyRows then moves the cells. The shape and size loaders go on to
 * zero the rows the image lacks, while the parts and extra loaders leave those rows alone.
 */
#include "game/data/state/all_edit_body_shape_data.h"

#include "game/data/archive/linkdata_container.h"
#include "game/data/tables/xls_binary.h"

CEditBodyShapeData::~CEditBodyShapeData() = default;
CEditBodySizeData::~CEditBodySizeData() = default;
CEditPartsSizeData::~CEditPartsSizeData() = default;
CAllEditBodyShapeData::~CAllEditBodyShapeData() = default;

namespace {

// The counts must add up to kEditPartsSizeRows (10 + 5 + 30 + 5 = 50), because the sub-tables lie
// back to back in one array of that many rows.
constexpr uint32_t kPartsSizeRowCounts[kEditPartsSizeTableCount] = {10, 5, 30, 5};

// Attaches the image and checks that its rows fit in `capacity`; the
// table's row count through `rowCount`.
bool OpenTable(CXLSBinary* xls, const void* image, uint32_t imageSize, uint32_t capacity,
               uint32_t* rowCount) {
  if (image == nullptr || !xls->Attach(image, imageSize)) return false;
  *rowCount = xls->GetRowCount();
  // A table shorter than the capacity passes too; what happens to the missing rows is left to the
  // caller.
  return *rowCount <= capacity;
}

// Row r, column c of the table into dest[r * columns + c]; a column of
// another kind, or one the table lacks, gives 0.0.
void CopyRows(const CXLSBinary& xls, uint32_t rowCount, uint32_t columns, float* dest) {
  // The destination is one block, row after row: with 9 columns, row 2, column 3 lands at index
  // 21.
  for (uint32_t r = 0; r < rowCount; ++r) {
    for (uint32_t c = 0; c < columns; ++c) dest[r * columns + c] = xls.GetFloat(c, r);
  }
}

void ZeroRows(uint32_t first, uint32_t end, uint32_t columns, float* dest) {
  for (uint32_t i = first * columns; i < end * columns; ++i) dest[i] = 0.0f;
}

}  // namespace

uint32_t GetEditPartsSizeRowCount(uint32_t k) {
  return k < kEditPartsSizeTableCount ? kPartsSizeRowCounts[k] : 0;
}

uint32_t GetEditPartsSizeFirstRow(uint32_t k) {
  uint32_t first = 0;
  // k = 2 adds 10 + 5 and starts at row 15; the second bound stops the sum at 50 for a k past the
  // last sub-table.
  for (uint32_t i = 0; i < k && i < kEditPartsSizeTableCount; ++i) first += kPartsSizeRowCounts[i];
  return first;
}

void ClearShapeTables(CAllEditBodyShapeData* holder) {
  if (holder == nullptr) return;
  for (CEditBodyShapeData& table : holder->shape) {
    ZeroRows(0, kEditBodyShapeRows, kEditBodyShapeColumns, &table.rows[0][0]);
  }
}

bool LoadEditBodyShapeTable(const void* image, uint32_t imageSize, CEditBodyShapeData* table) {
  if (table == nullptr) return false;
  CXLSBinary xls;
  uint32_t rowCount = 0;
  if (!OpenTable(&xls, image, imageSize, kEditBodyShapeRows, &rowCount)) return false;
  float* dest = &table->rows[0][0];
  CopyRows(xls, rowCount, kEditBodyShapeColumns, dest);
  // A full table of 112 rows makes the range empty, so nothing is zeroed.
  ZeroRows(rowCount, kEditBodyShapeRows, kEditBodyShapeColumns, dest);
  return true;
}

bool LoadEditBodySizeTable(const void* image, uint32_t imageSize, CEditBodySizeData* table) {
  if (table == nullptr) return false;
  CXLSBinary xls;
  uint32_t rowCount = 0;
  if (!OpenTable(&xls, image, imageSize, kEditBodySizeRows, &rowCount)) return false;
  float* dest = &table->rows[0][0];
  CopyRows(xls, rowCount, kEditBodySizeColumns, dest);
  ZeroRows(rowCount, kEditBodySizeRows, kEditBodySizeColumns, dest);
  return true;
}

bool LoadEditPartsSizeTables(const LinkDataContainer& container, CEditPartsSizeData* table) {
  if (table == nullptr) return false;
  const auto* base = static_cast<const uint8_t*>(container.GetBuffer());
  bool all = true;
  for (uint32_t k = 0; k < kEditPartsSizeTableCount; ++k) {
    uint32_t offset = 0;
    uint32_t size = 0;
    CXLSBinary xls;
    uint32_t rowCount = 0;
    // The order matters: GetSubFileRange fills offset and size before OpenTable uses them. The
    // limit is the sub-table's own row count, not the whole array, so a sixth row in sub-table 1
    // is refused instead of landing on row 15, where sub-table 2 begins.
    if (base == nullptr || !container.GetSubFileRange(k, &offset, &size) ||
        !OpenTable(&xls, base + offset, size, kPartsSizeRowCounts[k], &rowCount)) {
      // The loop goes on, so after a false result the other sub-tables may still hold new values.
      all = false;
      continue;
    }
    CopyRows(xls, rowCount, kEditPartsSizeColumns, &table->rows[GetEditPartsSizeFirstRow(k)][0]);
  }
  return all;
}

bool LoadEditBodyExtraTable(const void* image, uint32_t imageSize, CAllEditBodyShapeData* holder) {
  if (holder == nullptr) return false;
  CXLSBinary xls;
  uint32_t rowCount = 0;
  if (!OpenTable(&xls, image, imageSize, kEditBodyExtraRows, &rowCount)) return false;
  CopyRows(xls, rowCount, kEditBodyExtraColumns, &holder->extra[0][0]);
  // Rows past this count may still hold values of an earlier, longer table, so readers must stop
  // at it.
  holder->extraRowCount = rowCount;
  return true;
}
