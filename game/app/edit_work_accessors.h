#pragma once
// The edit work table's small accessors as the designers, the edit files
// and the realm's selection windows use them: flag tests, the setters of
// the current soldier, horse and banner with their range rules, the
// modified tests against the saved copies, preset application and the
// readings of the edit officers and their characters.
//
// Sections: flag tests, current soldier, horse and banner, working copies,
// records and modified tests, edit officers and their characters, edit
// data texts.
//
// Slots are those of edit_table_access.h. Where an operation takes a slot,
// -1 stands for the current record of the kind (edit_table.h's current
// words; for officers the selected edit officer, edit_selection.h). Without
// the table, with no current record or for a slot outside its part a test
// answers false, a reader its "none" value and a setter does nothing. The
// accessors hold no state of their own.

#include <cstdint>

class CXLSBinary;
struct EditArmyRecord;
struct EditHorseRecord;
struct EditSoldierRecord;

// ================================================================ flag tests
// Bit 0 (in use) and bit 1 (marked) of the record's flags (an army's flags
// word at byte 20); for officers bit 0 and bit 2, the third flag the
// officer file screens read.
bool IsEditSoldierUsed(int32_t slot);
bool IsEditSoldierMarked(int32_t slot);
bool IsEditHorseUsed(int32_t slot);
bool IsEditHorseMarked(int32_t slot);
bool IsEditFlagUsed(int32_t slot);
bool IsEditFlagMarked(int32_t slot);
bool IsEditArmyUsed(int32_t slot);
bool IsEditArmyMarked(int32_t slot);
bool IsEditOfficerUsed(int32_t slot);
bool IsEditOfficerThirdFlag(int32_t slot);
// The selected officer's female bit (bit 1) is clear; false without one.
bool IsSelectedEditOfficerMale();

// ============================================ current soldier, horse and banner
// Each writes the current record of its kind.

// Byte 8 := value limited to 0..13, written only when it differs.
void SetEditSoldierKind(int32_t value);
// Byte 14 := value for 0..3; byte 15 := value (0..255).
void SetEditSoldierByte14(int32_t value);
void SetEditSoldierByte15(int32_t value);
// Horse kind k (0..8): byte 24 := k, then the kind's record of the horse
// kind table (the game state's table of nine) gives the horse's animal
// row its five status values (StoreHorseValue) and its four ability bytes
// (an ability above 34 stored as 255). Other kinds change nothing.
void SetEditHorseKind(int32_t kind);
// The same on `horse`: false, nothing changed, for null or another kind;
// without the kind table only byte 24 is stored.
bool StoreEditHorseKind(EditHorseRecord* horse, int32_t kind);
// Status value i (0..4) of the horse's animal row := value capped at 500
// (the most the animal rows hold; negative values read as 0).
void StoreHorseValue(EditHorseRecord* horse, int32_t i, int32_t value);
// Banner bytes 7, 8, 9 := value when below 22, 14 and 4 (and not
// negative); byte 10 := value; byte 11 := value, written only when it
// differs.
void SetEditFlagByte7(int32_t value);
void SetEditFlagByte8(int32_t value);
void SetEditFlagByte9(int32_t value);
void SetEditFlagByte10(int32_t value);
void SetEditFlagByte11(int32_t value);

// ========================================================= working copies
// The current record of a kind over one of its work copies (edit_table.h's
// EditWorkSlots): a soldier, horse or banner over its first working copy
// (work slot 2) or, for the B form, its second (work slot 1); an army over
// its working copy (work slot 1), which the army editor edits and writes
// back to the army's slot. Nothing while no record of the kind is current.
void LoadEditSoldierWork();
void LoadEditSoldierWorkB();
void LoadEditHorseWork();
void LoadEditHorseWorkB();
void LoadEditFlagWork();
void LoadEditFlagWorkB();
void LoadEditArmyWork();

// ================================================ records and modified tests

// Copies a soldier record over soldier slot n; nothing for a null record.
void StoreEditSoldierSlot(int32_t n, const EditSoldierRecord* record);
// The record of a slot, or of the current army or horse for -1; null when
// there is none.
EditArmyRecord* GetEditArmyRecord(int32_t slot);
EditHorseRecord* GetEditHorseRecord(int32_t slot);
// The current record differs from its kind's saved copy (work slot 0) in
// the fields the edit files keep: soldier word 0, bytes 2..10, the mark
// text, bytes 14..16; horse word 0, name, bytes 15..24; banner word 0,
// mark text, bytes 5..11; army flags word, name, the ten officer words,
// bytes 37..39. False with no current record.
bool IsEditSoldierModified();
bool IsEditHorseModified();
bool IsEditFlagModified();
bool IsEditArmyModified();
// Soldier bytes 8 and 9, the horse kind (byte 24), banner byte 11; -1
// without the record.
int32_t GetEditSoldierByte8(int32_t slot);
int32_t GetEditSoldierByte9(int32_t slot);
int32_t GetEditHorseKind(int32_t slot);
int32_t GetEditFlagByte11(int32_t slot);
// The 13-byte name of a horse slot (-1: the current horse) cleared, then
// the first 12 bytes of `text` stored with a terminator; a longer text is
// cut there. Nothing without the horse or for a null text.
void SetEditHorseName(int32_t slot, const char* text);
// Army word 0 (its leader) is set (not -1).
bool EditArmyHasWord0(int32_t slot);
// The 13-byte name at byte 24 of an army slot (-1: the current army); the
// empty text without the army or when the field holds no terminator. The
// setter stores as SetEditHorseName does.
const char* GetEditArmyName(int32_t slot);
void SetEditArmyName(int32_t slot, const char* text);
// One of the army's eight member words (bytes 2..17) is set.
bool EditArmyHasMembers(int32_t slot);

// ================================== edit officers and their characters
// Without a slot these act on the selected edit officer n, whose character
// is master row 850 + n (edit officers 0..1,509 have one).

// Master row 850 + n: weapon word (26) 6, model (4) 149, the four
// model-part words (16, 18, 20, 22) 0, 102, 194 and 291.
void ResetEditPersonBody();
// Officer preset p (0..255, the table's face templates): the 14
// appearance words and bytes but positions 5..9, the ten part bytes of
// record bytes 60..69, and the 27 body steps through BuildStatCapTable27.
// The template holds each of those bytes in the low byte of a half-word.
void ApplyOfficerPreset(int32_t preset);
// Officer type t (0..12): byte 120 := t, then the type's ten values (the
// game state's officer type table) go where they are in range: stats 1
// and 2 (bytes 158, 160) 1..1,000, stat 3 (162) 0..1,000, stat 4 (164)
// 0..1,500, stats 6..8 (168..172) 1..500, the officer word at 194
// 0..999, the officer bytes 206 and 207 0..127 or -1. A value out of its
// range leaves its field as it was.
void ApplyOfficerTypePreset(int32_t type);
// Byte 120; -1 without the officer.
int32_t GetOfficerTypePreset();
// Attribute kinds 16..20: part bytes 51, 52, 54, 53, 55, a byte of 8 and
// above read as 0; other kinds 0.
int32_t GetCharaAttrByte(int32_t kind);
// Byte 15 and byte 60 + i (i 0..9) of officer slot n; -1 otherwise.
int32_t GetEditOfficerByte15(int32_t slot);
int32_t GetEditOfficerByte60(int32_t slot, int32_t i);
// The selected officer's own name; the empty text without it.
const char* GetSelectedEditOfficerName();
// An officer linked to a character (0..2,359, the word at byte 16) shows
// that character's person's name; an unlinked one its own name. The empty
// text without the officer.
const char* GetEditOfficerDisplayName(int32_t slot);
// Master-row part word 16 + 2 part (part 0..3), -1 unless below 468; the
// weapon type (word 24), -1 unless below 125.
int32_t GetEditPersonPartModel(int32_t part);
int32_t GetEditPersonWeaponType();
// Master-row word 28 as stored (-1 without the row); the setter stores a
// 16-bit value.
int32_t GetEditPersonWord28();
void SetEditPersonWord28(int32_t value);
// With both slots below 1,200: selects officer a and copies officer b over
// it (CopyEditOfficerSlot). Nothing otherwise.
void SelectEditOfficerCopy(int32_t a, int32_t b);
// Officer slot `source` over `target`: the 216-byte edit record, and the
// appearance block of master row 850 + source over that of 850 + target
// (the rows keep their own marker and index). The target row keeps its own
// linked officer; that word and the copied record's are kept a real
// officer 0..2,102 or -1.
// Nothing unless both are slots 0..1,199.
void CopyEditOfficerSlot(int32_t target, int32_t source);

// ======================================================= edit data texts
// Column 0 of row r of an XL text table; the empty text for a null or
// unloaded table or a row outside it.
const char* GetEditDataRowText(const CXLSBinary* table, int32_t row);
// The edit data text table: the first of the edit table's text tables.
// Null without the table.
const CXLSBinary* GetEditDataTextTable();
