#pragma once
// AnimalRecord: the 280 animals; Table9Record, a table of 9 with the same
// layout and rules.
//
// Sections: record, table lifecycle, access, serialisers, helpers.

#include <cstddef>
#include <cstdint>

#include "game/data/state/game_state_table.h"
#include "game/data/tables/serial_stream.h"

struct AnimalRecord {
  int16_t person;    // 0..2269
  int16_t kind;      // 0..2917 or -1
  int16_t typeCode;  // 0..254
  int8_t byte4;      // 0..49
  uint8_t pad0;
  uint16_t stats[5];  // 0..500
  int8_t links[4];    // Table35Record 0..34 or -1
  uint8_t pad1[2];
  uint32_t value9;
  uint8_t byte10;
  uint8_t pad2;
  uint16_t word12;
  uint8_t flags;
  uint8_t pad3[3];
  uint32_t state;
  int32_t index;
  uint32_t savedState;
};
static_assert(sizeof(AnimalRecord) == 48);
static_assert(offsetof(AnimalRecord, stats) == 8);
static_assert(offsetof(AnimalRecord, links) == 18);
static_assert(offsetof(AnimalRecord, value9) == 24);
static_assert(offsetof(AnimalRecord, flags) == 32);
static_assert(offsetof(AnimalRecord, state) == 36);
static_assert(offsetof(AnimalRecord, index) == 40);

using Table9Record = AnimalRecord;

inline constexpr int32_t kAnimalRecordCount = 280;
inline constexpr int32_t kTable9RecordCount = 9;
inline constexpr uint32_t kAnimalRowBytes = 36;
// Fields 1..10 as they lie in memory: what CopyAnimalFields copies.
inline constexpr uint32_t kAnimalMasterBytes = 36;

struct AnimalTable {
  AnimalRecord records[kAnimalRecordCount];
};
struct Table9Table {
  Table9Record records[kTable9RecordCount];
};

// ------------------------------------------------------- table lifecycle
// Master fields zero but the four links (-1), state words 0, index -1.
void ConstructAnimalTable(AnimalTable* table);
void ResetAnimalTable(AnimalTable* table);
bool AllocateAnimalTable();
void ReleaseAnimalTable();
AnimalTable* GetAnimalTable();
void SaveAnimalTableState(AnimalTable* table);
void RevertAnimalTableState(AnimalTable* table);
extern const GameStateTableOps kAnimalTableOps;

void ConstructTable9Table(Table9Table* table);
void ResetTable9Table(Table9Table* table);
bool AllocateTable9Table();
void ReleaseTable9Table();
Table9Table* GetTable9Table();
extern const GameStateTableOps kTable9TableOps;

// ------------------------------------------------------------------ access
AnimalRecord* GetAnimalRecord(AnimalTable* table, int32_t n);
const AnimalRecord* GetAnimalRecord(const AnimalTable* table, int32_t n);
Table9Record* GetTable9Record(Table9Table* table, int32_t n);
const Table9Record* GetTable9Record(const Table9Table* table, int32_t n);

enum ANIMAL_FIELD_ID : uint8_t {
  ANIMAL_PERSON,     // 0..2269, else -1
  ANIMAL_KIND,       // as stored; set 0..2917 or -1
  ANIMAL_TYPE_CODE,  // 0..254, else -1
  ANIMAL_BYTE4,      // 0..49, else -1
  ANIMAL_STAT,       // element 0..4; set 0..500, read at most 500
  ANIMAL_LINK,       // element 0..3; Table35Record 0..34 or -1
  ANIMAL_VALUE9,
  ANIMAL_BYTE10,
  ANIMAL_WORD12,
  ANIMAL_INDEX,      // 0..279, else -1
  ANIMAL_FIELD_COUNT,
};
int32_t GetAnimalField(const AnimalRecord* record, ANIMAL_FIELD_ID id, int32_t element = 0);
void SetAnimalField(AnimalRecord* record, ANIMAL_FIELD_ID id, int32_t value, int32_t element = 0);
bool TestAnimalFlag(const AnimalRecord* record, int32_t bit);  // bits 0..7
void SetAnimalFlag(AnimalRecord* record, int32_t bit, bool on);

// ------------------------------------------------------------- serialisers
// Rows of 36 bytes; each record gets its index first and loses bit 0 of
// its state word after.
bool SerializeAnimalTable(CArchive& archive, AnimalTable* table);
bool SerializeTable9Table(CArchive& archive, Table9Table* table);

// ----------------------------------------------------------------- helpers
// Index 0..279 and person 0..2269.
bool IsAnimalValid(const AnimalRecord* record);
// Copies the master bytes; the destination's state words and index stay.
// Nothing when either is null or both are the same record.
void CopyAnimalFields(const AnimalRecord* source, AnimalRecord* destination);
