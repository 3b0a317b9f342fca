// A stage weight table as its loader meets it: the image attached as an
// XL table (whatever Attach says, as the getters guard themselves) and
// read into a used record; the record must hold at most ten rows, each
// one read, and zeros past them.
//
// Input: the XL table image.

#include <cstdint>

#include "game/data/tables/xls_binary.h"
#include "game/stage/stage_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > UINT32_MAX) return 0;
  CXLSBinary table;
  table.Attach(size == 0 ? nullptr : data, static_cast<uint32_t>(size));
  StageWeightRecord record;
  for (StageWeightRow& row : record.rows) row.id = 12345;
  record.rowCount = kStageWeightRows;
  const int32_t rows = ReadStageWeightTable(&table, &record);
  if (rows < 0 || rows > kStageWeightRows || rows != record.rowCount) __builtin_trap();
  for (int32_t r = rows; r < kStageWeightRows; ++r) {
    if (record.rows[r].id != 0) __builtin_trap();
  }
  for (int32_t r = 0; r < rows; ++r) {
    if (record.rows[r].id == -1) __builtin_trap();
  }
  return 0;
}
