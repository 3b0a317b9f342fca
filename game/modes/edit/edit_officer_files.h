#pragma once
// The officer files' steps on the edit officer slots: preparing a slot for
// the officer editor, copying and deleting a slot, and the officer file
// (save type 3, "EditBushouSave%02d.dat"): writing one slot's record to it
// and taking a read one into a slot.
//
// Sections: slots, the officer file.
//
// Slots 0..849 are the officer files (kEditOfficerCount); slot n plays as
// character row and realm officer 850 + n. The work records are the
// process's edit table (GetEditTable); without it every step does nothing
// and answers false.
//
// The officer file is outside data: a file written by another copy of the
// program, or damaged, or made by hand. The save layer checks its length,
// checksum and stamp (save_file.h, save_payload.h); what reaches the
// file-officer record is then checked as a record (CheckOfficerFileRecord)
// before it may replace a slot.
//
// Threads: the thread that steps the edit screens.

#include <cstdint>

#include "game/app/edit_record_checks.h"
#include "game/modes/edit/edit_file_list_predicates.h"

struct EditOfficerRecord;

// Edit data text row of the name a new officer starts with.
inline constexpr int32_t kNewOfficerNameRow = 203;
// The save type and slot the write command uses.
inline constexpr int32_t kOfficerFileSaveType = 3;
inline constexpr int32_t kOfficerFileSlot = 3;

// ==================================================================== slots

// Makes slot n the officer editor's slot (n 0..849, both the selected
// officer and the current-officer word; -1 ends at once; any other n keeps
// the selected slot): the selected slot's look is written
// out to its game data, the current record is copied to the saved copy
// (the editor's discard goes back to it, so a new officer discarded is an
// empty slot again), an unused slot becomes a new officer (in use, the
// new-officer body defaults on its character row, the name of edit data
// text row 203, bit field A cleared), the look is stored and the model
// viewer shown person 850 + n, and the current record becomes the
// committed copy.
void PrepareEditSlot(int32_t n);

// The preview of slot n on the model viewer: `*viewerSlot` (the holder's
// record of what it last showed) becomes n; a used slot, or any slot when
// `forced`, is shown as person 850 + n with its model marked for the
// refresh of its parts; then the model display and a gallery camera are
// brought up to date and the viewer is on show exactly when the slot is
// used (never for n < 0). A null holder is allowed.
void ShowEditOfficerPreview(int32_t* viewerSlot, int32_t n, bool forced);

// Slot `first` copied whole over slot `second`, then the target's look
// written out to its game data; the copy is linked to no character (-1),
// unmarked and has bit field A cleared. False, nothing copied, unless
// both are slots 0..849, different, and the first is in use.
bool CopyEditOfficerFile(int32_t first, int32_t second);

// Why the delete command may not empty slot n, in the order it asks.
enum EDIT_OFFICER_DELETE_ID : int32_t {
  EDIT_OFFICER_DELETABLE = 0,
  EDIT_OFFICER_NOT_USED,  // no officer (or no file slot)
  EDIT_OFFICER_MARKED,    // the mark keeps it
  EDIT_OFFICER_IN_ARMY,   // an army has it among its officers
};
EDIT_OFFICER_DELETE_ID CheckEditOfficerDelete(int32_t n);
// The mark command: a used slot's mark turned over, the other slots'
// kept. False, nothing changed, for an unused slot.
bool ToggleEditOfficerMark(int32_t n);

// Slot n's record and its character row and realm officer back to a blank
// officer (ResetEditOfficerRecordFromCharacter): the slot is unused
// afterwards. `record` is the slot's work record. False for null or a slot
// outside 0..849.
bool DeleteEditOfficer(EditOfficerRecord* record, int32_t n);

// ========================================================== the officer file

// What a read officer file's record was found to be (OFFICER_FILE_READ_ID)
// and whether it can stand in a slot (CheckOfficerFileRecord):
// edit_record_checks.h.

// The file-officer record: what the officer file is written from and read
// into (the stored edit block's spare officer). Null without the block.
EditOfficerRecord* GetFileOfficerRecord();

// Writes the slot's record into the file-officer record, the form the
// save of type 3 serialises. False for an unused slot or one outside
// 0..849 (nothing written).
bool StageOfficerFileWrite(int32_t slot);
// The write command on a used slot: the record staged, then the save of
// type 3 into file slot 3 started through the shell's save request (the
// play time accounted there); the caller polls StepSaveRequest until it is
// done and then resets the file-officer record. False when the slot cannot
// be staged (nothing started) or the request cannot start on this step
// (the caller tries again).
bool StartOfficerFileWrite(int32_t slot);
// The whole payload of an officer file for the slot's record, as the save
// of type 3 writes it, into `out` (capacity bytes); its size, 0 when the
// slot cannot be staged or the payload does not fit. The file-officer
// record is left holding the record.
uint32_t BuildOfficerFilePayload(int32_t slot, uint8_t* out, uint32_t capacity);

// Takes the read file-officer record into slot `target` once it passes
// CheckOfficerFileRecord: the record replaces the slot's whole, unlinked
// (-1), and its look is written out to the slot's game data. Any other
// result leaves the slot as it was. The file-officer record is reset
// afterwards in every case (EditOfficer::InitForFile), so a later read
// that fails finds no earlier officer there.
OFFICER_FILE_READ_ID FinishFileRead(int32_t target);

// The import's step once a realm save was read into the game state: the
// received officers 852..1157 of the edit table rebuilt from it
// (CopyRealmEditOfficers); the officer files are not touched. False
// without the tables.
bool FinishImport();

// The received list's decide: received entry `entry` (852..1157) taken
// into slot `target` (0..849) once it passes CheckOfficerFileRecord, since
// it came from a realm save: the whole record over the slot's, unlinked
// (-1), and its look written out to the slot's game data. An entry outside
// the received range is OFFICER_FILE_NO_RECORD; any result but
// OFFICER_FILE_READ_OK leaves the slot as it was.
OFFICER_FILE_READ_ID TakeReceivedEditOfficer(int32_t entry, int32_t target);
