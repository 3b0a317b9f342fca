#pragma once
// An edit officer's look between its record and the game data, and the
// officer editor's four record copies.
//
// Edit officer n (0..1199) plays through character row 850 + n (its master
// row) and realm officer 850 + n. The record keeps a copy of the row's
// first 64 bytes (its look block) and of the realm officer's first 24
// bytes (its officer block). The pages write the master row directly;
// storing the look copies the row and the officer into the record,
// restoring copies the record back and derives the row's and the
// officer's values from the record's ability type and weapon type.
//
// Sections: look and row, record copies.
//
// Threads: the thread that steps the edit screens.

#include <cstdint>

struct CharacterRecord;

// ============================================================ look and row

// Master row 850 + n of edit slot n; null for a slot outside 0..1199 or
// without the character table.
CharacterRecord* GetEditOfficerRow(int32_t n);

enum EDIT_LOOK_MODE_ID : int32_t {
  EDIT_LOOK_STORE = 0,
  EDIT_LOOK_RESTORE = 1,
};

// Store: with the record's flag bit 6 (the officer keeps its own values)
// the record's officer-block bytes 6..9 (each when below 128 or 255) and
// 22 (0..99 or -1) go to the realm officer first; then the row's 64 bytes
// go to the look block and, when the row names an officer 0..2102, that
// officer's first 24 bytes to the officer block. Restore: the look block,
// its officer word first set to 850 + n, goes to the row, the officer
// block to that officer (when there is one), then DeriveEditOfficerRow;
// whatever officer the record named, only the slot's own is written. Both
// end with the look block's and the row's officer word = 850 + n. Nothing
// for a slot outside 0..1199 or without the record or the row.
void StoreEditOfficerLook(int32_t n, EDIT_LOOK_MODE_ID mode);
// The restore's derivation for edit officer n from its record's ability
// type (byte 120, 0..12, another value as 0) and the look block's weapon
// type: the look block's fighting values, copied to the row; the realm
// officer's four stat words; the officer block's values, copied to the
// realm officer. Table values outside their ranges leave their fields as
// they were. Nothing without the record or the row; the officer steps are
// skipped without the officer.
void DeriveEditOfficerRow(int32_t n);
// The restore (StoreEditOfficerLook with EDIT_LOOK_RESTORE) for each of the
// 850 edit officer files 0..849: the game data's refresh before a test
// battle, so every file plays with its record's look and values.
void StoreAllEditOfficerLooks();

// ============================================================ record copies
// The copies are whole records (work officer slots 0..3) of the record the
// edit table's current-officer word names; the look is stored and the
// viewer refreshed for the selected edit officer (the officer edit
// context). In the officer editor both name the same slot. A copy is taken
// or restored only when the current-officer word names a record.

// The look of the selected officer stored, then the current record copied
// into the committed copy (1), the page backup (2) or the list backup (3).
void CommitEditRecord();
void BackupEditRecord();
void BackupEditRecordForList();
// The copy back into the current record and that record's look restored;
// then, for a selected officer 0..849, its look stored again and its
// person (850 + n) shown anew on the model viewer (reload and reset). The
// saved copy is 0.
void RestoreCommittedEditRecord();
void RevertEditRecord();
void RevertEditRecordForList();
void RevertEditRecordToSaved();
// The current record copied into the saved copy, as a finished save
// leaves it.
void TakeSavedEditRecord();
// Whether the current record (its look stored first) differs from the
// saved copy; false without either.
bool IsEditOfficerChanged();
