#pragma once
// What the character-resource code shares about a character's row: the
// inclusive range test, the row of an id, the last values the row fields
// may take, and the field readers that answer -1 outside them.

#include <cstdint>

#include "game/actor/core/actor_kind_choice.h"
#include "game/data/state/character_record.h"

inline bool InRange(int32_t v, int32_t first, int32_t last) { return v >= first && v <= last; }

// The character table's row of `id`; null without the table or past it.
inline const CharacterRecord* CharaRow(int32_t id) { return GetCharacterRecord(GetCharacterTable(), id); }

inline constexpr int32_t kLastAppearanceRow = 2917;
inline constexpr int32_t kLastMotionType = 254;
inline constexpr int32_t kLastPair = 42489;
inline constexpr int32_t kLastExtraPart = 467;

// An extra part number (a look word of the row) that names a part.
inline bool IsExtraPart(int32_t part) { return InRange(part, 0, kLastExtraPart); }
// The part number, or -1 for a word that names none.
inline int32_t ExtraPartOrNone(int32_t part) { return IsExtraPart(part) ? part : -1; }

inline int32_t RowAppearance(const CharacterRecord* row) {
  return row != nullptr && InRange(row->kind, 0, kLastAppearanceRow) ? row->kind : -1;
}
inline int32_t RowMotionType(const CharacterRecord* row) {
  return row != nullptr && InRange(row->typeCode, 0, kLastMotionType) ? row->typeCode : -1;
}
inline int32_t RowWeaponId(const CharacterRecord* row) {
  return row != nullptr && InRange(row->weapon, 0, 4943) ? row->weapon : -1;
}
// A row of a character made in the editor (its edit-officer flag).
inline bool RowIsEdit(const CharacterRecord* row) { return row != nullptr && IsEditOfficerRow(*row); }
// The model comes whole from the appearance row: a valid row, no part look
// (look byte 4 outside 0..79) and not an editor's character.
inline bool RowWholeFromAppearance(const CharacterRecord* row) {
  return RowAppearance(row) >= 0 && !InRange(row->lookBytes[4], 0, 79) && !RowIsEdit(row);
}
