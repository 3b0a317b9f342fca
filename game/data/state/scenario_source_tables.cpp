/*
 * Holds the bounds-checked access to a scenario's influence, officer-slot and land tables, and the
 * readers that fill them from a file. The accessors find a record through MasterRecordAt, or test
 * the slot index directly, before touching a word. Setters filter ids, either by ignoring a bad
 * one or by storing -1, while the readers copy words unfiltered, so a getter may return an id that
 * no setter would accept. The readers work on a temporary and replace the destination at the end.
 * The tables carry no state besides their words.
 */
#include "game/data/state/scenario_source_tables.h"

// Sections: the block head, accessors, initialisers, scenario file readers.

#include <cstring>

#include "game/data/state/bounded_field.h"
#include "game/data/state/game_singletons.h"
#include "game/data/state/master_field.h"
#include "game/data/state/officer_record.h"
#include "game/data/tables/serial_stream.h"

namespace {

// A refused officer leaves the old word in place: 2103 written over 7 keeps 7, while -1 is
// accepted and empties the word. The range test comes before the cast, so a large id cannot wrap
// into a valid one.
void SetOfficerWord(int16_t* word, int32_t officer) {
  if (IsIdOrNone(officer, 0, kLastOfficer)) *word = static_cast<int16_t>(officer);
}

// Unlike SetOfficerWord, a bad value here replaces the old one with -1. The upper bound is
// exclusive: with count 24, 23 is kept and 24 becomes -1.
int16_t IdOrNone(int32_t value, int32_t count) {
  return static_cast<int16_t>(value >= 0 && value < count ? value : -1);
}

}  // namespace

// ------------------------------------------------------------ the block head

EditScenarioHead* GetEditScenarioHead() {
  // The head lies at the very start of the block, so the block's address is used as it is.
  return static_cast<EditScenarioHead*>(GetGameSingleton(GAME_SINGLETON_EDIT_SCENARIO));
}

// ------------------------------------------------------------------ accessors

void SetScenarioLeader(ScenarioInfluenceTable* table, int32_t influence, int32_t officer) {
  // The record pointer is declared in the condition, so an index without a record skips the write.
  if (ScenarioInfluenceRecord* record = MasterRecordAt(table, influence)) {
    SetOfficerWord(&record->leader, officer);
  }
}

void SetScenarioSecond(ScenarioInfluenceTable* table, int32_t influence, int32_t officer) {
  if (ScenarioInfluenceRecord* record = MasterRecordAt(table, influence)) {
    SetOfficerWord(&record->second, officer);
  }
}

void SetScenarioThird(ScenarioInfluenceTable* table, int32_t influence, int32_t officer) {
  if (ScenarioInfluenceRecord* record = MasterRecordAt(table, influence)) {
    SetOfficerWord(&record->third, officer);
  }
}

void SetScenarioMember(ScenarioInfluenceTable* table, int32_t influence, int32_t member,
                       int32_t officer) {
  ScenarioInfluenceRecord* record = MasterRecordAt(table, influence);
  // The member index needs its own test, since MasterRecordAt checks the influence alone. Member 5
  // would land on the name id, the word that follows the five members.
  if (record == nullptr || member < 0 || member >= kScenarioMemberCount) return;
  SetOfficerWord(&record->members[member], officer);
}

void SetScenarioNameId(ScenarioInfluenceTable* table, int32_t influence, int32_t nameId) {
  if (ScenarioInfluenceRecord* record = MasterRecordAt(table, influence)) {
    // Ids 0..57 are kept; 58 is stored as -1.
    record->nameId = IdOrNone(nameId, 58);
  }
}

void SetScenarioHomeLand(ScenarioInfluenceTable* table, int32_t influence, int32_t land) {
  if (ScenarioInfluenceRecord* record = MasterRecordAt(table, influence)) {
    record->homeLand = IdOrNone(land, kScenarioLandCount);
  }
}

void SetScenarioColour(ScenarioInfluenceTable* table, int32_t influence, int32_t colour) {
  if (ScenarioInfluenceRecord* record = MasterRecordAt(table, influence)) {
    // Colours 0..12 are kept; 13 is stored as -1.
    record->colour = IdOrNone(colour, 13);
  }
}

void SetScenarioValue(ScenarioInfluenceTable* table, int32_t influence, int32_t value) {
  if (ScenarioInfluenceRecord* record = MasterRecordAt(table, influence)) {
    // No bounds apply, but the word has 16 bits: 40,000 would read back as -25,536.
    record->scenarioValue = static_cast<int16_t>(value);
  }
}

void SetScenarioRelation(ScenarioInfluenceTable* table, int32_t i, int32_t j, int32_t value) {
  ScenarioInfluenceRecord* record = MasterRecordAt(table, i);
  if (record == nullptr || j < 0 || j >= kScenarioInfluenceCount) return;
  // A relation is one signed byte, so -128..127 survive the cast and 200 would read back as -56.
  record->relations[j] = static_cast<int8_t>(value);
}

int32_t GetScenarioLeader(const ScenarioInfluenceTable* table, int32_t influence) {
  const ScenarioInfluenceRecord* record = MasterRecordAt(table, influence);
  // A result of -1 can mean either no such influence or a stored word of -1; a caller that must
  // tell them apart has to check the index itself.
  return record != nullptr ? record->leader : -1;
}

int32_t GetScenarioSecond(const ScenarioInfluenceTable* table, int32_t influence) {
  const ScenarioInfluenceRecord* record = MasterRecordAt(table, influence);
  return record != nullptr ? record->second : -1;
}

int32_t GetScenarioThird(const ScenarioInfluenceTable* table, int32_t influence) {
  const ScenarioInfluenceRecord* record = MasterRecordAt(table, influence);
  return record != nullptr ? record->third : -1;
}

int32_t GetScenarioMember(const ScenarioInfluenceTable* table, int32_t influence, int32_t member) {
  const ScenarioInfluenceRecord* record = MasterRecordAt(table, influence);
  if (record == nullptr || member < 0 || member >= kScenarioMemberCount) return -1;
  return record->members[member];
}

int32_t GetScenarioNameId(const ScenarioInfluenceTable* table, int32_t influence) {
  const ScenarioInfluenceRecord* record = MasterRecordAt(table, influence);
  return record != nullptr ? record->nameId : -1;
}

int32_t GetScenarioHomeLand(const ScenarioInfluenceTable* table, int32_t influence) {
  const ScenarioInfluenceRecord* record = MasterRecordAt(table, influence);
  return record != nullptr ? record->homeLand : -1;
}

int32_t GetScenarioColour(const ScenarioInfluenceTable* table, int32_t influence) {
  const ScenarioInfluenceRecord* record = MasterRecordAt(table, influence);
  return record != nullptr ? record->colour : -1;
}

int32_t GetScenarioValue(const ScenarioInfluenceTable* table, int32_t influence) {
  const ScenarioInfluenceRecord* record = MasterRecordAt(table, influence);
  // The fallback is 0 because the scenario value is a plain number, for which -1 is as valid as
  // any other.
  return record != nullptr ? record->scenarioValue : 0;
}

int32_t GetScenarioRelation(const ScenarioInfluenceTable* table, int32_t i, int32_t j) {
  const ScenarioInfluenceRecord* record = MasterRecordAt(table, i);
  if (record == nullptr || j < 0 || j >= kScenarioInfluenceCount) return 0;
  // The signed byte widens with its sign, so a stored -20 comes back as -20. Row i and row j are
  // separate: the relation of i towards j may differ from that of j towards i.
  return record->relations[j];
}

void SetScenarioLandRuler(ScenarioLandTable* table, int32_t land, int32_t officer) {
  if (ScenarioLandRecord* record = MasterRecordAt(table, land)) {
    SetOfficerWord(&record->rulingOfficer, officer);
  }
}

void SetScenarioLandState(ScenarioLandTable* table, int32_t land, int32_t element, int32_t value) {
  ScenarioLandRecord* record = MasterRecordAt(table, land);
  // The value test also refuses 255, the none mark, so this setter cannot empty a state byte.
  // ReadScenarioLands copies the bytes unchecked and can bring 255 in.
  if (record == nullptr || element < 0 || element >= 2 || value < 0 || value > 15) return;
  record->stateBytes[element] = static_cast<uint8_t>(value);
}

int32_t GetScenarioLandRuler(const ScenarioLandTable* table, int32_t land) {
  const ScenarioLandRecord* record = MasterRecordAt(table, land);
  return record != nullptr ? record->rulingOfficer : -1;
}

int32_t GetScenarioLandState(const ScenarioLandTable* table, int32_t land, int32_t element) {
  const ScenarioLandRecord* record = MasterRecordAt(table, land);
  if (record == nullptr || element < 0 || element >= 2) return -1;
  // The byte is unsigned, so a stored 255 comes back as 255 and stays distinct from the -1 of a
  // bad index.
  return record->stateBytes[element];
}

void SetScenarioSlotOfficer(ScenarioOfficerSlots* slots, int32_t slot, int32_t officer) {
  // The slots are a bare array with no records for MasterRecordAt, so null and range are tested
  // here.
  if (slots == nullptr || slot < 0 || slot >= kScenarioOfficerSlotCount) return;
  SetOfficerWord(&slots->officers[slot], officer);
}

int32_t GetScenarioSlotOfficer(const ScenarioOfficerSlots* slots, int32_t slot) {
  if (slots == nullptr || slot < 0 || slot >= kScenarioOfficerSlotCount) return -1;
  return slots->officers[slot];
}

// -------------------------------------------------------------- initialisers

void ClearScenarioInfluences(ScenarioInfluenceTable* table) {
  // Zero bytes are not the none value: after a clear each officer word reads 0, which is an
  // officer id in range, and not -1. Words meant to be empty must be set to -1 afterwards.
  if (table != nullptr) std::memset(table, 0, sizeof *table);
}

void ClearScenarioLands(ScenarioLandTable* table) {
  if (table != nullptr) std::memset(table, 0, sizeof *table);
}

void ClearScenarioOfficerSlots(ScenarioOfficerSlots* slots) {
  if (slots != nullptr) std::memset(slots, 0, sizeof *slots);
}

// ------------------------------------------------------ scenario file readers
// Each reads into a copy and commits only when the whole table arrived, so
// that a short table never leaves a scenario half replaced. A storing
// archive would write the destination out instead of filling it: refused.

namespace {
// The null test must stand first, as IsLoading is called through the pointer.
bool IsReading(const CArchive* archive) { return archive != nullptr && archive->IsLoading(); }
}  // namespace

bool ReadScenarioLeadWord(CArchive* archive, uint32_t* leadWord) {
  if (!IsReading(archive) || leadWord == nullptr) return false;
  uint16_t low = 0;
  // The word goes into a local first, and the destination changes only after the failure test.
  // With a lead word of 0x00050001 and 0x0009 read, the result is 0x00050009: the high half
  // survives.
  archive->SerializeU16(&low);
  if (archive->HasFailed()) return false;
  *leadWord = (*leadWord & 0xFFFF0000u) | low;
  return true;
}

bool ReadScenarioInfluences(CArchive* archive, ScenarioInfluenceTable* table) {
  if (!IsReading(archive)) return false;
  // SerializeThroughCopy hands the lambda a temporary table, so the lambda must fill `read` and
  // not `table`.
  return SerializeThroughCopy(*archive, table, [&](ScenarioInfluenceTable& read) {
    for (ScenarioInfluenceRecord& record : read.records) {
      // The calls follow the file's order, and moving one would shift the fields after it. Three
      // words, five members and four words make 24 bytes; with 40 relation bytes a row takes 64,
      // and the table 2,560.
      archive->SerializeU16(&record.leader);
      archive->SerializeU16(&record.second);
      archive->SerializeU16(&record.third);
      archive->SerializeArray(record.members);
      archive->SerializeU16(&record.nameId);
      archive->SerializeU16(&record.homeLand);
      archive->SerializeU16(&record.colour);
      archive->SerializeU16(&record.scenarioValue);
      archive->SerializeArray(record.relations);
    }
  });
}

bool ReadScenarioOfficerSlots(CArchive* archive, ScenarioOfficerSlots* slots) {
  if (!IsReading(archive)) return false;
  return SerializeThroughCopy(*archive, slots, [&](ScenarioOfficerSlots& read) {
    // Twenty words, 40 bytes, form one run with no row structure.
    archive->SerializeArray(read.officers);
  });
}

bool ReadScenarioLands(CArchive* archive, ScenarioLandTable* table) {
  if (!IsReading(archive)) return false;
  return SerializeThroughCopy(*archive, table, [&](ScenarioLandTable& read) {
    for (ScenarioLandRecord& record : read.records) {
      // The ruler goes through as a word, subject to byte order, and the state bytes singly. A row
      // takes 4 bytes, 24 lands 96.
      archive->SerializeU16(&record.rulingOfficer);
      archive->SerializeArray(record.stateBytes);
    }
  });
}
