#pragma once
// The position record table: 60 records, each a first word (-1 unused),
// three 16-bit ids (-1 none), a 16-bit kind (2 after a reset) and two
// points (x, y, z, w), with the table's rings: the free-index ring over
// its 60 records, a list of up to 40 16-bit entries and a ring of up to
// 120 bytes. The rings keep their storage in the table, so nothing of it
// comes from the program heap. The records' readers give the words their
// roles.

#include <cstdint>

inline constexpr int32_t kPositionRecordCount = 60;
inline constexpr int32_t kPositionRecordListCapacity = 40;
inline constexpr int32_t kPositionRecordByteRingCapacity = 120;
inline constexpr int16_t kPositionRecordResetKind = 2;

struct PositionRecord {
  int32_t first;
  int16_t ids[3];
  int16_t kind;
  float points[2][4];
};

struct PositionRecordTable {
  PositionRecord records[kPositionRecordCount];
  // The free indices, taken at the head and given back at the tail.
  struct FreeRing {
    uint8_t entries[kPositionRecordCount];
    int32_t head;
    int32_t count;
    int32_t capacity;  // 0: not built
  } freeRing;
  struct List {
    int16_t entries[kPositionRecordListCapacity];
    int32_t count;
    int32_t capacity;
  } list;
  struct ByteRing {
    uint8_t entries[kPositionRecordByteRingCapacity];
    int32_t head;
    int32_t count;
    int32_t capacity;
  } byteRing;
};

// Every record reset (first word -1, ids -1, kind 2, both points
// (0, 0, 0, 1)), the free ring full with the indices 0..59 in order, the
// list (capacity 40) and the byte ring (capacity 120) empty. Nothing for
// null.
void ConstructPositionRecordTable(PositionRecordTable* table);
// The table's rings given up: empty and not built (capacity 0), so a later
// use finds no free record until the table is constructed again.
void DestroyPositionRecordTable(PositionRecordTable* table);
