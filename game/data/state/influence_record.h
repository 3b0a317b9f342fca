#pragma once
// InfluenceRecord: the 40 influences (forces) of the realm mode, one
// game-side singleton, with their initialisers, the conversions from and to
// a scenario's influence table, the creation of a new force and the choice
// of its home land, and the serialiser of the realm save.
//
// Sections: the record and its table, the table's life, the initial
// resources of a new force, initialisers, scenario conversions, record access,
// field getters and setters, rules, serialisation.
//
// A record whose leader is not an officer id (0..2102) is free. Officer ids
// are 16-bit values 0..2102 or -1, land ids 0..23, influence ids 0..39.

#include <cstddef>
#include <cstdint>

#include "game/data/state/counter_block.h"
#include "game/data/state/game_state_table.h"

class CArchive;
struct ScenarioInfluenceTable;

inline constexpr int32_t kInfluenceCount = 40;
inline constexpr int32_t kInfluenceMemberCount = 5;
inline constexpr int32_t kInfluenceOfficerListCount = 9;
inline constexpr int32_t kInfluenceNameIdLimit = 58;  // ids 0..57
inline constexpr int32_t kInfluenceColourLimit = 13;  // colours 0..12
inline constexpr int32_t kInfluenceCountMax = 999;
inline constexpr uint32_t kInfluenceValueMax = 100000;
inline constexpr uint32_t kInfluenceRecordBytes = 228;

// ------------------------------------------------- the record and table
// Byte 0 and bytes 2 and 3 travel with the relation but no rule here gives
// them a meaning.
struct RelationEntry {
  uint8_t byte0;
  int8_t relation;  // -128..127, moved by AddClampedByte
  uint8_t byte2;
  uint8_t byte3;
};
static_assert(sizeof(RelationEntry) == 4);

// The part of an influence that a running realm changes turn by turn.
struct InfluenceState {
  uint16_t counts[2];      // 0..999 each
  int16_t stateOfficer;    // 0..2102, -1
  int16_t officers[kInfluenceOfficerListCount];  // 0..2102 or -1
  uint32_t value;          // 0..100,000
  int8_t landBytes[2];     // 0..23 or -1 (stored as 255)
  uint8_t bytes[2];
};
static_assert(sizeof(InfluenceState) == 32);
static_assert(offsetof(InfluenceState, stateOfficer) == 4);
static_assert(offsetof(InfluenceState, officers) == 6);
static_assert(offsetof(InfluenceState, value) == 24);
static_assert(offsetof(InfluenceState, landBytes) == 28);

// The realm rules' names of the fields: leader is the influence's ruler,
// second and third the holders of positions 2 and 3 (position2Officer,
// position3Officer), members the five memberSlots, nameId the nameIndex,
// homeLand the colourIndex (0..23), colour the styleIndex (0..12),
// scenarioValue the sizeClass (0..3, the row of the start funds), resources
// the purse; in the state part counts[0] is frontMonth and counts[1]
// frontFlag, stateOfficer the campaignCommander, officers[0..7] the
// campaignOfficers and officers[8] the front officer, value the
// campaignStrength, landBytes the frontLand and targetLand, bytes the front
// word.
struct InfluenceRecord {
  int16_t leader;   // -1: the record is free
  int16_t second;
  int16_t third;
  int16_t members[kInfluenceMemberCount];
  int16_t nameId;   // 0..15 built-in name, 16..55 custom name record
  int16_t homeLand;
  int16_t colour;
  int16_t scenarioValue;
  CounterBlock resources;
  InfluenceState state;
  RelationEntry relations[kInfluenceCount];  // entry i: towards influence i
};
static_assert(sizeof(InfluenceRecord) == kInfluenceRecordBytes);
static_assert(offsetof(InfluenceRecord, members) == 6);
static_assert(offsetof(InfluenceRecord, nameId) == 16);
static_assert(offsetof(InfluenceRecord, homeLand) == 18);
static_assert(offsetof(InfluenceRecord, scenarioValue) == 22);
static_assert(offsetof(InfluenceRecord, resources) == 24);
static_assert(offsetof(InfluenceRecord, state) == 36);
static_assert(offsetof(InfluenceRecord, relations) == 68);

struct InfluenceTable {
  InfluenceRecord records[kInfluenceCount];
};
static_assert(sizeof(InfluenceTable) == 9120);

// --------------------------------------------------------- table life
// The influence singleton, or null while it does not exist.
InfluenceTable* GetInfluenceTable();
// The root's entry: creating the singleton gives it its initial state
// (ConstructInfluenceTable, then ResetForceTable).
extern const GameStateTableOps kInfluenceTableOps;

// Leader and home land -1, scenario value and the state part cleared, the
// relations constructed (cleared); everything else as it was.
void ConstructInfluenceTable(InfluenceTable* table);

// ---------------------------------- the initial resources of a new force
// The three initial resources are game parameters in thousandths, by
// resource type 0..2, read through the StateServices member
// `initialResources` (state_services.h) that the code loading the game
// parameters provides. Without it, or while it answers false, a new force
// starts without resources.

// -------------------------------------------------------- initialisers
// Every field to its default except the name id, which is kept.
void InitInfluenceRecord(InfluenceRecord* record);
// The same, and the name id to -1.
void InitInfluenceRecordFull(InfluenceRecord* record);
// Resources and the state part to their defaults, nothing else.
void ClearInfluenceState(InfluenceRecord* record);
// Frees the record: leader and home land -1, the scenario value, the
// resources and the state part cleared to zero, the relations cleared.
void ReleaseInfluence(InfluenceRecord* record);
// All 40 records to their defaults, with land bytes 255 and every name id
// kept.
void ResetForceTable(InfluenceTable* table);
// The state part's defaults: counts 0, officers -1, value 0, land bytes
// 255, the last two bytes 0; or all 32 bytes zero.
void InitInfluenceState(InfluenceState* state);
void ClearInfluenceStateBytes(InfluenceState* state);
void InitRelationEntry(RelationEntry* entry);

// ------------------------------------------------- scenario conversions
// A realm started from a scenario: each record's resources and state part
// to their defaults, then the officers (each 0..2102, else -1), name id
// (0..57), home land (0..23), colour (0..12) (each else -1), the scenario
// value and relation value i from the scenario.
void InitForceTable(InfluenceTable* table, const ScenarioInfluenceTable* scenario);
// The reverse, for a scenario being edited: the state part of every record
// is reset first as above, then the officers (0..2102 or -1; other values
// leave the scenario's word), name id, home land and colour (else -1), the
// scenario value and relation value i go into the scenario.
void StoreForceTable(InfluenceTable* table, ScenarioInfluenceTable* scenario);

// ------------------------------------------------------- record access
InfluenceRecord* GetInfluenceRecord(InfluenceTable* table, int32_t i);  // 0..39
// True when the leader is an officer id.
bool IsInfluenceInUse(const InfluenceRecord* record);

// ---------------------------------------------- getters and setters
// The leader, second and third officer setters store any value up to 2102,
// negative ones as given, and -1 for a larger value (a value beyond the
// 16-bit word is ignored). The member setter stores 0..2102 and -1 for any
// other value. Getters give the stored id, -1 outside 0..2102 or for a null
// record. Member 0..4; another member is ignored (getter -1).
void SetInfluenceLeader(InfluenceRecord* record, int32_t officer);
void SetInfluenceSecond(InfluenceRecord* record, int32_t officer);
void SetInfluenceThird(InfluenceRecord* record, int32_t officer);
void SetInfluenceMember(InfluenceRecord* record, int32_t member, int32_t officer);
int32_t GetInfluenceLeader(const InfluenceRecord* record);
int32_t GetInfluenceSecond(const InfluenceRecord* record);
int32_t GetInfluenceThird(const InfluenceRecord* record);
int32_t GetInfluenceMember(const InfluenceRecord* record, int32_t member);
// Name id 0..57, home land 0..23, colour 0..12; any other value stores -1.
void SetInfluenceNameId(InfluenceRecord* record, int32_t nameId);
void SetInfluenceHomeLand(InfluenceRecord* record, int32_t land);
void SetInfluenceColour(InfluenceRecord* record, int32_t colour);
int32_t GetInfluenceNameId(const InfluenceRecord* record);
int32_t GetInfluenceHomeLand(const InfluenceRecord* record);
int32_t GetInfluenceColour(const InfluenceRecord* record);
// Any value (0 for a null record).
void SetInfluenceScenarioValue(InfluenceRecord* record, int32_t value);
int32_t GetInfluenceScenarioValue(const InfluenceRecord* record);

// Reached by address; null for a null record (or a relation outside 0..39).
CounterBlock* GetInfluenceResources(InfluenceRecord* record);
InfluenceState* GetInfluenceState(InfluenceRecord* record);
RelationEntry* GetInfluenceRelation(InfluenceRecord* record, int32_t influence);

// The state part. Count 0..1 accepts 0..999; the state officer 0..2102;
// officer i (0..8) 0..2102 or -1; land byte i (0..1) 0..23 or -1; other
// values and elements are ignored. Getters give -1 (0 for counts) for a
// stored value outside its set or a bad element.
void SetInfluenceCount(InfluenceState* state, int32_t element, int32_t count);
int32_t GetInfluenceCount(const InfluenceState* state, int32_t element);
void SetInfluenceStateOfficer(InfluenceState* state, int32_t officer);
int32_t GetInfluenceStateOfficer(const InfluenceState* state);
void SetInfluenceOfficer(InfluenceState* state, int32_t element, int32_t officer);
int32_t GetInfluenceOfficer(const InfluenceState* state, int32_t element);
// Stores the value limited to 100,000.
void SetInfluenceValue(InfluenceState* state, uint32_t value);
uint32_t GetInfluenceValue(const InfluenceState* state);
void SetInfluenceLandByte(InfluenceState* state, int32_t element, int32_t land);
int32_t GetInfluenceLandByte(const InfluenceState* state, int32_t element);

// A relation entry's byte 0 and relation value, as stored.
int32_t GetRelationByte0(const RelationEntry* entry);
void SetRelationByte0(RelationEntry* entry, int32_t value);
int32_t GetRelationValue(const RelationEntry* entry);
void SetRelationValue(RelationEntry* entry, int32_t value);

// -------------------------------------------------------------- rules
// Adds a block of three amounts to the record's resources (AddWithHistory).
void AddToInfluenceResources(const CounterBlock* amounts, InfluenceRecord* record);

// The home land for a new force: the lowest land no influence in use calls
// home; else the lowest land 8..23 that exactly one calls home; else -1.
int32_t ChooseHomeLand(const InfluenceTable* table);
// The colour a force takes from its home land: 7 without a land (outside
// 0..23), -1 when the land's entry is no colour 0..12.
int32_t GetHomeLandColour(int32_t land);

// Takes the first free record for a new force led by `leader` (-1 when it
// is not an officer id, which leaves the record free): record defaults
// (name id kept), home land from ChooseHomeLand and the colour of that land
// (7 without one), the initial resources, and, when the leader is the
// player's officer, that officer's counters moved into the force. Returns
// the record's index; -1, with nothing changed, when every record is taken.
int32_t CreateForce(InfluenceTable* table, int32_t leader);

// Records in use.
int32_t CountInfluences(const InfluenceTable* table);
// The member slot 0..4 that holds the officer, or -1.
int32_t FindMemberSlot(const InfluenceRecord* record, int32_t officer);

// ------------------------------------------------------ serialisation
// One record, 228 bytes: the three officers, the members, name id, home
// land, colour and scenario value, the resources (counter 0, counter 2,
// counter 1), the two counts, the state officer and the nine officers, the
// value, the four bytes, then the 40 relation entries byte by byte. False,
// with the record as it was, when the archive runs out.
bool SerializeInfluenceRecord(CArchive* archive, InfluenceRecord* record);
// The 40 records in index order; a short archive leaves every record as it
// was and gives false.
bool SerializeInfluenceTable(CArchive* archive, InfluenceTable* table);
