#pragma once
// StrategyEventRecord: the two strategy event tables of the realm (64 and
// 100 records of 80 bytes), the version stamp of their data, and the
// event-run table whose entries are grouped by strategy event id.
//
// Sections: the record, its tables, field accessors, the event-run table.
//
// The tables are game-side singletons: they exist from game-state
// initialisation until its release, and their getters answer null while
// they do not. The realm turn and the strategy events fill them; the
// accessors here only read, each with its own bound.

#include <cstddef>
#include <cstdint>

// Strategy event ids are 0..575; links and runs use 577 for "none".
inline constexpr int32_t kStrategyEventIdCount = 576;
inline constexpr int32_t kStrategyEventNone = 577;
inline constexpr uint32_t kStrategyEventInitialStamp = 0x12072200;

// ------------------------------------------------------------------ the record
struct StrategyEventLink {
  int16_t event;  // 0..575, anything else reads as none
  int16_t value;
};
static_assert(sizeof(StrategyEventLink) == 4);

struct StrategyEventRecord {
  uint8_t head;
  uint8_t pad1;
  int16_t values[10];
  uint16_t flagsA;  // bits 0..4
  uint16_t flagsB;  // bits 0..9
  uint8_t bytes[4];
  uint8_t byte30;   // moved by the table reader, read by no accessor
  uint8_t pad31;
  StrategyEventLink links[10];
  uint8_t byteE;
  int8_t byteF;
  uint8_t pad74[2];
  int8_t tail[3];
  uint8_t pad79;
};
static_assert(sizeof(StrategyEventRecord) == 80);
static_assert(offsetof(StrategyEventRecord, values) == 2);
static_assert(offsetof(StrategyEventRecord, flagsA) == 22);
static_assert(offsetof(StrategyEventRecord, flagsB) == 24);
static_assert(offsetof(StrategyEventRecord, bytes) == 26);
static_assert(offsetof(StrategyEventRecord, links) == 32);
static_assert(offsetof(StrategyEventRecord, byteE) == 72);
static_assert(offsetof(StrategyEventRecord, byteF) == 73);
static_assert(offsetof(StrategyEventRecord, tail) == 76);

// ------------------------------------------------------------------ its tables
// Named after the table of the realm master file that fills them: table 0
// holds 100 events, table 6 another 64.
struct RealmTable6 {
  StrategyEventRecord records[64];
};
struct RealmTable0 {
  StrategyEventRecord records[100];
};
static_assert(sizeof(RealmTable6) == 64 * 80);
static_assert(sizeof(RealmTable0) == 100 * 80);

// The singletons, or null while they do not exist.
RealmTable6* GetRealmTable6();
RealmTable0* GetRealmTable0();

// Null for a null table or an index outside 0..63 / 0..99.
StrategyEventRecord* GetStrategyEventRecord(RealmTable6* table, int32_t n);
const StrategyEventRecord* GetStrategyEventRecord(const RealmTable6* table, int32_t n);
StrategyEventRecord* GetStrategyEventRecord(RealmTable0* table, int32_t n);
const StrategyEventRecord* GetStrategyEventRecord(const RealmTable0* table, int32_t n);

// Version stamp of the strategy event data; starts as
// kStrategyEventInitialStamp.
uint32_t GetStrategyEventStamp();
void SetStrategyEventStamp(uint32_t stamp);

// ------------------------------------------------------------ field accessors
enum STRATEGY_EVENT_FIELD_ID : uint8_t {
  STRATEGY_EVENT_HEAD,        // as stored
  STRATEGY_EVENT_VALUE,       // element 0..9; -1 for another element
  STRATEGY_EVENT_BYTE,        // element 0..3, as stored
  STRATEGY_EVENT_LINK,        // pair 0..9: event 0..575, else 577
  STRATEGY_EVENT_LINK_VALUE,  // pair 0..9 as stored; 0 for another pair
  STRATEGY_EVENT_BYTE_E,      // as stored (unsigned)
  STRATEGY_EVENT_BYTE_F,      // as stored (signed)
  STRATEGY_EVENT_TAIL,        // element 0..2; -1 for another element
  STRATEGY_EVENT_FIELD_COUNT,
};
// -1 for a null record (577 and 0 for the two link fields).
int32_t GetStrategyEventField(const StrategyEventRecord* record, STRATEGY_EVENT_FIELD_ID id,
                              int32_t element = 0);
bool TestStrategyEventFlagA(const StrategyEventRecord* record, int32_t bit);  // 0..4
bool TestStrategyEventFlagB(const StrategyEventRecord* record, int32_t bit);  // 0..9
// True when any bit of flag word B is set.
bool HasStrategyEventFlagB(const StrategyEventRecord* record);

// ------------------------------------------------------- the event-run table
// 256 entries; the entries of one strategy event stand next to each other.
struct EventRunEntry {
  int16_t event;  // 577: none
  uint8_t pad2[2];
  uint8_t bytes4[3];
  uint8_t pad7;
  uint8_t bytes8[4];
  uint16_t word12;
  uint16_t word14;
  uint8_t bytes16[3];
  uint8_t pad19;
};
static_assert(sizeof(EventRunEntry) == 20);
static_assert(offsetof(EventRunEntry, bytes4) == 4);
static_assert(offsetof(EventRunEntry, bytes8) == 8);
static_assert(offsetof(EventRunEntry, word12) == 12);
static_assert(offsetof(EventRunEntry, bytes16) == 16);

inline constexpr int32_t kEventRunEntryCount = 256;

struct EventRunTable {
  EventRunEntry entries[kEventRunEntryCount];
};
static_assert(sizeof(EventRunTable) == 5120);

EventRunTable* GetEventRunTable();  // the singleton, or null

// Copies the run that starts at entry `start`: entries start, start + 1,
// ... while they hold the same event as entry `start`, that event is not
// 577 and the index stays below 256. Returns how many were copied; 0 for a
// null table, a start outside 0..255 or a start entry holding 577. At most
// `capacity` entries are written to `out`; the run is cut there.
int32_t CopyEventRun(const EventRunTable* table, int32_t start, EventRunEntry* out,
                     int32_t capacity);
