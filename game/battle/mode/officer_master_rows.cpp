#include "game/battle/mode/officer_master_rows.h"

#include "game/data/state/character_record.h"

namespace {

// Null for a row outside 0..2359 or without a table; the table pointer is
// read only for a row in range.
const CharacterRecord* Row(int32_t row) {
  if (row < 0 || row >= kCharacterCount) return nullptr;
  return GetCharacterRecord(GetCharacterTable(), row);
}

int32_t Field(int32_t row, CHARACTER_FIELD_ID id) {
  const CharacterRecord* record = Row(row);
  return record != nullptr ? GetCharacterField(record, id) : -1;
}

bool OfficerIn(int32_t row, int32_t lo, int32_t hi) {
  const int32_t officer = GetCharacterOfficerIndex(row);
  return officer >= lo && officer <= hi;
}

bool TypeCodeIn(int32_t row, int32_t lo, int32_t hi) {
  // The field reads -1 for a code outside 0..254, which no range holds.
  const int32_t code = Field(row, CHARACTER_TYPE_CODE);
  return code >= lo && code <= hi;
}

// Selectors of IsLinkedSpecialCharacter: kind word 2308, 2309, or either.
constexpr int32_t kSpecialFirst = 0;
constexpr int32_t kSpecialSecond = 1;
constexpr int32_t kSpecialEither = 2;

bool FlagByteBit(int32_t row, CHARACTER_FLAG_BYTE_ID id, uint32_t bit) {
  const CharacterRecord* record = Row(row);
  return record != nullptr && (GetCharacterFlagByte(record, id) & bit) != 0;
}

}  // namespace

int32_t GetCharacterOfficerIndex(int32_t row) { return Field(row, CHARACTER_OFFICER); }
int32_t GetMasterRowPersonId(int32_t row) { return Field(row, CHARACTER_PERSON); }
int32_t GetMasterRowByte53(int32_t row) { return Field(row, CHARACTER_BYTE31); }
int32_t GetMasterRowByte54(int32_t row) { return Field(row, CHARACTER_BYTE32); }

bool IsOfficerRow(int32_t row) { return OfficerIn(row, 0, kMasterRowLastOfficer); }

bool IsPlayableOfficerRow(int32_t row) { return OfficerIn(row, 100, 837) || OfficerIn(row, 2053, 2102); }

bool IsLowOfficerIdRow(int32_t row) { return OfficerIn(row, 0, kLastLowOfficerId); }

// The kind word is the row's own index word (0..2359, else none); the
// record predicates test it the same way.
bool IsSpecialOfficerRow(int32_t row) { return Character::IsLinkedSpecialCharacter(Row(row), kSpecialEither); }
bool IsKind2308OfficerRow(int32_t row) { return Character::IsLinkedSpecialCharacter(Row(row), kSpecialFirst); }
bool IsKind2309OfficerRow(int32_t row) { return Character::IsLinkedSpecialCharacter(Row(row), kSpecialSecond); }

bool IsMasterRowKind2050(int32_t row) { return Character::IsIndex2050(Row(row)); }

bool IsMasterRowType16(int32_t row) { return TypeCodeIn(row, 16, 16); }
bool IsMasterRowType189(int32_t row) { return TypeCodeIn(row, 189, 189); }
bool IsRowTypeCode184To197(int32_t row) { return TypeCodeIn(row, 184, 197); }
bool IsRowTypeCode198To204Or208To217(int32_t row) { return TypeCodeIn(row, 198, 204) || TypeCodeIn(row, 208, 217); }

bool IsOfficerRowFlag7(int32_t row) { return FlagByteBit(row, CHARACTER_HIGH_FLAGS, 0x80u); }
bool IsMasterRowFlagB3(int32_t row) { return FlagByteBit(row, CHARACTER_CLASS_FLAGS, 0x08u); }
