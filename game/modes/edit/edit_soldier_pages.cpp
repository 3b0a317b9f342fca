/*
 * Lets the player edit a soldier record through two pages, each a window of rows driven by a
 * controller. The window turns pad keys into one event per read, and the controller answers by
 * opening a pick, storing a value or telling its owner that the page ended. Picks write to the
 * record while the cursor moves, so a copy is taken before one opens and is put back on cancel.
 * `listOpen`, `openPick`, `keyboardOpen` and `importRun` decide which handler accepts an event.
 * Open sets `window.slot` before activating the window, because the rows are filled from that
 * slot.
 */
#include "game/modes/edit/edit_soldier_pages.h"

// Sections: the body page, the armour page.

#include "game/app/edit_table.h"
#include "game/app/edit_table_access.h"
#include "game/app/edit_work_accessors.h"
#include "game/modes/edit/edit_design_viewer.h"
#include "game/modes/edit/edit_flag_create.h"
#include "game/ui/list_data_base.h"
#include "game/ui/list_model/list_model_steps.h"
#include "game/ui/pad_event.h"

// Loops over the value rows run from 0 to kEditSoldierArmourValueItems - 1 and use the same number
// for the row, its descriptor and its kind. The completion id has to sit just past them, or those
// loops would take it for a value.
static_assert(EDIT_SOLDIER_ITEM_COMPLETION == kEditSoldierArmourValueItems, "the completion row follows the value rows");

namespace {

// The soldier's copies in the edit table's work slots: 1 the page copy,
// 2 the pick copy.
constexpr int32_t kSoldierPageCopySlot = 1;
constexpr int32_t kSoldierPickCopySlot = 2;

// Shoulder keys and the events they raise on the armour page.
constexpr uint32_t kShoulderKeys[] = {0x40000, 0x80000, 0x10000, 0x20000};
// The event is this number plus the key's place in kShoulderKeys, so the order of that table
// matters and not the order of the bits: 0x40000 at index 0 gives 5, 0x20000 at index 3 gives 8.
constexpr int32_t kFirstShoulderEvent = 5;

// Relies on the four direction events being consecutive, with up the lowest and right the highest.
bool IsSoldierMoveEvent(int32_t event) { return event >= EDIT_PAGE_UP && event <= EDIT_PAGE_RIGHT; }

// These items are picked from the palette; OpenPick sends the others to a list.
bool IsColourItem(int32_t item) {
  return item == EDIT_SOLDIER_ITEM_COLOUR_SET || item == EDIT_SOLDIER_ITEM_TINT ||
         item == EDIT_SOLDIER_ITEM_EMBLEM_COLOUR;
}

}  // namespace

// ============================================================ the body page

CEditSoldierBodyWin::CEditSoldierBodyWin() {
  // Each widget is tied to its descriptor member here once. Describe later refills the descriptors
  // in place, so the bindings stay good for the life of the window.
  shapeButton.Bind(&shapeItem, kEditSoldierBodyShape, 0);
  for (int32_t i = 0; i < kEditSoldierBodySliders; ++i) {
    sliders[i].Bind(&sliderItems[i], kEditSoldierBodyFirstSlider + i);
  }
  completionButton.Bind(&completionItem, kEditSoldierBodyCompletion, 0);
}

// The chain names members of this window; it goes before they do.
CEditSoldierBodyWin::~CEditSoldierBodyWin() { buttons.Clear(); }

// Builds two parallel arrays, the buttons in focus order and their heights. With a first row at
// 137 and a step of 38, slider 0 lands at 137 + 38 x 1 = 175 and slider 4 at 137 + 38 x 5 = 327;
// completion has its own fixed height.
void CEditSoldierBodyWin::SetUp() {
  CButton* chain[kEditSoldierBodySliders + 2] = {&shapeButton};
  float ys[kEditSoldierBodySliders + 2] = {kEditPageFirstRowY};
  for (int32_t i = 0; i < kEditSoldierBodySliders; ++i) {
    chain[i + 1] = &sliders[i];
    ys[i + 1] = kEditPageFirstRowY + kEditPageRowStep * static_cast<float>(i + 1);
  }
  chain[kEditSoldierBodySliders + 1] = &completionButton;
  ys[kEditSoldierBodySliders + 1] = kEditSoldierBodyCompletionY;
  SetUpPageRows(&buttons, &laidOut, chain, ys, kEditSoldierBodySliders + 2);
}

// Refills the rows from the record on each activation, so `slot` must already name the soldier to
// show.
void CEditSoldierBodyWin::OnActivate() {
  RunPageButtons(&buttons, true);
  Describe();
}

void CEditSoldierBodyWin::Describe() {
  BuildSoldierParamDesc(slot, &shapeItem, kEditSoldierShapeKind);
  for (int32_t i = 0; i < kEditSoldierBodySliders; ++i) {
    BuildSoldierSliderDesc(slot, &sliderItems[i], kEditSoldierFirstSliderKind + i);
  }
  DescribePageCompletion(&completionItem);
}

// Reports at most one event per call, in a fixed priority: decide or cancel, the reset key, the
// jump to completion, then the directions. A key that loses to an earlier one in the same call is
// not reported.
int32_t CEditSoldierBodyWin::ReadPageInput() {
  if (buttons.locked != 0) return EDIT_PAGE_NONE;
  (void)DispatchWindowInput(&buttons);
  const EditPageKeys keys = ReadEditPageKeys();
  // Read after the dispatch above, so a focus change made there already counts when decide is
  // judged. The sliders have nothing to open, so decide is not offered on them.
  const int32_t focus = FocusedId();
  const bool decidable = focus == kEditSoldierBodyShape || focus == kEditSoldierBodyCompletion;
  int32_t event = ReadPageDecideCancel(keys, decidable);
  if (event != EDIT_PAGE_NONE) return event;
  if ((keys.fresh & kEditPadExtra) != 0) return EDIT_PAGE_EXTRA;
  event = ReadPageJump(keys, &buttons, &completionButton);
  return event != EDIT_PAGE_NONE ? event : ReadPageMoves(keys, true);
}

void CEditSoldierBodyWin::WriteBack() {
  // The shape descriptor is rebuilt only when the record took a new shape, which keeps the row in
  // step with what was stored.
  if (ApplyEditSoldierShape(slot, shapeItem.current)) BuildSoldierParamDesc(slot, &shapeItem, kEditSoldierShapeKind);
  for (EditSliderDesc& slider : sliderItems) ApplyEditSoldierSlider(&slider, slot);
}

void CEditSoldierBodySelCtrl::SetUp() {
  AddPageWindow(this, &window, kEditPageLayer);
  AddPageWindow(this, &shapeList, kEditPageLayer);
  AttachDominyListener<CEditSoldierBodySelCtrl, &CEditSoldierBodySelCtrl::OnWindowEvent>(&window, this);
  AttachDominyListener<CEditSoldierBodySelCtrl, &CEditSoldierBodySelCtrl::OnShapeListEvent>(&shapeList, this);
  PlaceDominyWindow(&shapeList, kEmblemListX, kEmblemListY);
  listOpen = 0;
}

void CEditSoldierBodySelCtrl::TearDown() {
  RemoveChild(&window);
  RemoveChild(&shapeList);
  ClearInputChild();
}

// Closing drops the shape list at once while the page itself fades. Opening takes the page copy
// first, before any row can change the record, so that the copy holds the soldier as it was on
// entry.
void CEditSoldierBodySelCtrl::Open(int32_t open, int32_t, int32_t) {
  if (open == 0) {
    if (listOpen != 0) shapeList.Deactivate(kTransitionCloseAtOnce);
    listOpen = 0;
    window.Deactivate(kTransitionFadeOut);
    ClearInputChild();
    return;
  }
  CopyCurrentEditRecord(kSoldierPageCopySlot, EDIT_KIND_SOLDIER);
  window.slot = GetEditCurrent(EDIT_CURRENT_SOLDIER);
  window.SetUp();
  window.Activate(kTransitionFadeIn);
  SetInputChild(&window);
  listOpen = 0;
  if (owner != nullptr) owner->SetSoldierMessageOwner(GetEditSoldierBodyMessageOwner(window.FocusedId()));
}

void CEditSoldierBodySelCtrl::OnWindowEvent(int32_t event) {
  // While the shape list is open its own handler is in charge, and events from the page behind it
  // are dropped.
  if (owner == nullptr || listOpen != 0) return;
  const int32_t focus = window.FocusedId();
  switch (event) {
    case EDIT_PAGE_DECIDE:
      if (focus == kEditSoldierBodyCompletion) {
        owner->OnSoldierPageEnded(true);
      } else if (focus == kEditSoldierBodyShape) {
        // The copy must come before the list is shown, since the first cursor move already
        // overwrites the shape in the record.
        CopyCurrentEditRecord(kSoldierPickCopySlot, EDIT_KIND_SOLDIER);
        CUiListBase* data = shapeList.Data();
        // The list is filled before the current shape is looked up in it, so the cursor starts on
        // the shape the soldier has now.
        UiListBase::Rebuild(data);
        UiListBase::SelectId(data, GetEditSoldierByte9(window.slot));
        ShowPageList(this, &window, &shapeList);
        listOpen = 1;
        owner->SetSoldierMessageOwner(kEditSoldierPickOwner);
      }
      return;
    case EDIT_PAGE_CANCEL: owner->OnSoldierPageEnded(false); return;
    case EDIT_PAGE_EXTRA:
      // The reset key: shape 2 and the default proportions, shown at once.
      if (ResetEditSoldierBody(GetEditTableSoldier(window.slot))) {
        ReposeEditSoldier(window.slot);
        // The rows must follow the reset record. WriteBack stores whatever the descriptors hold,
        // so stale rows would bring the old body back.
        window.Describe();
      }
      return;
    case EDIT_PAGE_START:
    case EDIT_PAGE_UP:
    case EDIT_PAGE_DOWN:
    case EDIT_PAGE_LEFT:
    case EDIT_PAGE_RIGHT: {
      const int32_t messageOwner = GetEditSoldierBodyMessageOwner(focus);
      // A negative number means this row has no message of its own, and the one on show stays.
      if (messageOwner >= 0) owner->SetSoldierMessageOwner(messageOwner);
      return;
    }
    default: return;
  }
}

// Moves preview by writing straight to the record. Decide applies the cursor's shape once more,
// which also covers a decide made without any move before it; cancel restores the copy taken when
// the list opened.
void CEditSoldierBodySelCtrl::OnShapeListEvent(int32_t event) {
  if (owner == nullptr || listOpen == 0) return;
  if (IsSoldierMoveEvent(event)) {
    (void)ApplyEditSoldierShape(window.slot, shapeList.GetCurrentItem());
  } else if (event == EDIT_PAGE_DECIDE || event == EDIT_PAGE_CANCEL) {
    if (event == EDIT_PAGE_DECIDE) {
      (void)ApplyEditSoldierShape(window.slot, shapeList.GetCurrentItem());
    } else {
      RevertEditSoldierToCopy3();
    }
    CloseShapeList();
  }
}

// Hands the page back after the list. The owner is used unchecked here because OnShapeListEvent,
// the one caller, has already ruled out null.
void CEditSoldierBodySelCtrl::CloseShapeList() {
  HidePageList(this, &window, &shapeList);
  listOpen = 0;
  owner->SetSoldierGuide(kEditSoldierBodyGuide);
  owner->SetSoldierMessageOwner(GetEditSoldierBodyMessageOwner(window.FocusedId()));
}

// =========================================================== the armour page

CEditSoldierArmorWin::CEditSoldierArmorWin() : CEditRowPageWin(kEditSoldierArmourCompletionY) {
  // `rows` is indexed by item id, and BindRows comes last so that it finds every value row's
  // button in place.
  rows[EDIT_SOLDIER_ITEM_ARMOUR] = &armourButton;
  rows[EDIT_SOLDIER_ITEM_COLOUR_SET] = &colourSetButton;
  rows[EDIT_SOLDIER_ITEM_TINT] = &tintButton;
  rows[EDIT_SOLDIER_ITEM_EMBLEM_KIND] = &emblemKindButton;
  rows[EDIT_SOLDIER_ITEM_EMBLEM] = &emblemButton;
  rows[EDIT_SOLDIER_ITEM_EMBLEM_COLOUR] = &emblemColourButton;
  BindRows();
}

CEditSoldierArmorWin::~CEditSoldierArmorWin() { buttons.Clear(); }

// An item's descriptor kind is the first armour kind plus the item id, so the ids and the kinds
// must keep the same order. The palette's kind is derived the same way in OpenPick.
void CEditSoldierArmorWin::DescribeRow(int32_t item) {
  BuildSoldierParamDesc(slot, &items[item], kEditSoldierFirstArmourKind + item);
}

void CEditSoldierArmorWin::Describe() {
  for (int32_t i = 0; i < kEditSoldierArmourValueItems; ++i) DescribeRow(i);
  DescribePageCompletion(&completionItem);
  UpdateEmblemColourRow();
}

// The emblem kind is taken from the record and not from its row, so this has to run after the
// record has been written.
void CEditSoldierArmorWin::UpdateEmblemColourRow() {
  const int32_t kind = GetEditSoldierItemValue(GetEditTableSoldier(slot), EDIT_SOLDIER_ITEM_EMBLEM_KIND);
  SetPageRowEnabled(&emblemColourButton, IsEditFlagEmblemColourEnabled(kind));
}

int32_t CEditSoldierArmorWin::ReadPageInput() {
  if (buttons.locked != 0) return EDIT_PAGE_NONE;
  (void)DispatchWindowInput(&buttons);
  const EditPageKeys keys = ReadEditPageKeys();
  const int32_t focus = FocusedId();
  const int32_t kind = GetEditSoldierItemValue(GetEditTableSoldier(slot), EDIT_SOLDIER_ITEM_EMBLEM_KIND);
  // Any focused row accepts decide here, completion included; a negative id means nothing has the
  // focus.
  const int32_t event = ReadPageDecideCancel(keys, focus >= 0);
  if (event != EDIT_PAGE_NONE) return event;
  // The import key counts only on the emblem row of a picture emblem. Elsewhere the press falls
  // through to the checks below.
  if ((keys.fresh & kEditPadExtra2) != 0 && focus == EDIT_SOLDIER_ITEM_EMBLEM && kind == EMBLEM_KIND_PICTURE) {
    PlayUiSe(kUiSeDecide);
    return EDIT_PAGE_EXTRA2;
  }
  if (ReadPageJump(keys, &buttons, &completionButton) == EDIT_PAGE_START) return EDIT_PAGE_START;
  // If two shoulder keys are fresh in the same read, the one earlier in the table wins and the
  // other is dropped.
  for (int32_t i = 0; i < 4; ++i) {
    if ((keys.fresh & kShoulderKeys[i]) != 0) return kFirstShoulderEvent + i;
  }
  return ReadPageMoves(keys, true);
}

// Writes the rows in item order and skips the follow-up work for values the record did not take as
// a change.
void CEditSoldierArmorWin::WriteBack() {
  for (int32_t i = 0; i < kEditSoldierArmourValueItems; ++i) {
    if (!ApplyEditSoldierItem(slot, i, GetPageRowValue(items[i]))) continue;
    if (i == EDIT_SOLDIER_ITEM_EMBLEM_KIND) {
      // What the emblem and its colour may be depends on the kind. Both rows are refilled at once
      // so that the later passes of this loop read values for the new kind, not ones left over
      // from the old.
      DescribeRow(EDIT_SOLDIER_ITEM_EMBLEM);
      DescribeRow(EDIT_SOLDIER_ITEM_EMBLEM_COLOUR);
    }
  }
  UpdateEmblemColourRow();
}

// Prepares the children and sorts them by listener: the five record lists share one handler, the
// two import lists another, and the page and the palette have their own. All bookkeeping is then
// reset to nothing open.
void CEditSoldierProtectorSelCtrl::SetUp() {
  CDominyWindowBase* windows[] = {&window,    &armourList, &kindList,   &symbolList, &logoList,
                                  &stillList, &palette,    &deviceList, &imageList};
  for (CDominyWindowBase* w : windows) AddPageWindow(this, w, kEditPageLayer);
  CDominyWindowBase* picks[] = {&armourList, &kindList, &symbolList, &logoList, &stillList};
  for (CDominyWindowBase* w : picks) {
    AttachDominyListener<CEditSoldierProtectorSelCtrl, &CEditSoldierProtectorSelCtrl::OnPickListEvent>(w, this);
    PlaceDominyWindow(w, kEmblemListX, kEmblemListY);
  }
  for (CDominyWindowBase* w : {static_cast<CDominyWindowBase*>(&deviceList), static_cast<CDominyWindowBase*>(&imageList)}) {
    AttachDominyListener<CEditSoldierProtectorSelCtrl, &CEditSoldierProtectorSelCtrl::OnImportListEvent>(w, this);
    PlaceDominyWindow(w, kEmblemListX, kEmblemListY);
    w->width = kEmblemListWidth;
    w->height = kEmblemListHeight;
  }
  AttachDominyListener<CEditSoldierProtectorSelCtrl, &CEditSoldierProtectorSelCtrl::OnWindowEvent>(&window, this);
  AttachDominyListener<CEditSoldierProtectorSelCtrl, &CEditSoldierProtectorSelCtrl::OnPaletteEvent>(&palette, this);
  PlaceDominyWindow(&palette, kEditSoldierPaletteX, kEditSoldierPaletteY);
  // Just a starting value; OpenPick sets the kind again for the item each time the palette opens.
  palette.colourKind = kEditSoldierFirstArmourKind + EDIT_SOLDIER_ITEM_COLOUR_SET;
  // The check keeps a repeated SetUp from adding the keyboard as a child twice.
  if (!IsChild(&keyboard)) AddCtrlChild(&keyboard);
  keyboard.SetUp();
  keyboard.owner = this;
  // The lambda captures nothing and recovers the controller from `self`. A cast from void* does no
  // base adjustment, so `self` has to come from a pointer to this exact class, which has two
  // bases.
  keyboard.onEnded = [](void* self, const char* typed) {
    static_cast<CEditSoldierProtectorSelCtrl*>(self)->OnKeyboardEnded(typed);
  };
  openPick = nullptr;
  pickItem = -1;
  keyboardOpen = 0;
  importRun = EmblemImportRun{};
  openImportList = nullptr;
}

void CEditSoldierProtectorSelCtrl::TearDown() {
  CDominyWindowBase* windows[] = {&window,    &armourList, &kindList,   &symbolList, &logoList,
                                  &stillList, &palette,    &deviceList, &imageList};
  for (CDominyWindowBase* w : windows) RemoveChild(w);
  RemoveChild(&keyboard);
  ClearInputChild();
}

void CEditSoldierProtectorSelCtrl::Open(int32_t open, int32_t, int32_t) {
  if (open == 0) {
    // A running import is cancelled first and its state cleared, so that OnUpdate has nothing left
    // to step once the page is away.
    if (importRun.importing) {
      CancelEmblemImport(GetEmblemImportState());
      importRun = EmblemImportRun{};
      if (openImportList != nullptr) openImportList->Deactivate(kTransitionCloseAtOnce);
      openImportList = nullptr;
    }
    // The pick is closed without EndPick, so no copy is put back and the owner is not called.
    if (openPick != nullptr) openPick->Deactivate(kTransitionCloseAtOnce);
    openPick = nullptr;
    pickItem = -1;
    if (keyboardOpen != 0) keyboard.Open(0, 0, 0);
    keyboardOpen = 0;
    window.Deactivate(kTransitionFadeOut);
    ClearInputChild();
    return;
  }
  window.slot = GetEditCurrent(EDIT_CURRENT_SOLDIER);
  window.SetUp();
  window.Activate(kTransitionFadeIn);
  SetInputChild(&window);
  ShowFocusOwner();
}

void CEditSoldierProtectorSelCtrl::OnUpdate() {
  if (importRun.importing) StepEmblemImport(&importRun, this, GetEmblemImportState());
}

int32_t CEditSoldierProtectorSelCtrl::EmblemKind() const {
  return GetEditSoldierItemValue(GetEditTableSoldier(window.slot), EDIT_SOLDIER_ITEM_EMBLEM_KIND);
}

void CEditSoldierProtectorSelCtrl::ShowFocusOwner() {
  if (owner == nullptr) return;
  const int32_t messageOwner = GetEditSoldierArmourMessageOwner(window.FocusedId(), EmblemKind());
  if (messageOwner >= 0) owner->SetSoldierMessageOwner(messageOwner);
}

// Null means no list exists for the item: the colours use the palette, completion has no pick, and
// a text emblem is typed on the keyboard.
CDominyWindowBase* CEditSoldierProtectorSelCtrl::PickListFor(int32_t item, int32_t kind) {
  switch (item) {
    case EDIT_SOLDIER_ITEM_ARMOUR: return &armourList;
    case EDIT_SOLDIER_ITEM_EMBLEM_KIND: return &kindList;
    case EDIT_SOLDIER_ITEM_EMBLEM:
      if (kind == EMBLEM_KIND_SYMBOL) return &symbolList;
      if (kind == EMBLEM_KIND_LOGO) return &logoList;
      return kind == EMBLEM_KIND_PICTURE ? &stillList : nullptr;
    default: return nullptr;
  }
}

// Each list window has its own type and data, so the data is found by comparing addresses. A null
// list matches none of them and gives null, which OpenPick relies on.
CUiListBase* CEditSoldierProtectorSelCtrl::ListDataOf(const CDominyWindowBase* list) {
  if (list == &armourList) return armourList.Data();
  if (list == &kindList) return kindList.Data();
  if (list == &symbolList) return symbolList.Data();
  if (list == &logoList) return logoList.Data();
  if (list == &stillList) return stillList.Data();
  if (list == &deviceList) return deviceList.Data();
  if (list == &imageList) return imageList.Data();
  return nullptr;
}

void CEditSoldierProtectorSelCtrl::OnWindowEvent(int32_t event) {
  // The page reacts only while nothing is open over it: no pick, no keyboard and no import.
  if (owner == nullptr || openPick != nullptr || keyboardOpen != 0 || importRun.importing) return;
  const int32_t item = window.FocusedId();
  const int32_t kind = EmblemKind();
  switch (event) {
    case EDIT_PAGE_DECIDE:
      if (item == EDIT_SOLDIER_ITEM_COMPLETION) {
        owner->OnSoldierPageEnded(true);
      } else if (item == EDIT_SOLDIER_ITEM_EMBLEM_COLOUR && !IsEditFlagEmblemColourEnabled(kind)) {
        return;
      } else if (item == EDIT_SOLDIER_ITEM_EMBLEM && kind == EMBLEM_KIND_TEXT) {
        // A text emblem is typed, not picked. The copy taken here is what OnKeyboardEnded puts
        // back if the typing is cancelled.
        CopyCurrentEditRecord(kSoldierPickCopySlot, EDIT_KIND_SOLDIER);
        window.Deactivate(kTransitionFadeOut);
        keyboard.Open(1, 0, 0);
        SetInputChild(&keyboard);
        keyboardOpen = 1;
        owner->SetSoldierGuide(103);
        owner->SetSoldierMessageOwner(kEditSoldierPickOwner);
      } else {
        OpenPick(item);
      }
      return;
    case EDIT_PAGE_CANCEL: owner->OnSoldierPageEnded(false); return;
    case EDIT_PAGE_EXTRA2:
      if (item == EDIT_SOLDIER_ITEM_EMBLEM && kind == EMBLEM_KIND_PICTURE) {
        StartImport(GetEditSoldierItemValue(GetEditTableSoldier(window.slot), EDIT_SOLDIER_ITEM_EMBLEM));
      }
      return;
    case 5: case 6: case 7: case 8: case EDIT_PAGE_START:
    case EDIT_PAGE_UP: case EDIT_PAGE_DOWN: case EDIT_PAGE_LEFT: case EDIT_PAGE_RIGHT:
      owner->RequestSoldierRefresh();
      // The message belongs to the focused row, so it is looked up again for start, up and down;
      // left, right and the shoulder events just ask for the refresh.
      if (event == EDIT_PAGE_START || event == EDIT_PAGE_UP || event == EDIT_PAGE_DOWN) ShowFocusOwner();
      return;
    default: return;
  }
}

void CEditSoldierProtectorSelCtrl::OpenPick(int32_t item) {
  const EditSoldierRecord* record = GetEditTableSoldier(window.slot);
  if (record == nullptr) return;
  if (IsColourItem(item)) {
    CopyCurrentEditRecord(kSoldierPickCopySlot, EDIT_KIND_SOLDIER);
    palette.colourKind = kEditSoldierFirstArmourKind + item;
    // Starts from an empty descriptor so that nothing of the item picked before remains.
    palette.value = EditParamDesc{};
    BuildSoldierParamDesc(window.slot, &palette.value, palette.colourKind);
    palette.SetUp();
    // Set before the palette is shown, because OnPaletteEvent ignores events until `openPick`
    // points to it and OnWindowEvent stops accepting them from then on.
    openPick = &palette;
    pickItem = item;
    ShowPageList(this, &window, &palette);
    owner->SetSoldierMessageOwner(kEditSoldierPickOwner);
    return;
  }
  CDominyWindowBase* list = PickListFor(item, EmblemKind());
  CUiListBase* data = ListDataOf(list);
  // Leaves before the copy is taken or any state changes, so an item without a list does nothing
  // at all.
  if (list == nullptr || data == nullptr) return;
  CopyCurrentEditRecord(kSoldierPickCopySlot, EDIT_KIND_SOLDIER);
  UiListBase::Rebuild(data);
  UiListBase::SelectId(data, GetEditSoldierItemValue(record, item));
  openPick = list;
  pickItem = item;
  ShowPageList(this, &window, list);
  if (item == EDIT_SOLDIER_ITEM_EMBLEM) owner->SetSoldierGuide(kEditSoldierArmourGuide);
  owner->SetSoldierMessageOwner(kEditSoldierPickOwner);
}

// Common end of list and palette picks. `openPick` is cleared only after HidePageList has used it,
// and both callers have already checked the owner.
void CEditSoldierProtectorSelCtrl::EndPick(bool decided) {
  if (openPick == nullptr) return;
  // Decide keeps what the moves stored; cancel puts the pick copy back.
  if (!decided) RevertEditSoldierToCopy3();
  HidePageList(this, &window, openPick);
  openPick = nullptr;
  pickItem = -1;
  owner->RequestSoldierRefresh();
  owner->SetSoldierGuide(kEditSoldierArmourGuide);
  ShowFocusOwner();
}

void CEditSoldierProtectorSelCtrl::OnPickListEvent(int32_t event) {
  if (owner == nullptr || openPick == nullptr || openPick == &palette) return;
  // Read up front, because EndPick clears `openPick` and the list could no longer be found through
  // it.
  const int32_t value = GetListCursorItem(ListDataOf(openPick));
  if (IsSoldierMoveEvent(event)) {
    if (ApplyEditSoldierItem(window.slot, pickItem, value)) owner->RequestSoldierRefresh();
  } else if (event == EDIT_PAGE_DECIDE || event == EDIT_PAGE_CANCEL) {
    if (event == EDIT_PAGE_DECIDE) (void)ApplyEditSoldierItem(window.slot, pickItem, value);
    EndPick(event == EDIT_PAGE_DECIDE);
  } else if (event == EDIT_PAGE_EXTRA2 && openPick == &stillList && value >= 0) {
    // The picture under the cursor is kept as the emblem, and the import
    // writes over it.
    (void)ApplyEditSoldierItem(window.slot, pickItem, value);
    // The pick is ended before the import starts, so the page is back and `openPick` is null when
    // the import opens its own lists over the window.
    EndPick(true);
    StartImport(value);
  }
}

// Unlike the lists, decide stores nothing more here: the moves have already written the colour,
// and without a move the record still has the one it started with.
void CEditSoldierProtectorSelCtrl::OnPaletteEvent(int32_t event) {
  if (owner == nullptr || openPick != &palette) return;
  if (IsSoldierMoveEvent(event)) {
    if (ApplyEditSoldierItem(window.slot, pickItem, palette.CurrentIndex())) owner->RequestSoldierRefresh();
  } else if (event == EDIT_PAGE_DECIDE || event == EDIT_PAGE_CANCEL) {
    EndPick(event == EDIT_PAGE_DECIDE);
  }
}

// A null `typed` means the keyboard was cancelled. After a stored text the pick copy is taken
// again, so that it matches the new record.
void CEditSoldierProtectorSelCtrl::OnKeyboardEnded(const char* typed) {
  if (owner == nullptr || keyboardOpen == 0) return;
  if (typed != nullptr) {
    (void)StoreEditSoldierText(GetEditTableSoldier(window.slot), typed, GetEditDataText(kEditEmblemDefaultTextRow));
    CopyCurrentEditRecord(kSoldierPickCopySlot, EDIT_KIND_SOLDIER);
  } else {
    RevertEditSoldierToCopy3();
  }
  keyboard.Open(0, 0, 0);
  keyboardOpen = 0;
  // Opening the keyboard faded the page out, so the page is activated again and given the input
  // back by hand.
  window.Activate(kTransitionFadeIn);
  SetInputChild(&window);
  owner->RequestSoldierRefresh();
  owner->SetSoldierGuide(kEditSoldierArmourGuide);
  ShowFocusOwner();
}

// Cancel works from either import list, while decide and moves are passed on for the file list
// alone. `item` is the file list's cursor and is used in those two cases only.
void CEditSoldierProtectorSelCtrl::OnImportListEvent(int32_t event) {
  if (!importRun.importing) return;
  ImportState* import = GetEmblemImportState();
  const int32_t item = GetListCursorItem(imageList.Data());
  if (event == EDIT_PAGE_CANCEL) {
    CancelEmblemImport(import);
  } else if (event == EDIT_PAGE_DECIDE && openImportList == &imageList) {
    DecideEmblemImport(import, item);
  } else if (IsSoldierMoveEvent(event) && openImportList == &imageList) {
    MoveEmblemImportCursor(import, item);
  }
}

// Called with the page in charge, either for the stored picture of the emblem row or, after
// EndPick, for the picture that was under the list's cursor.
void CEditSoldierProtectorSelCtrl::StartImport(int32_t target) {
  // The run ends with the emblem on the stored-picture list's cursor, so
  // the cursor starts on the picture being written.
  UiListBase::Rebuild(stillList.Data());
  UiListBase::SelectId(stillList.Data(), target);
  (void)OpenSoldierPictureImport(&importRun, this, target);
}

void CEditSoldierProtectorSelCtrl::OpenImportDeviceList() {
  if (owner != nullptr) {
    owner->SetSoldierGuide(kEmblemImportGuide);
    owner->SetSoldierMessageOwner(kEmblemImportMessageOwner);
  }
  // This class itself sets `openImportList` only to null. The helpers receive its address so that
  // they can record which list is up, which OnImportListEvent and Open then test.
  OpenPageImportDevices(this, &window, &deviceList, deviceList.Data(), &openImportList);
}

void CEditSoldierProtectorSelCtrl::OpenImportFileList() {
  OpenPageImportFiles(this, &deviceList, &imageList, imageList.Data(), &openImportList);
}

bool CEditSoldierProtectorSelCtrl::ShowImportResult(int32_t row) { return ShowDesignerImportResult(this, row); }

// Puts back the guide and the focused row's message, which the import replaced when its device
// list opened.
void CEditSoldierProtectorSelCtrl::CloseImportLists() {
  ClosePageImportLists(this, &window, &openImportList);
  if (owner != nullptr) owner->SetSoldierGuide(kEditSoldierArmourGuide);
  ShowFocusOwner();
}

int32_t CEditSoldierProtectorSelCtrl::GetStillListCursor() { return GetListCursorItem(stillList.Data()); }

void CEditSoldierProtectorSelCtrl::OnImportEnded(int32_t cursor, int32_t) {
  // Whatever the result, the emblem is the stored-picture list's cursor.
  if (cursor >= 0 && cursor < kEditFlagLogoLast + 1) {
    (void)ApplyEditSoldierItem(window.slot, EDIT_SOLDIER_ITEM_EMBLEM, cursor);
    // The row is refilled to match the record; otherwise the next WriteBack would store the row's
    // older emblem over this one.
    window.DescribeRow(EDIT_SOLDIER_ITEM_EMBLEM);
  }
  if (owner != nullptr) owner->RequestSoldierRefresh();
}
