#pragma once
// Which kind an actor is built as: the character bound to its index is
// read from the master rows, and the row's marks (special officer, edit
// officer, playable officer, class, model) with the actor flag word choose
// among the kinds of its group. Also the character rows' tests that the
// appearance binding shares.

#include <cstdint>

struct CharacterRecord;

// The master row of a character; an id outside the table, or no table,
// reads as the empty (all-zero) row.
CharacterRecord ReadCharacterRow(int32_t character);

// The row tests, by the row's fields: the kind word (`index`) marks the two
// special officers, the top bit of `flags` an edit officer (number: officer
// id - 850), bit 30 a look of its own, `kind` is the model number, `typeCode`
// the class code.
bool IsSpecialOfficerRow(const CharacterRecord& row);
bool IsEditOfficerRow(const CharacterRecord& row);
int32_t EditOfficerNumber(const CharacterRecord& row);
bool IsPlayableOfficerRow(const CharacterRecord& row);
bool HasOwnModelRow(const CharacterRecord& row);

// The character bound to an actor index: 0..149 the battle unit's,
// 300..449 the current event scene's, 1,802 the still actor's; -1 for
// another index or no binding.
int32_t ResolveActorSlotId(int32_t index);

// Kinds 1..31 and 43..45 for a battle unit's actor.
int32_t ChooseUnitActorKind(int32_t index);
// The mounted form of a generic unit kind (21 -> 23, 22 -> 24, 26 -> 28,
// 27 -> 29) when the unit's model has a mounted entry; any other kind, or
// no such entry, is returned unchanged. Also known as SelectMountedKind.
int32_t AdjustUnitActorKind(int32_t unit, int32_t kind);
// Kinds 32..38 for a talk unit (unit 0..149).
int32_t ChooseTalkUnitKind(int32_t unit);
// Kinds 49..63 for an actor of the event scene's range.
int32_t ChooseEventActorKind(int32_t index);
// The special edit number of the current event step; -1 when none.
int32_t GetEventEditNumber();
// Kinds 39..42 for the gallery's figure of unit 0's character.
int32_t ChooseGalleryOfficerKind();
// Kinds 127..130 for the still actor of a character.
int32_t ChooseStillActorKind(int32_t character);
// Over the three lead officers: how many have an officer id below 100
// (`low`) and how many are playable officers (`playable`).
void CountLeadOfficerClasses(int32_t* low, int32_t* playable);
