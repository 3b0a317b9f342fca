#pragma once
// StratagemRecord: the 128 stratagems, with a live state word.

#include <cstddef>
#include <cstdint>

#include "game/data/state/game_state_table.h"
#include "game/data/tables/serial_stream.h"

struct StratagemRecord {
  uint16_t word0;  // 0.05 x word 0 is the trade value
  int8_t bytes[4];  // bytes[1] ("byte 3" of the row) is the kind
  uint8_t flags;
  uint8_t pad;
  uint32_t state;
  int32_t index;  // 0..127
  uint32_t savedState;
  uint32_t reserved;  // keeps the 24-byte record of the save-free table
};
static_assert(sizeof(StratagemRecord) == 24);
static_assert(offsetof(StratagemRecord, flags) == 6);
static_assert(offsetof(StratagemRecord, state) == 8);
static_assert(offsetof(StratagemRecord, index) == 12);

inline constexpr int32_t kStratagemRecordCount = 128;
inline constexpr uint32_t kStratagemRowBytes = 14;

struct StratagemTable {
  StratagemRecord records[kStratagemRecordCount];
};

void ConstructStratagemTable(StratagemTable* table);  // zero, index -1
void ResetStratagemTable(StratagemTable* table);
bool AllocateStratagemTable();
void ReleaseStratagemTable();
StratagemTable* GetStratagemTable();
void SaveStratagemTableState(StratagemTable* table);
void RevertStratagemTableState(StratagemTable* table);
extern const GameStateTableOps kStratagemTableOps;

StratagemRecord* GetStratagemRecord(StratagemTable* table, int32_t n);
const StratagemRecord* GetStratagemRecord(const StratagemTable* table, int32_t n);

enum STRATAGEM_FIELD_ID : uint8_t {
  STRATAGEM_WORD0,
  STRATAGEM_BYTE,   // element 0..3
  STRATAGEM_KIND,   // byte 1 of the four; kinds 1 and 2 are unlocked by default
  STRATAGEM_INDEX,  // 0..127, else -1
  STRATAGEM_FIELD_COUNT,
};
int32_t GetStratagemField(const StratagemRecord* record, STRATAGEM_FIELD_ID id,
                          int32_t element = 0);
void SetStratagemField(StratagemRecord* record, STRATAGEM_FIELD_ID id, int32_t value,
                       int32_t element = 0);
bool TestStratagemFlag(const StratagemRecord* record, int32_t bit);  // bits 0..7
void SetStratagemFlag(StratagemRecord* record, int32_t bit, bool on);

// The trade value of stratagem n: word 0 times the float nearest 0.05,
// formed in double and truncated; 0 outside 0..127.
int32_t GetTable128AValue(const StratagemTable* table, int32_t n);
// The trade-value rule shared with the equipment items.
int32_t MasterTradeValue(uint32_t base);

// 128 rows of 14 bytes; index first, bit 0 of the state word cleared after.
bool SerializeStratagemTable(CArchive& archive, StratagemTable* table);
