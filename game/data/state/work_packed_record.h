#pragma once
// WorkPackedRecord: a 16-byte record whose fields follow each other with
// no padding, so the 32-bit words after the first byte sit at odd offsets.
// Read its fields by value (never take their address).

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct WorkPackedRecord {
  uint32_t word0;
  uint8_t byte4;
  uint32_t word5;
  uint32_t word9;
  uint16_t word13;
  uint8_t byte15;
};
#pragma pack(pop)
static_assert(sizeof(WorkPackedRecord) == 16);
static_assert(offsetof(WorkPackedRecord, byte4) == 4);
static_assert(offsetof(WorkPackedRecord, word5) == 5);
static_assert(offsetof(WorkPackedRecord, word9) == 9);
static_assert(offsetof(WorkPackedRecord, word13) == 13);
static_assert(offsetof(WorkPackedRecord, byte15) == 15);

// Clears every field; nothing for null.
void ResetWorkPackedRecord(WorkPackedRecord* record);
