#pragma once
// GrowthRecord: the growth master table (one record per playable model
// 0..99) with its live block and the saved copy of that block.
//
// Sections: records, table lifecycle, record access, field access,
// serialiser, queries.

#include <cstddef>
#include <cstdint>

#include "game/data/state/game_state_table.h"
#include "game/data/tables/serial_stream.h"

// The part of a growth record that play changes. The save keeps nothing of
// it; SaveCurrentState copies it whole into the record's saved block.
struct GrowthLiveBlock {
  uint32_t flags;            // bit 0 only
  uint32_t bitSet[2];        // 64 bits
  uint16_t growthValues[3];  // 0..1,000
  uint8_t percentages[4];    // 0..100
  int8_t byte5;              // 0..63
  uint8_t level;             // 0..98
  uint8_t byte7;             // 0..98
  uint8_t pad0[3];
  uint32_t experience;  // 0..999,999
  uint32_t value10;     // 0..999,999
  uint32_t value11;     // read as at most 9,999,999
  uint16_t counters[4];  // read as at most 9,999
  uint8_t sixBytes[6];
  int16_t word14;         // 0..89
  int16_t skills[4];      // SkillRecord 0..103
  int16_t companions[3];  // officers 0..2102
  uint8_t pad1[2];
};
static_assert(sizeof(GrowthLiveBlock) == 72);
static_assert(offsetof(GrowthLiveBlock, growthValues) == 12);
static_assert(offsetof(GrowthLiveBlock, level) == 23);
static_assert(offsetof(GrowthLiveBlock, experience) == 28);
static_assert(offsetof(GrowthLiveBlock, counters) == 40);
static_assert(offsetof(GrowthLiveBlock, word14) == 54);
static_assert(offsetof(GrowthLiveBlock, companions) == 64);

struct GrowthRecord {
  int16_t word0;  // 0..1
  uint16_t capSource1;
  uint16_t word2;
  uint16_t capSource2;
  uint16_t word4;
  uint16_t capSource3;
  uint16_t words6[4];
  int16_t word10;  // 0..4
  int16_t word11;
  uint8_t byteA;
  uint8_t byteB;
  uint8_t byteGroup[4];
  int8_t growthType;  // 0..2
  uint8_t pad0;
  int16_t wordGroup[18];
  uint32_t relationSet[4];  // bits 0..99
  GrowthLiveBlock live;
  int32_t index;
  GrowthLiveBlock saved;
};
static_assert(sizeof(GrowthRecord) == 232);
static_assert(offsetof(GrowthRecord, byteA) == 24);
static_assert(offsetof(GrowthRecord, growthType) == 30);
static_assert(offsetof(GrowthRecord, wordGroup) == 32);
static_assert(offsetof(GrowthRecord, relationSet) == 68);
static_assert(offsetof(GrowthRecord, live) == 84);
static_assert(offsetof(GrowthRecord, index) == 156);
static_assert(offsetof(GrowthRecord, saved) == 160);

inline constexpr int32_t kGrowthRecordCount = 100;
inline constexpr uint32_t kGrowthRowBytes = 167;

struct GrowthTable {
  GrowthRecord records[kGrowthRecordCount];
};

// --------------------------------------------------------- table lifecycle
// A record's initial values: the master part zero but for word 0, word 10,
// word 11 and the word group (-1), the live block zero but for word 14, the
// skills and the companions (-1). Index -1, saved block = live block.
void InitGrowthRecord(GrowthRecord* record);
void ConstructGrowthTable(GrowthTable* table);
// Master part and live block back to their initial values; the index and
// the saved block stay.
void ResetGrowthTable(GrowthTable* table);
bool AllocateGrowthTable();
void ReleaseGrowthTable();
GrowthTable* GetGrowthTable();
void SaveGrowthTableState(GrowthTable* table);
void RevertGrowthTableState(GrowthTable* table);
void SaveGrowthRecordState(GrowthRecord* record);
void RevertGrowthRecordState(GrowthRecord* record);
extern const GameStateTableOps kGrowthTableOps;

// ----------------------------------------------------------- record access
GrowthRecord* GetGrowthRecord(GrowthTable* table, int32_t n);
const GrowthRecord* GetGrowthRecord(const GrowthTable* table, int32_t n);
GrowthLiveBlock* GetGrowthLiveBlock(GrowthRecord* record);
const GrowthLiveBlock* GetGrowthLiveBlock(const GrowthRecord* record);

// ------------------------------------------------------------ field access
enum GROWTH_FIELD_ID : uint8_t {
  GROWTH_WORD0,        // 0..1, else -1
  GROWTH_CAP_SOURCE,   // element 0..2: read as at most 1,000
  GROWTH_WORD2,
  GROWTH_WORD4,
  GROWTH_WORDS6,       // element 0..3
  GROWTH_WORD10,       // 0..4, else -1
  GROWTH_WORD11,
  GROWTH_BYTE_A,
  GROWTH_BYTE_B,
  GROWTH_BYTE_GROUP,   // element 0..3, 0 above
  GROWTH_TYPE,         // 0..2, else -1
  GROWTH_WORD_GROUP,   // element 0..17
  GROWTH_FIELD_COUNT,
};
int32_t GetGrowthField(const GrowthRecord* record, GROWTH_FIELD_ID id, int32_t element = 0);
void SetGrowthField(GrowthRecord* record, GROWTH_FIELD_ID id, int32_t value, int32_t element = 0);
// Relation bits 0..99; other bits are ignored and test false.
bool TestGrowthRelation(const GrowthRecord* record, int32_t bit);
void SetGrowthRelation(GrowthRecord* record, int32_t bit, bool on);

enum GROWTH_LIVE_FIELD_ID : uint8_t {
  GROWTH_LIVE_VALUE,       // element 0..2; set 0..1,000, read at most 1,000
  GROWTH_LIVE_PERCENT,     // element 0..3; set 0..100, read at most 100; 0 above 3
  GROWTH_LIVE_BYTE5,       // set any value below 64; read 0..63, else -1
  GROWTH_LIVE_LEVEL,       // set 0..98; read at most 98
  GROWTH_LIVE_BYTE7,       // set 0..98
  GROWTH_LIVE_EXPERIENCE,  // set 0..999,999; read at most 999,999
  GROWTH_LIVE_VALUE10,     // set 0..999,999
  GROWTH_LIVE_VALUE11,     // read at most 9,999,999
  GROWTH_LIVE_COUNTER,     // element 0..3; read at most 9,999
  GROWTH_LIVE_WORD14,      // 0..89, else -1
  GROWTH_LIVE_SKILL,       // element 0..3; skill 0..103; setter stores -1 otherwise
  GROWTH_LIVE_COMPANION,   // element 0..2; officer 0..2102 or -1
  GROWTH_LIVE_FIELD_COUNT,
};
int32_t GetGrowthLiveField(const GrowthLiveBlock* block, GROWTH_LIVE_FIELD_ID id,
                           int32_t element = 0);
void SetGrowthLiveField(GrowthLiveBlock* block, GROWTH_LIVE_FIELD_ID id, int32_t value,
                        int32_t element = 0);
bool TestGrowthLiveFlag0(const GrowthLiveBlock* block);
void SetGrowthLiveFlag0(GrowthLiveBlock* block, bool on);
// Bits 0..63 of the live bit set; false otherwise.
bool TestGrowthLiveBit(const GrowthLiveBlock* block, int32_t bit);
void SetGrowthLiveBit(GrowthLiveBlock* block, int32_t bit, bool on);

// -------------------------------------------------------------- serialiser
// 100 rows of 167 bytes. Each record gets its index; after the row the live
// growth values take min(cap source, 1,000). False when the stream ran out;
// the records not reached keep their contents.
bool SerializeGrowthTable(CArchive& archive, GrowthTable* table);

// ----------------------------------------------------------------- queries
// Index 0..99 and word 0 in 0..1.
bool IsGrowthRecordInUse(const GrowthRecord* record);
// Of records 0..98 (99 is not visited), the index of the one whose first
// live counter (read capped) is largest; ties keep the lower index; -1
// when every counter is 0.
int32_t FindTopGrowthRecord(const GrowthTable* table);
