#pragma once
// WorkBitSetRecord: a 20-byte work record of the realm rules holding a
// 100-bit set (four 32-bit words) and an id byte.

#include <cstddef>
#include <cstdint>

struct WorkBitSetRecord {
  uint32_t bits[4];  // bits 0..99; the top 28 bits are unused
  int8_t id;         // 0..99 or -1
  uint8_t spare[3];  // 0 after the initialiser
};
static_assert(sizeof(WorkBitSetRecord) == 20);
static_assert(offsetof(WorkBitSetRecord, id) == 16);

inline constexpr int32_t kWorkBitSetRecordBits = 100;

// Bits clear, id -1, the rest 0; nothing for null.
void InitWorkBitSetRecord(WorkBitSetRecord* record);
// False for a null record and for a bit outside 0..99.
bool TestWorkBitSetRecordBit(const WorkBitSetRecord* record, int32_t bit);
// As stored; -1 for a null record.
int32_t GetWorkBitSetRecordId(const WorkBitSetRecord* record);
// Accepts 0..99 or -1; other values and a null record ignored.
void SetWorkBitSetRecordId(WorkBitSetRecord* record, int32_t id);
