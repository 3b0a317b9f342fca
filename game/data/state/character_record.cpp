/*
 * Holds the character table, a live and a default copy of each record, and guards access to the
 * fields. A constant field table gives every field its offset, width and limits, and the general
 * getter and setter work from it. Loading fills the live records row by row and then copies them
 * over the defaults, from which the restore functions later refill the live ones. The yes-or-no
 * predicates near the end answer false for a record without a valid index, so that index has to be
 * set before they are of use.
 */
#include "game/data/state/character_record.h"

// Sections: field table, table life, record access, field accessors,
// index and flag bits, copies between records, row serialiser, operations
// on the whole table, predicates.

#include <cstring>

#include "game/data/state/appearance_fields.h"
#include "game/data/state/master_field.h"
#include "game/data/state/officer_record.h"
#include "game/data/tables/serial_stream.h"

namespace {

using R = CharacterRecord;

// ------------------------------------------------------------ field table
constexpr MasterField LookByte(int32_t slot, int32_t hi) {
  // Look bytes are one byte wide, so the slot serves directly as a byte offset: slot 5 is
  // LOOK_BYTE6.
  return MasterRange<int8_t>(offsetof(R, lookBytes) + slot, 0, hi, 1, MASTER_WRITE_NONE);
}
constexpr MasterField Stat(int32_t n, int32_t lo, int32_t hi) {
  // n counts from 1 and each stat takes two bytes, so stat 4 lies 2 * 3 = 6 bytes into the array.
  return MasterStoredSet<int16_t>(offsetof(R, stats) + 2 * (n - 1), lo, hi);
}

// No entry carries its own id, so an entry belongs to its CHARACTER_FIELD_ID by position. A field
// added to the enum needs its entry at the same place here, or the later ids would read their
// neighbours' offsets and limits.
constexpr MasterField kCharacterFields[CHARACTER_FIELD_COUNT] = {
    /* PERSON */ MasterRange<int16_t>(offsetof(R, person), 0, 2269, 1, MASTER_WRITE_RANGE),
    /* RANK */ MasterRange<int16_t>(offsetof(R, rank), 0, 3),
    /* MODEL */ MasterRange<int16_t>(offsetof(R, model), 0, 238),
    /* KIND */ MasterRange<int16_t>(offsetof(R, kind), 0, 2917),
    /* LOOK_BYTE1 */ LookByte(0, 79),
    /* LOOK_BYTE2 */ LookByte(1, 44),
    /* LOOK_BYTE3 */ LookByte(2, 24),
    /* LOOK_BYTE4 */ LookByte(3, 24),
    /* LOOK_BYTE5 */ LookByte(4, 79),
    /* LOOK_BYTE6 */ LookByte(5, 24),
    /* TYPE_CODE */ MasterRange<int16_t>(offsetof(R, typeCode), 0, 254),
    /* LOOK_WORD */ MasterRange<int16_t>(offsetof(R, lookWords), 0, 467, kCharacterLookWords),
    /* WEAPON_TYPE */ MasterRange<int16_t>(offsetof(R, weaponType), 0, 124),
    /* WEAPON */ MasterRange<int16_t>(offsetof(R, weapon), 0, 4943),
    /* VALUE18 */ MasterStored<int16_t>(offsetof(R, value18)),
    /* STAT1 */ Stat(1, 0, 1000),
    /* STAT2 */ Stat(2, 0, 1000),
    /* STAT3 */ Stat(3, 0, 1000),
    /* STAT4 */ Stat(4, 0, 1500),
    /* STAT5 */ Stat(5, 0, 800),
    /* STAT6 */ Stat(6, 0, 500),
    /* STAT7 */ Stat(7, 0, 500),
    /* STAT8 */ Stat(8, 1, 500),
    /* VALUE27 */ MasterStored<int16_t>(offsetof(R, value27)),
    /* OFFICER */ MasterRange<int16_t>(offsetof(R, officer), 0, kLastOfficer),
    /* VALUE29 */ MasterStored<int16_t>(offsetof(R, value29)),
    /* BYTE30 */ MasterRange<int8_t>(offsetof(R, byte30), 0, 126),
    /* BYTE31 */ MasterRange<int8_t>(offsetof(R, byte31), 0, 23),
    /* BYTE32 */ MasterRange<int8_t>(offsetof(R, byte32), 0, 49),
    // The width check of the setter turns 0..279 into 0..127: a larger id
    // would come back as a negative byte and read as none.
    /* ANIMAL */ MasterRange<int8_t>(offsetof(R, animal), 0, 279),
    /* BYTE34 */ MasterRange<int8_t>(offsetof(R, byte34), 0, 7),
    /* BYTE35 */ MasterRange<int8_t>(offsetof(R, byte35), 0, 12),
    /* BYTE36 */ MasterRange<int8_t>(offsetof(R, byte36), 0, 9),
    // Negative costume numbers are stored on purpose.
    /* COSTUME */ MasterStoredSet<int8_t>(offsetof(R, costume), 0, 63, MASTER_WRITE_UP_TO),
};
constexpr MasterFieldTable<CharacterRecord, CHARACTER_FIELD_ID, CHARACTER_FIELD_COUNT>
    kCharacterTable{kCharacterFields};
constexpr MasterField kIndexField = MasterRange<int32_t>(offsetof(R, index), 0, kCharacterCount - 1);
constexpr MasterBits kFlagBits = {offsetof(R, flags), kCharacterFlagBits};

constexpr bool IsCreatedCharacter(int32_t i) {
  return i >= kCreatedCharacterFirst && i <= kCreatedCharacterLast;
}
// The created officers whose links and persons InitEditLinks and
// InitEditPersons set up.
constexpr int32_t kEditLinkLast = 1699;
constexpr int32_t kEditPersonFirst = 1020;
// These two numbers must stay adjacent: IsLinkedSpecialCharacter reaches the second by adding
// selector 1 to the first.
constexpr int32_t kSpecialCharacterA = 2308;
constexpr int32_t kSpecialCharacterB = 2309;

CharacterTable* g_characterTable = nullptr;

// Only the live records are cleared; the defaults survive a reset and can still be restored from.
void ResetFirstCopy(CharacterTable* table) { Character::ClearTable(table); }

using TableSlot = GameStateTableSlot<CharacterTable, g_characterTable, ConstructCharacterTable,
                                     ResetFirstCopy>;

bool InRange(int32_t value, int32_t lo, int32_t hi) { return value >= lo && value <= hi; }

// The common gate of the predicates.
bool IsPlacedRecord(const CharacterRecord* record) { return GetCharacterIndex(record) >= 0; }

// Passing the same number as both limits makes this an exact match.
bool TypeCodeIn(const CharacterRecord* record, int32_t lo, int32_t hi) {
  if (!IsPlacedRecord(record)) return false;
  const int32_t code = GetCharacterField(record, CHARACTER_TYPE_CODE);
  return code >= 0 && InRange(code, lo, hi);
}

// Gives -1 both for a record that is not placed and for one without an officer, so callers can
// test the result against a range without a separate check.
int32_t OfficerLink(const CharacterRecord* record) {
  return IsPlacedRecord(record) ? GetCharacterField(record, CHARACTER_OFFICER) : -1;
}

bool IsSpecialIndex(int32_t index) {
  return index == kSpecialCharacterA || index == kSpecialCharacterB;
}

}  // namespace

// ------------------------------------------------------------- table life

CharacterTable* GetCharacterTable() { return g_characterTable; }

bool AllocateCharacterTable() { return TableSlot::Allocate(); }

void ReleaseCharacterTable() { TableSlot::Release(); }

// The lambda adapts RestoreDefaults, which takes the table as an argument, to an entry that takes
// none. RestoreDefaults ignores a null table, so it may run before the table is allocated.
const GameStateTableOps kCharacterTableOps = {
    "CharacterRecord",
    AllocateCharacterTable,
    TableSlot::ResetIfPresent,
    ReleaseCharacterTable,
    nullptr,
    [] { Character::RestoreDefaults(g_characterTable); },
};

// Both copies go through the record initialiser, because a plain clear would leave every record
// claiming index 0.
void ConstructCharacterTable(CharacterTable* table) {
  if (table == nullptr) return;
  for (CharacterRecord& record : table->records) InitCharacterRecord(&record);
  for (CharacterRecord& record : table->defaults) InitCharacterRecord(&record);
}

void InitCharacterRecord(CharacterRecord* record) {
  if (record == nullptr) return;
  ClearCharacterRecord(record);
  // Zero is a valid index, so a cleared record needs -1 here to read as not placed.
  record->index = -1;
}

void ClearCharacterRecord(CharacterRecord* record) {
  if (record != nullptr) std::memset(record, 0, sizeof(*record));
}

// ---------------------------------------------------------- record access

CharacterRecord* GetCharacterRecord(CharacterTable* table, int32_t i) {
  return MasterRecordAt(table, i);
}

const CharacterRecord* GetCharacterRecord(const CharacterTable* table, int32_t i) {
  return MasterRecordAt(table, i);
}

CharacterRecord* GetCharacterDefaultRecord(CharacterTable* table, int32_t i) {
  if (table == nullptr || i < 0 || i >= kCharacterCount) return nullptr;
  return &table->defaults[i];
}

const CharacterRecord* GetCharacterDefaultRecord(const CharacterTable* table, int32_t i) {
  if (table == nullptr || i < 0 || i >= kCharacterCount) return nullptr;
  return &table->defaults[i];
}

// -------------------------------------------------------- field accessors

int32_t GetCharacterField(const CharacterRecord* record, CHARACTER_FIELD_ID id, int32_t element) {
  return kCharacterTable.Get(record, id, element);
}

void SetCharacterField(CharacterRecord* record, CHARACTER_FIELD_ID id, int32_t value,
                       int32_t element) {
  kCharacterTable.Set(record, id, value, element);
}

int32_t GetCharacterStat(const CharacterRecord* record, int32_t n) {
  if (n < 1 || n > kCharacterStats) return -1;
  // Relies on the stat ids following one another in the enum: n = 3 gives CHARACTER_STAT1 + 2.
  return GetCharacterField(record, static_cast<CHARACTER_FIELD_ID>(CHARACTER_STAT1 + n - 1));
}

void SetCharacterStat(CharacterRecord* record, int32_t n, int32_t value) {
  if (n < 1 || n > kCharacterStats) return;
  SetCharacterField(record, static_cast<CHARACTER_FIELD_ID>(CHARACTER_STAT1 + n - 1), value);
}

void ResetCharacterLookByte(CharacterRecord* record, int32_t slot) {
  if (record == nullptr || slot < 0 || slot >= kCharacterLookBytes) return;
  // Written directly, past the field table, whose look byte entries are declared
  // MASTER_WRITE_NONE. The value -1 lies below the 0..hi range of every look byte.
  record->lookBytes[slot] = -1;
}

int32_t GetWeaponTypeOf(const CharacterRecord* record) {
  return GetCharacterField(record, CHARACTER_WEAPON_TYPE);
}

// ---------------------------------------------------- index and flag bits

int32_t GetCharacterIndex(const CharacterRecord* record) {
  return ReadMasterField(record, kIndexField, 0);
}

void SetCharacterIndex(CharacterRecord* record, int32_t i) {
  WriteMasterField(record, kIndexField, i, 0);
}

void SetCharacterFlag(CharacterRecord* record, int32_t bit, bool on) {
  SetMasterBit(record, kFlagBits, bit, on);
}

bool TestCharacterFlag(const CharacterRecord* record, int32_t bit) {
  return TestMasterBit(record, kFlagBits, bit);
}

void SetCharacterMarker(CharacterRecord* record, bool on) {
  if (record != nullptr) record->marker = on ? 1 : 0;
}

// ------------------------------------------------ copies between records

void CopyCharacterRecord(const CharacterRecord* source, CharacterRecord* destination) {
  if (source == nullptr || destination == nullptr || source == destination) return;
  // Saved first because the assignment below overwrites the whole record. Copying record 10 over
  // record 20 therefore leaves index 20 in place, with the rest taken from record 10.
  const int32_t keptIndex = GetCharacterIndex(destination);
  *destination = *source;
  destination->index = keptIndex;
}

// Copies the index along with everything else, unlike CopyCharacterRecord. The target then carries
// the source's index, so use this where the record itself moves, not between two places in the
// live table.
void TransferCharacterRecord(CharacterRecord* a, CharacterRecord* b, bool toA) {
  if (a == nullptr || b == nullptr || a == b) return;
  if (toA) {
    *a = *b;
  } else {
    *b = *a;
  }
}

// Takes the appearance to be the first kCharacterAppearanceBytes bytes of the record. Moving a
// field across that boundary changes what is copied here and what ClearAppearanceBlock wipes.
void TransferAppearanceBlock(CharacterRecord* a, CharacterRecord* b, bool toA) {
  if (a == nullptr || b == nullptr || a == b) return;
  if (toA) {
    std::memcpy(a, b, kCharacterAppearanceBytes);
  } else {
    std::memcpy(b, a, kCharacterAppearanceBytes);
  }
}

void ClearAppearanceBlock(CharacterRecord* record) {
  if (record != nullptr) std::memset(record, 0, kCharacterAppearanceBytes);
}

// -------------------------------------------------------- row serialiser

bool SerializeCharacterRecord(CArchive& archive, CharacterRecord* record) {
  // A store never changes the copy, so committing it leaves the record as
  // it was.
  return SerializeThroughCopy(archive, record, [&](CharacterRecord& moved) {
    // The appearance row comes first and the flag bits follow. Loading and storing both run these
    // two calls, so swapping them would change the stored row.
    MoveAppearanceRow(archive, moved);
    SerializeFlagBits(archive, reinterpret_cast<uint8_t*>(&moved.flags), 0, kCharacterFlagBits);
  });
}

// A load that fails part way returns at once: the rows before the failing one have already
// replaced their live records, while the defaults still hold their earlier contents.
bool SerializeCharacterTable(CArchive& archive, CharacterTable* table) {
  if (table == nullptr || archive.HasFailed()) return false;
  if (!archive.IsLoading()) {
    // A write must not change what it writes: the live records keep their
    // index and marker, and the defaults are not touched.
    for (CharacterRecord& record : table->records) {
      CharacterRecord copy = record;
      if (!SerializeCharacterRecord(archive, &copy)) return false;
    }
    return true;
  }
  for (int32_t i = 0; i < kCharacterCount; ++i) {
    // Starts from the live record, so whatever the row does not carry keeps its current value.
    CharacterRecord moved = table->records[i];
    // The index comes from the row's position, so the sixth row is given index 5.
    moved.index = i;
    if (!SerializeCharacterRecord(archive, &moved)) return false;
    // Cleared after the row is in, so a loaded record starts unmarked whatever the live record
    // held. IsFlag1SetUnmarked depends on this byte.
    moved.marker = 0;
    table->records[i] = moved;
  }
  // Reached only when every row has loaded. The defaults become an exact copy of the live records,
  // index and cleared marker included, which needs both arrays to have the same length.
  std::memcpy(table->defaults, table->records, sizeof(table->defaults));
  return true;
}

// ---------------------------------------- operations on the whole table

namespace Character {

void RestoreDefaults(CharacterTable* table) {
  if (table == nullptr) return;
  for (int32_t i = 0; i < kCharacterCount; ++i) {
    // Created characters keep their live record, so a restore does not undo their edits. The
    // others are replaced whole, index and marker included.
    if (!IsCreatedCharacter(i)) table->records[i] = table->defaults[i];
  }
}

// Touches only the stats that CopyStats handles and, unlike RestoreDefaults, includes the created
// characters.
void RestoreDefaultStats(CharacterTable* table) {
  if (table == nullptr) return;
  for (int32_t i = 0; i < kCharacterCount; ++i) {
    CharacterRecord* record = &table->records[i];
    // A special character keeps its stats while it is linked to an officer; without a link it is
    // restored like the rest.
    if (IsSpecialIndex(GetCharacterIndex(record)) &&
        GetCharacterField(record, CHARACTER_OFFICER) >= 0) {
      continue;
    }
    CopyStats(&table->defaults[i], record);
  }
}

// Makes the current created characters their own defaults. A later RestoreDefaultStats then gives
// them back these stats instead of the ones that came with the last load.
void SaveCreatedDefaults(CharacterTable* table) {
  if (table == nullptr) return;
  for (int32_t i = kCreatedCharacterFirst; i <= kCreatedCharacterLast; ++i) {
    table->defaults[i] = table->records[i];
  }
}

void InitEditLinks(CharacterTable* table) {
  if (table == nullptr) return;
  for (int32_t i = kCreatedCharacterFirst; i <= kEditLinkLast; ++i) {
    // Links each of these records to the officer of the same number: record 900 gets officer 900.
    SetCharacterField(&table->records[i], CHARACTER_OFFICER, i);
  }
}

void InitEditPersons(CharacterTable* table) {
  if (table == nullptr) return;
  for (int32_t i = kCreatedCharacterFirst; i <= kEditLinkLast; ++i) {
    // Persons run in step with the records. The first created character, 850, gets person 1020 and
    // the last one here, 1699, gets 1020 + 849 = 1869, inside the field's limit of 2269.
    SetCharacterField(&table->records[i], CHARACTER_PERSON,
                      kEditPersonFirst + (i - kCreatedCharacterFirst));
  }
}

void ClearTable(CharacterTable* table) {
  // Leaves index 0, not -1, in every live record, so after this the index no longer tells the
  // records apart until a load or a restore fills them again.
  if (table != nullptr) std::memset(table->records, 0, sizeof(table->records));
}

// Handles the first three stats only. With source stats 0, 500, 0 and destination stats 80, 70,
// 60, the result is 80, 500, 0: zero is refused for the first two but accepted for the third.
void CopyStats(const CharacterRecord* source, CharacterRecord* destination) {
  if (source == nullptr || destination == nullptr || source == destination) return;
  // Each stat on its own: a default out of range keeps the current value.
  if (InRange(source->stats[0], 1, 1000)) destination->stats[0] = source->stats[0];
  if (InRange(source->stats[1], 1, 1000)) destination->stats[1] = source->stats[1];
  if (InRange(source->stats[2], 0, 1000)) destination->stats[2] = source->stats[2];
}

// ------------------------------------------------------------- predicates

bool IsTypeCode205(const CharacterRecord* record) { return TypeCodeIn(record, 205, 205); }
bool IsTypeCode183(const CharacterRecord* record) { return TypeCodeIn(record, 183, 183); }
bool IsTypeCode16(const CharacterRecord* record) { return TypeCodeIn(record, 16, 16); }
bool IsTypeCode185(const CharacterRecord* record) { return TypeCodeIn(record, 185, 185); }
bool IsTypeCode189(const CharacterRecord* record) { return TypeCodeIn(record, 189, 189); }
bool IsTypeCode192(const CharacterRecord* record) { return TypeCodeIn(record, 192, 192); }
bool IsTypeCode191(const CharacterRecord* record) { return TypeCodeIn(record, 191, 191); }
bool IsTypeCode191Or192(const CharacterRecord* record) { return TypeCodeIn(record, 191, 192); }
bool IsTypeCode184To197(const CharacterRecord* record) { return TypeCodeIn(record, 184, 197); }

bool IsTypeCode198To204Or208To217(const CharacterRecord* record) {
  // Codes 205 to 207 fall in the gap between the two ranges and give false.
  return TypeCodeIn(record, 198, 204) || TypeCodeIn(record, 208, 217);
}

// Lists the same five kinds as IsCharacterKindSpecial, which starts from an id and does not look
// at the record's index. A kind added to one list must be added to the other for the two to agree.
bool IsKindSpecial(const CharacterRecord* record) {
  if (!IsPlacedRecord(record)) return false;
  switch (record->kind) {
    case 123:
    case 126:
    case 127:
    case 128:
    case 130:
      return true;
    default:
      return false;
  }
}

bool IsKindUnsetOrLookByte5Set(const CharacterRecord* record) {
  if (!IsPlacedRecord(record)) return false;
  // Kind 0 counts as set. Only a negative result from the getter means there is no kind, and then
  // the look byte is not consulted.
  if (GetCharacterField(record, CHARACTER_KIND) < 0) return true;
  return GetCharacterField(record, CHARACTER_LOOK_BYTE5) >= 0;
}

bool IsFlag11Set(const CharacterRecord* record) {
  return IsPlacedRecord(record) && TestCharacterFlag(record, 11);
}

bool IsFlag1SetUnmarked(const CharacterRecord* record) {
  return IsPlacedRecord(record) && TestCharacterFlag(record, 1) && record->marker == 0;
}

bool IsIndex2050(const CharacterRecord* record) { return GetCharacterIndex(record) == 2050; }

bool HasOfficerLink(const CharacterRecord* record) { return OfficerLink(record) >= 0; }

bool IsLinkIn100To837Or2053To2102(const CharacterRecord* record) {
  const int32_t link = OfficerLink(record);
  // A missing link arrives as -1 and lies in neither range, so it needs no test of its own.
  return InRange(link, 100, 837) || InRange(link, 2053, 2102);
}

bool IsLinkBelow100(const CharacterRecord* record) { return InRange(OfficerLink(record), 0, 99); }

bool IsLinkedSpecialCharacter(const CharacterRecord* record, int32_t selector) {
  const int32_t index = GetCharacterIndex(record);
  if (!IsSpecialIndex(index)) return false;
  // Selector 0 accepts only character 2308 and selector 1 only 2309. With any other selector, such
  // as -1, either of the two will do.
  if ((selector == 0 || selector == 1) && index != kSpecialCharacterA + selector) return false;
  return OfficerLink(record) >= 0;
}

bool IsSpecialGroup(const CharacterRecord* record) {
  const int32_t index = GetCharacterIndex(record);
  if (index < 0) return false;
  // The two special characters belong to the group whatever their rank; every other record needs a
  // rank.
  if (IsSpecialIndex(index)) return true;
  return GetCharacterField(record, CHARACTER_RANK) >= 0;
}

bool HasDefaultStats(const CharacterRecord* record) {
  if (!IsPlacedRecord(record)) return false;
  const int16_t* s = record->stats;
  // Stats 1, 2, 6 and 7 must be 1 and stats 3, 4 and 5 must be 0. Stat 8 is not looked at. The
  // words are compared as stored, without the field limits.
  return s[2] == 0 && s[0] == 1 && s[1] == 1 && s[5] == 1 && s[6] == 1 && s[3] == 0 &&
         s[4] == 0;
}

bool IsStat1TwoOrThree(const CharacterRecord* record) {
  return IsPlacedRecord(record) && (record->stats[0] == 2 || record->stats[0] == 3);
}

// The link is not tested against the created-officer range: callers get
// link - 850 for any link, and -851 when the link is no officer.
int32_t GetCreatedOfficerNumber(const CharacterRecord* record) {
  // With the flag set, link 849 also gives 849 - 850 = -1, the same answer as a clear flag. A
  // caller that must tell the two apart has to test flag 31 itself.
  if (!TestCharacterFlag(record, 31)) return -1;
  return GetCharacterField(record, CHARACTER_OFFICER) - kCreatedCharacterFirst;
}

}  // namespace Character

uint32_t GetCharacterFlagByte(const CharacterRecord* record, CHARACTER_FLAG_BYTE_ID id) {
  if (record == nullptr || id > CHARACTER_HIGH_FLAGS) return 0;
  // Byte 0 is the lowest eight bits: flags 0x2010 give 0x10 for id value 0 and 0x20 for id value
  // 1. The bound on the id above limits how far the shift can go.
  return (record->flags >> (8 * id)) & 0xFFu;
}

// The ids do not follow the order of the fields: C reads value18, A value27 and B value29. Values
// come back as stored, so 0 can mean a null record, an unknown id or a stored zero.
int32_t GetCharacterSpeed(const CharacterRecord* record, CHARACTER_SPEED_ID id) {
  if (record == nullptr) return 0;
  switch (id) {
    case CHARACTER_SPEED_C: return record->value18;
    case CHARACTER_SPEED_A: return record->value27;
    case CHARACTER_SPEED_B: return record->value29;
  }
  return 0;
}
