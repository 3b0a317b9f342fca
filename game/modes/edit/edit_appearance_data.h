#pragma once
// What the designers share about an edit record's appearance: the usable
// part numbers and their cells, the parts' display names, the colours of
// character parts, slot copies of every record kind, the armour colours
// of the current officer and the two parents of an officer blend.
//
// Sections: parts and cells, part names, colours, record copies, armour
// colours, blend parents.
//
// Every operation reads the process-wide edit table (edit_table.h) and
// checks its indices as edit_table_access.h does; without the table, the
// record or the row it answers the "none" value each names and changes
// nothing.
//
// Threads: the thread that steps the edit screens.

#include <cstdint>

#include "engine/core/math/vector4.h"
#include "game/modes/edit/edit_officer_look.h"

struct EditFlagRecord;
struct EditOfficerRecord;
struct EditSoldierRecord;
struct HorseLook;

// ============================================================ parts and cells

// GetBodyPartModelId of officer slot n (0..1199), or of the spare record
// (the work officer the previews read) when `useSpare` is set; -1 without
// the record.
int32_t GetBodyPartModelIdFor(int32_t slot, int32_t partType, bool useSpare);
// The model number (cell word 0) of officer slot n's current part of
// `partType`, from the cell of the record's gender; -1 when the part number
// is negative, lies past the type's cells, or without the record.
int32_t GetPartCellModelId(int32_t slot, int32_t partType);
// A designed soldier's armour (GetEditPartIfAvailable of soldier slot n);
// -1 without the record.
int32_t GetEditSoldierArmour(int32_t slot);

// ================================================================ part names
// Part types 5..13 each have a name table among the edit texts: text table
// partType - 4, row = the part's model number. Types 10..13 read column
// 0. For the armours (types 5..9) `male` (the callers' flag: 1 for a male
// officer) reads column 0; 0 reads column 1, the female names, where the
// table has one, else column 0. A negative model number, or a part without
// a model, reads the default text (edit-data text 0); another part type
// the empty text.

inline constexpr int32_t kEditPartNameFirstType = 5;
inline constexpr int32_t kEditPartNameLastType = 13;

const char* GetEditPartNameText(int32_t partType, int32_t model, int32_t male);
// The name of part number `number` of `partType` as officer slot n's gender
// has it (its cell's model number); the default text for a negative number,
// one past the type's cells, or without the record.
const char* GetEditPartNumberName(int32_t slot, int32_t partType, int32_t number, int32_t male);
// The name of officer slot n's current part of `partType`.
const char* GetEditPartName(int32_t slot, int32_t partType, int32_t male);

// =================================================================== colours
// Colour table t is edit palette t (0 and 1: 256 colours, 2: the base
// colours). An entry becomes (c0, c1, c2) / 255 with alpha 1. A missing
// table or record, or an entry outside its table, gives white (1, 1, 1, 1):
// the colour of a part that names none, never a transparent one.

hxgl::S_VECTOR4 GetColourTable1(int32_t entry);
hxgl::S_VECTOR4 GetColourTable2(int32_t entry);
// Colour table 0 at record byte 46 + b (b 0..23); for b 5..9 a byte of 8 or
// more reads as entry 0.
hxgl::S_VECTOR4 GetOfficerPartColour(int32_t b, const EditOfficerRecord* record);
// Colour table 2 at record byte 46.
hxgl::S_VECTOR4 GetOfficerBaseColour(const EditOfficerRecord* record);
// Colour table 1 at soldier byte 10.
hxgl::S_VECTOR4 GetSoldierTintColour(const EditSoldierRecord* soldier);
// Colour table 0 at horse byte 23.
hxgl::S_VECTOR4 GetHorseCoatColour(const HorseLook* horse);
// Colour table 1 at flag byte 5.
hxgl::S_VECTOR4 GetFlagBaseColour(const EditFlagRecord* flag);

enum CHARA_COLOUR_SOURCE_ID : int32_t {
  CHARA_COLOUR_OFFICER = 0,
  CHARA_COLOUR_SOLDIER = 1,
  CHARA_COLOUR_HORSE = 2,
  CHARA_COLOUR_FLAG = 3,
};
// The colour of character part `part` of record `index` of `source` into
// `out` (nothing for null): officer parts 4, 12 and 13 their own colour;
// part 5 the colour of part 4 when its cell has flag bit 3, else the base
// colour; parts 10 and 11 the colour of part 4 when their part number is
// not negative and its cell's colour mode is 7, else white; any other part
// the base colour. A soldier its tint, a horse its coat (in the realm
// screens the realm's horse design), a flag its base colour; another
// source white.
void GetCharaPartColor(int32_t source, int32_t part, int32_t index, hxgl::S_VECTOR4* out);

// ============================================================== record copies

// StoreEditOfficerLook with its arguments the other way round.
void StoreEditOfficerLookOf(EDIT_LOOK_MODE_ID mode, int32_t n);

// Record `source` of `kind` (EDIT_KIND_ID: officer, soldier, horse, flag,
// army) copied whole over record `destination`; an officer's look is then
// restored from the copy (StoreEditOfficerLook, restore), so its master
// row and realm officer take it. False, nothing copied, for another kind
// or a slot outside its part.
bool CopyEditRecord(int32_t destination, int32_t kind, int32_t source);
bool CopyEditSlot(int32_t source, int32_t kind, int32_t destination);

// ============================================================= armour colours

// Armour colour kinds 16..20 of the current edit officer address part
// bytes 51, 52, 54, 53 and 55 (the colours of parts 5, 6, 8, 7 and 9). The
// byte becomes `value` (0..255) unless it already reads as that value (a
// stored 8 or more reads as 0). True when the byte was written; false for
// another kind or value, an unchanged value or without the officer.
bool SetEditOfficerArmourColour(int32_t value, int32_t kind);

// ============================================================== blend parents

inline constexpr int32_t kEditBlendParentCount = 2;

// Fills blend parent `parent` (0 or 1) of the edit table from person p:
// - an edit officer (850..2049): its record bytes 0..127 into the parent's
//   look part, its look block and its officer block;
// - a game officer (0..2102 with a realm officer record): that record's
//   first 24 bytes into the officer block, the female bit of the look part
//   from its byte 19 (1: female), the look of its face template (the word
//   at byte 4, 0..255; another number copies none) with the sliders within
//   their caps, then three steps of the shared generator: an ability type
//   (value mod 13), a voice pitch (value x 21 / 65,536 - 10.5 toward zero,
//   -10..10) and, only when the officer has a master row, that row's first
//   64 bytes as the look block with a basic voice of the officer's gender
//   (value mod 20: male 149.. or 169.., female 159.. or 179..);
// - anyone else: nothing.
// Look-part bytes that are not named keep what an earlier load left. False
// when nothing was loaded.
bool LoadBlendParent(int32_t person, int32_t parent);
