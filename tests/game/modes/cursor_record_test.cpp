// Resetting a cursor record: everything of the last use cleared, mode 1,
// and the positions of the shared table whatever the record held before.

#include "game/modes/cursor_record.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(CursorRecord, ResetClearsTheRecordAndTakesTheSharedPositions) {
  SharedCursorTable* table = GetSharedCursorTable();
  ASSERT_NE(table, nullptr);
  const SharedCursorTable saved = *table;
  table->positions[0] = {120.0f, 44.5f};
  table->positions[1] = {-3.0f, 700.0f};

  CursorRecord record;
  for (uint8_t& b : record.block) b = 0xEE;
  record.word = 5;
  record.words[0] = -1;
  record.words[1] = 9;
  record.mode = 4;
  record.positions[0] = {1.0f, 2.0f};
  record.positions[1] = {3.0f, 4.0f};
  ResetCursorRecord(&record);
  for (uint8_t b : record.block) EXPECT_EQ(b, 0);
  EXPECT_EQ(record.word, 0);
  EXPECT_EQ(record.words[0], 0);
  EXPECT_EQ(record.words[1], 0);
  EXPECT_EQ(record.mode, 1);
  EXPECT_FLOAT_EQ(record.positions[0].x, 120.0f);
  EXPECT_FLOAT_EQ(record.positions[0].y, 44.5f);
  EXPECT_FLOAT_EQ(record.positions[1].x, -3.0f);
  EXPECT_FLOAT_EQ(record.positions[1].y, 700.0f);

  // The record keeps its own copy: a later change of the table is not seen.
  table->positions[0] = {0.0f, 0.0f};
  EXPECT_FLOAT_EQ(record.positions[0].x, 120.0f);
  ResetCursorRecord(nullptr);
  *table = saved;
}

}  // namespace
