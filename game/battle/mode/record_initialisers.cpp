/*
 * Puts battle work records into their start state, packs or converts a few of them from other
 * data, and owns the single XL holder. The initialisers work in place on memory the caller owns,
 * pass over a null argument and allocate nothing. Several write field by field and leave some
 * words as they were, so they are no substitute for clearing fresh memory. The holder is the one
 * piece of shared state here: creating it first releases the current one, and the getter lends the
 * stored pointer without giving up ownership.
 */
#include "game/battle/mode/record_initialisers.h"

#include <cstring>

#include "engine/core/memory/program_heap.h"
#include "game/battle/mode/battle_xl_holder.h"

namespace {
// Static storage keeps this text alive for the whole run, so a table's name may point at it;
// nobody may free it.
const char kEmptyText[] = "";

void SetPoint(float out[4], float x, float y, float z, float w) {
  out[0] = x;
  out[1] = y;
  out[2] = z;
  out[3] = w;
}
}  // namespace

// ------------------------------------------------- records and defaults ---
void InitSixEntryTable(SixEntryTable* table) {
  if (table == nullptr) return;
  for (auto& entry : table->entries) {
    entry[0] = 3;
    entry[1] = 0;
    entry[2] = -1;
    entry[3] = 0;
    entry[4] = 0;
  }
  table->tail = 0;
  table->name = kEmptyText;
}

void InitSixMarkerRecord(SixMarkerRecord* record) {
  if (record == nullptr) return;
  // Only the first four of a marker's eight words are set; words 4 to 7 keep whatever the memory
  // held.
  for (auto& marker : record->markers) {
    marker[0] = -1;
    marker[1] = -1;
    marker[2] = 3;
    marker[3] = 250;
  }
  record->first = 0;
  record->second = 1;
  std::memset(record->bytes, 0, sizeof(record->bytes));
}

void InitUnitSlotsRecord(UnitSlotsRecord* record) {
  if (record == nullptr) return;
  for (int32_t& w : record->heads) w = -1;
  for (int32_t& w : record->slots) w = -1;
  record->army = 250;
  record->side = 2;
  // Words 2 and 3 of an entry start at the same values as the record's own army and side.
  for (auto& entry : record->entries) {
    entry[0] = -1;
    entry[1] = -1;
    entry[2] = 250;
    entry[3] = 2;
  }
  record->count = 0;
  std::memset(record->bytes, 0, sizeof(record->bytes));
}

void InitSixSlotRecord(SixSlotRecord* record) {
  if (record == nullptr) return;
  for (int32_t& w : record->slots) w = -1;
  std::memset(record->bytesA, 0, sizeof(record->bytesA));
  std::memset(record->bytesB, 0, sizeof(record->bytesB));
  for (int32_t& w : record->words) w = 0;
  record->count = 0;
  record->first = -1;
  record->second = -1;
  record->half = 0;
  record->byte = 0;
}

void InitTargetWorkRecordA(TargetWorkRecordA* record) {
  if (record == nullptr) return;
  // The fields are set one at a time because assigning a whole fresh record would also wipe kept0
  // and kept1.
  record->id = -1;
  record->side = 2;
  record->army = 250;
  record->unit = -1;
  record->group = 600;
  SetPoint(record->point, 0.0f, 0.0f, 0.0f, 1.0f);
  // The direction is a unit vector along z with w 0, where the point has w 1: the usual
  // homogeneous form, in which a translation moves points but not directions.
  SetPoint(record->direction, 0.0f, 0.0f, 1.0f, 0.0f);
  record->flag = 0;
}

void InitTargetWorkRecordB(TargetWorkRecordB* record) {
  if (record == nullptr) return;
  record->id = -1;
  record->side = 2;
  for (int32_t& w : record->ids) w = -1;
  record->count = 0;
  SetPoint(record->point, 0.0f, 0.0f, 0.0f, 1.0f);
  SetPoint(record->direction, 0.0f, 0.0f, 1.0f, 0.0f);
  record->half = 0;
  record->flag = 0;
  record->references[0] = record->references[1] = -1;
  for (int32_t& w : record->words) w = 0;
}

void InitTargetListRecord(TargetListRecord* record) {
  if (record == nullptr) return;
  record->id = -1;
  SetPoint(record->points[0], 0.0f, 0.0f, 0.0f, 1.0f);
  SetPoint(record->points[1], 0.0f, 0.0f, 0.0f, 1.0f);
  record->values[0] = record->values[1] = record->values[2] = -1;
  record->side = 2;
}

void InitThreeStateRecord(ThreeStateRecord* record) {
  if (record == nullptr) return;
  *record = ThreeStateRecord{{3, 3, 3}, -1, {0, 0}, 0};
}

void InitBattleBlockPart(BattleBlockPart* part) {
  if (part == nullptr) return;
  part->count = 0;
  part->id = -1;
  std::memset(part->bytes, 0, sizeof(part->bytes));
}

void InitFormationDefaults(FormationDefaults* record) {
  if (record == nullptr) return;
  record->word = 0;
  record->half = 0;
  record->halves[0] = record->halves[1] = record->halves[2] = 0;
  // memset can give these values because the arrays hold single bytes; widening an element type
  // would break the defaults.
  std::memset(record->spacing, 10, sizeof(record->spacing));
  std::memset(record->ranks, 3, sizeof(record->ranks));
  std::memset(record->slots, 0x80, sizeof(record->slots));
  std::memset(record->kinds, 2, sizeof(record->kinds));
  record->kind = 2;
}

void InitFormationDefaultsWide(FormationDefaultsWide* record) {
  if (record == nullptr) return;
  // A loop is needed for 32-bit words: memset with 128 would fill all four bytes and give
  // 0x80808080 instead of 128.
  for (int32_t& w : record->slots) w = 128;
  for (int32_t& w : record->kinds) w = 2;
}

void InitEightEntryTable(EightEntryTableEntry table[8]) {
  if (table == nullptr) return;
  // The values are matched to members by position, so reordering EightEntryTableEntry would
  // silently shift these defaults.
  for (int32_t k = 0; k < 8; ++k) table[k] = EightEntryTableEntry{19, 250, 250, 255, -1, 0};
}

void ResetFiveEntryLists(EntryListRecord* const lists[kEntryListTableSize]) {
  if (lists == nullptr) return;
  for (int32_t k = 0; k < kEntryListTableSize; ++k) {
    EntryListRecord* list = lists[k];
    if (list == nullptr) continue;
    for (EntryListRecord::Entry& entry : list->entries) entry = {-1, -1, 0, -1};
    list->count = 0;
  }
}

void InitIdListRecord(IdListRecord* record) {
  if (record == nullptr) return;
  for (auto& list : record->lists) {
    for (IdListRecord::Pair& pair : list) pair = {-1, 0};
  }
}

void InitUnitParamDefaults(UnitParamRecord* record) {
  if (record == nullptr) return;
  SetPoint(record->position, 0.0f, 0.0f, 0.0f, 1.0f);
  record->army = 250;
  record->valueA = 10;
  record->valueB = 40;
  record->secondArmy = 250;
  record->mode = 3;
  record->word = 0;
  record->bytes[0] = 2;
  record->bytes[1] = 20;
  record->bytes[2] = 128;
  for (int32_t& word : record->spare) word = 0;
}

void InitUnitParamDefaultsB(UnitParamRecord* record) { InitUnitParamDefaults(record); }

void InitFormationRecord(FormationRecord* record) {
  if (record == nullptr) return;
  *record = FormationRecord{};
  // The assignment above has already zeroed unitBytes and the three plain words, so only defaults
  // other than zero follow.
  SetPoint(record->position, 0.0f, 0.0f, 0.0f, 1.0f);
  record->side = 2;
  record->group = 600;
  for (int32_t& unit : record->units) unit = 150;
  record->leader = 150;
  record->spacing = 512;
}

void InitBattleWorkTables(BattleWorkTables* tables) {
  if (tables == nullptr) return;
  for (auto& row : tables->rows) {
    for (int32_t& word : row) word = -1;
  }
  for (auto& entry : tables->kindEntries) {
    for (int32_t& word : entry) word = 0;
    // These two must come after the loop, which zeroes all 15 words of the entry.
    entry[0] = 2;
    entry[2] = -1;
  }
  for (auto& entry : tables->idEntries) {
    for (int32_t i = 0; i < kWorkIdEntryWords; ++i) entry[i] = i < kWorkIdEntryIds ? -1 : 0;
  }
}

int32_t* GetWorkKindWord(BattleWorkTables* tables, int32_t entry, int32_t word) {
  // Entry and word are checked separately: word 15 of entry 0 would otherwise land on word 0 of
  // entry 1, inside the table but in the wrong entry.
  if (tables == nullptr || entry < 0 || entry >= kWorkKindEntries || word < 0 || word >= kWorkKindEntryWords) {
    return nullptr;
  }
  return &tables->kindEntries[entry][word];
}

int32_t* GetWorkIdWord(BattleWorkTables* tables, int32_t entry, int32_t word) {
  if (tables == nullptr || entry < 0 || entry >= kWorkIdEntries || word < 0 || word >= kWorkIdEntryWords) {
    return nullptr;
  }
  return &tables->idEntries[entry][word];
}

void InitBattleSlotRecord(BattleSlotRecord* record) {
  if (record == nullptr) return;
  record->id = -1;
  record->words[0] = record->words[1] = record->words[2] = 0;
  record->secondId = -1;
  record->count = 20;
  record->references[0] = record->references[1] = 250;
  record->values[0] = record->values[1] = record->values[2] = 0;
  record->scale = 1.0f;
}

void InitBattleSlotRecordOpen(BattleSlotRecord* record) {
  if (record == nullptr) return;
  // The plain defaults go first, since they zero the three words that the lines below then
  // replace.
  InitBattleSlotRecord(record);
  record->words[0] = -1;
  record->words[1] = record->words[2] = kSlotRecordOpenBound;
}

void InitBattleSlotHeader(BattleSlotHeader* header) {
  if (header == nullptr) return;
  header->used = 1;
  header->count = 20;
  header->id = -1;
  header->kind = 3;
  header->words[0] = header->words[1] = 0;
}

void InitBattleListHeader(BattleListHeader* header) {
  if (header == nullptr) return;
  header->head = -1;
  header->tail = -1;
  header->count = 0;
  header->step = 1;
  header->word = 0;
}

void InitBattleWindowRecord(BattleWindowRecord* record) {
  if (record == nullptr) return;
  record->size = 64;
  record->count = 20;
  record->shade = 128;
  record->scale = 1.0f;
  std::memset(record->bytes, 0, sizeof(record->bytes));
  record->secondShade = 128;
  record->word = 0;
}

// The language does not enforce the array bound of the parameter, so the caller must pass room for
// at least 64 entries.
void InitBattleSixtyFourTable(BattleSixtyFourEntry table[kBattleSixtyFourEntries]) {
  if (table == nullptr) return;
  for (int32_t i = 0; i < kBattleSixtyFourEntries; ++i) {
    BattleSixtyFourEntry& entry = table[i];
    entry.first = 0;
    entry.firstId = -1;
    entry.firstWord = 0;
    entry.secondId = -1;
    entry.half = 0;
    entry.byte = 0;
    entry.word = 0;
  }
}

// --------------------------------------------------------------- builders ---
void PackPairsToBytes(PackedPairs* record, const int32_t pairs[10][2], const int32_t values[10], int32_t v) {
  if (record == nullptr || pairs == nullptr || values == nullptr) return;
  record->word = v;
  for (int32_t i = 0; i < 10; ++i) {
    // The cast keeps the low eight bits without a range check: 255 stays 255, 300 becomes 44 and
    // -1 becomes 255.
    record->valueBytes[i] = static_cast<uint8_t>(values[i]);
    // Pairs are stored interleaved, so pair 3 fills pairBytes 6 and 7.
    record->pairBytes[2 * i] = static_cast<uint8_t>(pairs[i][0]);
    record->pairBytes[2 * i + 1] = static_cast<uint8_t>(pairs[i][1]);
  }
}

void PackSixteenToBytes(PackedSixteen* dst, const int32_t src[16], int32_t v) {
  if (dst == nullptr || src == nullptr) return;
  dst->word = v;
  for (int32_t i = 0; i < 16; ++i) dst->bytes[i] = static_cast<uint8_t>(src[i]);
}

void ConvertEntryRef(EntryRefSource* source, EntryRef* out) {
  if (source == nullptr || out == nullptr) return;
  // The early return leaves the pointer, person id and indices of the output at their old values,
  // so a reader has to test for kind 3 before using them.
  if (source->kind < 0) {
    out->kind = 3;
    return;
  }
  out->kind = source->kind;
  out->pointer = source->kind == 0 || source->kind == 1 ? source->pointer : nullptr;
  // Both ends count as valid: 2269 is kept, while 2270 becomes -1.
  out->personId = source->personId >= 0 && source->personId <= 2269 ? source->personId : -1;
  if (source->kind == 2) {
    // The correction is written back to the source, which is why it is not const: an index of 128
    // or -1 becomes 0 in both records, and 127 passes unchanged.
    if (source->indexA < 0 || source->indexA > 127) source->indexA = 0;
    if (source->indexB < 0 || source->indexB > 127) source->indexB = 0;
    out->indexA = source->indexA;
    out->indexB = source->indexB;
  } else {
    // For the other kinds the source indices are neither checked nor altered.
    out->indexA = 0;
    out->indexB = 0;
  }
}

namespace {
// Written only by the create and release functions and not guarded by a lock, so callers must keep
// those two from overlapping with other use.
BattleXlHolder* g_battleXlHolder = nullptr;
}  // namespace

BattleXlHolder* CreateBattleXlHolder() {
  // A holder already made is replaced, never leaked.
  ReleaseBattleXlHolder();
  // The old holder is already gone by now, so when the heap has no room there is no current holder
  // at all, rather than the previous one.
  g_battleXlHolder = NewOnProgramHeap<BattleXlHolder>();
  return g_battleXlHolder;
}

// The result is borrowed and may be null; do not keep it across a create or release call, as both
// destroy the holder it points to.
BattleXlHolder* GetBattleXlHolder() { return g_battleXlHolder; }

void ReleaseBattleXlHolder() {
  BattleXlHolder* holder = g_battleXlHolder;
  // Cleared before the delete, so the getter no longer hands out the holder while it is being
  // destroyed.
  g_battleXlHolder = nullptr;
  DeleteOnProgramHeap(holder);
}
