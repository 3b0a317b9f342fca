#pragma once
// WorkBitRecord20: a 20-byte work record of the realm rules holding a
// 100-bit set (four 32-bit words) and an id byte.

#include <cstddef>
#include <cstdint>

struct WorkBitRecord20 {
  uint32_t bits[4];  // bits 0..99; the top 28 bits are unused
  int8_t id;         // 0..99 or -1
  uint8_t bytes17[3];
};
static_assert(sizeof(WorkBitRecord20) == 20);
static_assert(offsetof(WorkBitRecord20, id) == 16);

inline constexpr int32_t kWorkBitRecord20Bits = 100;

// Bits clear, id -1, the rest 0; nothing for null.
void InitWorkBitRecord20(WorkBitRecord20* record);
// False for a null record and for a bit outside 0..99.
bool TestWorkBitRecord20Bit(const WorkBitRecord20* record, int32_t bit);
// As stored; -1 for a null record.
int32_t GetWorkBitRecord20Id(const WorkBitRecord20* record);
// Accepts 0..99 or -1; other values and a null record ignored.
void SetWorkBitRecord20Id(WorkBitRecord20* record, int32_t id);
