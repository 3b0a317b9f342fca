/*
 * Holds the rules of the force table: resetting records, converting them from and to scenario
 * data, bounded field access, founding a force and serialising. A record is in use exactly when
 * its leader is a valid officer; ReleaseInfluence ends that by setting the leader to -1, and
 * CreateForce takes the first record without one. Most setters check their value, and the getters
 * of ids bound it again, because conversions, markers and the archive write fields directly. The
 * singleton must be registered with its initialiser before it is created, which
 * AllocateInfluenceTable does in that order.
 */
#include "game/data/state/influence_record.h"

// Sections: table life, initial resources, initialisers, scenario
// conversions, record access, getters and setters, rules, serialisation.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "game/data/state/bounded_field.h"
#include "game/data/state/clamped_counter.h"
#include "game/data/state/game_singletons.h"
#include "game/data/state/master_field.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/scenario_source_tables.h"
#include "game/data/state/state_services.h"
#include "game/data/tables/serial_stream.h"

namespace {

constexpr int32_t kLandCount = 24;


// Unlike StoreOfficerBelowLimit, this turns every value that is no officer into -1, negative ones
// included.
int16_t OfficerOrNone(int32_t value) { return static_cast<int16_t>(IsOfficer(value) ? value : -1); }

// The leading officers are only tested against the upper bound: a negative
// value is kept as given (callers mark records with it), a larger value
// becomes -1. A value the 16-bit word cannot hold is ignored.
void StoreOfficerBelowLimit(int16_t* field, int32_t value) {
  // Only the low end needs this test, since a value too large for the word is also above
  // kLastOfficer and becomes -1 below.
  if (value < INT16_MIN) return;
  *field = static_cast<int16_t>(value <= kLastOfficer ? value : -1);
}

// `limit` is exclusive: with 24, value 23 is kept and 24 becomes -1.
int16_t IdOrNone(int32_t value, int32_t limit) {
  return static_cast<int16_t>(value >= 0 && value < limit ? value : -1);
}

// The creator runs this on the zeroed block.
void InitInfluenceSingleton(void* block) {
  auto* table = static_cast<InfluenceTable*>(block);
  // The order matters: the construction leaves the state block as zero bytes, and the reset then
  // puts -1 into its officer and land fields. Neither step writes nameId, which keeps the zero of
  // the new block.
  ConstructInfluenceTable(table);
  ResetForceTable(table);
}

bool AllocateInfluenceTable() {
  // The initialiser has to be set first, because the creation on the next line is what runs it.
  SetGameSingletonInitialiser(GAME_SINGLETON_INFLUENCE_TABLE, InitInfluenceSingleton);
  return CreateGameSingleton(GAME_SINGLETON_INFLUENCE_TABLE);
}

void ReleaseInfluenceTable() { ReleaseGameSingleton(GAME_SINGLETON_INFLUENCE_TABLE); }

}  // namespace

// ----------------------------------------------------------------- table life

InfluenceTable* GetInfluenceTable() {
  return static_cast<InfluenceTable*>(GetGameSingleton(GAME_SINGLETON_INFLUENCE_TABLE));
}

// A new game re-initialises the realm tables through the realm's own rules,
// not through the game state's reset.
const GameStateTableOps kInfluenceTableOps = {
    "InfluenceTable", AllocateInfluenceTable, [] {}, ReleaseInfluenceTable, nullptr, nullptr,
};

// Covers only part of a record: second, third, members, nameId and colour are not touched, so
// ResetForceTable has to follow before those fields are read.
void ConstructInfluenceTable(InfluenceTable* table) {
  if (table == nullptr) return;
  for (InfluenceRecord& record : table->records) {
    record.leader = -1;
    record.homeLand = -1;
    record.scenarioValue = 0;
    ClearCounterBlock(&record.resources);
    ClearInfluenceStateBytes(&record.state);
    for (RelationEntry& entry : record.relations) InitRelationEntry(&entry);
  }
}

// ---------------------------------------------------------------- initialisers

void InitInfluenceState(InfluenceState* state) {
  // Officer and land fields get -1 because 0 is a valid id for both; the counts, value and plain
  // bytes start at 0.
  if (state == nullptr) return;
  std::fill(std::begin(state->counts), std::end(state->counts), uint16_t{0});
  state->stateOfficer = -1;
  std::fill(std::begin(state->officers), std::end(state->officers), int16_t{-1});
  state->value = 0;
  std::fill(std::begin(state->landBytes), std::end(state->landBytes), int8_t{-1});
  std::fill(std::begin(state->bytes), std::end(state->bytes), uint8_t{0});
}

// Differs from InitInfluenceState: the officer and land fields end as 0, which reads as a valid id
// and not as none.
void ClearInfluenceStateBytes(InfluenceState* state) {
  if (state != nullptr) std::memset(state, 0, sizeof *state);
}

void InitRelationEntry(RelationEntry* entry) {
  if (entry != nullptr) *entry = RelationEntry{};
}

// Resets everything except nameId, which survives so that a force name can outlast the force;
// InitInfluenceRecordFull drops it too.
void InitInfluenceRecord(InfluenceRecord* record) {
  if (record == nullptr) return;
  record->leader = -1;
  record->second = -1;
  record->third = -1;
  std::fill(std::begin(record->members), std::end(record->members), int16_t{-1});
  record->homeLand = -1;
  record->colour = -1;
  record->scenarioValue = 0;
  ClearInfluenceState(record);
  for (RelationEntry& entry : record->relations) InitRelationEntry(&entry);
}

void InitInfluenceRecordFull(InfluenceRecord* record) {
  if (record == nullptr) return;
  InitInfluenceRecord(record);
  record->nameId = -1;
}

void ClearInfluenceState(InfluenceRecord* record) {
  if (record == nullptr) return;
  ClearCounterBlock(&record->resources);
  InitInfluenceState(&record->state);
}

// Clearing the leader is what frees the record. The second and third officers, members, name and
// colour stay behind until CreateForce reuses the record, and the entries other forces hold about
// this one are not changed.
void ReleaseInfluence(InfluenceRecord* record) {
  if (record == nullptr) return;
  record->leader = -1;
  record->homeLand = -1;
  record->scenarioValue = 0;
  ClearCounterBlock(&record->resources);
  ClearInfluenceStateBytes(&record->state);
  for (RelationEntry& entry : record->relations) InitRelationEntry(&entry);
}

void ResetForceTable(InfluenceTable* table) {
  if (table == nullptr) return;
  for (InfluenceRecord& record : table->records) InitInfluenceRecord(&record);
}

// ------------------------------------------------------- scenario conversions

void InitForceTable(InfluenceTable* table, const ScenarioInfluenceTable* scenario) {
  if (table == nullptr || scenario == nullptr) return;
  for (int32_t i = 0; i < kInfluenceCount; ++i) {
    InfluenceRecord& record = table->records[i];
    const ScenarioInfluenceRecord& source = scenario->records[i];
    // Resources and state are not taken from the scenario record, so they are emptied here and do
    // not carry over from an earlier game.
    ClearInfluenceState(&record);
    record.leader = OfficerOrNone(source.leader);
    record.second = OfficerOrNone(source.second);
    record.third = OfficerOrNone(source.third);
    for (int32_t m = 0; m < kInfluenceMemberCount; ++m) {
      record.members[m] = OfficerOrNone(source.members[m]);
    }
    record.nameId = IdOrNone(source.nameId, kInfluenceNameIdLimit);
    record.homeLand = IdOrNone(source.homeLand, kLandCount);
    record.colour = IdOrNone(source.colour, kInfluenceColourLimit);
    // Copied without a bound, unlike the ids above, where an invalid source value becomes -1.
    record.scenarioValue = source.scenarioValue;
    for (int32_t j = 0; j < kInfluenceCount; ++j) {
      // Only the relation byte is loaded; the other three bytes of the entry keep what they held,
      // so a caller wanting them cleared must reset the table first.
      record.relations[j].relation = source.relations[j];
    }
  }
}

// Also changes the live table: each record loses its resources and state on the way, so anything
// still needed from them must be read before this call.
void StoreForceTable(InfluenceTable* table, ScenarioInfluenceTable* scenario) {
  if (table == nullptr || scenario == nullptr) return;
  const auto storeOfficer = [](int16_t* to, int16_t officer) {
    // An officer value that is neither valid nor -1, such as a negative marker of -2, leaves the
    // scenario field as it was. The name, land and colour ids below are written in any case, as -1
    // when invalid.
    if (IsIdOrNone(officer, 0, kLastOfficer)) *to = officer;
  };
  for (int32_t i = 0; i < kInfluenceCount; ++i) {
    InfluenceRecord& record = table->records[i];
    ScenarioInfluenceRecord& target = scenario->records[i];
    ClearInfluenceState(&record);
    storeOfficer(&target.leader, record.leader);
    storeOfficer(&target.second, record.second);
    storeOfficer(&target.third, record.third);
    for (int32_t m = 0; m < kInfluenceMemberCount; ++m) {
      storeOfficer(&target.members[m], record.members[m]);
    }
    target.nameId = IdOrNone(record.nameId, kInfluenceNameIdLimit);
    target.homeLand = IdOrNone(record.homeLand, kLandCount);
    target.colour = IdOrNone(record.colour, kInfluenceColourLimit);
    target.scenarioValue = record.scenarioValue;
    for (int32_t j = 0; j < kInfluenceCount; ++j) {
      target.relations[j] = record.relations[j].relation;
    }
  }
}

// -------------------------------------------------------------- record access

InfluenceRecord* GetInfluenceRecord(InfluenceTable* table, int32_t i) {
  if (table == nullptr || i < 0 || i >= kInfluenceCount) return nullptr;
  return &table->records[i];
}

// The leader alone decides; a record with members but a leader of -1, or a negative marker as
// leader, counts as free.
bool IsInfluenceInUse(const InfluenceRecord* record) {
  return record != nullptr && IsOfficer(record->leader);
}

// -------------------------------------------------------- getters and setters

void SetInfluenceLeader(InfluenceRecord* record, int32_t officer) {
  // A marker such as -3 is stored unchanged, but GetInfluenceLeader returns -1 for it, so code
  // that tells markers apart has to read the field itself.
  if (record != nullptr) StoreOfficerBelowLimit(&record->leader, officer);
}

void SetInfluenceSecond(InfluenceRecord* record, int32_t officer) {
  if (record != nullptr) StoreOfficerBelowLimit(&record->second, officer);
}

void SetInfluenceThird(InfluenceRecord* record, int32_t officer) {
  if (record != nullptr) StoreOfficerBelowLimit(&record->third, officer);
}

void SetInfluenceMember(InfluenceRecord* record, int32_t member, int32_t officer) {
  if (record == nullptr || member < 0 || member >= kInfluenceMemberCount) return;
  // Members take no markers: any negative value is stored as -1, which FindMemberSlot can never
  // match.
  record->members[member] = OfficerOrNone(officer);
}

int32_t GetInfluenceLeader(const InfluenceRecord* record) {
  return record != nullptr ? BoundedValue(record->leader, 0, kLastOfficer) : -1;
}

int32_t GetInfluenceSecond(const InfluenceRecord* record) {
  return record != nullptr ? BoundedValue(record->second, 0, kLastOfficer) : -1;
}

int32_t GetInfluenceThird(const InfluenceRecord* record) {
  return record != nullptr ? BoundedValue(record->third, 0, kLastOfficer) : -1;
}

int32_t GetInfluenceMember(const InfluenceRecord* record, int32_t member) {
  if (record == nullptr || member < 0 || member >= kInfluenceMemberCount) return -1;
  return BoundedValue(record->members[member], 0, kLastOfficer);
}

void SetInfluenceNameId(InfluenceRecord* record, int32_t nameId) {
  if (record != nullptr) record->nameId = IdOrNone(nameId, kInfluenceNameIdLimit);
}

void SetInfluenceHomeLand(InfluenceRecord* record, int32_t land) {
  if (record != nullptr) record->homeLand = IdOrNone(land, kLandCount);
}

void SetInfluenceColour(InfluenceRecord* record, int32_t colour) {
  if (record != nullptr) record->colour = IdOrNone(colour, kInfluenceColourLimit);
}

int32_t GetInfluenceNameId(const InfluenceRecord* record) {
  return record != nullptr ? BoundedValue(record->nameId, 0, kInfluenceNameIdLimit - 1) : -1;
}

int32_t GetInfluenceHomeLand(const InfluenceRecord* record) {
  return record != nullptr ? BoundedValue(record->homeLand, 0, kLandCount - 1) : -1;
}

int32_t GetInfluenceColour(const InfluenceRecord* record) {
  return record != nullptr ? BoundedValue(record->colour, 0, kInfluenceColourLimit - 1) : -1;
}

void SetInfluenceScenarioValue(InfluenceRecord* record, int32_t value) {
  // No range check: only the low 16 bits are kept, so 40,000 is stored as -25,536.
  if (record != nullptr) record->scenarioValue = static_cast<int16_t>(value);
}

int32_t GetInfluenceScenarioValue(const InfluenceRecord* record) {
  return record != nullptr ? record->scenarioValue : 0;
}

CounterBlock* GetInfluenceResources(InfluenceRecord* record) {
  return record != nullptr ? &record->resources : nullptr;
}

InfluenceState* GetInfluenceState(InfluenceRecord* record) {
  return record != nullptr ? &record->state : nullptr;
}

RelationEntry* GetInfluenceRelation(InfluenceRecord* record, int32_t influence) {
  // A force's own index is accepted too, as the relations array has an entry for every record
  // including itself.
  if (record == nullptr || influence < 0 || influence >= kInfluenceCount) return nullptr;
  return &record->relations[influence];
}

void SetInfluenceCount(InfluenceState* state, int32_t element, int32_t count) {
  if (state == nullptr || element < 0 || element >= 2) return;
  // A count outside the range is dropped and the old one stays, whereas SetInfluenceValue cuts a
  // large value to its maximum.
  if (count >= 0 && count <= kInfluenceCountMax) {
    state->counts[element] = static_cast<uint16_t>(count);
  }
}

int32_t GetInfluenceCount(const InfluenceState* state, int32_t element) {
  if (state == nullptr || element < 0 || element >= 2) return 0;
  // The last argument makes a stored count above the maximum read as 0, where the id getters fall
  // back to -1.
  return BoundedValue(state->counts[element], 0, kInfluenceCountMax, 0);
}

void SetInfluenceStateOfficer(InfluenceState* state, int32_t officer) {
  // Accepts real officers only, so -1 leaves the field unchanged; InitInfluenceState is what sets
  // it to none. SetInfluenceOfficer, in contrast, takes -1 as well.
  if (state != nullptr && IsOfficer(officer)) state->stateOfficer = static_cast<int16_t>(officer);
}

int32_t GetInfluenceStateOfficer(const InfluenceState* state) {
  return state != nullptr ? BoundedValue(state->stateOfficer, 0, kLastOfficer) : -1;
}

void SetInfluenceOfficer(InfluenceState* state, int32_t element, int32_t officer) {
  if (state == nullptr || element < 0 || element >= kInfluenceOfficerListCount) return;
  if (IsIdOrNone(officer, 0, kLastOfficer)) state->officers[element] = static_cast<int16_t>(officer);
}

int32_t GetInfluenceOfficer(const InfluenceState* state, int32_t element) {
  if (state == nullptr || element < 0 || element >= kInfluenceOfficerListCount) return -1;
  return BoundedValue(state->officers[element], 0, kLastOfficer);
}

void SetInfluenceValue(InfluenceState* state, uint32_t value) {
  if (state != nullptr) state->value = std::min(value, kInfluenceValueMax);
}

uint32_t GetInfluenceValue(const InfluenceState* state) {
  // Bounded again on reading, since a value loaded from an archive has not passed through the
  // setter.
  return state != nullptr ? std::min(state->value, kInfluenceValueMax) : 0;
}

void SetInfluenceLandByte(InfluenceState* state, int32_t element, int32_t land) {
  if (state == nullptr || element < 0 || element >= 2) return;
  if (IsIdOrNone(land, 0, kLandCount - 1)) state->landBytes[element] = static_cast<int8_t>(land);
}

int32_t GetInfluenceLandByte(const InfluenceState* state, int32_t element) {
  if (state == nullptr || element < 0 || element >= 2) return -1;
  return BoundedValue(state->landBytes[element], 0, kLandCount - 1);
}

int32_t GetRelationByte0(const RelationEntry* entry) { return entry != nullptr ? entry->byte0 : 0; }

void SetRelationByte0(RelationEntry* entry, int32_t value) {
  // Keeps the low byte: 300 is stored as 44.
  if (entry != nullptr) entry->byte0 = static_cast<uint8_t>(value);
}

int32_t GetRelationValue(const RelationEntry* entry) {
  return entry != nullptr ? entry->relation : 0;
}

void SetRelationValue(RelationEntry* entry, int32_t value) {
  // The byte is signed, so values outside -128..127 wrap: 200 reads back as -56.
  if (entry != nullptr) entry->relation = static_cast<int8_t>(value);
}

// ---------------------------------------------------------------------- rules

void AddToInfluenceResources(const CounterBlock* amounts, InfluenceRecord* record) {
  if (record != nullptr) AddWithHistory(&record->resources, amounts);
}

// Gives the lowest land that no force calls home, or else the lowest of lands 8..23 with exactly
// one force. With every land taken once the answer is 8, then 9 once 8 has two. This places up to
// 24 + 16 = 40 forces before it returns -1.
int32_t ChooseHomeLand(const InfluenceTable* table) {
  if (table == nullptr) return -1;
  int32_t homes[kLandCount] = {};
  for (const InfluenceRecord& record : table->records) {
    // Records without a leader are skipped because they may still name a home land, which must not
    // block it.
    if (!IsOfficer(record.leader)) continue;
    if (record.homeLand >= 0 && record.homeLand < kLandCount) ++homes[record.homeLand];
  }
  for (int32_t land = 0; land < kLandCount; ++land) {
    if (homes[land] == 0) return land;
  }
  // Only lands 8..23 may take a second force.
  for (int32_t land = 8; land < kLandCount; ++land) {
    if (homes[land] == 1) return land;
  }
  return -1;
}

namespace {

// Indexed by land, so it has to keep one entry for each of the kLandCount lands; a missing one
// would silently read as colour 0.
constexpr int8_t kLandColours[kLandCount] = {0, 1, 2, 4, 7, 7, 4, 4, 0, 1, 2, 3,
                                             4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7};
constexpr int16_t kColourWithoutLand = 7;

// The parameter's thousandths divided in single precision and truncated;
// stored only inside the counter bounds.
void SetInitialResource(CounterBlock* resources, int32_t type, int32_t thousandths) {
  // For example 2,500 gives 2.5 and is stored as 2; -1,500 would give -1, as truncation goes
  // toward zero.
  const float amount = std::trunc(static_cast<float>(thousandths) / 1000.0f);
  // Tested while still a float, before the conversion to an integer. An amount out of bounds is
  // skipped, not clamped, so the counter keeps the value it had.
  if (amount < static_cast<float>(kCounterMin) || amount > static_cast<float>(kCounterMax)) return;
  SetCounterByType(resources, type, static_cast<int32_t>(amount));
}

}  // namespace

int32_t GetHomeLandColour(int32_t land) {
  // A force without a home comes here with land -1 and gets colour 7.
  if (land < 0 || land >= kLandCount) return kColourWithoutLand;
  return IdOrNone(kLandColours[land], kInfluenceColourLimit);
}

// Founds a force in the first free record and returns its index, or -1 when the table is missing
// or full. The home land, colour and starting resources follow from the state of the table and the
// services.
int32_t CreateForce(InfluenceTable* table, int32_t leader) {
  if (table == nullptr) return -1;
  int32_t index = -1;
  for (int32_t i = 0; i < kInfluenceCount; ++i) {
    if (!IsOfficer(table->records[i].leader)) {
      index = i;
      break;
    }
  }
  // Nothing has been written yet, so a full table is left exactly as it was.
  if (index < 0) return -1;
  // Chosen before the record changes, so the free record cannot count.
  const int32_t land = ChooseHomeLand(table);
  InfluenceRecord& record = table->records[index];
  // Clears what ReleaseInfluence left behind, such as old members, before the new values go in.
  // The record's nameId is kept, so the caller sets a new one if the force needs it.
  InitInfluenceRecord(&record);
  // A leader that is no officer still gets its record, led by none.
  record.leader = OfficerOrNone(leader);
  record.homeLand = IdOrNone(land, kLandCount);
  // Uses the home land just stored: with lands 0..2 taken, the force gets land 3 and table entry 4
  // as its colour. When no land was available, the stored -1 leads to colour 7.
  record.colour = static_cast<int16_t>(GetHomeLandColour(record.homeLand));
  int32_t initial[3] = {};
  const InitialResourceSource source = GetStateServices().initialResources;
  // Without the service, or when it returns false, the counters stay as InitInfluenceRecord
  // cleared them.
  if (source != nullptr && source(initial)) {
    // Counter 1 (type 2) first, then counter 2 (type 1), then counter 0.
    SetInitialResource(&record.resources, 2, initial[2]);
    SetInitialResource(&record.resources, 1, initial[1]);
    SetInitialResource(&record.resources, 0, initial[0]);
  }
  // The player's officer brings what it had gathered into its new force.
  if (IsOfficer(leader) && leader == GetPlayerOfficerIndex()) {
    OfficerRecord* officer = GetOfficerRecord(GetOfficerTable(), leader);
    if (CounterBlock* own = GetOfficerCounters(GetOfficerStateBlock(officer))) {
      // Comes after the starting amounts because those are stored over the counters, while this
      // adds to them.
      AddWithHistory(&record.resources, own);
      // Emptied only after the addition, so the amounts move to the force and are not held twice.
      SetCounterBlock(own, 0, 0, 0);
    }
  }
  return index;
}

int32_t CountInfluences(const InfluenceTable* table) {
  if (table == nullptr) return 0;
  // Uses the same test as the search in CreateForce, so a result of kInfluenceCount means that no
  // new force can be created.
  return static_cast<int32_t>(std::count_if(
      std::begin(table->records), std::end(table->records),
      [](const InfluenceRecord& record) { return IsOfficer(record.leader); }));
}

int32_t FindMemberSlot(const InfluenceRecord* record, int32_t officer) {
  // The officer check also keeps a search for -1 from matching an empty slot.
  if (record == nullptr || !IsOfficer(officer)) return -1;
  for (int32_t m = 0; m < kInfluenceMemberCount; ++m) {
    // The lowest slot wins if an officer appears twice. Only the members are searched, not the
    // leader, second or third officer.
    if (record->members[m] == officer) return m;
  }
  return -1;
}

// -------------------------------------------------------------- serialisation

namespace {

// Moves the fields of `record` without looking at the outcome.
void MoveInfluenceFields(CArchive* archive, InfluenceRecord* record) {
  // The order and width of these calls are the stored layout, for both directions, so moving,
  // adding or dropping one makes existing saves unreadable. Both serialisers share this function
  // to keep a single record and the table in the same format.
  archive->SerializeU16(&record->leader);
  archive->SerializeU16(&record->second);
  archive->SerializeU16(&record->third);
  archive->SerializeArray(record->members);
  archive->SerializeU16(&record->nameId);
  archive->SerializeU16(&record->homeLand);
  archive->SerializeU16(&record->colour);
  archive->SerializeU16(&record->scenarioValue);
  SerializeCounterBlock(archive, &record->resources);
  InfluenceState& state = record->state;
  archive->SerializeArray(state.counts);
  archive->SerializeU16(&state.stateOfficer);
  archive->SerializeArray(state.officers);
  archive->SerializeDword(&state.value);
  archive->SerializeArray(state.landBytes);
  archive->SerializeArray(state.bytes);
  for (RelationEntry& entry : record->relations) {
    // Moved byte by byte, with byte2 and byte3 included although no accessor here reads them, so
    // they survive a save and load.
    archive->SerializeByte(&entry.byte0);
    archive->SerializeByte(&entry.relation);
    archive->SerializeByte(&entry.byte2);
    archive->SerializeByte(&entry.byte3);
  }
}

}  // namespace

bool SerializeInfluenceRecord(CArchive* archive, InfluenceRecord* record) {
  if (archive == nullptr) return false;
  // The fields are moved on a copy, so an archive that runs out halfway does not leave a record
  // half old and half new.
  return SerializeThroughCopy(*archive, record, [&](InfluenceRecord& moved) {
    MoveInfluenceFields(archive, &moved);
  });
}

bool SerializeInfluenceTable(CArchive* archive, InfluenceTable* table) {
  if (archive == nullptr) return false;
  return SerializeThroughCopy(*archive, table, [&](InfluenceTable& moved) {
    // Calls the field mover directly and not SerializeInfluenceRecord, so that one copy covers the
    // whole table: a failure in a late record also discards the earlier ones.
    for (InfluenceRecord& record : moved.records) MoveInfluenceFields(archive, &record);
  });
}
