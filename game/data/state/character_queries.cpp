/*
 * Answers questions about a character from its id alone. Each query fetches the record from the
 * global character table through FindCharacter and gives a fixed answer when there is none, so
 * callers need not check the id first.
 */
#include "game/data/state/character_queries.h"

#include "game/data/state/character_record.h"

namespace {

const CharacterRecord* FindCharacter(int32_t chara) { return GetCharacterRecord(GetCharacterTable(), chara); }

constexpr int32_t kLastCharacterModel = 238;

}  // namespace

int32_t GetCharaClassFromFlags(int32_t chara) {
  const CharacterRecord* record = FindCharacter(chara);
  if (record == nullptr) return 0;
  const uint32_t classFlags = GetCharacterFlagByte(record, CHARACTER_CLASS_FLAGS);
  static constexpr uint32_t kClassBits[] = {0x8, 0x10, 0x20, 0x40, 0x80};
  // The lowest listed bit wins: flags 0x30 hold both 0x10 and 0x20 and give class 1. The mark flag
  // below counts only when none of the five bits is set.
  for (int32_t c = 0; c < 5; ++c) {
    if ((classFlags & kClassBits[c]) != 0) return c;
  }
  return (GetCharacterFlagByte(record, CHARACTER_MARK_FLAGS) & 0x8) != 0 ? 5 : 0;
}

bool IsSpecialOfficerChara(int32_t chara) {
  const CharacterRecord* record = FindCharacter(chara);
  if (record == nullptr) return false;
  return GetCharacterField(record, CHARACTER_OFFICER) >= 0 || (GetCharacterFlagByte(record, CHARACTER_CLASS_FLAGS) & 0x1) != 0 ||
         (GetCharacterFlagByte(record, CHARACTER_HIGH_FLAGS) & 0x20) != 0;
}

int32_t GetCharacterModelIndex(int32_t chara) {
  const CharacterRecord* record = FindCharacter(chara);
  if (record == nullptr) return -1;
  // Read straight from the record, hence the bounds check here.
  const int32_t model = record->model;
  return model >= 0 && model <= kLastCharacterModel ? model : -1;
}

bool IsCharacterKindSpecial(int32_t chara) {
  const CharacterRecord* record = FindCharacter(chara);
  if (record == nullptr) return false;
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
