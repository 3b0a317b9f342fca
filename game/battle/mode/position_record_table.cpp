/*
 * Construction fills the records and rings in place, and destruction zeroes only the rings,
 * leaving the records' contents as they were.
 */
#include "game/battle/mode/position_record_table.h"

void ConstructPositionRecordTable(PositionRecordTable* table) {
  if (table == nullptr) return;
  for (PositionRecord& record : table->records) {
    record = PositionRecord{};
    record.first = -1;
    record.ids[0] = record.ids[1] = record.ids[2] = -1;
    record.kind = kPositionRecordResetKind;
    record.points[0][3] = record.points[1][3] = 1.0f;
  }
  PositionRecordTable::FreeRing& ring = table->freeRing;
  // With the head at 0 the indices come out as 0, 1, 2 and so on; the largest, 59, fits the byte
  // entries.
  for (int32_t i = 0; i < kPositionRecordCount; ++i) ring.entries[i] = static_cast<uint8_t>(i);
  ring.head = 0;
  ring.count = ring.capacity = kPositionRecordCount;
  table->list = PositionRecordTable::List{};
  table->list.capacity = kPositionRecordListCapacity;
  table->byteRing = PositionRecordTable::ByteRing{};
  table->byteRing.capacity = kPositionRecordByteRingCapacity;
}

void DestroyPositionRecordTable(PositionRecordTable* table) {
  if (table == nullptr) return;
  table->freeRing = PositionRecordTable::FreeRing{};
  table->list = PositionRecordTable::List{};
  table->byteRing = PositionRecordTable::ByteRing{};
}
