/*
 * Moves whole edit officer records between the table's slots, the file-officer record and the save
 * layer. A slot's character row and realm officer hold their own copy of the look, so a copy, a
 * file read and a received officer each restore the look right after the record is overwritten.
 * Incoming records are checked before the slot is touched, and file writes first stage the slot in
 * the same file-officer record that reads arrive in. Preparing a slot for the editor also sets up
 * the saved and committed copies that edit_officer_look.cpp goes back to.
 */
#include "game/modes/edit/edit_officer_files.h"

// Sections: slots, the officer file.

#include <cstring>

#include "game/app/edit_selection.h"
#include "game/app/edit_table.h"
#include "game/app/edit_table_access.h"
#include "game/app/edit_work_accessors.h"
#include "game/app/save_requests.h"
#include "game/app/scene_menu_model.h"
#include "game/data/save/save_payload.h"
#include "game/data/save/save_types.h"
#include "game/data/state/character_record.h"
#include "game/data/state/created_officer_ops.h"
#include "game/data/state/edit_data_block.h"
#include "game/data/state/edit_officer_record.h"
#include "game/data/state/officer_record.h"
#include "game/data/tables/serial_stream.h"
#include "game/modes/edit/edit_file_ops.h"
#include "game/modes/edit/edit_officer_look.h"
#include "game/modes/edit/edit_work_blocks.h"
#include "game/modes/edit/model_viewer_context.h"
#include "game/realm/edit_officer_sync.h"
#include "game/render/view/view_module_gallery.h"

namespace {

// Has to stay equal to kSavedCopy in edit_officer_look.cpp: RevertEditRecordToSaved and
// IsEditOfficerChanged read the copy that PrepareEditSlot fills under this number.
constexpr int32_t kOfficerFileSavedCopy = 0;

bool IsOfficerFileSlot(int32_t n) { return n >= 0 && n < kEditOfficerCount; }

}  // namespace

// ==================================================================== slots

void PrepareEditSlot(int32_t n) {
  if (n == -1) return;
  // The copies are of the record the current-officer word names; the list
  // points it at its cursor, which is the slot prepared, and the editor
  // relies on both naming the same slot.
  if (IsOfficerFileSlot(n)) {
    SetSelectedEditOfficer(n);
    SetEditCurrent(EDIT_CURRENT_OFFICER, n);
  }
  const int32_t slot = GetSelectedEditOfficer();
  // The row is brought in line with the record first, because the store and the commit further
  // down copy the row back into the record; a row left from earlier would overwrite it.
  StoreEditOfficerLook(slot, EDIT_LOOK_RESTORE);
  // Taken before a new officer is made, so that discarding the editor
  // leaves the slot empty again.
  CopyCurrentEditRecord(kOfficerFileSavedCopy, EDIT_KIND_OFFICER);
  EditOfficerRecord* record = GetEditTableOfficer(slot);
  if (record != nullptr && !IsEditOfficerInUse(&record->data)) {
    SetEditOfficerInUse(&record->data, true);
    // The body defaults land on the character row, not in the record, and reach the record only
    // through the look store below.
    ResetEditPersonBody();
    // The whole field is zeroed so that no bytes of an earlier name stay behind a shorter one; the
    // record is later compared with its saved copy byte for byte.
    std::memset(record->data.name, 0, sizeof record->data.name);
    (void)SetEditOfficerName(&record->data, GetEditDataRowText(GetEditDataTextTable(), kNewOfficerNameRow));
    SetEditOfficerBitsA(&record->data, 0);
  }
  if (IsOfficerFileSlot(slot)) {
    StoreEditOfficerLook(slot, EDIT_LOOK_STORE);
    SetViewerPerson(GetModelViewerContext(), kCreatedCharacterFirst + slot, true, true);
  }
  // By now the new officer is complete, so the committed copy holds it while the saved copy still
  // holds the empty slot: going back to one keeps the officer, going back to the other removes it.
  CommitEditRecord();
}

void ShowEditOfficerPreview(int32_t* viewerSlot, int32_t n, bool forced) {
  if (viewerSlot != nullptr) *viewerSlot = n;
  const EditOfficerRecord* record = n >= 0 ? GetEditTableOfficer(n) : nullptr;
  const bool used = record != nullptr && IsEditOfficerInUse(&record->data);
  ModelViewerContext* viewer = GetModelViewerContext();
  // A forced unused slot is loaded but stays hidden, since visibility follows `used` alone: slot
  // 5, unused and forced, loads person 855 and leaves `visible` at 0.
  if (used || (forced && n >= 0)) {
    SetViewerPerson(viewer, kCreatedCharacterFirst + n, true, false);
    MarkViewerActor(viewer);
  }
  UpdateModelDisplay(GetModelDispMgr());
  UpdateGalleryAngles(used, false);
  viewer->visible = used ? 1 : 0;
}

bool CopyEditOfficerFile(int32_t first, int32_t second) {
  if (!IsOfficerFileSlot(first) || !IsOfficerFileSlot(second) || first == second) return false;
  const EditOfficerRecord* source = GetEditTableOfficer(first);
  EditOfficerRecord* target = GetEditTableOfficer(second);
  if (source == nullptr || target == nullptr || !IsEditOfficerInUse(&source->data)) return false;
  std::memcpy(target, source, sizeof *target);
  // The copied record still carries the source's officer word until this restore stamps it: after
  // copying slot 3 over slot 7 it changes from 853 to 857, so slot 3's officer is not written.
  StoreEditOfficerLook(second, EDIT_LOOK_RESTORE);
  target->data.reference = -1;
  ClearEditFileMark(EDIT_KIND_OFFICER, second);
  SetEditOfficerBitsA(&target->data, 0);
  return true;
}

EDIT_OFFICER_DELETE_ID CheckEditOfficerDelete(int32_t n) {
  const EditOfficerRecord* record = IsOfficerFileSlot(n) ? GetEditTableOfficer(n) : nullptr;
  if (record == nullptr || !IsEditOfficerInUse(&record->data)) return EDIT_OFFICER_NOT_USED;
  // The mark is asked before the armies, so an officer that is both marked and in an army is
  // reported as marked.
  if (IsEditFileMarked(GetEditTable(), EDIT_KIND_OFFICER, n)) return EDIT_OFFICER_MARKED;
  if (IsEditFileInAnyArmy(EDIT_KIND_OFFICER, n)) return EDIT_OFFICER_IN_ARMY;
  return EDIT_OFFICER_DELETABLE;
}

bool ToggleEditOfficerMark(int32_t n) {
  const EditOfficerRecord* record = IsOfficerFileSlot(n) ? GetEditTableOfficer(n) : nullptr;
  if (record == nullptr || !IsEditOfficerInUse(&record->data)) return false;
  EditTable* table = GetEditTable();
  return SetEditFileMark(table, EDIT_KIND_OFFICER, n, !IsEditFileMarked(table, EDIT_KIND_OFFICER, n), false);
}

// Looks at neither the mark nor army membership, and does not compare `record` with slot n; the
// caller settles both, the first through CheckEditOfficerDelete.
bool DeleteEditOfficer(EditOfficerRecord* record, int32_t n) {
  if (record == nullptr || !IsOfficerFileSlot(n)) return false;
  ResetEditOfficerRecordFromCharacter(record, n, GetCharacterTable(), GetOfficerTable());
  return true;
}

// ========================================================== the officer file

EditOfficerRecord* GetFileOfficerRecord() { return GetEditSpareOfficer(GetEditDataBlock()); }

// Overwrites the one record that FinishFileRead also takes its officer from, so a read has to be
// finished before another slot is staged.
bool StageOfficerFileWrite(int32_t slot) {
  const EditOfficerRecord* record = IsOfficerFileSlot(slot) ? GetEditTableOfficer(slot) : nullptr;
  EditOfficerRecord* file = GetFileOfficerRecord();
  if (record == nullptr || file == nullptr || !IsEditOfficerInUse(&record->data)) return false;
  std::memcpy(file, record, sizeof *file);
  return true;
}

bool StartOfficerFileWrite(int32_t slot) {
  // Each retry stages the slot again, so changes made to the slot's record between two tries go
  // into the file.
  return StageOfficerFileWrite(slot) &&
         StartSaveRequest(kOfficerFileSaveType, GetSaveRequest(), kOfficerFileSlot, false);
}

uint32_t BuildOfficerFilePayload(int32_t slot, uint8_t* out, uint32_t capacity) {
  const uint32_t size = GetSaveSize(kOfficerFileSaveType);
  // The capacity is tested before staging, so a buffer that is too small leaves the file-officer
  // record as it was.
  if (out == nullptr || capacity < size || !StageOfficerFileWrite(slot)) return 0;
  CArchive archive;
  if (!archive.Open(out, size, ARCHIVE_MODE_WRITE) || !SerializePayload(archive, kOfficerFileSaveType)) return 0;
  return size;
}

OFFICER_FILE_READ_ID FinishFileRead(int32_t target) {
  EditOfficerRecord* file = GetFileOfficerRecord();
  EditOfficerRecord* slot = IsOfficerFileSlot(target) ? GetEditTableOfficer(target) : nullptr;
  // The table is tested ahead of the target because without it no slot can be found either, and
  // the answer would wrongly blame the target. The record check runs last, when `file` is known to
  // exist.
  OFFICER_FILE_READ_ID result = file == nullptr || GetEditTable() == nullptr ? OFFICER_FILE_NO_RECORD
                                : slot == nullptr                            ? OFFICER_FILE_BAD_TARGET
                                                                             : CheckOfficerFileRecord(file);
  if (result == OFFICER_FILE_READ_OK) {
    std::memcpy(slot, file, sizeof *slot);
    slot->data.reference = -1;
    // The slot's character row still shows the officer it held: the
    // editor stores the row back into the record, which would undo the
    // read.
    StoreEditOfficerLook(target, EDIT_LOOK_RESTORE);
  }
  // Stands outside the success branch so that a refused record is cleared as well.
  if (file != nullptr) EditOfficer::InitForFile(file);
  return result;
}

bool FinishImport() {
  EditTable* table = GetEditTable();
  return table != nullptr && CopyRealmEditOfficers(table->block.officers, kEditWorkOfficerCount);
}

OFFICER_FILE_READ_ID TakeReceivedEditOfficer(int32_t entry, int32_t target) {
  if (GetEditTable() == nullptr || entry < kReceivedOfficerFirst || entry > kReceivedOfficerLast) {
    return OFFICER_FILE_NO_RECORD;
  }
  EditOfficerRecord* slot = IsOfficerFileSlot(target) ? GetEditTableOfficer(target) : nullptr;
  if (slot == nullptr) return OFFICER_FILE_BAD_TARGET;
  // The received entry is only read, so it can be taken again into another slot. Entries begin at
  // 852 and targets end at 849, so source and target never overlap.
  const EditOfficerRecord* received = GetEditTableOfficer(entry);
  const OFFICER_FILE_READ_ID result = CheckOfficerFileRecord(received);
  if (result != OFFICER_FILE_READ_OK) return result;
  std::memcpy(slot, received, sizeof *slot);
  slot->data.reference = -1;
  // As after a file read: the slot's character row still shows the officer
  // it held until the look is written out.
  StoreEditOfficerLook(target, EDIT_LOOK_RESTORE);
  return OFFICER_FILE_READ_OK;
}
