#include "game/data/state/curve_table.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/i_memory_allocator.h"

namespace {

static_assert(std::endian::native == std::endian::little);

// The whole number of keys in a stored count, or -1 when it is negative,
// not a number or more than `limit`. Checked in double before converting,
// since a float past the integer range cannot be converted safely.
int64_t WholeKeyCount(float stored, uint32_t limit) {
  const double whole = std::trunc(static_cast<double>(stored));
  if (!(whole >= 0.0) || whole > static_cast<double>(limit)) return -1;
  return static_cast<int64_t>(whole);
}

// Frees the key arrays of the first `count` rows and the rows array.
void FreeRows(hxgl::IMemoryAllocator* tableAllocator, CurveRow* rows, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    CurveRow& row = rows[i];
    if (row.keys == nullptr) continue;
    if (row.allocator != nullptr) row.allocator->Free(row.keys);
    row.keys = nullptr;
  }
  if (tableAllocator != nullptr) tableAllocator->Free(rows);
}

// Checks that the row table and every row with its keys lie inside the
// resource, so that the copy below reads nothing past it.
bool IsResourceSound(const uint8_t* bytes, uint32_t size, uint32_t rowCount) {
  const uint64_t rowTableEnd =
      kCurveResourceRowsOffset + static_cast<uint64_t>(rowCount) * sizeof(CurveResourceRowEntry);
  if (rowTableEnd > size) return false;
  if (static_cast<uint64_t>(rowCount) * sizeof(CurveRow) > std::numeric_limits<uint32_t>::max()) {
    return false;
  }
  for (uint32_t i = 0; i < rowCount; ++i) {
    CurveResourceRowEntry entry;
    std::memcpy(&entry, bytes + kCurveResourceRowsOffset + i * sizeof(entry), sizeof(entry));
    const uint64_t keysStart = static_cast<uint64_t>(entry.offset) + sizeof(CurveRowHeader);
    if (keysStart > size) return false;
    CurveRowHeader header;
    std::memcpy(&header, bytes + entry.offset, sizeof(header));
    const uint32_t room = static_cast<uint32_t>((size - keysStart) / sizeof(CurveKey));
    if (WholeKeyCount(header.keyCount, room) < 0) return false;
  }
  return true;
}

}  // namespace

bool InitCurveTable(CurveTable* table, const void* resource, uint32_t size) {
  // A table still holding rows is refused untouched: building over it
  // would lose the blocks it owns.
  if (table == nullptr || table->rows != nullptr) return false;
  table->rowCount = 0;
  if (resource == nullptr || table->allocator == nullptr) return false;
  const auto* bytes = static_cast<const uint8_t*>(resource);
  if (size < sizeof(uint32_t)) return false;
  uint32_t rowCount;
  std::memcpy(&rowCount, bytes, sizeof(rowCount));
  if (!IsResourceSound(bytes, size, rowCount)) return false;
  if (rowCount == 0) return true;

  hxgl::IMemoryAllocator* allocator = table->allocator;
  auto* rows = static_cast<CurveRow*>(
      allocator->Alloc(static_cast<uint32_t>(rowCount * sizeof(CurveRow)), kGameWorkTag));
  if (rows == nullptr) return false;
  // Every row starts without keys so that a refusal part way frees only
  // what was taken.
  for (uint32_t i = 0; i < rowCount; ++i) {
    std::construct_at(&rows[i], CurveRow{});
    rows[i].allocator = allocator;
  }

  for (uint32_t i = 0; i < rowCount; ++i) {
    CurveResourceRowEntry entry;
    std::memcpy(&entry, bytes + kCurveResourceRowsOffset + i * sizeof(entry), sizeof(entry));
    CurveRowHeader header;
    std::memcpy(&header, bytes + entry.offset, sizeof(header));
    CurveRow& row = rows[i];
    row.keyCount = header.keyCount;
    row.param1 = header.param1;
    row.constant = header.constant;
    row.lower = header.lower;
    row.upper = header.upper;
    row.param5 = header.param5;
    const auto keyCount =
        static_cast<uint32_t>(WholeKeyCount(header.keyCount, std::numeric_limits<uint32_t>::max()));
    if (keyCount == 0) continue;
    const uint32_t keyBytes = keyCount * static_cast<uint32_t>(sizeof(CurveKey));
    row.keys = static_cast<CurveKey*>(allocator->Alloc(keyBytes, kGameWorkTag));
    if (row.keys == nullptr) {
      FreeRows(allocator, rows, i);
      return false;
    }
    std::memcpy(row.keys, bytes + entry.offset + sizeof(CurveRowHeader), keyBytes);
  }
  table->rows = rows;
  table->rowCount = rowCount;
  return true;
}

float GetCurveValue(int32_t r, const CurveTable* table, float x) {
  if (table == nullptr || table->rows == nullptr || r < 0 ||
      static_cast<uint32_t>(r) >= table->rowCount) {
    return 0.0f;
  }
  const CurveRow& row = table->rows[r];
  const int64_t keyCount = WholeKeyCount(row.keyCount, std::numeric_limits<uint32_t>::max());
  // Only a row filled by hand can get here without its keys.
  if (keyCount < 0 || (keyCount > 0 && row.keys == nullptr)) return 0.0f;

  float v;
  if (keyCount == 0) {
    v = row.constant;
  } else {
    const CurveKey* keys = row.keys;
    // A NaN argument is past no key and so lands on the last key's end.
    int64_t b = 0;
    while (b < keyCount && !(keys[b].x > x)) ++b;
    if (b == 0) {
      v = keys[0].y;
    } else if (b == keyCount) {
      v = keys[keyCount - 1].end;
    } else {
      const CurveKey& lo = keys[b - 1];
      const CurveKey& hi = keys[b];
      float t = static_cast<float>((static_cast<double>(x) - lo.x) /
                                   (static_cast<double>(hi.x) - lo.x));
      // Infinite key positions give NaN here; take it as the segment start.
      if (!(t > 0.0f)) {
        t = 0.0f;
      } else if (t > 1.0f) {
        t = 1.0f;
      }
      v = lo.y * (1.0f - t) + hi.y * t;
    }
  }
  const float w = row.lower > v ? row.lower : v;
  return row.upper < w ? row.upper : w;
}

void ReleaseCurveTable(CurveTable* table) {
  if (table == nullptr || table->rows == nullptr) return;
  FreeRows(table->allocator, table->rows, table->rowCount);
  table->rows = nullptr;
  table->rowCount = 0;
}
