#pragma once
// StageInfoRecord: the 256 stage information records.
//
// Two initialisers: the constructor's (value 2 = 180 "no stage", the
// signed bytes and word 5 -1, index 0) and the reset's (all zero, index
// -1), so after a reset every stage reads empty until the next load.

#include <cstddef>
#include <cstdint>

#include "game/data/state/game_state_table.h"
#include "game/data/tables/serial_stream.h"

struct StageInfoRecord {
  int32_t index;   // 0..255
  int16_t value2;  // 0..179 valid; 180 and -1 mean none
  int8_t byte3;    // 0..31
  uint8_t byte4;
  int16_t word5;
  uint8_t byte6;
  int8_t byte7;  // 0..6
  int8_t byte8;  // 0..5
  uint8_t byte9;
  uint16_t words10[3];
  int16_t words13[2];  // 0..299
  uint16_t word15;
  int8_t bytes16[9];  // 0..7
  uint8_t pad;
  uint32_t value14;
  uint32_t flags;
};
static_assert(sizeof(StageInfoRecord) == 44);
static_assert(offsetof(StageInfoRecord, value2) == 4);
static_assert(offsetof(StageInfoRecord, words10) == 14);
static_assert(offsetof(StageInfoRecord, word15) == 24);
static_assert(offsetof(StageInfoRecord, bytes16) == 26);
static_assert(offsetof(StageInfoRecord, value14) == 36);
static_assert(offsetof(StageInfoRecord, flags) == 40);

inline constexpr int32_t kStageInfoRecordCount = 256;
inline constexpr uint32_t kStageInfoRowBytes = 66;

struct StageInfoTable {
  StageInfoRecord records[kStageInfoRecordCount];
};

void InitStageInfoRecordEmpty(StageInfoRecord* record);     // zero, index -1
void InitStageInfoRecordDefaults(StageInfoRecord* record);  // the constructor's
void ConstructStageInfoTable(StageInfoTable* table);
void ResetStageInfoTable(StageInfoTable* table);
bool AllocateStageInfoTable();
// Marks every record's index -1 before the table is freed.
void ReleaseStageInfoTable();
StageInfoTable* GetStageInfoTable();
extern const GameStateTableOps kStageInfoTableOps;

StageInfoRecord* GetStageInfoRecord(StageInfoTable* table, int32_t n);
const StageInfoRecord* GetStageInfoRecord(const StageInfoTable* table, int32_t n);

enum STAGE_FIELD_ID : uint8_t {
  STAGE_INDEX,     // 0..255, else -1
  STAGE_VALUE2,    // 0..179, else -1
  STAGE_BYTE3,     // 0..31, else -1
  STAGE_BYTE4,
  STAGE_WORD5,
  STAGE_BYTE6,
  STAGE_BYTE7,     // 0..6, else -1
  STAGE_BYTE8,     // 0..5, else -1
  STAGE_BYTE9,
  STAGE_WORDS10,   // element 0..2
  STAGE_WORDS13,   // element 0..1: 0..299, else -1
  STAGE_WORD15,
  STAGE_BYTES16,   // element 0..8: 0..7, else -1
  STAGE_VALUE14,
  STAGE_FIELD_COUNT,
};
int32_t GetStageField(const StageInfoRecord* record, STAGE_FIELD_ID id, int32_t element = 0);
void SetStageField(StageInfoRecord* record, STAGE_FIELD_ID id, int32_t value, int32_t element = 0);
bool TestStageFlag(const StageInfoRecord* record, int32_t bit);  // bits 0..31
void SetStageFlag(StageInfoRecord* record, int32_t bit, bool on);
// Word 15, or 0 when it holds 999 (the "none" value of that word).
int32_t GetStageWord15OrZero(const StageInfoRecord* record);
// Index 0..255 and value 2 in 0..179.
bool IsStageValid(const StageInfoRecord* record);
// Byte 3 of stage 0..255 (read -1 outside 0..31) halved toward zero and
// limited to 0..30; 0 for a stage outside the table.
int32_t GetStageHalfValue(const StageInfoTable* table, int32_t stage);
// The music word of a stage's row; -1 for a stage outside the table or
// without it.
int32_t GetStageMusic(const StageInfoTable* table, int32_t stage);

// 256 rows of 66 bytes. Value 2 travels as one byte: loading keeps a byte
// up to 180 and turns a larger one into -1.
// One stage's row as the master data and the additional content hold it
// (66 bytes). Value 2 travels as one byte: up to 180 it is kept, a larger
// byte reads as -1. The index is the caller's.
void SerializeStageInfoRow(CArchive& archive, StageInfoRecord& record);
bool SerializeStageInfoTable(CArchive& archive, StageInfoTable* table);
