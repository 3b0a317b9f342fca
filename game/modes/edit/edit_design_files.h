#pragma once
// The file lists of the soldier, horse and banner designs: one family of
// controllers that shows the design slots, previews the design under the
// cursor, opens the designer on a slot, deletes designs, marks one, copies
// and swaps them, and saves the edit data when it is left after a change.
//
// Sections: the kinds, the records, the command window, the controller.
//
// The controller's rules are plain functions over its words
// (EditDesignFileSel); what they show goes to the screen through the
// owner (IEditDesignFileOwner), which the list's window shell implements.
// The records are those of the process's edit table (GetEditTable);
// without it no slot is used and every record step answers false.
//
// Threads: the thread that steps the edit screens.

#include <cstdint>

#include "game/ui/dominy_window.h"
#include "game/ui/prim_font.h"
#include "game/ui/prim_stretch9.h"

struct EditDesignFileSel;

// ================================================================ the kinds

// The help lines, texts and waits that differ between the three lists.
struct EditDesignFileKind {
  int32_t kind;         // EDIT_KIND_SOLDIER, EDIT_KIND_HORSE or EDIT_KIND_FLAG
  int32_t slots;        // 50, 150, 20
  int32_t current;      // its EDIT_CURRENT_ID word
  int32_t context;      // its EDIT_CONTEXT_ID
  int32_t helpUsed;     // browse, used slot
  int32_t helpEmpty;    // browse, unused slot
  int32_t helpPickUsed;   // copy and swap modes, used slot
  int32_t helpPickEmpty;  // copy and swap modes, unused slot
  int32_t labelRow;     // edit data text row formatted with slot + 1; -1: the horse's name
  int32_t previewWait;  // time units the cursor rests before the preview
};

// The kind's entry; null for any kind but soldier, horse and flag.
const EditDesignFileKind* GetEditDesignFileKind(int32_t kind);

// Slot `slot` of kind 1 (soldier), 2 (horse), 3 (flag) or 4 (army) holds
// data (bit 0 of its first word); false for a slot outside the kind's
// files, another kind or without the table.
bool IsEditFileUsed(int32_t kind, int32_t slot);

// The list line's label of the slot into `out`: a used slot's design
// label (edit data text row 246 or 214 formatted with slot + 1, or the
// horse's own name), system text 272 for an unused one. The row is
// outside data: its conversions read only the slot number. Returns the
// bytes written; the empty text for an unknown kind or slot.
int32_t GetEditDesignFileLabel(int32_t kind, int32_t slot, char* out, uint32_t outBytes);

// What a list line shows for the slot: the mark sprite (marked and used),
// and the highlight colour in place of the list's focus colour while the
// slot is the first pick of a copy or swap. `sel` may be null (no pick).
struct EditDesignLineLook {
  bool mark;
  bool highlight;
};
EditDesignLineLook GetEditDesignLineLook(const EditDesignFileSel* sel, int32_t kind, int32_t slot);

// ============================================================== the records

// The first design's record copied over the second's, whose mark is then
// cleared. False, nothing copied, unless both are slots of the kind,
// different, and the first is used.
bool CopyEditDesignFile(int32_t kind, int32_t first, int32_t second);
// The slot's record initialised (unused, unmarked). False for a slot
// outside the kind's files.
bool DeleteEditDesignFile(int32_t kind, int32_t slot);
// A used slot's mark turned over; a mark set clears every other slot's of
// the kind. False, nothing changed, for an unused slot.
bool ToggleEditDesignMark(int32_t kind, int32_t slot);

// ======================================================= the command window

// The two commands of the command window.
inline constexpr int32_t kDesignCommandCopy = 0;
inline constexpr int32_t kDesignCommandSwap = 1;
inline constexpr int32_t kDesignCommandCount = 2;

// Two command rows (edit data text rows 75, 76) in a 256 x 148 frame.
// Pad slots: 14 reset, 19 draw, 24 decide, 25 cancel, 26 and 27 up and
// down (wrapping on a fresh press). Reports to its owner through the
// window callback; the owner reads `result`.
class CEditFileCommandSelectWin : public CDominyWindowBase {
 public:
  CEditFileCommandSelectWin();

  // Cursor on row 0, no result.
  void SetUp() override;
  void DrawContents() override;
  // The cursor row (or -1 on cancel) as the result, then the owner told.
  bool OnDecide() override;
  bool OnCancel() override;
  bool OnUp(bool fresh) override;
  bool OnDown(bool fresh) override;

  int32_t cursor = 0;
  int32_t result = -1;
  int32_t blink = 0;  // 0..59
  CPrimStretch9 frame;
  CPrimStretch9 cursorFrames[2];
  CPrimFont labels[kDesignCommandCount];
};

// ============================================================ the controller

// The list's modes.
enum EDIT_DESIGN_MODE_ID : int32_t {
  EDIT_DESIGN_BROWSE = 0,
  EDIT_DESIGN_COPY_SOURCE,
  EDIT_DESIGN_COPY_TARGET,
  EDIT_DESIGN_SWAP_FIRST,
  EDIT_DESIGN_SWAP_SECOND,
};

// What the controller waits for an answer to.
enum EDIT_DESIGN_WAIT_ID : int32_t {
  EDIT_DESIGN_WAIT_NONE = 0,
  EDIT_DESIGN_WAIT_EDIT_WARNING,  // 1326 shown; the designer opens when it closes
  EDIT_DESIGN_WAIT_DELETE,        // row 6 asked
  EDIT_DESIGN_WAIT_COPY,          // 1329 or row 10 asked
  EDIT_DESIGN_WAIT_SWAP,          // row 13 asked
};

// A text the owner shows: a system text or an edit data text row.
struct EditDesignText {
  bool system;
  int32_t id;
};

// What the list asks of its window shell.
class IEditDesignFileOwner {
 public:
  virtual ~IEditDesignFileOwner() = default;
  virtual void PlayDesignSound(int32_t sound) = 0;
  // A text shown as the frame's message, no answer awaited.
  virtual void ShowDesignNotice(const EditDesignText& text) = 0;
  // A message the player confirms; OnDesignFileMessageClosed follows.
  virtual void ShowDesignWarning(const EditDesignText& text) = 0;
  // A question; OnDesignFileAnswer follows (2 confirms, 3 declines).
  virtual void AskDesignQuestion(const EditDesignText& text) = 0;
  virtual void CloseDesignMessage() = 0;
  virtual void SetDesignGuide(int32_t guide) = 0;
  virtual void SetDesignHelp(int32_t line) = 0;
  // Screen message 117 (resource 26007), the viewer's camera preset 0
  // with its flags and the gallery view prepared; and their reset.
  virtual void EnterDesignScreen() = 0;
  virtual void LeaveDesignScreen() = 0;
  // The list opened on a slot, closed, or its activity and focus.
  virtual void OpenDesignList(int32_t slot) = 0;
  virtual void CloseDesignList() = 0;
  virtual void SetDesignListActive(bool active) = 0;
  virtual void OpenDesignCommands() = 0;
  // The preview: the design of the slot shown (an unused slot hides the
  // model), the model hidden, the viewer still loading.
  virtual void ShowDesignPreview(int32_t slot) = 0;
  virtual void HideDesignPreview() = 0;
  virtual bool IsDesignPreviewLoading() = 0;
  // The kind's designer opened on the slot; it reports back through
  // OnEditDesignerClosed.
  virtual void OpenDesigner(int32_t slot) = 0;
  // Time units since the last frame.
  virtual int32_t GetDesignTimeStep() = 0;
  // The controller has ended: the edit menu's callback.
  virtual void EndDesignFiles() = 0;
};

// The controller's words.
struct EditDesignFileSel {
  int32_t kind = 0;
  int32_t mode = EDIT_DESIGN_BROWSE;
  int32_t firstPick = -1;
  int32_t secondPick = -1;
  int32_t waiting = EDIT_DESIGN_WAIT_NONE;
  // The slot the waiting message is about.
  int32_t waitSlot = -1;
  int32_t previewTimer = 0;
  bool previewPending = false;
  bool saving = false;
  // The save could not start yet: tried again on the next update.
  bool saveStartPending = false;
  bool changed = false;
};

// Set-up: the words reset for the kind. False for another kind.
bool SetUpEditDesignFileSel(EditDesignFileSel* sel, int32_t kind);
// The list's test of the extra events: 3 (delete) and 4 (mark) only on a
// used slot, 11 (the command window) in browse mode.
bool OffersEditDesignFileEvent(const EditDesignFileSel* sel, int32_t event, int32_t slot);
// Open: the help line, guide and screen message, the list on the kind's
// current slot (its edit context's; slot 0 when it names none) and its
// preview.
void OpenEditDesignFileSel(EditDesignFileSel* sel, IEditDesignFileOwner* owner);
// A list event (the window codes: 1 decide, 2 cancel, 3 delete,
// 4 mark, 11 commands, 13..16 cursor moved) with the slot under the
// cursor. Ignored while a save runs or an answer is awaited, and, but
// for cancel, on a slot that is no file of the kind (decide refused with
// sound 7).
void OnEditDesignFileEvent(EditDesignFileSel* sel, IEditDesignFileOwner* owner, int32_t event, int32_t slot);
// The command window's result (0 copy, 1 swap, -1 cancelled) with the
// slot under the list's cursor.
void OnEditDesignFileCommand(EditDesignFileSel* sel, IEditDesignFileOwner* owner, int32_t result, int32_t slot);
// The answer to the question asked.
void OnEditDesignFileAnswer(EditDesignFileSel* sel, IEditDesignFileOwner* owner, int32_t answer);
// The warning shown has been confirmed.
void OnEditDesignFileMessageClosed(EditDesignFileSel* sel, IEditDesignFileOwner* owner);
// The designer has closed; `slot` is the list's cursor slot (the kind's
// current slot when it is no file of the kind).
void OnEditDesignerClosed(EditDesignFileSel* sel, IEditDesignFileOwner* owner, int32_t slot);
// Once per frame: the save's wait, or the preview's timer with the slot
// under the cursor. A save that succeeded ends the controller; one that
// failed gives the list back as it opens (help, guide, list and preview
// of the current slot), with edit data text 24 and the changes still
// counted, so that leaving again saves again.
void UpdateEditDesignFileSel(EditDesignFileSel* sel, IEditDesignFileOwner* owner, int32_t slot);
