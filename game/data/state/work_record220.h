#pragma once
// WorkRecord220: the records of the realm's 100 x 220 work table, with the
// 4-byte side entry and the 20-byte sub-entry they hold.
//
// Sections: the parts, the record, the table and its life, accessors.
//
// The table is a game-side singleton. Its initial state is not zero: the
// side entries and the sub-entry ids start as "none", which the accessors
// below rely on (a zeroed sub-entry 0 would read as present).

#include <cstddef>
#include <cstdint>

#include "game/data/state/game_state_table.h"

// ------------------------------------------------------------------ the parts
// A side entry: an id and two bytes that are valid in 0..19.
struct WorkSideEntry {
  int16_t id;  // -1: none
  int8_t bytes[2];
};
static_assert(sizeof(WorkSideEntry) == 4);

// id -1 and both bytes -1, so a new entry counts no valid byte.
void ConstructWorkSideEntry(WorkSideEntry* entry);
// -1 for a null entry.
int32_t GetWorkSideEntryId(const WorkSideEntry* entry);
// Byte 0 or 1; -1 for a null entry or another element.
int32_t GetWorkSideEntryByte(const WorkSideEntry* entry, int32_t element);
// How many of the two bytes lie in 0..19 (0 for a null entry).
int32_t CountWorkSideEntryBytes(const WorkSideEntry* entry);

struct WorkSubEntry {
  int32_t id;  // -1: none
  int32_t value4;
  uint8_t bytes8[3];
  uint8_t pad11;
  int32_t value12;
  int32_t value16;
};
static_assert(sizeof(WorkSubEntry) == 20);
static_assert(offsetof(WorkSubEntry, bytes8) == 8);
static_assert(offsetof(WorkSubEntry, value12) == 12);

// Four bytes and two 32-bit words, as the realm master file groups them.
struct WorkGroup12 {
  uint8_t bytes[4];
  uint32_t words[2];
};
static_assert(sizeof(WorkGroup12) == 12);

struct WorkRecord220MemberA {
  uint8_t kind;
  uint8_t pad1[3];
  uint16_t words[2];
};
static_assert(sizeof(WorkRecord220MemberA) == 8);

struct WorkRecord220MemberB {
  uint32_t words[6];
};
static_assert(sizeof(WorkRecord220MemberB) == 24);

// ----------------------------------------------------------------- the record
struct WorkRecord220 {
  uint8_t lead[2];
  uint8_t pad2[2];
  int32_t valueA;  // the master file holds its low half
  WorkGroup12 group8;
  int8_t bytes20[8];
  uint32_t flags[2];  // bits 0..63
  uint16_t flagWord;  // bit 0 of its first byte is a flag
  uint16_t word38;
  WorkSideEntry sides[2];  // [0]: the first side
  WorkSubEntry subEntries[3];
  int8_t bytes108[7];
  uint8_t pad115;
  int32_t valueB;
  WorkGroup12 block120;
  int32_t valueC;
  int32_t valueD;
  int32_t valueE;
  int32_t valueF;
  int32_t valueG;
  int32_t valueH;
  int32_t valueI;
  int32_t words160[2];
  int8_t byteJ;
  uint8_t bytes169[17];
  uint8_t pad186[2];
  WorkRecord220MemberA memberA;
  WorkRecord220MemberB memberB;
};
static_assert(sizeof(WorkRecord220) == 220);
static_assert(offsetof(WorkRecord220, valueA) == 4);
static_assert(offsetof(WorkRecord220, group8) == 8);
static_assert(offsetof(WorkRecord220, bytes20) == 20);
static_assert(offsetof(WorkRecord220, flags) == 28);
static_assert(offsetof(WorkRecord220, flagWord) == 36);
static_assert(offsetof(WorkRecord220, sides) == 40);
static_assert(offsetof(WorkRecord220, subEntries) == 48);
static_assert(offsetof(WorkRecord220, bytes108) == 108);
static_assert(offsetof(WorkRecord220, valueB) == 116);
static_assert(offsetof(WorkRecord220, block120) == 120);
static_assert(offsetof(WorkRecord220, valueC) == 132);
static_assert(offsetof(WorkRecord220, valueG) == 148);
static_assert(offsetof(WorkRecord220, byteJ) == 168);
static_assert(offsetof(WorkRecord220, memberA) == 188);
static_assert(offsetof(WorkRecord220, memberB) == 196);

// ----------------------------------------------------- the table and its life
inline constexpr int32_t kWorkRecord220Count = 100;

struct WorkRecord220Table {
  WorkRecord220 records[kWorkRecord220Count];
};
static_assert(sizeof(WorkRecord220Table) == 100 * 220);

// The leading words, counters (values G, H and I) cleared; the ids of the
// three sub-entries -1. The side entries keep what they hold.
void ResetWorkRecord220(WorkRecord220* record);
// A new record: its side entries constructed, then ResetWorkRecord220.
void ConstructWorkRecord220(WorkRecord220* record);
// Every record of a table constructed (the singleton's initialiser).
void ConstructWorkRecord220Table(WorkRecord220Table* table);

// The catalogue entry of the singleton: creation attaches the initialiser
// above before the block is made.
extern const GameStateTableOps kWorkRecord220TableOps;

WorkRecord220Table* GetWorkRecord220Table();  // the singleton, or null
// Null for a null table or an index outside 0..99.
WorkRecord220* GetWorkRecord220(WorkRecord220Table* table, int32_t n);
const WorkRecord220* GetWorkRecord220(const WorkRecord220Table* table, int32_t n);

// ------------------------------------------------------------------ accessors
enum WORK_RECORD220_FIELD_ID : uint8_t {
  WORK_RECORD220_VALUE_A,
  WORK_RECORD220_BYTE,       // element 0..7; -1 for another element
  WORK_RECORD220_BYTE108,    // element 0..6; -1 for another element
  WORK_RECORD220_VALUE_B,
  WORK_RECORD220_VALUE_C,
  WORK_RECORD220_VALUE_D,
  WORK_RECORD220_VALUE_E,
  WORK_RECORD220_VALUE_F,
  WORK_RECORD220_VALUE_G,
  WORK_RECORD220_VALUE_H,
  WORK_RECORD220_VALUE_I,
  WORK_RECORD220_BYTE_J,
  WORK_RECORD220_FIELD_COUNT,
};
// As stored; -1 for a null record.
int32_t GetWorkRecord220Field(const WorkRecord220* record, WORK_RECORD220_FIELD_ID id,
                              int32_t element = 0);
bool TestWorkRecord220Flag(const WorkRecord220* record, int32_t bit);  // 0..63
bool TestWorkRecord220FlagByte(const WorkRecord220* record);           // bit 0
bool IsWorkRecord220ValueGPositive(const WorkRecord220* record);

// The first side entry for true, the second for false; null for null.
WorkSideEntry* GetWorkRecord220Side(WorkRecord220* record, bool first);
const WorkSideEntry* GetWorkRecord220Side(const WorkRecord220* record, bool first);
// Sub-entry 0..2; null for a null record or another element.
WorkSubEntry* GetWorkRecord220SubEntry(WorkRecord220* record, int32_t element);
const WorkSubEntry* GetWorkRecord220SubEntry(const WorkRecord220* record, int32_t element);
// True when sub-entry 0 holds an id (its first word is not -1).
bool HasWorkRecord220SubEntry(const WorkRecord220* record);

// The member blocks; null for a null record.
WorkGroup12* GetWorkRecord220Block(WorkRecord220* record);
WorkRecord220MemberA* GetWorkRecord220MemberA(WorkRecord220* record);
WorkRecord220MemberB* GetWorkRecord220MemberB(WorkRecord220* record);
