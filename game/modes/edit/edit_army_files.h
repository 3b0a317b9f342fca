#pragma once
// The army files: the 40 army slots of the edit table as their file list
// works on them (opening one for the army editor, deleting, protecting,
// swapping and copying), the checks an army record must pass before it is
// taken from outside, an army received from another player, and the file
// list's modes with what each of its events does.
//
// Sections: slots, the army record check, the received army, the file list.
//
// Slots 0..39 are the army files (kEditArmyCount); the work records are the
// process's edit table (GetEditTable). Without it every step does nothing
// and answers false.
//
// A received army is outside data: another program's upload, damaged on
// the way or made by hand. Its size, header and name are checked against
// the board entry (IsReceivedArmyValid), then the army record and each
// member it names as records; a refused file leaves the target as it was.
//
// Threads: the thread that steps the edit screens.

#include <cstdint>

#include "game/app/edit_record_checks.h"
#include "game/modes/edit/edit_exchange.h"

struct EditArmyPackage;
struct EditArmyRecord;

// ==================================================================== slots

// Why the delete command may not empty army slot n, in the order it asks.
enum ARMY_FILE_DELETE_ID : int32_t {
  ARMY_FILE_DELETABLE = 0,
  ARMY_FILE_NOT_USED,   // no army (or no file slot)
  ARMY_FILE_PROTECTED,  // the protection keeps it
};
ARMY_FILE_DELETE_ID CheckArmyFileDelete(int32_t n);

// Makes slot n (0..39) the army editor's army (SelectEditArmySlot: the
// loaded copy taken, an unused slot made a new army, the page copy taken).
// False, nothing changed, for another n.
bool OpenArmyFileForEdit(int32_t n);
// A deletable slot's army withdrawn from the reference lists, then emptied
// (InitEditArmyRecord: flags word, name, officers, designs; bytes 40..63,
// the uploader's id among them, are kept). False, nothing changed, unless
// CheckArmyFileDelete answers ARMY_FILE_DELETABLE.
bool DeleteArmyFile(int32_t n);
// A used slot's protection turned over. False, nothing changed, for an
// unused slot.
bool ToggleArmyFileProtect(int32_t n);
// The two records exchanged whole, protection and all. False, nothing
// changed, unless both are slots 0..39, different, and the first is used.
// The reference lists are left to the caller (the list rebuilds them when
// the swap mode is left).
bool SwapArmyFiles(int32_t first, int32_t second);
// The first record copied over the second, the copy unprotected. Same
// refusals as SwapArmyFiles; the reference lists are left to the caller
// (the list rebuilds them once the copy is made).
bool CopyArmyFile(int32_t first, int32_t second);

// ===================================================== the army record check

// ARMY_FILE_CHECK_ID, CheckArmyFileRecord and CheckArmyPackage:
// edit_record_checks.h (the realm's automatic fetch takes armies through
// them too).

// ========================================================= the received army

// A fetched army file (kArmyExchangeFileBytes at least, `bytes` the
// buffer's size) that may be taken: IsReceivedArmyValid against the
// entry's details, then CheckArmyPackage on the army read into a scratch
// package.
bool CheckReceivedArmyFile(const uint8_t* file, uint32_t bytes, const int32_t* details);
// The fetched army read into `target` (the exchange work copy) once it
// passes CheckReceivedArmyFile. False, `target` as it was, otherwise.
bool ReceiveArmyFile(const uint8_t* file, uint32_t bytes, const int32_t* details, EditArmyPackage* target);

// ============================================================ the file list

enum EDIT_ARMY_FILE_MODE_ID : int32_t {
  ARMY_FILES_NORMAL = 0,
  ARMY_FILES_COPY_SOURCE = 1,
  ARMY_FILES_COPY_TARGET = 2,
  ARMY_FILES_SWAP_FIRST = 3,
  ARMY_FILES_SWAP_SECOND = 4,
  ARMY_FILES_UPLOAD = 5,
  ARMY_FILES_DOWNLOAD_TARGET = 6,
};

// The command window's commands; the third enters the download target
// mode, which nothing else reaches.
enum EDIT_ARMY_FILE_COMMAND_ID : int32_t {
  ARMY_FILE_COMMAND_CANCEL = -1,
  ARMY_FILE_COMMAND_SWAP = 0,
  ARMY_FILE_COMMAND_UPLOAD = 1,
  ARMY_FILE_COMMAND_DOWNLOAD = 2,
};

// List events (window events of the edit mode).
inline constexpr int32_t kArmyFileEventDecide = 1;
inline constexpr int32_t kArmyFileEventCancel = 2;
inline constexpr int32_t kArmyFileEventDelete = 3;
inline constexpr int32_t kArmyFileEventProtect = 4;
inline constexpr int32_t kArmyFileEventCommands = 11;
inline constexpr int32_t kArmyFileEventUp = 13;
inline constexpr int32_t kArmyFileEventRight = 16;
// Frame units the cursor rests before the leader's model is loaded.
inline constexpr int32_t kArmyFilePreviewWait = 45;
inline constexpr int32_t kArmyFileDecideSound = 3;
inline constexpr int32_t kArmyFileRefusedSound = 7;

// What the controller does after an event: the sound, then the action,
// then the texts that are not -1 (one-line help 0 hides it).
enum ARMY_FILE_ACTION_ID : int32_t {
  ARMY_FILE_ACTION_NONE = 0,
  ARMY_FILE_ACTION_OPEN_EDITOR,         // the army editor on the current army
  ARMY_FILE_ACTION_ASK,                 // question `text`; answer through AnswerArmyFileQuestion
  ARMY_FILE_ACTION_INFORM,              // information message `text`
  ARMY_FILE_ACTION_OPEN_COMMANDS,       // the command window
  ARMY_FILE_ACTION_OPEN_UPLOAD_TAGS,    // the upload tag controller
  ARMY_FILE_ACTION_OPEN_DOWNLOAD_TAGS,  // the download tag controller
  ARMY_FILE_ACTION_LEAVE,               // the list closes (after the save when `save`; the list starts it)
};

struct EditArmyFileOutcome {
  int32_t sound = -1;
  int32_t action = ARMY_FILE_ACTION_NONE;
  int32_t text = -1;          // edit text of a question, information or frame message
  int32_t oneLineHelp = -1;   // 0: hidden
  int32_t screenGuide = -1;
  int32_t helpMessage = -1;
  bool save = false;          // leaving: the files changed, the system save (started) first
  bool reselect = false;      // SelectArmyFile with the model
  bool select = false;        // SelectArmyFile without it (a cursor move)
};

struct EditArmyFileList {
  int32_t mode = ARMY_FILES_NORMAL;
  int32_t first = -1;
  int32_t second = -1;
  uint8_t filesChanged = 0;
  uint8_t commandsAllowed = 1;
  uint8_t previewPending = 0;
  int32_t previewTimer = 0;
  // The command a question waits on, and its slot.
  int32_t asked = 0;
  int32_t askedSlot = -1;
  // Leaving after a change: the system save runs, then the list closes.
  uint8_t saving = 0;
  uint8_t leaveAfterSave = 0;
  // The save's start was refused (an earlier request could not end yet).
  uint8_t saveStartPending = 0;
  EditExchangeMachine exchange;
};

// The army under the cursor (0..39) becomes the current army and its
// leader the viewer's officer (EDIT_CURRENT_OFFICER); the leader is
// returned, -1 for an empty army or one without a leader. -1, nothing
// changed, for another cursor.
int32_t SelectArmyFile(int32_t cursor);
// Help message for the army under the cursor: 237 used, 276 empty.
int32_t GetArmyFileHelpMessage(int32_t cursor);
// The list opened (or set up): mode 0, no chosen files, commands allowed,
// no preview waiting; the files-changed flag cleared.
void ResetArmyFileList(EditArmyFileList* list);
// One list event on the army under `cursor`. Nothing for a null list.
// Leaving after a change starts the system save (StartEditDataSave).
EditArmyFileOutcome OnArmyFileListEvent(EditArmyFileList* list, int32_t event, int32_t cursor);
// The answer to the question the last outcome asked: 2 confirms, any
// other keeps every file. Nothing when no question waits.
EditArmyFileOutcome AnswerArmyFileQuestion(EditArmyFileList* list, int32_t answer);
// The command window closed with `command`.
EditArmyFileOutcome OnArmyFileCommandChosen(EditArmyFileList* list, int32_t command, int32_t cursor);
// The upload or download tag controller decided `tag` (-1: cancelled):
// the machine started on the army tag. False, nothing started, for a
// cancel, while an exchange runs, or an upload without a used first file.
bool StartArmyFileExchange(EditArmyFileList* list, bool upload, int32_t tag);
// The machine finished (IEditExchangeOwner::EndExchange): after an upload
// the list is back choosing the army to upload (mode 5, one-line help
// 3379); after a download that stored the army the normal list, after one
// cancelled or failed the download target mode (6). The current army is
// shown again in every case.
EditArmyFileOutcome EndArmyFileExchange(EditArmyFileList* list, const EditExchangeEnd& end, int32_t cursor);

enum ARMY_FILE_UPDATE_ID : int32_t {
  ARMY_FILE_UPDATE_NONE = 0,
  ARMY_FILE_UPDATE_LEAVE,        // the save made on leaving is over: the parent callback
  ARMY_FILE_UPDATE_SHOW_LEADER,  // the cursor rested: the leader of the army under it shown
};
// Once per frame, first matching case only: the save made on leaving
// (its start tried again while refused, then waits for `saveManagerIdle`),
// one step of the upload, one step of the
// download, the preview wait (StepArmyFilePreview).
ARMY_FILE_UPDATE_ID UpdateArmyFileList(EditArmyFileList* list, IEditExchangeOwner* owner, bool saveManagerIdle,
                                       int32_t timeStep, bool viewerLoading);

// One frame of the preview wait: true once the cursor has rested
// kArmyFilePreviewWait units and the viewer is not loading (then the wait
// ends and the caller shows the leader); false while waiting.
bool StepArmyFilePreview(EditArmyFileList* list, int32_t timeStep, bool viewerLoading);
