#pragma once
// The soldier designer's top menu: armour and emblem page, body page,
// finish. It edits the current soldier of the edit table in place while
// the model viewer shows it, and ends by saving the edit data or by
// restoring the copy taken at entry.
//
// As in the horse designer, the rules are plain functions over the
// designer's words (EditSoldierCreate); what they show goes to the screen
// through the owner (IEditSoldierCreateOwner). The copies are the edit
// table's soldier copies (edit_design_viewer.h): copy 1 taken at entry,
// copy 2 at entry and when a page completes.
//
// The pages' record rules (the items of the body and armour pages, the
// emblem text, the message owners) are plain functions too; the pages'
// windows and lists are edit_soldier_pages.h's.
//
// Threads: the thread that steps the edit screens.

#include <cstdint>

#include "game/data/state/edit_design_records.h"
#include "game/modes/edit/edit_design_viewer.h"

// The menu's items.
inline constexpr int32_t kEditSoldierMenuProtector = 0;
inline constexpr int32_t kEditSoldierMenuBody = 1;
inline constexpr int32_t kEditSoldierMenuFinish = 2;
inline constexpr int32_t kEditSoldierMenuItems = 3;

// Menu events (the edit windows' numbering).
inline constexpr int32_t kEditSoldierEventDecide = 1;
inline constexpr int32_t kEditSoldierEventCancel = 2;
inline constexpr int32_t kEditSoldierEventStart = 11;

// The reset key's body: shape 2 and bytes 2..6.
inline constexpr int32_t kEditSoldierDefaultShape = 2;
inline constexpr uint8_t kEditSoldierDefaultBody[5] = {1, 10, 10, 1, 4};

// Frames a changed emblem or colour waits before the soldier is redrawn.
inline constexpr int32_t kEditSoldierRefreshDelay = 15;

enum EDIT_SOLDIER_PAGE_ID : int32_t {
  EDIT_SOLDIER_PAGE_CLOSED = 0,
  EDIT_SOLDIER_PAGE_MENU,
  EDIT_SOLDIER_PAGE_PROTECTOR,
  EDIT_SOLDIER_PAGE_BODY,
};

enum EDIT_SOLDIER_FOCUS_ID : int32_t {
  EDIT_SOLDIER_FOCUS_MENU = 0,
  EDIT_SOLDIER_FOCUS_CANCEL_ASKED,
  EDIT_SOLDIER_FOCUS_SAVING,
  EDIT_SOLDIER_FOCUS_SAVE_FAILED,
};

class IEditSoldierCreateOwner {
 public:
  virtual ~IEditSoldierCreateOwner() = default;
  virtual void SetSoldierGuide(int32_t guide) = 0;
  virtual void SetSoldierMessageOwner(int32_t owner) = 0;
  // A frame message row asked; OnEditSoldierAnswer follows.
  virtual void AskSoldierQuestion(int32_t row) = 0;
  // A page opened over the menu (the menu put away); false when the page
  // cannot open, which keeps the menu in front.
  virtual bool OpenSoldierPage(int32_t page) = 0;  // EDIT_SOLDIER_PAGE_...
  // Both pages stopped and the menu given the focus again.
  virtual void ShowSoldierMenu() = 0;
  virtual void SetSoldierMenuCursor(int32_t item) = 0;
  // The edit data's save: false while it cannot start yet; one poll
  // (EDIT_FLAG_SAVE_RUNNING, _DONE or _FAILED).
  virtual bool StartSoldierSave() = 0;
  virtual int32_t StepSoldierSave() = 0;
  // The shown soldier actor marked for a redraw; false while the viewer's
  // content is still loading, so the refresh waits.
  virtual bool RedrawSoldier() = 0;
  // The designer has ended: the file list takes control back.
  virtual void CloseSoldierDesigner(int32_t slot) = 0;
};

struct EditSoldierCreate {
  int32_t slot = -1;
  int32_t page = EDIT_SOLDIER_PAGE_CLOSED;
  int32_t focus = EDIT_SOLDIER_FOCUS_MENU;
  bool saveStartPending = false;
  bool saved = false;
  // A changed emblem or colour: the redraw follows after the delay.
  bool refreshPending = false;
  int32_t refreshTimer = 0;
};

// Opens the designer on the current soldier slot (0..49): copy 1, an
// unused slot made, the soldier shown, copy 2, the menu with guide 140 and
// message owner 234. False, nothing opened, without a current soldier or
// with a null owner.
bool OpenEditSoldierCreate(EditSoldierCreate* soldier, IEditSoldierCreateOwner* owner);
// A menu event (decide 1, cancel 2, start 11) on menu item `item`.
void OnEditSoldierMenuEvent(EditSoldierCreate* soldier, IEditSoldierCreateOwner* owner, int32_t event, int32_t item);
// The open page completed (true: its changes kept in copy 2) or cancelled
// (copy 2 restored); the menu comes back.
void OnEditSoldierPageEnded(EditSoldierCreate* soldier, IEditSoldierCreateOwner* owner, bool completed);
// The answer to the question asked (2 confirms, 3 declines).
void OnEditSoldierAnswer(EditSoldierCreate* soldier, IEditSoldierCreateOwner* owner, int32_t answer);
// Once per frame: the save's poll and the refresh timer, `frames` being
// the frame interval.
void UpdateEditSoldierCreate(EditSoldierCreate* soldier, IEditSoldierCreateOwner* owner, int32_t frames);

// An emblem or colour changed: the redraw waits the delay again.
void RequestEditSoldierRefresh(EditSoldierCreate* soldier);
// The reset key's body on `record`: shape 2 and the default proportions.
// False for null.
bool ResetEditSoldierBody(EditSoldierRecord* record);

// ================================================================ the pages

// The body page's items in focus order: the shape (kind 65), the five
// proportions (kinds 41..45) and completion.
inline constexpr int32_t kEditSoldierBodyShape = 0;
inline constexpr int32_t kEditSoldierBodyFirstSlider = 1;
inline constexpr int32_t kEditSoldierBodySliders = 5;
inline constexpr int32_t kEditSoldierBodyCompletion = 6;
inline constexpr int32_t kEditSoldierShapeKind = 65;
inline constexpr int32_t kEditSoldierFirstSliderKind = 41;
inline constexpr int32_t kEditSoldierShapeCount = 6;

// The armour page's items in focus order; item i (0..5) describes kind
// 59 + i.
enum EDIT_SOLDIER_ARMOUR_ITEM_ID : int32_t {
  EDIT_SOLDIER_ITEM_ARMOUR = 0,
  EDIT_SOLDIER_ITEM_COLOUR_SET = 1,
  EDIT_SOLDIER_ITEM_TINT = 2,
  EDIT_SOLDIER_ITEM_EMBLEM_KIND = 3,
  EDIT_SOLDIER_ITEM_EMBLEM = 4,
  EDIT_SOLDIER_ITEM_EMBLEM_COLOUR = 5,
  EDIT_SOLDIER_ITEM_COMPLETION = 6,
};
inline constexpr int32_t kEditSoldierArmourValueItems = 6;
inline constexpr int32_t kEditSoldierFirstArmourKind = 59;
inline constexpr int32_t kEditSoldierArmourCount = 60;
inline constexpr int32_t kEditSoldierColourSetCount = 9;
inline constexpr int32_t kEditSoldierColourCount = 256;

// Armour-page item `item` (0..5) of `record` read checked against its
// table: armour 0..59, colour set 0..8, tint and emblem colour 0..255,
// emblem kind 0..3 (another byte reads as text), the emblem id of the
// kind (a byte outside the kind's ids reads as its first id: 120 for a
// logo). 0 for completion, another item or null.
int32_t GetEditSoldierItemValue(const EditSoldierRecord* record, int32_t item);
// A value for armour-page item `item` stored into soldier `slot`: the
// armour through the viewer (shown in it and re-posed); the colour set,
// the tint; the emblem kind, whose change gives a logo id 159 and any
// other kind id 0; the emblem id of the record's kind; the emblem colour
// only for text and symbol emblems. False, nothing changed, for a value
// outside its table, an unchanged value, completion, or a slot outside
// 0..49.
bool ApplyEditSoldierItem(int32_t slot, int32_t item, int32_t value);
// The shape (0..5) of soldier `slot` stored when it differs, re-posed;
// false otherwise.
bool ApplyEditSoldierShape(int32_t slot, int32_t shape);
// The typed emblem text stored into bytes 11..13 (cut to one whole
// double-byte character, trailing full-width spaces dropped; the default
// text when nothing remains) and byte 17 cleared. Answers the bytes
// stored; 0 for null.
int32_t StoreEditSoldierText(EditSoldierRecord* record, const char* typed, const char* defaultText);

// The message owners of the focused item: on the body page 349 on the
// shape, 351 on a proportion, 348 on completion; on the armour page 356 by
// default, on the emblem 366 for a text emblem and 367 for a picture, 368
// on the tint and, for text and symbol emblems, on the emblem colour (-1,
// none, for logo and picture), 234 on completion.
int32_t GetEditSoldierBodyMessageOwner(int32_t item);
int32_t GetEditSoldierArmourMessageOwner(int32_t item, int32_t kind);
