#pragma once
// WorkRecord80: an 80-byte work record of the realm rules, read beside the
// strategy event records. Its tables belong to the realm turn; this file
// gives the record's layout and readers.

#include <cstddef>
#include <cstdint>

struct WorkRecord80Block {
  uint32_t words[3];
};

struct WorkRecord80 {
  int8_t lead[3];
  int8_t byteA;
  uint32_t flagsA;
  int8_t byteB;
  uint8_t byteC;
  uint8_t pad10[2];
  int32_t valueA;
  uint32_t flagsB;
  uint8_t flagsC[8];  // bit i in byte i / 8
  WorkRecord80Block block;
  int32_t valueB;
  int32_t valueC;
  int32_t valueD;
  int32_t unreadWord;  // read by no accessor
  int32_t valueE;
  int8_t group1[5];
  int8_t group2[7];
  int8_t byteD;
  uint8_t pad73[7];
};
static_assert(sizeof(WorkRecord80) == 80);
static_assert(offsetof(WorkRecord80, flagsA) == 4);
static_assert(offsetof(WorkRecord80, valueA) == 12);
static_assert(offsetof(WorkRecord80, flagsB) == 16);
static_assert(offsetof(WorkRecord80, flagsC) == 20);
static_assert(offsetof(WorkRecord80, block) == 28);
static_assert(offsetof(WorkRecord80, valueB) == 40);
static_assert(offsetof(WorkRecord80, valueE) == 56);
static_assert(offsetof(WorkRecord80, group1) == 60);
static_assert(offsetof(WorkRecord80, group2) == 65);
static_assert(offsetof(WorkRecord80, byteD) == 72);

enum WORK_RECORD80_FIELD_ID : uint8_t {
  WORK_RECORD80_LEAD,     // element 0..2; -1 for another element
  WORK_RECORD80_BYTE_A,
  WORK_RECORD80_BYTE_B,
  WORK_RECORD80_BYTE_C,   // unsigned
  WORK_RECORD80_VALUE_A,
  WORK_RECORD80_VALUE_B,
  WORK_RECORD80_VALUE_C,
  WORK_RECORD80_VALUE_D,
  WORK_RECORD80_VALUE_E,
  WORK_RECORD80_GROUP1,   // element 0..4; 17 for another element
  WORK_RECORD80_GROUP2,   // element 0..6; 17 for another element
  WORK_RECORD80_BYTE_D,
  WORK_RECORD80_FIELD_COUNT,
};
// Fields as stored; -1 for a null record (17 for the groups).
int32_t GetWorkRecord80Field(const WorkRecord80* record, WORK_RECORD80_FIELD_ID id,
                             int32_t element = 0);

// Flag sets A and B hold bits 0..31, set C bits 0..63; a bit outside its
// set reads false.
bool TestWorkRecord80FlagA(const WorkRecord80* record, int32_t bit);
bool TestWorkRecord80FlagB(const WorkRecord80* record, int32_t bit);
bool TestWorkRecord80FlagC(const WorkRecord80* record, int32_t bit);
// The two bits of set B that the rules read by name.
bool TestWorkRecord80Bit28(const WorkRecord80* record);
bool TestWorkRecord80Bit29(const WorkRecord80* record);

// Null for a null record.
WorkRecord80Block* GetWorkRecord80Block(WorkRecord80* record);
const WorkRecord80Block* GetWorkRecord80Block(const WorkRecord80* record);
