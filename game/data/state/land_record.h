#pragma once
// LandRecord: the 24 lands of the realm mode, one game-side singleton, with
// their accessors, the conversions from and to a scenario's land table and
// the serialiser of the realm save.
//
// Sections: the record and its table, access, getters and setters,
// initialisers, scenario conversions, serialisation.
//
// The singleton's creator gives every land its defaults (ruling officer -1,
// state bytes 255, the rest 0); InitLandRecord below is the same rule for
// one record.

#include <cstddef>
#include <cstdint>

class CArchive;
struct ScenarioLandTable;

inline constexpr int32_t kLandCount = 24;
inline constexpr uint8_t kLandStateNone = 255;
inline constexpr int32_t kLandStateMax = 15;

// ------------------------------------------------- the record and table
// The realm rules' names of the fields: rulingOfficer is the land's
// holder, stateBytes its two facility slots (facilitySlots: the facility
// kinds, 0 empty), adjustment its order value (orderValue) and bytes[0]
// its development level (developmentLevel).
struct LandRecord {
  int16_t rulingOfficer;   // 0..2102, -1 (the setter does not test it)
  uint8_t stateBytes[2];   // 0..15, 255 for none
  int8_t adjustment;       // -30..29 through AddClampedSmall; the setter allows less
  uint8_t bytes[3];
};
static_assert(sizeof(LandRecord) == 8);
static_assert(offsetof(LandRecord, stateBytes) == 2);
static_assert(offsetof(LandRecord, adjustment) == 4);
static_assert(offsetof(LandRecord, bytes) == 5);

struct LandTable {
  LandRecord records[kLandCount];
};
static_assert(sizeof(LandTable) == 192);

// ------------------------------------------------------------- access
// The singleton, or null while it does not exist.
LandTable* GetLandTable();
// Land 0..23 of `table`; null otherwise.
LandRecord* GetLandRecord(LandTable* table, int32_t land);
// Land 0..23 of the singleton; null otherwise and before the table exists.
LandRecord* GetLandRecord(int32_t land);

// ------------------------------------------------ getters and setters
// The ruling officer takes any value the signed 16-bit word holds (others
// are ignored) and is read back signed as stored; -1 for a null record.
void SetLandRuler(LandRecord* record, int32_t officer);
int32_t GetLandRuler(const LandRecord* record);
// State byte 0..1 takes any value below 16 down to -128, a negative one as
// its byte (-1 is 255, none); larger values are ignored. The getter gives
// 0..15, or -1 for any other byte, a bad element or a null record.
void SetLandState(LandRecord* record, int32_t element, int32_t value);
int32_t GetLandState(const LandRecord* record, int32_t element);
// Byte i (0..5) of the six after the ruling officer: the two state bytes,
// the adjustment and the three bytes, unsigned; -1 for another i.
int32_t GetLandByte(const LandRecord* record, int32_t i);
// The adjustment takes any value up to 29 that the signed byte holds
// (-128..29); other values are ignored. Only the adder keeps -30..29.
void SetLandAdjustment(LandRecord* record, int32_t value);
int32_t GetLandAdjustment(const LandRecord* record);
// Moves the adjustment within -30..29; returns the value now held.
int32_t AddLandAdjustment(LandRecord* record, int32_t amount);
// The first of the three bytes, any value.
void SetLandTrailingByte(LandRecord* record, int32_t value);
int32_t GetLandTrailingByte(const LandRecord* record);

// ------------------------------------------------------- initialisers
// Ruling officer -1, state bytes 255, the rest 0.
void InitLandRecord(LandRecord* record);
void ClearLandAdjustment(LandRecord* record);

// ------------------------------------------------ scenario conversions
// A realm started from a scenario: every land's adjustment 0, its ruling
// officer copied from the scenario as it is, each state byte taken when at
// most 15 (otherwise the land keeps its byte).
void InitLandTable(LandTable* table, const ScenarioLandTable* scenario);
// The reverse, for a scenario being edited: the ruling officer when it is
// 0..2102 or -1, each state byte when at most 15.
void StoreLandTable(const LandTable* table, ScenarioLandTable* scenario);

// ------------------------------------------------------ serialisation
// Per land the ruling officer, then the six bytes in order: 192 bytes.
// False, with the table as it was, when the archive runs out.
bool SerializeLandTable(CArchive* archive, LandTable* table);

// ------------------------------------------------------- unheld lands
// Writes the indices of the lands whose ruling officer lies outside
// 0..2102 to `lands` (room for kLandCount) in land order and returns their
// count; 0 before the table exists.
int32_t CollectUnheldLands(int32_t* lands);
