#pragma once
// The accessors of the edit table (edit_table.h): checked record lookups,
// the few officer, soldier and horse readings that carry a rule, the data
// tables, the palette colours, the edit texts and two area operations.
//
// Sections: records, work slots and current records, saved records, in
// use and copies, officer fields, character readings, data tables,
// palette colours, edit texts, areas.
//
// Every accessor reads the process-wide table (GetEditTable) and checks
// its indices: officers 0..1199, soldiers 0..99, horses 0..199, flags
// 0..41, armies 0..39, work slots 0..4. Without the table or for an index
// outside its part the answer is null, 0, -1, false or the empty text, as
// each says, and a setter does nothing. Readers take the records' fields
// through the typed lookups; the functions below exist only where a rule
// goes with the reading.

#include <cstdint>

#include "engine/core/math/vector4.h"
#include "game/app/edit_table.h"

// ================================================================ records

EditOfficerRecord* GetEditTableOfficer(int32_t n);
EditSoldierRecord* GetEditTableSoldier(int32_t n);
EditHorseRecord* GetEditTableHorse(int32_t n);
EditFlagRecord* GetEditTableFlag(int32_t n);
EditArmyRecord* GetEditTableArmy(int32_t n);
// Entry n (0..1199) of the game data's edit officer table, the 128-byte
// records the realm plays with (edit_officer_table.h), not of this table;
// null above 1,199, below 0 or before the game data made it.
EditOfficerData* GetEditOfficerRecord(int32_t n);

// ============================================ work slots and current records

EditOfficerRecord* GetEditWorkOfficer(int32_t slot);
EditSoldierRecord* GetEditWorkSoldier(int32_t slot);
EditHorseRecord* GetEditWorkHorse(int32_t slot);
EditFlagRecord* GetEditWorkFlag(int32_t slot);
EditArmyRecord* GetEditWorkArmy(int32_t slot);

// The record an editor works on; -1 without the table or for another id.
int32_t GetEditCurrent(int32_t id);  // EDIT_CURRENT_ID
void SetEditCurrent(int32_t id, int32_t value);

// =========================================================== saved records

// Entry and word n of the saved records of a kind: officers 0..849, flags
// 0..19, horses 0..149, soldiers 0..49; armies have none (null).
EditSavedRecordEntry* GetEditSavedEntry(int32_t kind, int32_t n);  // EDIT_KIND_ID
uint32_t* GetEditSavedWord(int32_t kind, int32_t n);
// The block of 50 edit slots that slot `value` falls in: value / 50
// (truncated toward zero), clamped to 0..16. The edit file lists page
// their 850 slots by it.
int32_t ScaleTo16Steps(int32_t value);

// ===================================================== in use and copies

// Copies the record the kind's current record names into work slot `slot`
// of that kind; nothing for another kind or slot, or when no record (or
// one outside the part) is current.
void CopyCurrentEditRecord(int32_t slot, int32_t kind);  // EDIT_KIND_ID
// Record n of the kind is marked in use (bit 0 of its first word; of an
// army, of its army word); false for another kind.
bool IsEditRecordInUse(int32_t n, int32_t kind);
// 216 bytes over officer n; 76 bytes over horse n (horse 40 is the one the
// screens set). Nothing for a null source.
void CopyEditTableOfficer(int32_t n, const EditOfficerRecord* source);
void CopyEditTableHorse(int32_t n, const EditHorseRecord* source);
// Horse n's name; the empty text also when the name field holds no
// terminator.
const char* GetEditTableHorseName(int32_t n);

// ============================================================ officer fields

// The appearance block (the second half of the record, with the officer
// block after it).
EditAppearanceBlock* GetEditTableOfficerLook(int32_t n);
// The character link word at byte 16; -1 also without the officer.
int32_t GetEditTableOfficerLink(int32_t n);
// Part number p (0..13, the word at 18 + 2p) := value (-32,768..32,767).
void SetEditTableOfficerPart(int32_t n, int32_t p, int32_t value);
// The name of the officer of person 850..2049 (officer person - 850); the
// field is cleared and the text stored. False when there is no such
// officer or the text does not fit (the name is then as it was).
bool SetEditTableOfficerName(int32_t person, const char* text);
// Zeroes the two words at 104 and 108 (bit field A).
void ClearEditTableOfficerBits(int32_t n);
// Part byte p (0..13, byte 46 + p); the colours of parts 5..9 take 0..7
// and read 8 and above as 0. 0 for another p.
int32_t GetEditTableOfficerPartByte(int32_t n, int32_t p);
// Body step i (0..26, byte 70 + i); -1 for another i.
int32_t GetEditTableOfficerBodyStep(int32_t n, int32_t i);
// Level byte L (byte 96, the last body step): (L - 5) / 5 from 5 on, else
// 0; and min(L, 4) x 0.25. 0 without the officer.
float GetEditOfficerLevelScale(int32_t n);
float GetEditOfficerQuarterLevel(int32_t n);
// The signed byte v at 121 mapped to an id: -1 for v = -1; v + 100
// (v < 60) or v + 160 with the variant bit clear, v + 160 (v < 60) or
// v + 167 with it set.
int32_t GetEditOfficerMappedId(int32_t n);
// The voice value officer n's lines are played with (the sound layer's
// officer voice parameter): ScaleLevelDifference of its signed voice byte
// (byte 103), a male step while the variant bit is clear. 0.0 without the
// table or the officer.
float GetEditOfficerVoiceValue(int32_t n, bool shift);
// The designers' voice rule: v kept in its band below -3, -3..3 or above
// 3 and, with `shift`, moved 7 toward zero outside -3..3; then / 10 and
// x 0.25 for a male voice, x 0.15 for a female one (the sign kept).
float ScaleLevelDifference(int32_t v, bool male, bool shift);
// The playback-rate factor of an officer's voice: 2^-x, x the shifted
// ScaleLevelDifference of its signed voice byte (byte 103), a male step
// while the record's variant bit (0x2 of its first byte) is clear. 1.0
// without a record.
float GetVoiceRate(const EditOfficerRecord* officer);
// GetVoiceRate of edit officer `index` (850..2102, row index - 850); 1.0
// for an index outside that range or without the table.
float GetVoiceRateOfOfficer(int32_t index);

// ==================================================== character readings
// Source 0 reads edit officer n, source 1 edit soldier n; another source
// has none of these.

// Source 0: the officer's variant bit is clear; source 1: true.
bool IsEditCharaMale(int32_t n, int32_t source);
// Source 0: the officer's colour and style byte i (0..5, byte 97 + i);
// source 1: the soldier's signed byte 2 + i (i 0..8). 0 otherwise.
int32_t GetEditCharaAttribute(int32_t n, int32_t i, int32_t source);
// Source 0: the officer's body shape (byte 15); source 1: the soldier's
// signed byte 9. -1 otherwise.
int32_t GetEditCharaBodyShape(int32_t n, int32_t source);
// Horse n's signed byte 22 = v: min(v, 4) x 0.25, no lower limit. 0
// without the horse.
float GetEditHorseQuarterValue(int32_t n);

// =============================================================== data tables

// Weapon type t (0..124): its default weapon (word 0 of the row) and Ex
// type i (0..4, word 1 + i). -1 for another t or i.
int32_t GetEditDefaultWeapon(int32_t type);
int32_t GetEditExType(int32_t type, int32_t i);
// Part model n (0..467): the word at 2, and the first word / 100.0. -1 and
// 0.0 for another n.
int32_t GetEditPartModelValue(int32_t n);
float GetEditPartModelScale(int32_t n);
// The model word of character model 149..228 (0..0xFFFF); -1 for another.
int32_t GetEditModelWord(int32_t model);
const EditFaceTemplate* GetEditFaceTemplate(int32_t n);  // 0..255
// Records of part table t, group g (0 male, 1 female), number n below the
// table's count; null otherwise. Part records and cells take t 0..13 and
// 0..17, extra part records 0..4.
const EditPartRecord* GetEditPartRecord(int32_t table, int32_t group, int32_t n);
const EditExtraPartRecord* GetEditExtraPartRecord(int32_t table, int32_t group, int32_t n);
const EditPartCell* GetEditPartCell(int32_t table, int32_t group, int32_t n);
// Signed byte i (0..46) of mix record a + 2 x group (a and group 0..1); 0
// otherwise.
int32_t GetEditMixRecordByte(int32_t a, int32_t group, int32_t i);
// Signed byte i (0..199) of mix table 2b + a (a 0..1, b 0..4); 0 otherwise.
int32_t GetEditMixTableByte(int32_t a, int32_t b, int32_t i);

// ============================================================ palette colours
// Entry (c0, c1, c2) of palette p gives 0xFF000000 | c2 << 16 | c1 << 8 | c0
// and the float colour (c0 / 255, c1 / 255, c2 / 255, 1). An index at or
// above the size of palette 3 (14) or 5 (18) reads entry 0; any other index
// outside its palette, or another p, gives 0 and (0, 0, 0, 0).
uint32_t GetEditPaletteColor(int32_t palette, int32_t index);
hxgl::S_VECTOR4 GetEditPaletteColorF(int32_t palette, int32_t index);
// Palette 1 at the soldier's colour byte (16) and the flag's (6).
uint32_t GetSoldierEmblemColor(int32_t soldier);
uint32_t GetFlagEmblemColor(int32_t flag);

// ============================================================ emblem bytes
// The stored bytes as they are (no range check): a soldier's emblem kind
// (byte 14) and id (byte 15), a flag's design (byte 7), emblem kind (9)
// and id (10), a horse's type (byte 15). The current ones read the edit
// table's current soldier or flag slot. -1 without the record.
int32_t GetSoldierEmblemId(int32_t soldier);
int32_t GetCurrentSoldierEmblemKind();
int32_t GetFlagDesign(int32_t flag);
int32_t GetCurrentFlagEmblemKind();
int32_t GetCurrentFlagEmblemId();
int32_t GetEditHorseType(int32_t horse);

// ================================================================ edit texts

// Column 0 of `row` of edit text table `table` (0..12); the empty text
// while the tables are detached or outside them.
const char* GetEditText(int32_t table, int32_t row);

// ===================================================================== areas

// The palettes (all 607 entries), the horse model words (file 52) and the
// body shape data; null without the table.
EditPaletteEntry* GetEditPalettes();
int16_t* GetEditHorseModels();
CAllEditBodyShapeData* GetEditBodyShapeData();
// Zeroes the 256 face templates; fills the weapon type rows (1,500 bytes)
// with 0xFF, after which file 54 no longer counts as loaded.
void ClearEditFaceTemplates();
void ClearEditWeaponTypes();
