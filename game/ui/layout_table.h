#pragma once
// The UI layout table: 448 signed 32-bit values (archive file 9, loaded by
// the shell at start-up) read as 64 records of seven values each: a type,
// then three horizontal slice lengths and three vertical ones (first,
// middle, last), in texels of the sheet entry the record is laid over.
// Frames take all six lengths; bars take one triple by the record's type.

#include <cstdint>

inline constexpr int32_t kLayoutTableValues = 448;
inline constexpr int32_t kLayoutRecordValues = 7;
inline constexpr int32_t kLayoutRecordCount = kLayoutTableValues / kLayoutRecordValues;

enum LAYOUT_TYPE_ID : int32_t {
  LAYOUT_TYPE_HORIZONTAL = 1,
  LAYOUT_TYPE_VERTICAL = 2,
};

struct LayoutRecord {
  int32_t type = 0;
  int32_t horizontal[3] = {};
  int32_t vertical[3] = {};
};

// The three lengths a three-slice bar is cut into, and whether it runs
// along x.
struct LayoutSlices {
  float first = 0.0f;
  float middle = 0.0f;
  float last = 0.0f;
  uint8_t horizontal = 0;
};

// The table the shell holds, or null while it is not loaded.
const int32_t* GetUiLayoutTable();
// Record `index` of `table`; a zero record for a null table or an index
// outside 0..63 (every slice then has no length).
LayoutRecord GetLayoutRecord(const int32_t* table, int32_t index);
LayoutRecord GetLayoutRecord(int32_t index);
// A type-1 record gives its horizontal triple and a horizontal bar, a
// type-2 record its vertical triple and a vertical bar; any other type (and
// a record that cannot be read) leaves `out` as it was.
void GetSliceSpec(int32_t index, const int32_t* table, LayoutSlices* out);
// The same on the shell's table.
void GetSliceSpecFromTable(int32_t index, LayoutSlices* out);
