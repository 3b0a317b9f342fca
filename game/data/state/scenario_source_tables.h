#pragma once
// ScenarioSourceTables: the influence, officer-slot and land tables a
// scenario provides, as they sit at the head of the edit-scenario block,
// with their accessors and the readers of a scenario file's tables.
//
// Sections: records, the block head, accessors, initialisers, scenario file
// readers.
//
// These are the scenario's own words, kept as the scenario file or the
// scenario editor gave them. Their setters keep ids in range, but the file
// readers copy what they read: the bounds are applied when a realm starts
// from the scenario (InitForceTable, InitLandTable, SetRealmOfficerSlots).

#include <cstddef>
#include <cstdint>

class CArchive;

inline constexpr int32_t kScenarioInfluenceCount = 40;
inline constexpr int32_t kScenarioLandCount = 24;
inline constexpr int32_t kScenarioOfficerSlotCount = 20;
inline constexpr int32_t kScenarioMemberCount = 5;

// -------------------------------------------------------------- records
// One influence of a scenario: twelve words, then its relation towards
// every influence.
struct ScenarioInfluenceRecord {
  int16_t leader;
  int16_t second;
  int16_t third;
  int16_t members[kScenarioMemberCount];
  int16_t nameId;
  int16_t homeLand;
  int16_t colour;
  int16_t scenarioValue;
  int8_t relations[kScenarioInfluenceCount];
};
static_assert(sizeof(ScenarioInfluenceRecord) == 64);
static_assert(offsetof(ScenarioInfluenceRecord, members) == 6);
static_assert(offsetof(ScenarioInfluenceRecord, nameId) == 16);
static_assert(offsetof(ScenarioInfluenceRecord, scenarioValue) == 22);
static_assert(offsetof(ScenarioInfluenceRecord, relations) == 24);

struct ScenarioInfluenceTable {
  ScenarioInfluenceRecord records[kScenarioInfluenceCount];
};
static_assert(sizeof(ScenarioInfluenceTable) == 2560);

struct ScenarioLandRecord {
  int16_t rulingOfficer;
  uint8_t stateBytes[2];
};
static_assert(sizeof(ScenarioLandRecord) == 4);
static_assert(offsetof(ScenarioLandRecord, stateBytes) == 2);

struct ScenarioLandTable {
  ScenarioLandRecord records[kScenarioLandCount];
};
static_assert(sizeof(ScenarioLandTable) == 96);

struct ScenarioOfficerSlots {
  int16_t officers[kScenarioOfficerSlotCount];
};
static_assert(sizeof(ScenarioOfficerSlots) == 40);

// --------------------------------------------------------- the block head
// The first 2,700 bytes of the edit-scenario block; the officer entry areas
// and the tail follow and belong to the officer entry code.
struct EditScenarioHead {
  uint32_t leadWord;
  ScenarioInfluenceTable influences;
  ScenarioOfficerSlots officerSlots;
  ScenarioLandTable lands;
};
static_assert(sizeof(EditScenarioHead) == 2700);
static_assert(offsetof(EditScenarioHead, influences) == 4);
static_assert(offsetof(EditScenarioHead, officerSlots) == 2564);
static_assert(offsetof(EditScenarioHead, lands) == 2604);

// The head of the edit-scenario singleton, or null while it does not exist.
EditScenarioHead* GetEditScenarioHead();

// ------------------------------------------------------------- accessors
// Influence 0..39 (another influence: setters ignore, getters give -1 or,
// for the scenario value and relations, 0). Officers accept 0..2102 or -1
// and ignore other values; the name id stores 0..57, the home land 0..23
// and the colour 0..12, each storing -1 for any other value.
void SetScenarioLeader(ScenarioInfluenceTable* table, int32_t influence, int32_t officer);
void SetScenarioSecond(ScenarioInfluenceTable* table, int32_t influence, int32_t officer);
void SetScenarioThird(ScenarioInfluenceTable* table, int32_t influence, int32_t officer);
// Member 0..4; another member is ignored.
void SetScenarioMember(ScenarioInfluenceTable* table, int32_t influence, int32_t member,
                       int32_t officer);
void SetScenarioNameId(ScenarioInfluenceTable* table, int32_t influence, int32_t nameId);
void SetScenarioHomeLand(ScenarioInfluenceTable* table, int32_t influence, int32_t land);
void SetScenarioColour(ScenarioInfluenceTable* table, int32_t influence, int32_t colour);
void SetScenarioValue(ScenarioInfluenceTable* table, int32_t influence, int32_t value);
// Relation of influence i towards influence j, both 0..39; any value.
void SetScenarioRelation(ScenarioInfluenceTable* table, int32_t i, int32_t j, int32_t value);

// The stored words, without a bound test on their values.
int32_t GetScenarioLeader(const ScenarioInfluenceTable* table, int32_t influence);
int32_t GetScenarioSecond(const ScenarioInfluenceTable* table, int32_t influence);
int32_t GetScenarioThird(const ScenarioInfluenceTable* table, int32_t influence);
int32_t GetScenarioMember(const ScenarioInfluenceTable* table, int32_t influence, int32_t member);
int32_t GetScenarioNameId(const ScenarioInfluenceTable* table, int32_t influence);
int32_t GetScenarioHomeLand(const ScenarioInfluenceTable* table, int32_t influence);
int32_t GetScenarioColour(const ScenarioInfluenceTable* table, int32_t influence);
int32_t GetScenarioValue(const ScenarioInfluenceTable* table, int32_t influence);
int32_t GetScenarioRelation(const ScenarioInfluenceTable* table, int32_t i, int32_t j);

// Land 0..23: the ruling officer accepts 0..2102 or -1; state byte 0..1
// accepts 0..15. Other lands, elements and values are ignored.
void SetScenarioLandRuler(ScenarioLandTable* table, int32_t land, int32_t officer);
void SetScenarioLandState(ScenarioLandTable* table, int32_t land, int32_t element, int32_t value);
int32_t GetScenarioLandRuler(const ScenarioLandTable* table, int32_t land);  // -1 outside
// As stored (255: none); -1 for a land or element outside the table.
int32_t GetScenarioLandState(const ScenarioLandTable* table, int32_t land, int32_t element);

// Slot 0..19 accepts 0..2102 or -1.
void SetScenarioSlotOfficer(ScenarioOfficerSlots* slots, int32_t slot, int32_t officer);
int32_t GetScenarioSlotOfficer(const ScenarioOfficerSlots* slots, int32_t slot);  // -1 outside

// --------------------------------------------------------- initialisers
// Each clears its table whole (2,560, 96 and 40 bytes).
void ClearScenarioInfluences(ScenarioInfluenceTable* table);
void ClearScenarioLands(ScenarioLandTable* table);
void ClearScenarioOfficerSlots(ScenarioOfficerSlots* slots);

// ------------------------------------------------- scenario file readers
// Each reads one table of a scenario file from an archive pointed at the
// table's rows (16-bit words in the archive's byte order, bytes as they
// are) and copies the values as read. False, with the destination as it
// was, for a null argument, an archive that is not reading, or when the
// archive runs out.
// Table 0: one u16 into the low 16 bits of the lead word.
bool ReadScenarioLeadWord(CArchive* archive, uint32_t* leadWord);
// Table 1: per influence the twelve words, then the 40 relation bytes.
bool ReadScenarioInfluences(CArchive* archive, ScenarioInfluenceTable* table);
// Table 2: twenty u16.
bool ReadScenarioOfficerSlots(CArchive* archive, ScenarioOfficerSlots* slots);
// Table 3: per land the ruling officer, then the two state bytes.
bool ReadScenarioLands(CArchive* archive, ScenarioLandTable* table);
