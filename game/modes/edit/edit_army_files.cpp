/*
 * Holds the rules of the army file list, apart from its windows. List events, answers to questions
 * and chosen commands each change an EditArmyFileList and return an outcome that the owner carries
 * out. The list's mode decides what a press means: open an army, pick the first or second file of
 * a copy or swap, or pick the file for an upload or download. A used target is put to the user as
 * a question first, and list events are ignored until it is answered. The per-frame update runs at
 * most one of the leaving save, an exchange step and the leader preview.
 */
#include "game/modes/edit/edit_army_files.h"

// Sections: slots, the received army, the file list.

#include <algorithm>
#include <cstring>

#include "game/app/auto_fetch.h"
#include "game/app/edit_table.h"
#include "game/app/edit_table_access.h"
#include "game/data/state/edit_army_record.h"
#include "game/data/state/edit_data_block.h"
#include "game/data/tables/serial_stream.h"
#include "game/modes/edit/edit_exchange.h"
#include "game/modes/edit/edit_file_ops.h"
#include "game/modes/edit/edit_officer_files.h"
#include "game/modes/edit/edit_record_ops.h"
#include "game/modes/edit/edit_work_blocks.h"

namespace {

bool IsArmyFileSlot(int32_t n) { return n >= 0 && n < kEditArmyCount; }

EditArmyRecord* ArmyFileSlot(int32_t n) { return IsArmyFileSlot(n) ? GetEditTableArmy(n) : nullptr; }

bool ArmyFileUsed(int32_t n) {
  const EditArmyRecord* army = ArmyFileSlot(n);
  return army != nullptr && IsEditArmyInUse(army);
}

// The source has to be in use, but the target may be an empty slot: with army 3 used and 7 empty,
// (3, 7) passes while (7, 3) and (3, 3) fail.
bool AreTwoArmyFiles(int32_t first, int32_t second) {
  return IsArmyFileSlot(second) && first != second && ArmyFileUsed(first) && ArmyFileSlot(second) != nullptr;
}

}  // namespace

// ==================================================================== slots

ARMY_FILE_DELETE_ID CheckArmyFileDelete(int32_t n) {
  // Use is tested before the mark, so an empty slot reports ARMY_FILE_NOT_USED whatever its mark
  // says.
  if (!ArmyFileUsed(n)) return ARMY_FILE_NOT_USED;
  if (IsEditFileMarked(GetEditTable(), EDIT_KIND_ARMY, n)) return ARMY_FILE_PROTECTED;
  return ARMY_FILE_DELETABLE;
}

bool OpenArmyFileForEdit(int32_t n) {
  // Only the slot's existence matters here; an empty army opens too, which is how a new one is
  // begun.
  if (ArmyFileSlot(n) == nullptr) return false;
  SelectEditArmySlot(n);
  return true;
}

bool DeleteArmyFile(int32_t n) {
  // Checked again at the moment of deleting, since the first check was made before the question
  // was asked.
  if (CheckArmyFileDelete(n) != ARMY_FILE_DELETABLE) return false;
  // The lists name the army by its officers and designs, which the empty
  // record no longer holds: withdraw while they are still there.
  (void)WithdrawEditGroup(n);
  InitEditArmyRecord(ArmyFileSlot(n));
  return true;
}

bool ToggleArmyFileProtect(int32_t n) {
  if (!ArmyFileUsed(n)) return false;
  EditTable* table = GetEditTable();
  return SetEditFileMark(table, EDIT_KIND_ARMY, n, !IsEditFileMarked(table, EDIT_KIND_ARMY, n), false);
}

bool SwapArmyFiles(int32_t first, int32_t second) {
  return AreTwoArmyFiles(first, second) && SwapEditFileSlotsInTable(EDIT_KIND_ARMY, first, second);
}

bool CopyArmyFile(int32_t first, int32_t second) {
  if (!AreTwoArmyFiles(first, second)) return false;
  std::memcpy(ArmyFileSlot(second), ArmyFileSlot(first), sizeof(EditArmyRecord));
  // The protection mark is kept apart from the record, so the memcpy does not touch it; the
  // target's old mark is cleared here and the copy starts unprotected.
  return SetEditFileMark(GetEditTable(), EDIT_KIND_ARMY, second, false, false);
}

// ===================================================== the army record check

// ========================================================= the received army

bool CheckReceivedArmyFile(const uint8_t* file, uint32_t bytes, const int32_t* details) {
  EditArmyPackage scratch;
  return ReadReceivedArmy(file, bytes, details, &scratch);
}

bool ReceiveArmyFile(const uint8_t* file, uint32_t bytes, const int32_t* details, EditArmyPackage* target) {
  if (target == nullptr) return false;
  // Read into a scratch package first, so that a file failing the check leaves `target` as it was.
  EditArmyPackage scratch;
  if (!ReadReceivedArmy(file, bytes, details, &scratch)) return false;
  *target = scratch;
  return true;
}

// ============================================================ the file list

namespace {

// The values of `asked`. Anything but kArmyAskNone makes OnArmyFileListEvent return an empty
// outcome, so each question must be ended through AnswerArmyFileQuestion.
enum ArmyFileQuestion : int32_t {
  kArmyAskNone = 0,
  kArmyAskDelete,
  kArmyAskSwap,
  kArmyAskCopy,
  kArmyAskDownload,
};

constexpr int32_t kArmyHelpUsed = 237;
constexpr int32_t kArmyHelpEmpty = 276;
constexpr int32_t kArmyHelpChoose = 17;
constexpr int32_t kArmyGuideNormal = 117;
constexpr int32_t kArmyGuideCopy = 104;
constexpr int32_t kArmyGuideSwap = 129;
constexpr int32_t kArmyGuideUpload = 144;
constexpr int32_t kArmyLineCopy = 3369;
constexpr int32_t kArmyLineSwapFirst = 3371;
constexpr int32_t kArmyLineSwapSecond = 3372;
constexpr int32_t kArmyLineUpload = 3379;
constexpr int32_t kArmyLineUploadTags = 3380;
constexpr int32_t kArmyTextProtected = 5;
constexpr int32_t kArmyTextDelete = 6;
constexpr int32_t kArmyTextCopySource = 9;
constexpr int32_t kArmyTextOverwrite = 10;
constexpr int32_t kArmyTextSwap = 13;

// Keeps the slot along with the question, so the answer acts on the army that was asked about and
// does not depend on the cursor at that time.
EditArmyFileOutcome AskArmyQuestion(EditArmyFileList* list, int32_t asked, int32_t slot, int32_t text) {
  list->asked = asked;
  list->askedSlot = slot;
  EditArmyFileOutcome out;
  out.action = ARMY_FILE_ACTION_ASK;
  out.text = text;
  return out;
}

// Back to the normal list from any other mode.
void BackToArmyFiles(EditArmyFileList* list, int32_t cursor, EditArmyFileOutcome* out) {
  list->mode = ARMY_FILES_NORMAL;
  list->first = -1;
  list->second = -1;
  list->commandsAllowed = 1;
  out->oneLineHelp = 0;
  out->screenGuide = kArmyGuideNormal;
  out->helpMessage = GetArmyFileHelpMessage(cursor);
  // This path also ends a stored download, after which an army may name other officers and designs
  // than the lists know.
  RebuildArmyReferenceLists();
}

// A two-file command carried out on the chosen files, which are then
// forgotten.
void RunTwoFileCommand(bool (*command)(int32_t, int32_t), EditArmyFileList* list, EditArmyFileOutcome* out) {
  // A command that fails asks for no save and no reselection, yet the chosen files are dropped
  // either way.
  if (command(list->first, list->second)) {
    list->filesChanged = 1;
    out->reselect = true;
  }
  list->first = -1;
  list->second = -1;
}

// The copy names its source's officers and designs: the lists learn of it
// at once, or an officer of the copy could be deleted from under it.
void EndArmyCopy(EditArmyFileList* list, EditArmyFileOutcome* out) {
  RebuildArmyReferenceLists();
  list->mode = ARMY_FILES_NORMAL;
  list->commandsAllowed = 1;
  out->screenGuide = kArmyGuideNormal;
  out->helpMessage = kArmyHelpUsed;
}

// Decide moves the mode one step on. With swap, a press on used army 3 stores first = 3 and enters
// ARMY_FILES_SWAP_SECOND; a press on 7 stores second = 7, then either asks (7 used) or swaps at
// once (7 empty). A refused press changes only the sound and leaves mode and chosen files alone.
EditArmyFileOutcome DecideOnArmyFile(EditArmyFileList* list, int32_t cursor) {
  EditArmyFileOutcome out;
  const bool used = ArmyFileUsed(cursor);
  out.sound = kArmyFileDecideSound;
  switch (list->mode) {
    case ARMY_FILES_NORMAL:
      if (!OpenArmyFileForEdit(cursor)) {
        out.sound = kArmyFileRefusedSound;
        break;
      }
      out.action = ARMY_FILE_ACTION_OPEN_EDITOR;
      break;
    case ARMY_FILES_COPY_SOURCE:
    case ARMY_FILES_SWAP_FIRST:
    case ARMY_FILES_UPLOAD:
      if (!used) {
        out.sound = kArmyFileRefusedSound;
        break;
      }
      list->first = cursor;
      if (list->mode == ARMY_FILES_COPY_SOURCE) {
        list->mode = ARMY_FILES_COPY_TARGET;
        out.text = kArmyTextCopySource;
        out.screenGuide = kArmyGuideCopy;
        out.helpMessage = kArmyHelpChoose;
      } else if (list->mode == ARMY_FILES_SWAP_FIRST) {
        list->mode = ARMY_FILES_SWAP_SECOND;
        out.oneLineHelp = kArmyLineSwapSecond;
        out.screenGuide = kArmyGuideSwap;
        out.helpMessage = kArmyHelpChoose;
      } else {
        // The mode stays ARMY_FILES_UPLOAD while the tags are chosen; `first` is what tells
        // StartArmyFileExchange which army to send.
        out.action = ARMY_FILE_ACTION_OPEN_UPLOAD_TAGS;
        out.oneLineHelp = kArmyLineUploadTags;
      }
      break;
    case ARMY_FILES_COPY_TARGET:
    case ARMY_FILES_SWAP_SECOND: {
      // The source cannot be its own target. An empty slot is allowed, unlike for the first file.
      if (cursor == list->first || !IsArmyFileSlot(cursor)) {
        out.sound = kArmyFileRefusedSound;
        break;
      }
      list->second = cursor;
      const bool copy = list->mode == ARMY_FILES_COPY_TARGET;
      // Swap goes back to choosing a first file before the question is answered, so either answer
      // leaves the list ready for the next swap. A copy keeps its mode until EndArmyCopy.
      if (!copy) {
        list->mode = ARMY_FILES_SWAP_FIRST;
        out.oneLineHelp = kArmyLineSwapFirst;
      }
      // Only a used target needs consent. Just the action and text are taken from the question, so
      // the decide sound and the help set above remain in `out`.
      if (used) {
        const EditArmyFileOutcome ask = AskArmyQuestion(list, copy ? kArmyAskCopy : kArmyAskSwap, cursor,
                                                        copy ? kArmyTextOverwrite : kArmyTextSwap);
        out.action = ask.action;
        out.text = ask.text;
        break;
      }
      RunTwoFileCommand(copy ? CopyArmyFile : SwapArmyFiles, list, &out);
      if (copy) EndArmyCopy(list, &out);
      break;
    }
    case ARMY_FILES_DOWNLOAD_TARGET:
      if (!IsArmyFileSlot(cursor)) {
        out.sound = kArmyFileRefusedSound;
        break;
      }
      list->second = cursor;
      // Returns the question's own outcome in place of `out`, so the decide sound set at the top
      // is not carried along.
      if (used) return AskArmyQuestion(list, kArmyAskDownload, cursor, kArmyTextOverwrite);
      out.sound = -1;
      out.action = ARMY_FILE_ACTION_OPEN_DOWNLOAD_TAGS;
      break;
    default: out.sound = -1; break;
  }
  return out;
}

EditArmyFileOutcome CancelOnArmyFile(EditArmyFileList* list, int32_t cursor) {
  EditArmyFileOutcome out;
  switch (list->mode) {
    case ARMY_FILES_NORMAL:
      out.action = ARMY_FILE_ACTION_LEAVE;
      out.save = list->filesChanged != 0;
      // `saving` holds the update until the save is over and `leaveAfterSave` makes it report the
      // leaving then. With nothing changed both are 0 and no save is started.
      list->saving = list->leaveAfterSave = out.save ? 1 : 0;
      list->filesChanged = 0;
      // Refused while an earlier request cannot end yet; the update tries
      // again, and waits for the save only once it runs.
      if (out.save) list->saveStartPending = StartEditDataSave() ? 0 : 1;
      break;
    // Cancelling the second choice goes back one step only: the first file is forgotten and can be
    // chosen again.
    case ARMY_FILES_SWAP_SECOND:
      list->mode = ARMY_FILES_SWAP_FIRST;
      list->first = -1;
      out.oneLineHelp = kArmyLineSwapFirst;
      break;
    case ARMY_FILES_COPY_TARGET:
      list->mode = ARMY_FILES_COPY_SOURCE;
      list->first = -1;
      out.oneLineHelp = kArmyLineCopy;
      break;
    // The modes that wait for a first choice, and the download target, return to the normal list.
    default: BackToArmyFiles(list, cursor, &out); break;
  }
  return out;
}

}  // namespace

int32_t SelectArmyFile(int32_t cursor) {
  // An n outside the table changes neither current army nor current officer.
  if (ArmyFileSlot(cursor) == nullptr) return -1;
  SetEditCurrent(EDIT_CURRENT_ARMY, cursor);
  // Officer place 0 of the army is its leader.
  const int32_t leader = ArmyFileUsed(cursor) ? GetEditArmyOfficer(ArmyFileSlot(cursor), 0) : -1;
  // The viewer follows the army: an empty one leaves it without an officer
  // rather than still naming the last army's leader.
  SetEditCurrent(EDIT_CURRENT_OFFICER, leader);
  return leader;
}

int32_t GetArmyFileHelpMessage(int32_t cursor) { return ArmyFileUsed(cursor) ? kArmyHelpUsed : kArmyHelpEmpty; }

void ResetArmyFileList(EditArmyFileList* list) {
  if (list != nullptr) *list = EditArmyFileList{};
}

EditArmyFileOutcome OnArmyFileListEvent(EditArmyFileList* list, int32_t event, int32_t cursor) {
  EditArmyFileOutcome out;
  if (list == nullptr || list->asked != kArmyAskNone) return out;
  if (event >= kArmyFileEventUp && event <= kArmyFileEventRight) {
    list->previewPending = 1;
    // Each cursor move restarts the wait, so the leader's model is not asked for on every line
    // while the cursor runs down the list.
    list->previewTimer = 0;
    out.select = true;
    if (list->mode == ARMY_FILES_NORMAL) out.helpMessage = GetArmyFileHelpMessage(cursor);
    return out;
  }
  switch (event) {
    case kArmyFileEventDecide: return DecideOnArmyFile(list, cursor);
    case kArmyFileEventCancel: return CancelOnArmyFile(list, cursor);
    case kArmyFileEventDelete: {
      if (list->mode != ARMY_FILES_NORMAL) break;
      // An unused army matches neither branch below, so the press does nothing.
      const ARMY_FILE_DELETE_ID why = CheckArmyFileDelete(cursor);
      if (why == ARMY_FILE_PROTECTED) {
        out.action = ARMY_FILE_ACTION_INFORM;
        out.text = kArmyTextProtected;
      } else if (why == ARMY_FILE_DELETABLE) {
        return AskArmyQuestion(list, kArmyAskDelete, cursor, kArmyTextDelete);
      }
      break;
    }
    case kArmyFileEventProtect:
      if (list->mode == ARMY_FILES_NORMAL && ToggleArmyFileProtect(cursor)) list->filesChanged = 1;
      break;
    case kArmyFileEventCommands:
      if (list->mode != ARMY_FILES_NORMAL || list->commandsAllowed == 0) break;
      // Held at 0 until the command window is cancelled or the list returns to normal, so the
      // window cannot be raised a second time meanwhile.
      list->commandsAllowed = 0;
      out.action = ARMY_FILE_ACTION_OPEN_COMMANDS;
      out.helpMessage = kArmyHelpChoose;
      break;
    default: break;
  }
  return out;
}

EditArmyFileOutcome AnswerArmyFileQuestion(EditArmyFileList* list, int32_t answer) {
  EditArmyFileOutcome out;
  if (list == nullptr || list->asked == kArmyAskNone) return out;
  const int32_t asked = list->asked;
  const int32_t slot = list->askedSlot;
  // The question is closed before it is acted on, so a second answer finds nothing asked and
  // returns an empty outcome.
  list->asked = kArmyAskNone;
  list->askedSlot = -1;
  const bool yes = answer == 2;
  switch (asked) {
    case kArmyAskDelete:
      if (yes && DeleteArmyFile(slot)) {
        list->filesChanged = 1;
        out.reselect = true;
      }
      break;
    case kArmyAskSwap:
    case kArmyAskCopy:
      if (yes) {
        // Works on `first` and `second`, both stored when the target was decided; `slot` serves
        // the delete only.
        RunTwoFileCommand(asked == kArmyAskSwap ? SwapArmyFiles : CopyArmyFile, list, &out);
      } else {
        list->first = -1;
        list->second = -1;
      }
      // A declined copy ends here as well: both answers bring the list back to normal.
      if (asked == kArmyAskCopy) EndArmyCopy(list, &out);
      break;
    case kArmyAskDownload:
      if (yes) {
        out.action = ARMY_FILE_ACTION_OPEN_DOWNLOAD_TAGS;
      } else {
        // The mode is still ARMY_FILES_DOWNLOAD_TARGET, so another target can be picked straight
        // away.
        list->second = -1;
      }
      break;
    default: break;
  }
  return out;
}

EditArmyFileOutcome OnArmyFileCommandChosen(EditArmyFileList* list, int32_t command, int32_t cursor) {
  EditArmyFileOutcome out;
  if (list == nullptr) return out;
  switch (command) {
    case ARMY_FILE_COMMAND_SWAP:
    case ARMY_FILE_COMMAND_UPLOAD: {
      const bool swap = command == ARMY_FILE_COMMAND_SWAP;
      list->mode = swap ? ARMY_FILES_SWAP_FIRST : ARMY_FILES_UPLOAD;
      out.oneLineHelp = swap ? kArmyLineSwapFirst : kArmyLineUpload;
      out.screenGuide = swap ? kArmyGuideSwap : kArmyGuideUpload;
      out.helpMessage = kArmyHelpChoose;
      break;
    }
    case ARMY_FILE_COMMAND_DOWNLOAD:
      list->mode = ARMY_FILES_DOWNLOAD_TARGET;
      out.helpMessage = kArmyHelpChoose;
      break;
    default:
      // Any other value, the cancel included, leaves the mode as it was and only lets the command
      // window be raised again.
      list->commandsAllowed = 1;
      out.screenGuide = kArmyGuideNormal;
      out.helpMessage = GetArmyFileHelpMessage(cursor);
      break;
  }
  return out;
}

bool StepArmyFilePreview(EditArmyFileList* list, int32_t timeStep, bool viewerLoading) {
  if (list == nullptr || list->previewPending == 0) return false;
  if (list->previewTimer < kArmyFilePreviewWait) {
    // A negative step counts as 0 and the sum stops at the wait. Were the wait 30, two steps of 16
    // would give 16 and then 30, not 32, and the second call would go on below.
    list->previewTimer = std::min(list->previewTimer + std::max(timeStep, 0), kArmyFilePreviewWait);
    if (list->previewTimer < kArmyFilePreviewWait) return false;
  }
  // The timer stays full while the viewer loads, so the preview comes on the first frame the
  // viewer is free, without a new wait.
  if (viewerLoading) return false;
  list->previewPending = 0;
  list->previewTimer = 0;
  return true;
}

bool StartArmyFileExchange(EditArmyFileList* list, bool upload, int32_t tag) {
  if (list == nullptr || tag < 0) return false;
  // An upload needs a used army in `first`; a download does not look at the chosen files here.
  if (upload) return ArmyFileUsed(list->first) && StartExchangeUpload(&list->exchange, &tag, 1);
  return StartExchangeDownload(&list->exchange, &tag, 1);
}

EditArmyFileOutcome EndArmyFileExchange(EditArmyFileList* list, const EditExchangeEnd& end, int32_t cursor) {
  EditArmyFileOutcome out;
  // Ends of another kind of exchange are ignored and leave the mode alone.
  if (list == nullptr || end.kind != EDIT_EXCHANGE_ARMY) return out;
  out.reselect = true;
  if (end.upload) {
    // Whatever the upload's result, the list stays in upload mode and waits for the next army to
    // send.
    list->mode = ARMY_FILES_UPLOAD;
    list->first = -1;
    out.oneLineHelp = kArmyLineUpload;
  } else if (end.stored) {
    BackToArmyFiles(list, cursor, &out);
  } else {
    // Nothing was stored, so the user is left choosing a target and can try again.
    list->mode = ARMY_FILES_DOWNLOAD_TARGET;
  }
  return out;
}

ARMY_FILE_UPDATE_ID UpdateArmyFileList(EditArmyFileList* list, IEditExchangeOwner* owner, bool saveManagerIdle,
                                       int32_t timeStep, bool viewerLoading) {
  if (list == nullptr) return ARMY_FILE_UPDATE_NONE;
  // The save goes first and returns on each of its paths, so no exchange step or preview runs
  // beside it.
  if (list->saving != 0) {
    if (list->saveStartPending != 0) {
      list->saveStartPending = StartEditDataSave() ? 0 : 1;
      // Returns even when the save has just started: `saveManagerIdle` was read before this call,
      // and an idle state from then would be taken for the end of the save.
      return ARMY_FILE_UPDATE_NONE;
    }
    if (!saveManagerIdle) return ARMY_FILE_UPDATE_NONE;
    list->saving = 0;
    if (list->leaveAfterSave == 0) return ARMY_FILE_UPDATE_NONE;
    list->leaveAfterSave = 0;
    return ARMY_FILE_UPDATE_LEAVE;
  }
  if (list->exchange.uploadRunning != 0) {
    UploadEditArmyStep(&list->exchange, owner);
    return ARMY_FILE_UPDATE_NONE;
  }
  if (list->exchange.downloadRunning != 0) {
    DownloadEditArmyStep(&list->exchange, owner);
    return ARMY_FILE_UPDATE_NONE;
  }
  // Reached only with no save and no exchange running, so the preview timer stands still during
  // both.
  return StepArmyFilePreview(list, timeStep, viewerLoading) ? ARMY_FILE_UPDATE_SHOW_LEADER : ARMY_FILE_UPDATE_NONE;
}
