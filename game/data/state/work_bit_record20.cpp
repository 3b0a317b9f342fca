/*
 * Keeps a bit set and an id under one limit: the same bit count bounds both descriptors, which the
 * test, getter and setter pass to the shared field helpers.
 */
#include "game/data/state/work_bit_record20.h"

#include <cstring>

#include "game/data/state/master_field.h"

namespace {

using R = WorkBitRecord20;

constexpr MasterBits kBits = {offsetof(R, bits), kWorkBitRecord20Bits};
// The highest id is 100 - 1 = 99, the number of the last bit.
constexpr MasterField kId = MasterStoredSet<int8_t>(offsetof(R, id), 0, kWorkBitRecord20Bits - 1,
                                                    MASTER_WRITE_RANGE_OR_NONE);

}  // namespace

void InitWorkBitRecord20(WorkBitRecord20* record) {
  if (record == nullptr) return;
  std::memset(record, 0, sizeof *record);
  // Set after the clear, because the 0 it leaves is itself a valid id.
  record->id = -1;
}

bool TestWorkBitRecord20Bit(const WorkBitRecord20* record, int32_t bit) {
  return TestMasterBit(record, kBits, bit);
}

int32_t GetWorkBitRecord20Id(const WorkBitRecord20* record) { return ReadMasterField(record, kId, 0); }

void SetWorkBitRecord20Id(WorkBitRecord20* record, int32_t id) {
  WriteMasterField(record, kId, id, 0);
}
