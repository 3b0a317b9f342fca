/*
 * A reset record takes its positions by value from one process-wide table, so a later change to
 * the table reaches a record only at its next reset.
 */
#include "game/modes/cursor_record.h"

#include <cstring>

SharedCursorTable* GetSharedCursorTable() {
  static SharedCursorTable table;
  return &table;
}

void ResetCursorRecord(CursorRecord* record) {
  if (record == nullptr) return;
  std::memset(record->block, 0, sizeof record->block);
  record->word = 0;
  record->words[0] = 0;
  record->words[1] = 0;
  record->mode = kCursorModeReset;
  const SharedCursorTable* table = GetSharedCursorTable();
  for (int32_t i = 0; i < kCursorPositionPairs; ++i) record->positions[i] = table->positions[i];
}
