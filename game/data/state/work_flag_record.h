#pragma once
// WorkFlagRecord: a small work record of the realm rules with ten flag
// bits in a 16-bit word beside a member block whose contents belong to the
// code that fills it.

#include <cstddef>
#include <cstdint>

struct WorkFlagRecordBlock {
  uint32_t words[2];
};

struct WorkFlagRecord {
  int8_t bytes[2];
  uint16_t flags;  // bits 0..9
  WorkFlagRecordBlock block;
  uint8_t byteA;
  int8_t byteB;
  uint8_t pad14[2];
  int32_t value;
};
static_assert(sizeof(WorkFlagRecord) == 20);
static_assert(offsetof(WorkFlagRecord, flags) == 2);
static_assert(offsetof(WorkFlagRecord, block) == 4);
static_assert(offsetof(WorkFlagRecord, byteA) == 12);
static_assert(offsetof(WorkFlagRecord, value) == 16);

enum WORK_FLAG_RECORD_FIELD_ID : uint8_t {
  WORK_FLAG_RECORD_BYTE,    // element 0..1, signed
  WORK_FLAG_RECORD_BYTE_A,  // unsigned
  WORK_FLAG_RECORD_BYTE_B,  // signed
  WORK_FLAG_RECORD_VALUE,
  WORK_FLAG_RECORD_FIELD_COUNT,
};
// As stored; -1 for a null record or an element outside the field.
int32_t GetWorkFlagRecordField(const WorkFlagRecord* record, WORK_FLAG_RECORD_FIELD_ID id,
                               int32_t element = 0);
// Bit 0..9; false for a null record or a bit above 9.
bool TestWorkFlagRecordFlag(const WorkFlagRecord* record, int32_t bit);
// The member block; null for a null record.
WorkFlagRecordBlock* GetWorkFlagRecordBlock(WorkFlagRecord* record);
const WorkFlagRecordBlock* GetWorkFlagRecordBlock(const WorkFlagRecord* record);
