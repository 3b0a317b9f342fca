/*
 * Turns the shell's flat array of layout integers into records, and those into the float lengths
 * of a three-slice bar; a table that is not loaded gives a zero record or leaves the caller's
 * slices untouched.
 */
#include "game/ui/layout_table.h"

#include "game/ui/ui_services.h"

const int32_t* GetUiLayoutTable() { return GetUiServices().layoutTable(); }

LayoutRecord GetLayoutRecord(const int32_t* table, int32_t index) {
  LayoutRecord record;
  if (table == nullptr || index < 0 || index >= kLayoutRecordCount) return record;
  // Record 2 starts at value 14: the type is there, the horizontal triple is at 15 to 17 and the
  // vertical one at 18 to 20.
  const int32_t* values = table + index * kLayoutRecordValues;
  record.type = values[0];
  for (int32_t i = 0; i < 3; ++i) {
    record.horizontal[i] = values[1 + i];
    record.vertical[i] = values[4 + i];
  }
  return record;
}

LayoutRecord GetLayoutRecord(int32_t index) { return GetLayoutRecord(GetUiLayoutTable(), index); }

void GetSliceSpec(int32_t index, const int32_t* table, LayoutSlices* out) {
  if (table == nullptr || index < 0 || index >= kLayoutRecordCount) return;
  const LayoutRecord record = GetLayoutRecord(table, index);
  const int32_t* triple = nullptr;
  if (record.type == LAYOUT_TYPE_HORIZONTAL) {
    triple = record.horizontal;
  } else if (record.type == LAYOUT_TYPE_VERTICAL) {
    triple = record.vertical;
  } else {
    return;
  }
  out->first = static_cast<float>(triple[0]);
  out->middle = static_cast<float>(triple[1]);
  out->last = static_cast<float>(triple[2]);
  out->horizontal = record.type == LAYOUT_TYPE_HORIZONTAL ? 1 : 0;
}

void GetSliceSpecFromTable(int32_t index, LayoutSlices* out) { GetSliceSpec(index, GetUiLayoutTable(), out); }
