/*
 * Edits the armour of the selected officer in place: choices go straight into the officer's
 * record, and the viewer model is reloaded a step later. The entrance turns pad input into events
 * and applies its changed items to the record, while the controller answers those events by
 * opening the set list, committing or restoring the record and moving the camera. A change raises
 * a `pending` flag; once the viewer is idle the look is refreshed and a wait starts that holds
 * further choices back. Entrance and controller each keep their own flag and wait, for page edits
 * and list edits. SetUp has to run before the page opens, since it attaches both listeners.
 */
#include "game/modes/edit/edit_bushou_armour.h"

// Sections: armour values, the list state, the set list, the entrance,
// the page controller.

#include "engine/core/pad_state_block.h"
#include "game/app/edit_selection.h"
#include "game/app/edit_table_access.h"
#include "game/app/frame.h"
#include "game/app/scene_menu_model.h"
#include "game/data/state/edit_officer_record.h"
#include "game/data/state/edit_part_cells.h"
#include "game/modes/edit/edit_items.h"
#include "game/modes/edit/edit_officer_look.h"
#include "game/modes/edit/edit_page_support.h"
#include "game/modes/edit/model_viewer_context.h"
#include "game/ui/list_data_base.h"
#include "game/ui/pad_event.h"
#include "game/ui/ui_services.h"

namespace {

constexpr uint16_t kArmourFemaleBit = 0x2;
constexpr int32_t kArmourSets = 200;
constexpr uint32_t kArmourPadSides = kPadLeft | kPadRight;
constexpr float kArmourCompletionY = 531.0f;
constexpr float kArmourListX = 82.0f;
constexpr float kArmourListY = 104.0f;
constexpr int32_t kArmourHelp = 370;
constexpr int32_t kArmourCompletionHelp = 105;
constexpr int32_t kArmourListHelp = 249;
constexpr int32_t kSwatchWorn = 255;
constexpr int32_t kSwatchNotWorn = 102;

// Where a column lives in the record: the slot its part is stored under and the number of its
// colour byte, counted as ColourField expects.
struct ArmourColumn {
  int8_t slot;
  int8_t colourByte;
};
// Columns in page order; the record keeps parts 7 and 8 the other way
// round.
constexpr ArmourColumn kColumns[kArmourColumns] = {{5, 51}, {6, 52}, {8, 54}, {7, 53}, {9, 55}};

// The whole-set category, 5, is not a column, so the getters below answer it with -1 or the normal
// framing and the setters refuse it.
bool IsColumn(int32_t c) { return c >= 0 && c < kArmourColumns; }

// Looked up again on each call, so a change of the selected officer is followed at once. The
// result can be null, and callers test it before use.
EditOfficerRecord* ArmourRecord() { return GetEditTableOfficer(GetSelectedEditOfficer()); }

bool IsArmourFemale(const EditOfficerRecord* record) { return (record->data.flags & kArmourFemaleBit) != 0; }

// Record byte 51..55 of the data part: the appearance bytes start at 46.
uint8_t* ColourField(EditOfficerRecord* record, int32_t c) {
  // Column 2 has colour byte 54, which gives index 54 - 46 = 8. Nothing is checked here: the
  // caller must have tested both the record and the column.
  return &record->data.appearanceBytes[kColumns[c].colourByte - 46];
}

void SetArmourHelp(int32_t id) { GetUiServices().setCurrentMessageOwner(id, false); }

}  // namespace

// =========================================================== armour values

int32_t GetArmourPartKind(int32_t column) { return IsColumn(column) ? kArmourFirstPartKind + column : -1; }
int32_t GetArmourPartSlot(int32_t column) { return IsColumn(column) ? kColumns[column].slot : -1; }
int32_t GetArmourColourByte(int32_t column) { return IsColumn(column) ? kColumns[column].colourByte : -1; }

int32_t GetArmourPageCloseUp(int32_t column) { return IsColumn(column) ? 10 + column : kArmourPageFraming; }
int32_t GetArmourListCloseUp(int32_t category) { return IsColumn(category) ? 3 + category : kArmourListFraming; }

int32_t GetEditArmourPart(int32_t column) {
  const EditOfficerRecord* record = ArmourRecord();
  if (record == nullptr || !IsColumn(column)) return -1;
  return GetBodyPartModelId(record, kColumns[column].slot);
}

bool SetEditArmourPart(int32_t column, int32_t set, bool refresh) {
  EditOfficerRecord* record = ArmourRecord();
  if (record == nullptr || !IsColumn(column) || set < 0 || set >= kArmourSets) return false;
  // The female-only sets are never written for a male officer.
  if ((set == 66 || set == 67) && !IsArmourFemale(record)) return false;
  // An unchanged set answers false, so callers raise no pending reload for it.
  if (set == GetEditArmourPart(column)) return false;
  SetEditTableOfficerPart(GetSelectedEditOfficer(), kColumns[column].slot, set);
  // With `refresh` false the reload is left to the caller, which lets a whole set be dressed part
  // by part and loaded once.
  if (refresh) RefreshEditLook(EDIT_ITEM_LOOK, false);
  return true;
}

int32_t GetEditArmourColour(int32_t column) {
  EditOfficerRecord* record = ArmourRecord();
  if (record == nullptr || !IsColumn(column)) return -1;
  const int32_t stored = *ColourField(record, column);
  return stored >= kArmourColours ? 0 : stored;
}

bool SetEditArmourColour(int32_t column, int32_t colour) {
  EditOfficerRecord* record = ArmourRecord();
  if (record == nullptr || !IsColumn(column) || colour < 0 || colour >= kArmourColours) return false;
  // The comparison uses the colour as read, not the raw byte: a stored 9 counts as 0, so asking
  // for colour 0 then writes nothing.
  if (colour == GetEditArmourColour(column)) return false;
  *ColourField(record, column) = static_cast<uint8_t>(colour);
  return true;
}

int32_t StepArmourColour(int32_t colour, bool forward) {
  // An invalid colour, such as the -1 read without a record, counts as 0 before the step.
  const int32_t c = colour >= 0 && colour < kArmourColours ? colour : 0;
  // Going back adds 7 instead of subtracting 1, which keeps the operand of % from turning
  // negative: 0 gives 7 % 8 = 7, and 7 forward gives 8 % 8 = 0.
  return (c + (forward ? 1 : kArmourColours - 1)) % kArmourColours;
}

// ========================================================== the list state

ArmourListState* GetArmourListState() {
  // One object shared by the list window, whose left and right step the category, and by the
  // controller, which reads the category and steps the set colour.
  static ArmourListState state;
  return &state;
}

bool StepArmourCategory(ArmourListState* state, bool forward, bool wrap) {
  if (state == nullptr) return false;
  const int32_t last = kArmourWholeSet;
  // A category outside 0..5 is stepped as if it were 0, so forward from 9 gives 1. When the step
  // is refused the stored value stays as it was.
  const int32_t k = state->category < 0 || state->category > last ? 0 : state->category;
  if (forward) {
    if (k == last && !wrap) return false;
    state->category = k == last ? 0 : k + 1;
  } else {
    if (k == 0 && !wrap) return false;
    state->category = k == 0 ? last : k - 1;
  }
  return true;
}

// ============================================================ the set list

ArmourSwatch GetArmourLineSwatch(int32_t set, int32_t column) {
  // The test for a negative set is needed because GetEditArmourPart answers -1 without a record; a
  // set of -1 would otherwise match it and show as worn.
  if (set < 0 || GetEditArmourPart(column) != set) return {kSwatchNotWorn, 0};
  // Colours 0..7 are passed on as 1..8, because 0 already means no colour in a swatch.
  return {kSwatchWorn, GetEditArmourColour(column) + 1};
}

bool CUiArmorListWinDerived::OnUp(bool) { return ListScrollUpLine(Data(), false); }
bool CUiArmorListWinDerived::OnDown(bool) { return ListScrollDownLine(Data(), false); }

// ============================================================ the entrance

CEditBushouProtectorEntrance::CEditBushouProtectorEntrance() {
  for (int32_t c = 0; c < kArmourColumns; ++c) {
    // Item index and button id are the same number: even ids are parts, odd ids colours, and id /
    // 2 is the column. SetUp, ReadPageInput and the controller's close-ups rely on this.
    partButtons[c].Bind(&items[2 * c], 2 * c, 0);
    colourButtons[c].Bind(&items[2 * c + 1], 2 * c + 1, 0);
  }
  completionButton.Bind(&completionItem, kArmourCompletionButton, 0);
}

// The chain names members of this window; it goes before they do.
CEditBushouProtectorEntrance::~CEditBushouProtectorEntrance() { buttons.Clear(); }

void CEditBushouProtectorEntrance::SetUp() {
  CButton* chain[kArmourItemButtons + 1];
  float ys[kArmourItemButtons + 1];
  for (int32_t b = 0; b < kArmourItemButtons; ++b) {
    // The chain follows the ids, part then colour for each column, so rows 0..9 run down the page
    // one step apart. The cast gives the two button types a common pointer type for the
    // conditional.
    chain[b] = b % 2 == 0 ? static_cast<CButton*>(&partButtons[b / 2]) : &colourButtons[b / 2];
    ys[b] = kEditPageFirstRowY + kEditPageRowStep * static_cast<float>(b);
  }
  chain[kArmourItemButtons] = &completionButton;
  ys[kArmourItemButtons] = kArmourCompletionY;
  SetUpPageRows(&buttons, &laidOut, chain, ys, kArmourItemButtons + 1);
}

void CEditBushouProtectorEntrance::OnActivate() {
  RunPageButtons(&buttons, true);
  // The items are filled again on each activation because the set list changes the record while
  // this page is in the background; the next write-back then starts from what the list left.
  for (int32_t b = 0; b < kArmourItemButtons; ++b) (void)DescribeEditItem(&items[b], kArmourFirstPageKind + b);
  DescribePageCompletion(&completionItem);
  pending = 0;
}

int32_t CEditBushouProtectorEntrance::ReadPageInput() {
  // The entrance's wait advances only through this call; WriteBack merely looks at it. Input
  // therefore has to be polled for the wait to run out.
  if (wait.Step()) return EDIT_PAGE_NONE;
  if (buttons.locked != 0 || pending != 0) return EDIT_PAGE_NONE;
  (void)DispatchWindowInput(&buttons);
  const EditPageKeys keys = ReadEditPageKeys();
  // Taken after the dispatch, so that a focus move made there already counts for this frame's
  // event.
  const int32_t focus = FocusedId();
  int32_t event = EDIT_PAGE_NONE;
  // At most one event leaves per call, and the order of the tests is the priority: decide, cancel,
  // zoom, up, down, then the jump. Without a focused button a decide falls through to the later
  // tests.
  if (keys.Decided() && focus >= 0) {
    PlayUiSe(kUiSeDecide);
    event = EDIT_PAGE_DECIDE;
  } else if (keys.Cancelled()) {
    PlayUiSe(kUiSeCancel);
    event = EDIT_PAGE_CANCEL;
  } else if ((keys.fresh & kEditPadExtra) != 0 && focus >= 0 && focus < kArmourItemButtons) {
    event = EDIT_PAGE_EXTRA;
  } else if ((keys.repeat & kPadUp) != 0) {
    event = EDIT_PAGE_UP;
  } else if ((keys.repeat & kPadDown) != 0) {
    event = EDIT_PAGE_DOWN;
  } else if ((keys.fresh & kEditPadJump) != 0 && focus != kArmourCompletionButton) {
    // The jump moves the focus but leaves the event at EDIT_PAGE_NONE, so no kind is noted for it.
    buttons.SetFocus(&completionButton, true);
    PlayUiSe(kUiSeDecide);
  }
  // Read a second time because the jump may have moved the focus, and the help has to match the
  // button now focused.
  const int32_t now = FocusedId();
  // Button 3, the colour of column 1, is noted as 48 + 3 = 51. A cancel notes nothing, as its
  // handler does not look at the kind.
  if (event != EDIT_PAGE_CANCEL && event != EDIT_PAGE_NONE && now >= 0) notedKind = kArmourFirstPageKind + now;
  SetArmourHelp(now == kArmourCompletionButton ? kArmourCompletionHelp : kArmourHelp);
  return event;
}

void CEditBushouProtectorEntrance::WriteBack() {
  if (wait.waiting != 0) return;
  const uint32_t held = GetEditPageHeldKeys();
  if (pending != 0) {
    // Holding a side key steps through sets without reloading the model.
    const bool released = (heldAtChange & kArmourPadSides & held) == 0;
    // `released` is false only while a side key that was down at the change is still down. A
    // change made with neither side key held gives a mask of 0 and counts as released at once.
    if ((released || FocusedId() == kArmourCompletionButton) && !IsEditViewerBusy()) {
      RefreshEditLook(EDIT_ITEM_LOOK, false);
      pending = 0;
      wait.Start();
    }
    // While a change is pending no further item is applied, so the record does not move on before
    // the model has been asked to follow.
    return;
  }
  for (int32_t c = 0; c < kArmourColumns; ++c) {
    EditParamDesc& part = items[2 * c];
    EditParamDesc& colour = items[2 * c + 1];
    EditParamDesc* changed = nullptr;
    // The colour item is tried only when the part item reports no change. If both changed on one
    // column, the colour is left for a later call.
    if (ApplyEditItem(&part, false)) {
      changed = &part;
    } else if (ApplyEditItem(&colour, false)) {
      changed = &colour;
    }
    if (changed == nullptr) continue;
    (void)DescribeEditItem(changed, changed->code);
    pending = 1;
    heldAtChange = held;
  }
}

// Reading clears the kind, so each noted kind serves one event and a second read gives -1.
int32_t CEditBushouProtectorEntrance::TakeNotedKind() {
  const int32_t kind = notedKind;
  notedKind = -1;
  return kind;
}

// ====================================================== the page controller

CEditBushouProtectorCtrl::CEditBushouProtectorCtrl() = default;
CEditBushouProtectorCtrl::~CEditBushouProtectorCtrl() = default;

void CEditBushouProtectorCtrl::SetUp() {
  if (!IsChild(&entrance)) AddChild(&entrance);
  if (!IsChild(&list)) AddChild(&list);
  entrance.depth = kEditPageLayer;
  list.depth = kEditPageLayer;
  entrance.SetUp();
  list.SetUp();
  AttachDominyListener<CEditBushouProtectorCtrl, &CEditBushouProtectorCtrl::OnEntranceEvent>(&entrance, this);
  AttachDominyListener<CEditBushouProtectorCtrl, &CEditBushouProtectorCtrl::OnListEvent>(&list, this);
  PlaceDominyWindow(&list, kArmourListX, kArmourListY);
  // SetUp can be called again: the children are added only when missing, and the page state starts
  // afresh here.
  handedKind = -1;
  zoomed = 0;
  pending = 0;
  listOpen = 0;
  wait = EditModelWait{};
}

void CEditBushouProtectorCtrl::TearDown() {
  RemoveChild(&entrance);
  RemoveChild(&list);
  ClearInputChild();
}

void CEditBushouProtectorCtrl::OnUpdate() {
  if (wait.Step()) return;
  // Serves the list's choices only, as the entrance refreshes its own. One reload covers all the
  // parts a choice changed, however many there were.
  if (pending != 0 && !IsEditViewerBusy()) {
    RefreshEditLook(EDIT_ITEM_LOOK, false);
    pending = 0;
    wait.Start();
  }
}

void CEditBushouProtectorCtrl::OpenArmourPage() {
  const EditOfficerRecord* record = ArmourRecord();
  const int32_t gender = record != nullptr && IsArmourFemale(record) ? 1 : 0;
  // `listGender` starts at -1, which neither gender equals, so the first opening sets the filter
  // in any case. Without a record the filter for 0 is used.
  if (gender != listGender) {
    list.SetSecondFilterParam(gender);
    listGender = gender;
  }
  SetViewerCamera(GetModelViewerContext(), kArmourPageFraming, 0);
  SetScreenGuide(kArmourGuide, 0, -1);
  SetArmourHelp(kArmourHelp);
  entrance.Activate(kTransitionFadeIn);
  entrance.buttons.SetFocus(&entrance.partButtons[0], true);
  zoomed = 0;
  // Set by hand because the camera was placed through SetViewerCamera, not SetFraming, which
  // otherwise keeps this field current.
  framing = kArmourPageFraming;
  SetInputChild(&entrance);
}

void CEditBushouProtectorCtrl::CloseArmourPage() {
  CloseCurFrameScreenGuide(false);
  SetArmourHelp(-1);
  entrance.Deactivate(kTransitionCloseAtOnce);
  if (listOpen != 0) list.Deactivate(kTransitionCloseAtOnce);
  listOpen = 0;
  // Drops a reload that was not yet asked for, so that OnUpdate does not refresh the look after
  // the page has closed.
  pending = 0;
  ClearInputChild();
}

// Decide on a part or colour opens the set list with the page backup
// taken, on the completion button commits; cancel restores the committed
// copy; both end the page. The zoom key and, while zoomed, the focus
// moves frame the focused part.
void CEditBushouProtectorCtrl::OnEntranceEvent(int32_t event) {
  // Taken before the switch for every event, so that a kind noted for one event cannot be read by
  // the next.
  const int32_t kind = entrance.TakeNotedKind();
  switch (event) {
    case EDIT_PAGE_DECIDE:
      if (kind == kEditCompletionItem) {
        CommitEditRecord();
        CallWindowCallback(this);
        return;
      }
      // Also turns away -1, the answer when no kind was noted.
      if (kind < kArmourFirstPageKind || kind >= kEditCompletionItem) return;
      handedKind = kind;
      listOpen = 1;
      ShowPageList(this, &entrance, &list);
      SetFraming(kArmourListFraming);
      zoomed = 0;
      // A second level of undo: cancelling the list returns to this copy, while cancelling the
      // page returns to the committed one.
      BackupEditRecord();
      SetArmourHelp(kArmourListHelp);
      return;
    case EDIT_PAGE_CANCEL:
      RestoreCommittedEditRecord();
      CallWindowCallback(this);
      return;
    case EDIT_PAGE_EXTRA:
      zoomed = zoomed != 0 ? 0 : 1;
      // Both buttons of a column share a close-up: kinds 50 and 51 both give column 1, framing 11.
      SetFraming(zoomed != 0 ? GetArmourPageCloseUp((kind - kArmourFirstPageKind) / 2) : kArmourPageFraming);
      return;
    case EDIT_PAGE_UP:
    case EDIT_PAGE_DOWN:
      if (zoomed != 0) {
        // On the completion button the normal framing is used but `zoomed` stays set, so moving
        // back to a part closes in again.
        const bool item = kind >= kArmourFirstPageKind && kind < kEditCompletionItem;
        SetFraming(item ? GetArmourPageCloseUp((kind - kArmourFirstPageKind) / 2) : kArmourPageFraming);
      }
      return;
    default:
      return;
  }
}

// A choice dresses the category's part (or, for the whole set, all five
// parts in the set colour) and waits for the model; the page keys step
// the category's colour. Confirm keeps the list's changes as the page
// backup, cancel reverts to it; both close the list.
void CEditBushouProtectorCtrl::OnListEvent(int32_t event) {
  if (listOpen == 0 || IsEditViewerBusy()) return;
  ArmourListState* state = GetArmourListState();
  const int32_t k = state->category;
  // Choosing a set and closing the list are refused while a reload is due or running; colour steps
  // and zoom are still accepted then.
  const bool busy = pending != 0 || wait.waiting != 0;
  switch (event) {
    case EDIT_PAGE_DECIDE: {
      if (busy) return;
      const int32_t set = list.GetCurrentItem();
      bool changed = false;
      if (k == kArmourWholeSet) {
        for (int32_t c = 0; c < kArmourColumns; ++c) {
          // The setter stands left of || on purpose: with `changed` first, the short circuit would
          // skip the remaining parts after the first change.
          changed = SetEditArmourPart(c, set, false) || changed;
          changed = SetEditArmourColour(c, state->setColour) || changed;
        }
      } else {
        // The look goes to the model below, once the viewer is idle.
        changed = SetEditArmourPart(k, set, false);
      }
      if (changed) pending = 1;
      return;
    }
    case EDIT_PAGE_BACK:
    case EDIT_PAGE_NEXT: {
      const bool forward = event == EDIT_PAGE_NEXT;
      bool changed = false;
      if (k == kArmourWholeSet) {
        // The shared set colour is stepped, not each part's own, so parts of different colours all
        // end up in the same one.
        state->setColour = StepArmourColour(state->setColour, forward);
        for (int32_t c = 0; c < kArmourColumns; ++c) changed = SetEditArmourColour(c, state->setColour) || changed;
      } else {
        changed = SetEditArmourColour(k, StepArmourColour(GetEditArmourColour(k), forward));
      }
      if (changed) pending = 1;
      return;
    }
    case EDIT_PAGE_EXTRA:
      zoomed = zoomed != 0 ? 0 : 1;
      SetFraming(zoomed != 0 ? GetArmourListCloseUp(k) : kArmourListFraming);
      return;
    case EDIT_PAGE_LEFT:
    case EDIT_PAGE_RIGHT:
      // Left and right change the category, so a zoomed view is moved to the category now in the
      // shared state; the whole set gets the list's normal framing.
      if (zoomed != 0) SetFraming(GetArmourListCloseUp(k));
      return;
    case EDIT_PAGE_START:
    case EDIT_PAGE_CANCEL:
      if (busy) return;
      if (event == EDIT_PAGE_START) {
        BackupEditRecord();
      } else {
        RevertEditRecord();
      }
      CloseList();
      return;
    default:
      return;
  }
}

void CEditBushouProtectorCtrl::CloseList() {
  HidePageList(this, &entrance, &list);
  listOpen = 0;
  handedKind = -1;
  // The list's framing, the display's refresh flags off.
  SetFraming(kArmourListFraming, 0);
  zoomed = 0;
  SetArmourHelp(entrance.FocusedId() == kArmourCompletionButton ? kArmourCompletionHelp : kArmourHelp);
}

void CEditBushouProtectorCtrl::SetFraming(int32_t mode, uint8_t flag) {
  framing = mode;
  if (CModelDispMgr* display = GetModelDispMgr()) SetModelDisplayView(display, mode, flag);
}
