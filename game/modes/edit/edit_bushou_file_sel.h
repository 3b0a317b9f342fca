#pragma once
// The officer file list's words and the rules its controllers follow that
// need no window: the mode's screen guide, the frame's message owner for
// the slot on show, the load window's decision, the preview that waits for
// the cursor to rest, and the realm store controller's list events. The
// controllers (the edit menu's and the realm's) carry out what these
// answer on their windows.
//
// Sections: the words, browsing, the load choice, the blend, the realm
// store.
//
// Threads: the thread that steps the edit screens.

#include <cstdint>

#include "game/modes/edit/edit_exchange.h"

// Modes of the officer file list.
enum EDIT_BUSHOU_FILE_MODE_ID : int32_t {
  EDIT_BUSHOU_FILE_BROWSE = 0,
  EDIT_BUSHOU_FILE_LINK = 1,
  EDIT_BUSHOU_FILE_COPY_SOURCE = 3,
  EDIT_BUSHOU_FILE_COPY_TARGET = 4,
  EDIT_BUSHOU_FILE_SWAP_FIRST = 5,
  EDIT_BUSHOU_FILE_SWAP_SECOND = 6,
  EDIT_BUSHOU_FILE_DOWNLOAD = 7,
  EDIT_BUSHOU_FILE_UPLOAD = 8,
  EDIT_BUSHOU_FILE_WRITE = 9,
  EDIT_BUSHOU_FILE_READ = 10,
  EDIT_BUSHOU_FILE_IMPORT = 11,
};

// Frame message owners and help texts the list uses.
inline constexpr int32_t kFileOwnerBrowseUsed = 236;
inline constexpr int32_t kFileOwnerBrowseEmpty = 276;
inline constexpr int32_t kFileOwnerPickUsed = 105;
inline constexpr int32_t kFileOwnerPickEmpty = 8;
inline constexpr int32_t kFileOwnerStore = 11;
inline constexpr int32_t kHelpCopyTarget = 3370;
inline constexpr int32_t kHelpReadFromFile = 3381;
// Frames the cursor rests before the preview loads.
inline constexpr int32_t kFilePreviewRestFrames = 15;
// The download step word at which mode 7 counts the slot as taken.
inline constexpr int32_t kDownloadStepShowsOfficer = 6;

// ================================================================ the words

struct EditBushouFileSel {
  EditBushouFileSel();

  int32_t viewerSlot = -1;
  int32_t command = -1;
  int32_t loadChoice = 0;  // 0..2: the file the read command reads
  int32_t blendStep = -1;  // -1 off, 0..6
  int32_t blendFirst = 0;
  int32_t blendSecond = 1;
  int32_t blendGender = 0;
  int32_t pickWord = -1;
  int32_t mode = EDIT_BUSHOU_FILE_BROWSE;
  int32_t firstPick = -1;
  int32_t secondPick = -1;
  // Kept over set-up: only a fresh controller has none (-1).
  int32_t testBattleSlot = -1;
  uint8_t savePending = 0;
  uint8_t readPending = 0;
  uint8_t closeAfterSave = 0;
  uint8_t refocusAfterSave = 0;
  uint8_t changed = 0;
  uint8_t open = 0;
  uint8_t previewPending = 0;
  int32_t previewTimer = 0;
  int32_t blendGenderResult = -1;
  uint8_t uploadRunning = 0;
  uint8_t downloadRunning = 0;
  uint8_t receivedShown = 0;
  int32_t uploadStep = -1;
  int32_t downloadStep = -1;
  // The tag window's words: preset from the officer before an upload,
  // taken from `downloadTagWords` before a download.
  int32_t tagWords[3] = {2, 4, 4};
  // The download tags, kept from one download to the next (the officer
  // kind's initial tags, every one "any", at first) and apart from the
  // upload's, which the officer presets.
  int32_t downloadTagWords[kExchangeTagRowsMax] = {};
  int32_t downloadEntry = -1;
};

// Set-up's reset: browse, no picks, no blend, every byte cleared, the
// preview idle; the test-battle request and the tag words are kept.
void ResetEditBushouFileSel(EditBushouFileSel* sel);

// ================================================================= browsing

// The screen guide entry a mode shows when it is entered.
int32_t GetFileModeGuide(int32_t mode);

// The frame's message owner while slot `used` (in use or not) is on show:
// in browse mode with no blend running 236 or 276; otherwise 105 for a
// used slot (or, in mode 7, once the download step is 6), else 8.
int32_t GetFileListMessageOwner(const EditBushouFileSel& sel, bool used);

// A cursor move on the list: the preview pending with its timer at 0. No
// effect (false) during blend step 5, where the cursor picks the blend's
// target and no preview is loaded.
bool MarkFilePreviewPending(EditBushouFileSel* sel);

enum EDIT_FILE_PREVIEW_ID : int32_t {
  EDIT_FILE_PREVIEW_IDLE = 0,  // nothing pending, or the list is closed
  EDIT_FILE_PREVIEW_RESTING,   // the cursor has not rested long enough
  EDIT_FILE_PREVIEW_LOADING,   // the viewer was told to load; it still is
  EDIT_FILE_PREVIEW_SHOW,      // loaded: show the list's slot; pending cleared
};
// One frame of the pending preview: the timer counts `frameStep` frames
// (a negative step counts none); from 15 on the viewer is to load, and
// once it no longer reports `viewerLoading` the preview is shown and the
// pending flag and the timer cleared.
EDIT_FILE_PREVIEW_ID StepFilePreview(EditBushouFileSel* sel, int32_t frameStep, bool viewerLoading);

// ========================================================== the load choice

// The save-data read of the officer file for a load choice: 3, 9 or 8
// for choices 0, 1 and 2; -1 for any other choice (no read).
int32_t GetOfficerFileReadOperation(int32_t loadChoice);

enum EDIT_LOAD_CHOICE_NEXT_ID : int32_t {
  EDIT_LOAD_CHOICE_TO_LIST = 0,  // picks cleared, the list takes the focus
  EDIT_LOAD_CHOICE_REENTER,      // mode 10 again with help 3381
  EDIT_LOAD_CHOICE_READ,         // mode 10, read pending: start `*operation`
};
// The load window's decision (OnLoadChoice without its windows): a
// choice 0..2 is kept as the load choice; any other leaves the load choice
// as it was, so the read command always names a file. Not decided: both picks -1, pick
// word 0, back to the list. Choice 0 re-enters mode 10 (pick word 0);
// choices 1 and 2 set mode 10 and the read-pending byte and name the read
// in `*operation`. A choice with no read of its own (3, or outside 0..3)
// reads nothing and goes back to the list as not decided, so the read
// pending byte is never left set with no read to clear it.
EDIT_LOAD_CHOICE_NEXT_ID ApplyLoadChoice(EditBushouFileSel* sel, bool decided, int32_t choice,
                                         int32_t* operation);

// ================================================================ the blend
//
// The blend command builds a new officer from two used slots (the
// parents) and stores it into a slot the player picks, in steps inside
// browse mode: 0 first parent, 1 second parent, 2 the gender window, 3 the
// result on show, 4 the result questions, 5 the target slot, 6 the name
// entry. These are the steps' words; the controller carries out the
// windows, questions and copies each answer names.

// Texts the blend answers with.
inline constexpr int32_t kBlendUnusedParentText = 1314;  // system text
inline constexpr int32_t kBlendSameParentRow = 16;       // edit data rows
inline constexpr int32_t kBlendGenderRow = 17;
inline constexpr int32_t kBlendConfirmRow = 18;
inline constexpr int32_t kBlendResultRow = 19;
inline constexpr int32_t kBlendRetryRow = 20;
inline constexpr int32_t kBlendOverwriteRow = 10;
inline constexpr int32_t kHelpBlendFirst = 3373;
inline constexpr int32_t kHelpBlendSecond = 3374;
inline constexpr int32_t kHelpBlendTarget = 3375;
// The edit table entry the blended officer is built into before it is
// named into its slot.
inline constexpr int32_t kBlendScratchEntry = 851;

enum EDIT_BLEND_NEXT_ID : int32_t {
  EDIT_BLEND_NOTHING = 0,       // not this step's event: nothing changed
  EDIT_BLEND_REFUSED_UNUSED,    // system text 1314, the step stays
  EDIT_BLEND_REFUSED_SAME,      // edit data row 16, the step stays
  EDIT_BLEND_FIRST_PICKED,      // step 1, help 3374
  EDIT_BLEND_OPEN_GENDER,       // the gender window (again), row 17
  EDIT_BLEND_ASK_CONFIRM,       // row 18, answered by ConfirmBlend
  EDIT_BLEND_BUILD,             // build into entry 851, show it: step 3
  EDIT_BLEND_REFOCUS_GENDER,    // the gender window takes the focus again
  EDIT_BLEND_ASK_RESULT,        // row 19, answered by ConfirmBlendResult
  EDIT_BLEND_ASK_RETRY,         // row 20, answered by ConfirmBlendRetry
  EDIT_BLEND_PICK_TARGET,       // the list in front, help 3375: step 5
  EDIT_BLEND_ASK_OVERWRITE,     // row 10 before a used target is replaced
  EDIT_BLEND_OPEN_NAMING,       // the name entry: step 6, changed set
  EDIT_BLEND_STORE_NAMED,       // entry 851 into the target, named: step 0
  EDIT_BLEND_NAMING_CANCELLED,  // nothing stored: step 0
  EDIT_BLEND_BACK,              // one step back (the step's own view)
  EDIT_BLEND_TO_BROWSE,         // blend off, the slot shown, guide 117
};

// Command 3: blend step 0, the parents and the gender at their starts.
void StartBlend(EditBushouFileSel* sel);

// Decide on the list in blend steps 0, 1 and 5 (slot `used` or not; -1
// for none). Step 0: a used slot is the first parent. Step 1: a used
// slot other than the first is the second parent and the gender window
// opens (step 2). Step 5: the target picked; the target is remembered in
// the second pick. A used target is not replaced without its question
// (ConfirmBlendOverwrite), since the blend would otherwise throw away an
// officer without a word; an unused one goes to the name entry at once.
EDIT_BLEND_NEXT_ID DecideBlendStep(EditBushouFileSel* sel, int32_t slot, bool used);
// Step 5's question on a used target: answer 2 goes on to the name entry;
// any other leaves step 5 with no target.
EDIT_BLEND_NEXT_ID ConfirmBlendOverwrite(EditBushouFileSel* sel, int32_t answer);

// Step 2, the gender window decided on choice 0..2: the choice is the
// blend gender and row 18 is asked. A choice outside 0..2 is refused
// (EDIT_BLEND_NOTHING), so no gender the build cannot use is kept.
EDIT_BLEND_NEXT_ID ChooseBlendGender(EditBushouFileSel* sel, int32_t choice);
// Row 18 answered: 2 builds (step 3); any other refocuses the window.
EDIT_BLEND_NEXT_ID ConfirmBlend(EditBushouFileSel* sel, int32_t answer);
// The update hook in step 3: the decide button leads to step 4 and row
// 19; without the button, or in another step, nothing.
EDIT_BLEND_NEXT_ID ContinueBlend(EditBushouFileSel* sel, bool decidePressed);
// Row 19 answered: 2 picks the target (step 5); any other asks row 20.
EDIT_BLEND_NEXT_ID ConfirmBlendResult(EditBushouFileSel* sel, int32_t answer);
// Row 20 answered: 2 goes back to the gender window (step 2); any other
// goes on as row 19's answer 2.
EDIT_BLEND_NEXT_ID ConfirmBlendRetry(EditBushouFileSel* sel, int32_t answer);
// Step 6, the name entry decided (`named`) or cancelled: step 0 either
// way; the controller stores entry 851 into the target only when named.
// The target is forgotten (second pick -1).
EDIT_BLEND_NEXT_ID FinishBlendNaming(EditBushouFileSel* sel, bool named);
// Cancel during the blend: one step back; from steps 0 and 1 the blend
// ends (browse). Nothing when no blend runs.
EDIT_BLEND_NEXT_ID CancelBlendStep(EditBushouFileSel* sel);

// ===================================================== failed reads and imports

// A read of the officer file or an import that brought nothing usable:
// both picks -1, browse mode, pick word 0; the slots are left as they were.
void FailFileRead(EditBushouFileSel* sel);
void FailImport(EditBushouFileSel* sel);

// ============================================================ the realm store

// BeginStoreEditOfficer's words: first pick = `value`, mode 4 (the
// target of the realm's officer).
void BeginStoreEditOfficerWords(EditBushouFileSel* sel, int32_t value);

enum EDIT_STORE_LIST_NEXT_ID : int32_t {
  EDIT_STORE_LIST_NOTHING = 0,
  EDIT_STORE_LIST_STORE,    // decide in mode 4: the realm's store step on the slot
  EDIT_STORE_LIST_PREVIEW,  // a cursor move: ShowFileSelectList(0, 0, 0), owner 11
  EDIT_STORE_LIST_OWNER,    // a cursor move in blend step 5: owner 11 only
};
// An event of the realm store controller's list (OnStoreListEvent
// without its windows): nothing while a save or a read is pending; decide
// in mode 4 stores; a cursor move (5, 6, 13..16) marks the preview
// pending (MarkFilePreviewPending) and refreshes it, but in blend step 5
// only sets the message owner; other events do nothing.
EDIT_STORE_LIST_NEXT_ID ApplyStoreListEvent(EditBushouFileSel* sel, int32_t event);
