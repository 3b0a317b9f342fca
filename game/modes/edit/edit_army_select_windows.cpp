/*
 * Runs the pages on which an army gets its banner, horse and soldier designs and its officers,
 * with a preview that follows the cursor. List and slot events arrive through event handlers, go
 * to the rule functions, and the returned outcome is applied to the windows. Most cursor moves
 * only mark a preview as pending; OnUpdate shows it once the cursor has rested and the viewer is
 * not loading. The reference to a shown model is kept in heldDesign or heldOfficer and has to be
 * released on closing and teardown. A finished page raises its window callback and expects its
 * owner to call Open(0).
 */
#include "game/modes/edit/edit_army_select_windows.h"

// Sections: the lines, the controllers, the officer slots.

#include "game/app/edit_table_access.h"
#include "game/app/edit_work_accessors.h"
#include "game/app/frame.h"
#include "game/app/scene_menu_model.h"
#include "game/data/state/edit_army_record.h"
#include "game/data/state/edit_officer_table.h"
#include "game/data/tables/text_tables.h"
#include "game/modes/edit/edit_bushou_file_windows.h"
#include "game/modes/edit/edit_design_viewer.h"
#include "game/modes/edit/edit_file_ops.h"
#include "game/modes/edit/edit_param_desc.h"
#include "game/modes/edit/model_viewer_context.h"
#include "game/render/view/view_module_gallery.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/dominy_window.h"
#include "game/ui/ui_services.h"
#include "game/ui/ui_state.h"
#include "game/ui/window_sheet.h"

// ================================================================ the lines

int32_t CUiLineEditArmyDesignFileSel::LabelColour() const {
  // The highlight is tested before the cursor, so a highlighted line keeps the picked colour under
  // the cursor. A disabled line skips it and takes the plain line colours.
  if (!disabled && GetEditDesignLineLook(picks, kind, item).highlight) return kFileWindowPickedColour;
  return FileWindowLineColour(cursor, disabled);
}

void CUiLineEditArmyDesignFileSel::Draw() {
  const EditDesignFileKind* k = GetEditDesignFileKind(kind);
  // A line outside the kind's slots hides both primitives and queues nothing, so no text of an
  // earlier item stays behind.
  if (k == nullptr || item < 0 || item >= k->slots) {
    marker.SetHidden(true);
    font.SetHidden(true);
    return;
  }
  // The label of an unused slot is the system text, empty while the text
  // tables are not loaded: the line is drawn all the same.
  (void)GetEditDesignFileLabel(kind, item, text, sizeof text);
  if (IsEditFileUsed(kind, item) && IsEditFileMarked(GetEditTable(), kind, item)) {
    SetSheetSprite(&marker, WINDOW_SHEET_COMMON, kFileLineMarkRecord, Point2D{x + 16.0f, y + 14.0f}, 1.0f);
  } else {
    marker.SetHidden(true);
  }
  LayOutFileWindowLabel(&font, x + 48.0f, y + 14.0f, LabelColour(), text);
  // One range from the marker through the font, so the two must stay in this order in the class. A
  // hidden marker is still part of it.
  if (!Is2DDrawListFull()) PushDrawEntry(&marker, &font + 1, 0);
}

// ========================================================== the controllers

namespace {

constexpr float kDesignListX = 97.0f;
constexpr float kDesignListY = 136.0f;
constexpr float kHorseStatusX = 954.0f;
constexpr float kHorseStatusY = 184.0f;

// Per kind: the screen guide, and whether a cursor move shows the design at once. Horses do;
// soldiers and banners wait for the rest.
constexpr ArmyDesignSelectorLook kSelectorLooks[] = {
    {EDIT_KIND_SOLDIER, 156, false},
    {EDIT_KIND_HORSE, 155, true},
    {EDIT_KIND_FLAG, 154, false},
};

void SetSelectorHelp(int32_t id) { GetUiServices().setCurrentMessageOwner(id, false); }

// One frame of a pending preview's rest: true once `*counter` has reached
// the rest and the viewer is not loading.
bool StepPreviewRest(int32_t* counter) {
  // The counter is held at the rest once reached, so if the viewer is still loading, later frames
  // test just the loading and the preview starts as soon as that ends.
  if (*counter < kArmyDesignPreviewRest) {
    *counter += GetStepTicks();
    if (*counter < kArmyDesignPreviewRest) return false;
    *counter = kArmyDesignPreviewRest;
  }
  return !IsViewerContentLoading(GetModelViewerContext());
}

}  // namespace

const ArmyDesignSelectorLook* GetArmyDesignSelectorLook(int32_t kind) {
  for (const ArmyDesignSelectorLook& look : kSelectorLooks) {
    if (look.kind == kind) return &look;
  }
  // Null for a kind without a selector; Open then opens nothing.
  return nullptr;
}

// Forgets heldDesign without releasing it, so a reference must have been let go by Open(0) or
// TearDown before this runs again.
void CEditArmyDesignSelCtrl::SetUp() {
  heldDesign = -1;
  shownDesign = -1;
  previewPending = false;
  previewCounter = 0;
  CDominyWindowBase& list = ListWindow();
  if (!IsChild(&list)) AddChild(&list);
  list.SetUp();
  PlaceDominyWindow(&list, kDesignListX, kDesignListY);
  list.eventTarget = this;
  list.eventHandler = [](void* target, int32_t event) {
    static_cast<CEditArmyDesignSelCtrl*>(target)->OnListEvent(event);
  };
  // Null for a selector without a status panel, which skips these steps here and in the other
  // methods.
  if (CEditHorseInfoStatusWin* status = StatusPanel()) {
    if (!IsChild(status)) AddChild(status);
    status->SetUp();
    PlaceDominyWindow(status, kHorseStatusX, kHorseStatusY);
  }
}

void CEditArmyDesignSelCtrl::TearDown() {
  ReleaseHeldDesign();
  if (CEditHorseInfoStatusWin* status = StatusPanel()) RemoveChild(status);
  RemoveChild(&ListWindow());
}

void CEditArmyDesignSelCtrl::ReleaseHeldDesign() {
  // A selector holds a reference only for a model it showed.
  ReleaseFileListPreview(&heldDesign, kind);
}

// Shows a design now and cancels a pending preview, so a rest that has run out leads to one call.
// Soldiers and horses go through heldDesign; a banner has just its colour refreshed and takes no
// reference. For an empty design the viewer is switched off at the end.
void CEditArmyDesignSelCtrl::ShowDesign(int32_t design) {
  shownDesign = design;
  previewPending = false;
  previewCounter = 0;
  const bool used = IsEditFileUsed(kind, design);
  switch (kind) {
    case EDIT_KIND_SOLDIER: ShowSoldierInFileList(&heldDesign, design); break;
    case EDIT_KIND_HORSE: ShowHorseInFileList(&heldDesign, design); break;
    case EDIT_KIND_FLAG:
      if (used) RefreshEditFlagColour(design);
      break;
    default: break;
  }
  if (CEditHorseInfoStatusWin* status = StatusPanel()) {
    status->slot = design;
    status->record = design >= 0 && design < kArmyEditorHorseCount ? GetEditTableHorse(design) : nullptr;
  }
  GetModelViewerContext()->visible = used ? 1 : 0;
}

void CEditArmyDesignSelCtrl::Open(int32_t open, int32_t, int32_t) {
  CDominyWindowBase& list = ListWindow();
  // The viewer is switched off and refreshed before the held reference goes, so the model is no
  // longer on show when it is released. Clearing the pending flag keeps OnUpdate from bringing a
  // preview back on a closed page.
  if (open == 0) {
    list.SetFocusWindow(false);
    list.Deactivate(kTransitionCloseAtOnce);
    ClearInputChild();
    GetModelViewerContext()->visible = 0;
    UpdateModelDisplayAndView(GetModelDispMgr(), true, false);
    ReleaseHeldDesign();
    if (CEditHorseInfoStatusWin* status = StatusPanel()) status->Deactivate(kTransitionCloseAtOnce);
    previewPending = false;
    previewCounter = 0;
    return;
  }
  const ArmyDesignSelectorLook* look = GetArmyDesignSelectorLook(kind);
  const int32_t start = GetArmyDesignSelectorStart(kind);
  // An unknown kind leaves before a window has been touched.
  if (look == nullptr || start < 0) return;
  // The rebuild comes before SelectId, because the starting line is selected in the rebuilt list,
  // and the design read below is the one under that cursor.
  RebuildDesignList();
  list.Activate(kTransitionOpenAtOnce);
  UiListBase::SelectId(ListData(), start);
  list.SetFocusWindow(true);
  SetInputChild(&list);
  SetScreenGuide(look->screenGuide, 0, -1);
  const int32_t design = ListItem();
  // A line's help is the rules' answer to a cursor move onto it.
  const EditArmyOutcome help = OnArmyDesignSelectEvent(kind, kArmyEventDown, design);
  if (help.helpMessage >= 0) SetSelectorHelp(help.helpMessage);
  if (CEditHorseInfoStatusWin* status = StatusPanel()) status->Activate(kTransitionOpenAtOnce);
  // The opening design is shown without the rest, which applies to cursor moves.
  ShowDesign(design);
  // A model on the edit viewer may be turned, but not zoomed or held at a
  // fixed distance; the banner stands on the stage, not on the viewer.
  if (kind != EDIT_KIND_FLAG) SetEditViewerControls(true, false, false);
}

void CEditArmyDesignSelCtrl::OnListEvent(int32_t event) {
  const int32_t design = ListItem();
  const EditArmyOutcome out = OnArmyDesignSelectEvent(kind, event, design);
  if (out.helpMessage >= 0) SetSelectorHelp(out.helpMessage);
  // The callback lets the owner close this page through Open(0), so nothing may follow it; going
  // on could start a new preview on the closed page.
  if (out.action == ARMY_EDIT_ACTION_BACK) {
    CallWindowCallback(this);
    return;
  }
  // Events 13 to 16 count as moves and lead to a preview: 14 (down) passes, while 1 (decide) and
  // 11 (jump) stop here.
  if (event < kArmyEventUp || event > kArmyEventRight) return;
  const ArmyDesignSelectorLook* look = GetArmyDesignSelectorLook(kind);
  if (look != nullptr && look->previewAtOnce) {
    ShowDesign(design);
    return;
  }
  // Each move restarts the rest; the old design is not shown meanwhile.
  shownDesign = design;
  previewPending = true;
  previewCounter = 0;
  GetModelViewerContext()->visible = 0;
}

void CEditArmyDesignSelCtrl::OnUpdate() {
  // The design is read when the rest ends, so after several quick moves the one finally under the
  // cursor is loaded and those passed over are not.
  if (previewPending && StepPreviewRest(&previewCounter)) ShowDesign(ListItem());
}

// ====================================================== the officer slots

namespace {

constexpr float kSlotListX = 97.0f;
constexpr float kSlotListY = 136.0f;
constexpr float kSlotDetailX = 842.0f;
constexpr float kSlotDetailY = 122.0f;
constexpr int32_t kSlotPageGuide = 143;

// The officer of slot `row` of the current army; -1 on the OK row, an
// empty slot or without a current army.
int32_t SlotOfficer(int32_t row) {
  const int32_t army = GetEditCurrent(EDIT_CURRENT_ARMY);
  const EditArmyRecord* record = army >= 0 && army < kEditWorkArmyCount ? GetEditTableArmy(army) : nullptr;
  if (record == nullptr || row < 0 || row >= kArmyOfficerSlots) return -1;
  const int32_t officer = record->officers[row];
  // A stored word that names no edit officer reads as an empty slot: 849 is answered as it is, 850
  // becomes -1.
  return officer >= 0 && officer < kArmyEditorOfficerCount ? officer : -1;
}

}  // namespace

// A read-only page has no OK row, so a cursor left on row 10 goes back to 0. An army outside the
// table becomes -1, for which RowOfficer answers -1 on each row.
void CEditArmyBushouSlotSelWin::SetReadOnlyArmy(int32_t army) {
  readOnly = true;
  readOnlyArmy = army >= 0 && army < kEditWorkArmyCount ? army : -1;
  if (cursor >= kArmyOfficerSlots) cursor = 0;
}

// The source depends on the mode: the current army of the edit table while editing, the realm army
// record of the officer table when read-only. Both apply the same range check.
int32_t CEditArmyBushouSlotSelWin::RowOfficer(int32_t row) const {
  if (!readOnly) return SlotOfficer(row);
  const RealmArmyRecord* record =
      readOnlyArmy >= 0 ? GetRealmArmy(static_cast<const EditOfficerTable*>(GetEditOfficerTable()), readOnlyArmy)
                        : nullptr;
  if (record == nullptr || row < 0 || row >= kArmyOfficerSlots) return -1;
  const int32_t officer = record->officers[row];
  return officer >= 0 && officer < kArmyEditorOfficerCount ? officer : -1;
}

// The exact opposite of OnDecide. In read-only mode a row can be decided only when its officer's
// file is used; while editing each row passes, and OnArmySlotEvent judges it.
bool CEditArmyBushouSlotSelWin::IsDecideRefused() {
  return readOnly && !IsEditOfficerUsed(RowOfficer(cursor));
}

bool CEditArmyBushouSlotSelWin::OnDecide() { return !readOnly || IsEditOfficerUsed(RowOfficer(cursor)); }

// False when the cursor stays where it is, as when a held button reaches the last row, where only
// a fresh press wraps.
bool CEditArmyBushouSlotSelWin::Step(int32_t step, bool fresh) {
  const int32_t next = StepArmySlotCursor(cursor, step, fresh, readOnly);
  if (next == cursor) return false;
  cursor = next;
  return true;
}

void CEditArmyBushouSlotSelWin::DrawContents() {
  constexpr float kRowX = 97.0f;
  constexpr float kRowY = 131.0f;
  constexpr float kRowStep = 38.0f;
  constexpr float kGlyph = 24.0f;
  constexpr int32_t kFirstSlotLabel = 572;  // system text
  constexpr int32_t kOtherSlotLabels = 288;  // edit texts, rows 1..9
  constexpr int32_t kEmptySlotText = 23;
  constexpr int32_t kOkText = 551;
  for (int32_t r = 0; r < kArmySlotOkRow; ++r) {
    const float y = kRowY + kRowStep * static_cast<float>(r);
    const int32_t colour = r == cursor ? kFileWindowChosenColour : kFileWindowOtherColour;
    // The leader's label is a system text and the others are edit texts: row 1 takes 288 + 1 - 1 =
    // 288, row 9 takes 296.
    const char* label = r == 0 ? GetSystemText(kFirstSlotLabel) : GetEditDataText(kOtherSlotLabels + r - 1);
    QueueEditPanelText(&labels[r], kRowX + 27.0f, y + 14.0f, kGlyph, colour, TEXT_ALIGN_LEFT, label);
    OfficerFileLineTexts officer{};
    const int32_t n = RowOfficer(r);
    // An empty slot and an officer whose line texts cannot be had both show the empty-slot text.
    const char* name = n >= 0 && GetOfficerFileLineTexts(n, &officer) ? officer.text : GetSystemText(kEmptySlotText);
    QueueEditPanelText(&names[r], kRowX + 135.0f, y + 14.0f, kGlyph, colour, TEXT_ALIGN_LEFT, name);
  }
  // Hidden explicitly, so that an OK label from an earlier editing draw does not remain.
  if (readOnly) {
    labels[kArmySlotOkRow].SetHidden(true);
    return;
  }
  QueueEditPanelText(&labels[kArmySlotOkRow], kRowX + 153.0f, 550.0f + 14.0f, kGlyph,
                     cursor == kArmySlotOkRow ? kFileWindowChosenColour : kFileWindowOtherColour, TEXT_ALIGN_CENTRE,
                     GetSystemText(kOkText));
}

// Accepted for a fresh press on a filled slot. The OK row needs no test of its own, as SlotOfficer
// answers -1 for it.
bool CEditArmyBushouSlotSelWin::OnPadBit20(bool fresh) { return !readOnly && fresh && SlotOfficer(cursor) >= 0; }

// Jumps to the OK row; false when the cursor is already there or the page has no such row.
bool CEditArmyBushouSlotSelWin::OnPadBit3() {
  if (readOnly || cursor == kArmySlotOkRow) return false;
  cursor = kArmySlotOkRow;
  return true;
}

void CUiEditArmyBushouFileSelListWin::SetUp() {
  CListWindow::SetUp();
  RebuildOfficerList();
}

// The marks go into the list's data, so they are set after the rebuild.
void CUiEditArmyBushouFileSelListWin::RebuildOfficerList() {
  RebuildList();
  MarkRefusedOfficers();
}

void CUiEditArmyBushouFileSelListWin::MarkRefusedOfficers() {
  CUiListBase* data = Data();
  if (data == nullptr) return;
  // n is both the line's id and the officer's number. The bit is written for refused and free
  // officers alike, so one who has left an army becomes selectable again.
  for (int32_t n = 0; n < kArmyEditorOfficerCount; ++n) {
    UiListBase::SetDisabledBit(data, n, IsArmySlotOfficerRefused(n));
  }
}

// Narrower than the test in OnDecide: an officer already in an army is reported as refused, while
// an empty file is not, though OnDecide turns both down.
bool CUiEditArmyBushouFileSelListWin::IsDecideRefused() {
  const int32_t officer = GetCurrentItem();
  return IsEditOfficerUsed(officer) && IsOfficerInAnyArmy(officer);
}

bool CUiEditArmyBushouFileSelListWin::OnDecide() { return !IsArmySlotOfficerRefused(GetCurrentItem()); }

// Forgets heldOfficer without releasing it, so Open(0) or TearDown must have let a reference go
// before this runs again.
void CEditArmyBushouSlotCtrl::SetUp() {
  page = EditArmySlotPage{};
  heldOfficer = -1;
  shownOfficer = -1;
  previewPending = false;
  previewCounter = 0;
  for (CUIWindow* child : {static_cast<CUIWindow*>(&slots), static_cast<CUIWindow*>(&list),
                           static_cast<CUIWindow*>(&detail)}) {
    if (!IsChild(child)) AddChild(child);
  }
  slots.cursor = 0;
  list.SetUp();
  PlaceDominyWindow(&list, kSlotListX, kSlotListY);
  PlaceDominyWindow(&detail, kSlotDetailX, kSlotDetailY);
  slots.eventTarget = this;
  slots.eventHandler = [](void* target, int32_t event) {
    static_cast<CEditArmyBushouSlotCtrl*>(target)->OnSlotEvent(event);
  };
  list.eventTarget = this;
  list.eventHandler = [](void* target, int32_t event) {
    static_cast<CEditArmyBushouSlotCtrl*>(target)->OnListEvent(event);
  };
}

void CEditArmyBushouSlotCtrl::TearDown() {
  ReleaseHeldOfficer();
  previewPending = false;
  previewCounter = 0;
  RemoveChild(&slots);
  RemoveChild(&list);
  RemoveChild(&detail);
}

void CEditArmyBushouSlotCtrl::ReleaseHeldOfficer() {
  ReleaseArmyOfficerModel(&heldOfficer);
}

// Points the detail panel and the viewer at an officer. With `load` the model is shown now;
// without it the rest starts again and OnUpdate shows it later, while heldOfficer keeps the former
// model's reference. A negative officer releases the model, empties the panel and hides the
// viewer.
void CEditArmyBushouSlotCtrl::PreviewOfficer(int32_t officer, bool load) {
  shownOfficer = officer;
  previewPending = false;
  previewCounter = 0;
  if (officer < 0) {
    ReleaseHeldOfficer();
    detail.SetShownOfficer(nullptr, nullptr);
    GetModelViewerContext()->visible = 0;
    return;
  }
  PointEditBushouInfoAtSlot(&detail, officer);
  SetEditCurrent(EDIT_CURRENT_OFFICER, officer);
  // Must follow PointEditBushouInfoAtSlot, since it takes back what that call put in the panel
  // when the officer's file is empty.
  if (!IsEditOfficerUsed(officer)) detail.SetShownOfficer(nullptr, nullptr);
  if (load) {
    ShowArmyOfficerModel(&heldOfficer, officer);
  } else {
    // Each move restarts the rest before the model is asked for.
    previewPending = true;
  }
}

// shownOfficer is not negative here, because PreviewOfficer leaves previewPending false for a
// negative one. The flag is cleared before the model is asked for, so each rest gives one request.
void CEditArmyBushouSlotCtrl::OnUpdate() {
  if (!previewPending || !StepPreviewRest(&previewCounter)) return;
  previewPending = false;
  previewCounter = 0;
  SetEditCurrent(EDIT_CURRENT_OFFICER, shownOfficer);
  ShowArmyOfficerModel(&heldOfficer, shownOfficer);
}

void CEditArmyBushouSlotCtrl::Open(int32_t open, int32_t, int32_t) {
  if (open == 0) {
    for (CDominyWindowBase* window : {static_cast<CDominyWindowBase*>(&slots), static_cast<CDominyWindowBase*>(&list),
                                      static_cast<CDominyWindowBase*>(&detail)}) {
      window->SetFocusWindow(false);
      window->Deactivate(kTransitionCloseAtOnce);
    }
    ClearInputChild();
    // Same order as in the design selectors: the viewer goes dark and is refreshed, then the
    // officer's reference is released.
    GetModelViewerContext()->visible = 0;
    UpdateModelDisplayAndView(GetModelDispMgr(), true, false);
    SetEditCurrent(EDIT_CURRENT_OFFICER, -1);
    ReleaseHeldOfficer();
    shownOfficer = -1;
    previewPending = false;
    previewCounter = 0;
    page.slot = -1;
    return;
  }
  page.slot = -1;
  slots.cursor = 0;
  slots.Activate(kTransitionOpenAtOnce);
  detail.Activate(kTransitionOpenAtOnce);
  // The leader's slot is previewed at once, as no move came before it; an empty slot clears the
  // panel and takes help 8 in place of 254.
  PreviewOfficer(SlotOfficer(0), true);
  SetSelectorHelp(SlotOfficer(0) < 0 ? 8 : 254);
  UpdateModelDisplay(GetModelDispMgr());
  slots.SetFocusWindow(true);
  SetInputChild(&slots);
  SetScreenGuide(kSlotPageGuide, 0, -1);
}

// The preview changes from the officer under the list's cursor to the one in the slot. SlotOfficer
// reads the army anew, so an officer just stored appears, and after a cancel the slot's own one
// does.
void CEditArmyBushouSlotCtrl::BackToSlots(int32_t slot) {
  list.SetFocusWindow(false);
  list.Deactivate(kTransitionCloseAtOnce);
  slots.Activate(kTransitionOpenAtOnce);
  slots.SetFocusWindow(true);
  SetInputChild(&slots);
  PreviewOfficer(SlotOfficer(slot), false);
}

void CEditArmyBushouSlotCtrl::OnSlotEvent(int32_t event) {
  const EditArmyOutcome out = OnArmySlotEvent(&page, event, slots.cursor);
  switch (out.action) {
    case ARMY_EDIT_ACTION_BACK:
      detail.Deactivate(kTransitionCloseAtOnce);
      // The owner closes the page inside this callback, so the method returns without touching
      // preview or help.
      CallWindowCallback(this);
      return;
    case ARMY_EDIT_ACTION_LIST:
      slots.SetFocusWindow(false);
      slots.Deactivate(kTransitionCloseAtOnce);
      // Rebuilt at each opening, so the refused marks follow the armies as they now are, and done
      // before the officer under the cursor is read for the preview.
      list.RebuildOfficerList();
      list.Activate(kTransitionOpenAtOnce);
      list.SetFocusWindow(true);
      SetInputChild(&list);
      PreviewOfficer(list.GetCurrentItem(), true);
      GetModelViewerContext()->visible = 1;
      SetSelectorHelp(IsEditOfficerUsed(list.GetCurrentItem()) ? 105 : 1);
      return;
    case ARMY_EDIT_ACTION_CURSOR:
      slots.cursor = out.item;
      break;
    default:
      break;
  }
  // Clearing empties the slot, so the preview goes at once instead of after a rest.
  if (event == kArmyEventClear) PreviewOfficer(-1, true);
  // The cursor is read after the outcome may have moved it. A move from row 9 down to the OK row
  // gives officer -1, which takes the model away.
  if (event == kArmyEventUp || event == kArmyEventDown) PreviewOfficer(SlotOfficer(slots.cursor), false);
  if (out.helpMessage >= 0) SetSelectorHelp(out.helpMessage);
}

void CEditArmyBushouSlotCtrl::OnListEvent(int32_t event) {
  const EditArmyOutcome out = OnArmySlotListEvent(&page, event, list.GetCurrentItem());
  // The notice leaves the list open with its cursor and preview unchanged.
  if (out.action == ARMY_EDIT_ACTION_INFORM) {
    (void)GetUiServices().openFrameNotice(GetSystemText(out.text), 0);
    return;
  }
  if (out.action == ARMY_EDIT_ACTION_BACK) {
    // out.item is the slot that the list was filling. For other outcomes a help id stands for a
    // move within the list, and the officer now under the cursor is previewed after the rest.
    BackToSlots(out.item);
  } else if (out.helpMessage >= 0) {
    PreviewOfficer(list.GetCurrentItem(), false);
  }
  if (out.helpMessage >= 0) SetSelectorHelp(out.helpMessage);
}
