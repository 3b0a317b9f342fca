#include "game/modes/edit/edit_army_files.h"

// Sections: slots, the army record check, the received army, the file list.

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

constexpr uint32_t kArmyFileHeader = 4;
constexpr uint32_t kArmyReadWindow = 2336;  // the package's room in the file

bool IsArmySlot(int32_t n) { return n >= 0 && n < kEditArmyCount; }

EditArmyRecord* ArmySlot(int32_t n) { return IsArmySlot(n) ? GetEditTableArmy(n) : nullptr; }

bool SlotUsed(int32_t n) {
  const EditArmyRecord* army = ArmySlot(n);
  return army != nullptr && IsEditArmyInUse(army);
}

bool TwoFiles(int32_t first, int32_t second) {
  return IsArmySlot(second) && first != second && SlotUsed(first) && ArmySlot(second) != nullptr;
}

}  // namespace

// ==================================================================== slots

ARMY_FILE_DELETE_ID CheckArmyFileDelete(int32_t n) {
  if (!SlotUsed(n)) return ARMY_FILE_NOT_USED;
  if (IsEditFileMarked(GetEditTable(), EDIT_KIND_ARMY, n)) return ARMY_FILE_PROTECTED;
  return ARMY_FILE_DELETABLE;
}

bool OpenArmyFileForEdit(int32_t n) {
  if (ArmySlot(n) == nullptr) return false;
  SelectEditArmySlot(n);
  return true;
}

bool DeleteArmyFile(int32_t n) {
  if (CheckArmyFileDelete(n) != ARMY_FILE_DELETABLE) return false;
  // The lists name the army by its officers and designs, which the empty
  // record no longer holds: withdraw while they are still there.
  (void)WithdrawEditGroup(n);
  InitEditArmyRecord(ArmySlot(n));
  return true;
}

bool ToggleArmyFileProtect(int32_t n) {
  if (!SlotUsed(n)) return false;
  EditTable* table = GetEditTable();
  return SetEditFileMark(table, EDIT_KIND_ARMY, n, !IsEditFileMarked(table, EDIT_KIND_ARMY, n), false);
}

bool SwapArmyFiles(int32_t first, int32_t second) {
  return TwoFiles(first, second) && SwapEditFileSlotsInTable(EDIT_KIND_ARMY, first, second);
}

bool CopyArmyFile(int32_t first, int32_t second) {
  if (!TwoFiles(first, second)) return false;
  std::memcpy(ArmySlot(second), ArmySlot(first), sizeof(EditArmyRecord));
  return SetEditFileMark(GetEditTable(), EDIT_KIND_ARMY, second, false, false);
}

// ===================================================== the army record check

ARMY_FILE_CHECK_ID CheckArmyFileRecord(const EditArmyRecord* army) {
  if (army == nullptr) return ARMY_FILE_NO_RECORD;
  if (!IsEditArmyInUse(army)) return ARMY_FILE_UNUSED;
  if (std::memchr(army->name, 0, sizeof(army->name)) == nullptr) return ARMY_FILE_NAME_OPEN;
  for (int32_t slot = 0; slot < kArmyOfficerSlots; ++slot) {
    const int32_t officer = army->officers[slot];
    if (officer == -1) continue;
    if (officer < 0 || officer >= kEditOfficerCount) return ARMY_FILE_OFFICER_OUT_OF_RANGE;
    for (int32_t other = 0; other < slot; ++other) {
      if (army->officers[other] == officer) return ARMY_FILE_OFFICER_REPEATED;
    }
  }
  const auto designOk = [](uint8_t index, int32_t limit) { return index == kArmyNoIndex || index < limit; };
  if (!designOk(army->flagIndex, kArmyFlagIndexLimit) || !designOk(army->horseIndex, kArmyHorseIndexLimit) ||
      !designOk(army->soldierIndex, kArmySoldierIndexLimit)) {
    return ARMY_FILE_DESIGN_OUT_OF_RANGE;
  }
  return ARMY_FILE_OK;
}

ARMY_FILE_CHECK_ID CheckArmyPackage(const EditArmyPackage* package) {
  if (package == nullptr) return ARMY_FILE_NO_RECORD;
  const ARMY_FILE_CHECK_ID army = CheckArmyFileRecord(&package->army);
  if (army != ARMY_FILE_OK) return army;
  for (int32_t slot = 0; slot < kArmyOfficerSlots; ++slot) {
    if (package->army.officers[slot] == -1) continue;
    if (CheckOfficerFileRecord(&package->officers[slot]) != OFFICER_FILE_READ_OK) return ARMY_FILE_MEMBER_INVALID;
  }
  return ARMY_FILE_OK;
}

// ========================================================= the received army

namespace {

// The package read from the file into `out` (whole, or false).
bool ReadReceivedArmy(const uint8_t* file, uint32_t bytes, const int32_t* details, EditArmyPackage* out) {
  if (file == nullptr || details == nullptr || bytes < kArmyExchangeFileBytes) return false;
  if (!IsReceivedArmyValid(file, static_cast<int32_t>(bytes), details)) return false;
  InitEditArmyPackage(out);
  CArchive archive;
  if (!archive.Open(const_cast<uint8_t*>(file + kArmyFileHeader), kArmyReadWindow, ARCHIVE_MODE_READ_SWAPPED) ||
      SerializeEditArmy(archive, out) != kEditArmyPackageSavedBytes) {
    return false;
  }
  return CheckArmyPackage(out) == ARMY_FILE_OK;
}

}  // namespace

bool CheckReceivedArmyFile(const uint8_t* file, uint32_t bytes, const int32_t* details) {
  EditArmyPackage scratch;
  return ReadReceivedArmy(file, bytes, details, &scratch);
}

bool ReceiveArmyFile(const uint8_t* file, uint32_t bytes, const int32_t* details, EditArmyPackage* target) {
  if (target == nullptr) return false;
  EditArmyPackage scratch;
  if (!ReadReceivedArmy(file, bytes, details, &scratch)) return false;
  *target = scratch;
  return true;
}

// ============================================================ the file list

namespace {

enum ArmyFileAsk : int32_t {
  kAskNone = 0,
  kAskDelete,
  kAskSwap,
  kAskCopy,
  kAskDownload,
};

constexpr int32_t kHelpUsed = 237;
constexpr int32_t kHelpEmpty = 276;
constexpr int32_t kHelpChoose = 17;
constexpr int32_t kGuideNormal = 117;
constexpr int32_t kGuideCopy = 104;
constexpr int32_t kGuideSwap = 129;
constexpr int32_t kGuideUpload = 144;
constexpr int32_t kLineCopy = 3369;
constexpr int32_t kLineSwapFirst = 3371;
constexpr int32_t kLineSwapSecond = 3372;
constexpr int32_t kLineUpload = 3379;
constexpr int32_t kLineUploadTags = 3380;
constexpr int32_t kTextProtected = 5;
constexpr int32_t kTextDelete = 6;
constexpr int32_t kTextCopySource = 9;
constexpr int32_t kTextOverwrite = 10;
constexpr int32_t kTextSwap = 13;

EditArmyFileOutcome Ask(EditArmyFileList* list, int32_t asked, int32_t slot, int32_t text) {
  list->asked = asked;
  list->askedSlot = slot;
  EditArmyFileOutcome out;
  out.action = ARMY_FILE_ACTION_ASK;
  out.text = text;
  return out;
}

// Back to the normal list from any other mode.
void BackToNormal(EditArmyFileList* list, int32_t cursor, EditArmyFileOutcome* out) {
  list->mode = ARMY_FILES_NORMAL;
  list->first = -1;
  list->second = -1;
  list->commandsAllowed = 1;
  out->oneLineHelp = 0;
  out->screenGuide = kGuideNormal;
  out->helpMessage = GetArmyFileHelpMessage(cursor);
  RebuildArmyReferenceLists();
}

// A two-file command carried out on the chosen files, which are then
// forgotten.
void TwoFileCommand(bool (*command)(int32_t, int32_t), EditArmyFileList* list, EditArmyFileOutcome* out) {
  if (command(list->first, list->second)) {
    list->filesChanged = 1;
    out->reselect = true;
  }
  list->first = -1;
  list->second = -1;
}

// The copy names its source's officers and designs: the lists learn of it
// at once, or an officer of the copy could be deleted from under it.
void CopyDone(EditArmyFileList* list, EditArmyFileOutcome* out) {
  RebuildArmyReferenceLists();
  list->mode = ARMY_FILES_NORMAL;
  list->commandsAllowed = 1;
  out->screenGuide = kGuideNormal;
  out->helpMessage = kHelpUsed;
}

EditArmyFileOutcome Decide(EditArmyFileList* list, int32_t cursor) {
  EditArmyFileOutcome out;
  const bool used = SlotUsed(cursor);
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
        out.text = kTextCopySource;
        out.screenGuide = kGuideCopy;
        out.helpMessage = kHelpChoose;
      } else if (list->mode == ARMY_FILES_SWAP_FIRST) {
        list->mode = ARMY_FILES_SWAP_SECOND;
        out.oneLineHelp = kLineSwapSecond;
        out.screenGuide = kGuideSwap;
        out.helpMessage = kHelpChoose;
      } else {
        out.action = ARMY_FILE_ACTION_OPEN_UPLOAD_TAGS;
        out.oneLineHelp = kLineUploadTags;
      }
      break;
    case ARMY_FILES_COPY_TARGET:
    case ARMY_FILES_SWAP_SECOND: {
      if (cursor == list->first || !IsArmySlot(cursor)) {
        out.sound = kArmyFileRefusedSound;
        break;
      }
      list->second = cursor;
      const bool copy = list->mode == ARMY_FILES_COPY_TARGET;
      if (!copy) {
        list->mode = ARMY_FILES_SWAP_FIRST;
        out.oneLineHelp = kLineSwapFirst;
      }
      if (used) {
        const EditArmyFileOutcome ask = Ask(list, copy ? kAskCopy : kAskSwap, cursor, copy ? kTextOverwrite : kTextSwap);
        out.action = ask.action;
        out.text = ask.text;
        break;
      }
      TwoFileCommand(copy ? CopyArmyFile : SwapArmyFiles, list, &out);
      if (copy) CopyDone(list, &out);
      break;
    }
    case ARMY_FILES_DOWNLOAD_TARGET:
      if (!IsArmySlot(cursor)) {
        out.sound = kArmyFileRefusedSound;
        break;
      }
      list->second = cursor;
      if (used) return Ask(list, kAskDownload, cursor, kTextOverwrite);
      out.sound = -1;
      out.action = ARMY_FILE_ACTION_OPEN_DOWNLOAD_TAGS;
      break;
    default: out.sound = -1; break;
  }
  return out;
}

EditArmyFileOutcome Cancel(EditArmyFileList* list, int32_t cursor) {
  EditArmyFileOutcome out;
  switch (list->mode) {
    case ARMY_FILES_NORMAL:
      out.action = ARMY_FILE_ACTION_LEAVE;
      out.save = list->filesChanged != 0;
      list->saving = list->leaveAfterSave = out.save ? 1 : 0;
      list->filesChanged = 0;
      break;
    case ARMY_FILES_SWAP_SECOND:
      list->mode = ARMY_FILES_SWAP_FIRST;
      list->first = -1;
      out.oneLineHelp = kLineSwapFirst;
      break;
    case ARMY_FILES_COPY_TARGET:
      list->mode = ARMY_FILES_COPY_SOURCE;
      list->first = -1;
      out.oneLineHelp = kLineCopy;
      break;
    default: BackToNormal(list, cursor, &out); break;
  }
  return out;
}

}  // namespace

int32_t SelectArmyFile(int32_t cursor) {
  if (ArmySlot(cursor) == nullptr) return -1;
  SetEditCurrent(EDIT_CURRENT_ARMY, cursor);
  return SlotUsed(cursor) ? GetEditArmyOfficer(ArmySlot(cursor), 0) : -1;
}

int32_t GetArmyFileHelpMessage(int32_t cursor) { return SlotUsed(cursor) ? kHelpUsed : kHelpEmpty; }

void ResetArmyFileList(EditArmyFileList* list) {
  if (list != nullptr) *list = EditArmyFileList{};
}

EditArmyFileOutcome OnArmyFileListEvent(EditArmyFileList* list, int32_t event, int32_t cursor) {
  EditArmyFileOutcome out;
  if (list == nullptr || list->asked != kAskNone) return out;
  if (event >= kArmyFileEventUp && event <= kArmyFileEventRight) {
    list->previewPending = 1;
    list->previewTimer = 0;
    out.select = true;
    if (list->mode == ARMY_FILES_NORMAL) out.helpMessage = GetArmyFileHelpMessage(cursor);
    return out;
  }
  switch (event) {
    case kArmyFileEventDecide: return Decide(list, cursor);
    case kArmyFileEventCancel: return Cancel(list, cursor);
    case kArmyFileEventDelete: {
      if (list->mode != ARMY_FILES_NORMAL) break;
      const ARMY_FILE_DELETE_ID why = CheckArmyFileDelete(cursor);
      if (why == ARMY_FILE_PROTECTED) {
        out.action = ARMY_FILE_ACTION_INFORM;
        out.text = kTextProtected;
      } else if (why == ARMY_FILE_DELETABLE) {
        return Ask(list, kAskDelete, cursor, kTextDelete);
      }
      break;
    }
    case kArmyFileEventProtect:
      if (list->mode == ARMY_FILES_NORMAL && ToggleArmyFileProtect(cursor)) list->filesChanged = 1;
      break;
    case kArmyFileEventCommands:
      if (list->mode != ARMY_FILES_NORMAL || list->commandsAllowed == 0) break;
      list->commandsAllowed = 0;
      out.action = ARMY_FILE_ACTION_OPEN_COMMANDS;
      out.helpMessage = kHelpChoose;
      break;
    default: break;
  }
  return out;
}

EditArmyFileOutcome AnswerArmyFileQuestion(EditArmyFileList* list, int32_t answer) {
  EditArmyFileOutcome out;
  if (list == nullptr || list->asked == kAskNone) return out;
  const int32_t asked = list->asked;
  const int32_t slot = list->askedSlot;
  list->asked = kAskNone;
  list->askedSlot = -1;
  const bool yes = answer == 2;
  switch (asked) {
    case kAskDelete:
      if (yes && DeleteArmyFile(slot)) {
        list->filesChanged = 1;
        out.reselect = true;
      }
      break;
    case kAskSwap:
    case kAskCopy:
      if (yes) {
        TwoFileCommand(asked == kAskSwap ? SwapArmyFiles : CopyArmyFile, list, &out);
      } else {
        list->first = -1;
        list->second = -1;
      }
      if (asked == kAskCopy) CopyDone(list, &out);
      break;
    case kAskDownload:
      if (yes) {
        out.action = ARMY_FILE_ACTION_OPEN_DOWNLOAD_TAGS;
      } else {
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
      list->mode = ARMY_FILES_SWAP_FIRST;
      out.oneLineHelp = kLineSwapFirst;
      out.screenGuide = kGuideSwap;
      out.helpMessage = kHelpChoose;
      break;
    case ARMY_FILE_COMMAND_UPLOAD:
      list->mode = ARMY_FILES_UPLOAD;
      out.oneLineHelp = kLineUpload;
      out.screenGuide = kGuideUpload;
      out.helpMessage = kHelpChoose;
      break;
    case ARMY_FILE_COMMAND_DOWNLOAD:
      list->mode = ARMY_FILES_DOWNLOAD_TARGET;
      out.helpMessage = kHelpChoose;
      break;
    default:
      list->commandsAllowed = 1;
      out.screenGuide = kGuideNormal;
      out.helpMessage = GetArmyFileHelpMessage(cursor);
      break;
  }
  return out;
}

bool StepArmyFilePreview(EditArmyFileList* list, int32_t timeStep, bool viewerLoading) {
  if (list == nullptr || list->previewPending == 0) return false;
  if (list->previewTimer < kArmyFilePreviewWait) {
    list->previewTimer = std::min(list->previewTimer + std::max(timeStep, 0), kArmyFilePreviewWait);
    if (list->previewTimer < kArmyFilePreviewWait) return false;
  }
  if (viewerLoading) return false;
  list->previewPending = 0;
  list->previewTimer = 0;
  return true;
}

bool StartArmyFileExchange(EditArmyFileList* list, bool upload, int32_t tag) {
  if (list == nullptr || tag < 0) return false;
  if (upload) return SlotUsed(list->first) && StartExchangeUpload(&list->exchange, &tag, 1);
  return StartExchangeDownload(&list->exchange, &tag, 1);
}

EditArmyFileOutcome EndArmyFileExchange(EditArmyFileList* list, const EditExchangeEnd& end, int32_t cursor) {
  EditArmyFileOutcome out;
  if (list == nullptr || end.kind != EDIT_EXCHANGE_ARMY) return out;
  out.reselect = true;
  if (end.upload) {
    list->mode = ARMY_FILES_UPLOAD;
    list->first = -1;
    out.oneLineHelp = kLineUpload;
  } else if (end.stored) {
    BackToNormal(list, cursor, &out);
  } else {
    list->mode = ARMY_FILES_DOWNLOAD_TARGET;
  }
  return out;
}

ARMY_FILE_UPDATE_ID UpdateArmyFileList(EditArmyFileList* list, IEditExchangeOwner* owner, bool saveManagerIdle,
                                       int32_t timeStep, bool viewerLoading) {
  if (list == nullptr) return ARMY_FILE_UPDATE_NONE;
  if (list->saving != 0) {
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
  return StepArmyFilePreview(list, timeStep, viewerLoading) ? ARMY_FILE_UPDATE_SHOW_LEADER : ARMY_FILE_UPDATE_NONE;
}
