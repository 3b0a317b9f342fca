#pragma once
// CurveTable: one piecewise-linear curve per row, built from a curve
// resource that the event, demo and effect code loads, evaluated to drive
// their parameters and released when they are done with it.
//
// Sections: the resource records, the table in memory, operations.
//
// Resource layout (little-endian, 32-bit words): the row count, then per
// row {offset of the row's data from the resource start, unused word}. Row
// data is a 32-byte header followed by the row's keys, 32 bytes each.

#include <cstddef>
#include <cstdint>

namespace hxgl {
class IMemoryAllocator;
}

// ------------------------------------------------------ the resource records

struct CurveResourceRowEntry {
  uint32_t offset;  // from the start of the resource
  uint32_t unused;
};
static_assert(sizeof(CurveResourceRowEntry) == 8);
static_assert(offsetof(CurveResourceRowEntry, unused) == 4);

// Where the row entries start, after the row count word.
inline constexpr uint32_t kCurveResourceRowsOffset = 4;

struct CurveRowHeader {
  float keyCount;  // a whole number, truncated towards zero when read
  float param1;    // copied, not used by evaluation
  float constant;  // the value of a row without keys
  float lower;
  float upper;
  float param5;    // copied, not used by evaluation
  uint32_t reserved[2];
};
static_assert(sizeof(CurveRowHeader) == 32);
static_assert(offsetof(CurveRowHeader, constant) == 8);
static_assert(offsetof(CurveRowHeader, lower) == 12);
static_assert(offsetof(CurveRowHeader, upper) == 16);
static_assert(offsetof(CurveRowHeader, param5) == 20);

// Keys are copied whole into the table; only x, y and end are evaluated.
struct CurveKey {
  float x;
  float y;
  float param2[2];
  float end;  // the value past the last key, read from the last key only
  float param5[3];
};
static_assert(sizeof(CurveKey) == 32);
static_assert(offsetof(CurveKey, y) == 4);
static_assert(offsetof(CurveKey, end) == 16);

// -------------------------------------------------------- the table in memory

struct CurveRow {
  hxgl::IMemoryAllocator* allocator;  // frees `keys`
  float keyCount;
  float param1;
  float constant;
  float lower;
  float upper;
  float param5;
  CurveKey* keys;  // keyCount keys, or null for a row without keys
};

struct CurveTable {
  // Set by the owner before InitCurveTable; owns every block of the table.
  hxgl::IMemoryAllocator* allocator = nullptr;
  CurveRow* rows = nullptr;
  uint32_t rowCount = 0;
};

// ------------------------------------------------------------- operations

// Builds the table from `size` bytes of curve resource; the resource may be
// released afterwards. True with the rows copied (a resource of no rows
// allocates nothing). False, with the table empty and nothing allocated,
// for a null argument, a table without an allocator or still holding rows
// (left as it was), a resource whose row table, row data or keys do not
// lie inside its `size` bytes, a key count that is negative or not a
// number, or an allocation the allocator refused.
bool InitCurveTable(CurveTable* table, const void* resource, uint32_t size);

// The value of row `r` at `x`: keys interpolated linearly between the
// first key past `x` and the one before it, the first key's y before the
// first key, the last key's end value at or past the last key, the row's
// constant without keys; the result limited to the row's bounds (the upper
// one winning when they cross). 0.0 for a null table or a row outside it.
float GetCurveValue(int32_t r, const CurveTable* table, float x);

// Frees the keys and rows and empties the table; the allocator stays set,
// so the table can be built again. A table without rows is left as it is.
void ReleaseCurveTable(CurveTable* table);
