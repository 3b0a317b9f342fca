/*
 * Decodes seven stored tables into one struct and answers range-checked lookups in its parameter
 * rows. ReadBattleParameterTables locates each sub-file in the container and passes it to a copier
 * that insists on the exact size; the caller's struct is replaced only when all seven succeed. The
 * values are copied, so the container's buffer is needed only during that call.
 */
#include "game/battle/script/battle_parameter_tables.h"

#include <cstring>

#include "engine/core/files/le_bytes.h"
#include "game/data/archive/linkdata_container.h"

namespace {

bool CopyShorts(const uint8_t* data, uint32_t size, int16_t* out, uint32_t count) {
  // The size must match exactly, neither shorter nor longer: 42 values need 84 bytes.
  if (data == nullptr || out == nullptr || size != count * 2u) return false;
  for (uint32_t i = 0; i < count; ++i) out[i] = static_cast<int16_t>(LoadLe16(data + 2u * i));
  return true;
}

}  // namespace

bool CopyTable21x6(const uint8_t* data, uint32_t size, int16_t out[21][6]) {
  // The rows lie one after another, so the table is filled as 126 values in a run; value 13 lands
  // in row 2, column 1. `out` is tested before its first element is addressed.
  return out != nullptr && CopyShorts(data, size, &out[0][0], 21 * 6);
}

bool CopyShorts42(const uint8_t* data, uint32_t size, int16_t out[42]) { return CopyShorts(data, size, out, 42); }

bool NarrowTable21x25(const uint8_t* data, uint32_t size, uint8_t out[21][25]) {
  constexpr uint32_t kCount = 21 * 25;
  if (data == nullptr || out == nullptr || size != kCount * 2u) return false;
  uint8_t* bytes = &out[0][0];
  // Little-endian storage puts the low byte first, so the high byte is skipped: a stored 300
  // (0x012C) is kept as 44.
  for (uint32_t i = 0; i < kCount; ++i) bytes[i] = data[2u * i];
  return true;
}

bool CopyShorts21(const uint8_t* data, uint32_t size, int16_t out[21]) { return CopyShorts(data, size, out, 21); }
bool CopyShorts24(const uint8_t* data, uint32_t size, int16_t out[24]) { return CopyShorts(data, size, out, 24); }

bool CopyTable6x9(const uint8_t* data, uint32_t size, int32_t out[6][9]) {
  constexpr uint32_t kCount = 6 * 9;
  if (data == nullptr || out == nullptr || size != kCount * 4u) return false;
  int32_t* words = &out[0][0];
  for (uint32_t i = 0; i < kCount; ++i) words[i] = static_cast<int32_t>(LoadLe32(data + 4u * i));
  return true;
}

bool ReadBattleParameterTables(const LinkDataContainer& container, BattleParameterTables* tables) {
  if (tables == nullptr) return false;
  const uint8_t* data[kParameterTableSubFiles] = {};
  uint32_t sizes[kParameterTableSubFiles] = {};
  const auto* base = static_cast<const uint8_t*>(container.GetBuffer());
  for (uint32_t n = 0; n < kParameterTableSubFiles; ++n) {
    uint32_t offset = 0;
    if (base == nullptr || !container.GetSubFileRange(n, &offset, &sizes[n])) return false;
    data[n] = base + offset;
  }
  // Read aside first: a refused file leaves the tables the battle has.
  BattleParameterTables read;
  // The chain stops at the first refusal and may leave `read` partly filled, so it must not be
  // copied out unless `ok` is true.
  const bool ok = CopyTable21x6(data[0], sizes[0], read.table21x6) && CopyShorts42(data[1], sizes[1], read.shorts42) &&
                  NarrowTable21x25(data[2], sizes[2], read.parameterRows) &&
                  CopyShorts21(data[3], sizes[3], read.shorts21) && CopyShorts24(data[4], sizes[4], read.shorts24) &&
                  CopyShorts24(data[5], sizes[5], read.shorts24b) && CopyTable6x9(data[6], sizes[6], read.table6x9);
  if (!ok) return false;
  *tables = read;
  return true;
}

int32_t ParameterRowLevel(const BattleParameterTables& tables, int32_t row, int32_t stratagemClass) {
  // The class limit is 25 - 4 = 21, so class 20 reads byte 24, the last of the row.
  if (row < 0 || row >= kParameterRows || stratagemClass < 0 ||
      stratagemClass >= kParameterRowBytes - kParameterRowFirstClassLevel) {
    return -1;
  }
  // The cast restores the sign lost in the unsigned storage: 254 comes back as -2. A stored 255
  // gives -1, the same value as the out-of-range result.
  return static_cast<int8_t>(tables.parameterRows[row][kParameterRowFirstClassLevel + stratagemClass]);
}

int32_t ParameterRowVisionPercent(const BattleParameterTables& tables, int32_t row) {
  if (row < 0 || row >= kParameterRows) return -1;
  // Read unsigned, unlike the level, so -1 can only mean a bad row.
  return tables.parameterRows[row][kParameterRowVisionPercent];
}

int32_t ParameterRowTransition(const BattleParameterTables& tables, int32_t current, int32_t requested) {
  // The two limits differ because the table has 21 rows but 25 columns: a request of 21..24 is
  // accepted, while the same number as the current weather is not.
  if (current < 0 || current >= kParameterRows || requested < 0 || requested >= kParameterRowBytes) return -1;
  return tables.parameterRows[current][requested];
}
