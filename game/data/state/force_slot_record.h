#pragma once
// ForceSlotRecord: the 40 force slot records of the realm mode, one
// game-side singleton, with their accessors, the achievement mark and the
// serialiser of the realm save.
//
// Sections: the record and its table, access, getters and setters,
// initialisers, the achievement mark, serialisation.

#include <cstddef>
#include <cstdint>

class CArchive;

inline constexpr int32_t kForceSlotCount = 40;
inline constexpr int32_t kForceSlotListCount = 9;
inline constexpr int32_t kForceSlotValueMax = 63;
inline constexpr int32_t kForceSlotWordLimit = 13;  // the word stays below 13
inline constexpr int32_t kForceSlotAchievedEvent = 13;

// ------------------------------------------------- the record and table
struct ForceSlotRecord {
  int16_t officers[kForceSlotListCount];  // 0..2102 or -1
  int16_t values[kForceSlotListCount];    // 0..63 or -1
  int16_t word;                           // 0..12 or -1; the setter keeps any negative
  uint8_t bytes[6];                       // bytes[2] != 0: achieved
};
static_assert(sizeof(ForceSlotRecord) == 44);
static_assert(offsetof(ForceSlotRecord, values) == 18);
static_assert(offsetof(ForceSlotRecord, word) == 36);
static_assert(offsetof(ForceSlotRecord, bytes) == 38);

struct ForceSlotTable {
  ForceSlotRecord records[kForceSlotCount];
};
static_assert(sizeof(ForceSlotTable) == 1760);

// ------------------------------------------------------------- access
// The singleton, or null while it does not exist.
ForceSlotTable* GetForceSlotTable();
ForceSlotRecord* GetForceSlotRecord(ForceSlotTable* table, int32_t i);  // 0..39

// ------------------------------------------------ getters and setters
// Element 0..8 of the officer list takes 0..2102 or -1, of the value list
// 0..63 or -1; the word takes any value below 13 that the signed 16-bit
// word holds, negative ones included. Other elements and values are
// ignored; getters give -1 for them and for a stored value outside 0..2102,
// 0..63 and 0..12.
void SetForceSlotOfficer(ForceSlotRecord* record, int32_t element, int32_t officer);
int32_t GetForceSlotOfficer(const ForceSlotRecord* record, int32_t element);
void SetForceSlotValue(ForceSlotRecord* record, int32_t element, int32_t value);
int32_t GetForceSlotValue(const ForceSlotRecord* record, int32_t element);
void SetForceSlotWord(ForceSlotRecord* record, int32_t value);
int32_t GetForceSlotWord(const ForceSlotRecord* record);
// The achieved byte, unsigned (0 for a null record).
int32_t GetForceSlotAchieved(const ForceSlotRecord* record);

// ------------------------------------------------------- initialisers
// Both lists and the word -1, the six bytes 0.
void InitForceSlotRecord(ForceSlotRecord* record);
// Every record of the table so.
void InitForceSlots(ForceSlotTable* table);

// ------------------------------------------------- the achievement mark
// Reports achievement event 13 and sets the achieved byte to 1.
void MarkForceSlotAchieved(ForceSlotRecord* record);

// ------------------------------------------------------ serialisation
// Per record the nine officers, the nine values and the word (16-bit each),
// then the six bytes: 44 bytes, 1,760 in all. False, with the table as it
// was, when the archive runs out.
bool SerializeForceSlotTable(CArchive* archive, ForceSlotTable* table);
