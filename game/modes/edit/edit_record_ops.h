#pragma once
// What the edit mode's designers do to whole records of the edit work
// table: the first contents of a new soldier, banner and army, the choice
// of the army being edited, a horse slot's shown name, the test whether an
// edit officer differs from its saved copy, and the officer designer's
// model view and voice.
//
// Sections: new records, armies and horses, the modified officer, model
// view and voice.
//
// Edit officer n's character is master row 850 + n; officers past 1,509
// have none, and the operations that need it then do nothing (or answer
// -1).

#include <cstdint>

struct EditArmyRecord;
struct EditFlagRecord;
struct EditSoldierRecord;

// ============================================================ new records
// Nothing for null. The mark fields take edit text 298 and the army's name
// edit text 287, cut to what the field holds (never inside a double-byte
// character).

// Bytes 7, 8 := 0; 9 := 2; 10 := 192; 14 := 1; 15 := 0; 16 := 48;
// 17 := 0; the mark.
void InitEditSoldierRecord(EditSoldierRecord* soldier);
// The words at 5 and 9 := 207 and 1 (so bytes 6 and 10 become 0); byte 11
// := 7; byte 12 := 0; the mark.
void InitEditFlagRecord(EditFlagRecord* flag);
// The name; officer words 0..9 -1; the banner, horse and soldier bytes
// 255. The flags word is kept, so a record marked in use stays so.
void InitNewEditArmy(EditArmyRecord* army);

// ==================================================== armies and horses

// Slot 0..39 becomes the current army and -1 leaves none (and ends there);
// any other value keeps the current army. With a current army its record
// is then copied to the saved army copy, an unused one is marked in use and
// given the new army's contents (InitNewEditArmy), and the record is copied
// to the army working copy. A new army therefore reads as modified.
void SelectEditArmySlot(int32_t slot);
// Slot -1: the current horse's name (the empty text with none); a slot in
// use: its name; an unused slot: edit text 225. The empty text for a slot
// outside the table.
const char* GetEditHorseNameText(int32_t slot);

// ==================================================== the modified officer

// Edit officer n differs from the edit table's saved officer copy: in the
// record's fields the edit files keep, its character link (byte 16), or,
// against the saved copy of its master row, the weapon word 26 (outside
// 0..4,943 read as -1), word 28, the body model index and the four
// model-part words 16..22 (outside 0..467 read as -1). False without the
// officer.
bool IsEditOfficerModified(int32_t officer);

// ==================================================== model view and voice

// The body model index of officer n's master row (0..238), -1 without it.
int32_t GetEditOfficerModelIndex(int32_t officer);
// The body choice 0..39 of that index within the officer's gender's four
// bands of ten (male 149.., 169.., 189.., 209..; female 159.., 179..,
// 199.., 219..); 0 for an index outside them.
int32_t GetEditOfficerBodyChoice(int32_t officer);
// The model-part id of appearance part `partType` of officer n's record
// (GetBodyPartModelId); -1 without the record.
int32_t GetBodyPartModelIdOf(int32_t officer, int32_t partType);
// Hands officer n's model index to the sound-effect manager as the voice
// whose bank it loads next (when the manager exists) and returns it.
int32_t SetEditOfficerVoiceModel(int32_t officer);
// The model view's poses of the lead actor, for an officer with a master
// row: A 0/1 actions 17/18; B 0 the action mode 12, 1/3 actions 15/19, 2
// action 16, or for a model whose part word 20 is at most 101 variant 3
// with action 14. Each resets the action first; other poses do nothing.
void SetPreviewPoseA(int32_t officer, int32_t pose);
void SetPreviewPoseB(int32_t officer, int32_t pose);
// The lead actor (the viewer's officer) stops its action and returns to
// its neutral stance: the action reset and action 2 stored. Nothing
// without the actor.
void SetPreviewNeutralStance();
